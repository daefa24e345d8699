#pragma once

#include "windows/map_editor/message.hpp"

#include <type_traits>
#include <variant>

// The message a view or task made, looked up through the sections (and the dialogs' own
// messages) that carry it.
namespace tarvex_ui::windows::map_editor::testing {

namespace message_lookup {
template <typename T, typename Held> const T* find(const Held& held) {
    if constexpr (std::is_same_v<Held, T>) {
        return &held;
    } else if constexpr (requires { held.message.valueless_by_exception(); }) {
        return std::visit([](const auto& inner) { return find<T>(inner); }, held.message);
    } else {
        return nullptr;
    }
}
} // namespace message_lookup

/// The `T` that `message` carries, or none when it is another message.
template <typename T> const T* message_if(const Message& message) {
    return std::visit([](const auto& held) { return message_lookup::find<T>(held); }, message);
}

/// The `T` that `message` carries; throws, as `std::get` does, when it is another message.
template <typename T> const T& message_of(const Message& message) {
    const T* found = message_if<T>(message);
    if (found == nullptr) throw std::bad_variant_access();
    return *found;
}

} // namespace tarvex_ui::windows::map_editor::testing
