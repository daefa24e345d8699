#pragma once

#include <concepts>
#include <utility>

namespace tarvex_ui::windows {

/// A section's message as its window's. Any message of the section converts to it, so
/// `Message(area_list::SelectArea{...})` finds its section by the message's type.
///
/// Its copies, moves and destruction are compiled once, beside the window's message
/// (`wrapped_impl.hpp`, `TARVEX_WRAPPED_COMPILED_APART`): the window's message is copied into
/// every handler of every view, and compiling the sections' variants there each time made a
/// view's compile several times its own size.
template <typename SectionMessage> struct Wrapped {
    template <typename M>
    requires std::constructible_from<SectionMessage, M> Wrapped(M section_message)
        : message(std::move(section_message)) {}
    Wrapped(const Wrapped& other);
    Wrapped(Wrapped&& other) noexcept;
    Wrapped& operator=(const Wrapped& other);
    Wrapped& operator=(Wrapped&& other) noexcept;
    ~Wrapped();

    SectionMessage message;
};

} // namespace tarvex_ui::windows

/// Declares, at global scope, that the copies of `Wrapped<section>` are compiled once, where
/// `wrapped_impl.hpp` is included and the section instantiated.
#define TARVEX_WRAPPED_COMPILED_APART(section)                                                    \
    extern template struct ::tarvex_ui::windows::Wrapped<section>
