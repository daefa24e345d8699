#pragma once

#include <compare>
#include <cstdint>
#include <functional>

namespace tarvex_toolkit::window {

/// Names one window for the life of the process; never reused.
struct WindowId {
    std::uint64_t value = 0;

    /// A fresh id. Ids are reserved when a window is asked for, before it exists, so an
    /// update can route to it at once.
    static WindowId unique();
    auto operator<=>(const WindowId&) const = default;
};

} // namespace tarvex_toolkit::window

template <> struct std::hash<tarvex_toolkit::window::WindowId> {
    std::size_t operator()(tarvex_toolkit::window::WindowId id) const noexcept {
        return std::hash<std::uint64_t>{}(id.value);
    }
};
