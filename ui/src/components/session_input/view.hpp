#pragma once

#include "components/session_input/session_input.hpp"
#include "element/element.hpp"
#include "keyboard/key.hpp"
#include "widgets/hotkey_input/hotkey_matching_input.hpp"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tarvex_ui::components::session_input {

/// The room around the line's text, in pixels.
inline constexpr float kInputPadding = 5;

/// How the line's text looks: the font of the session's terminal.
struct InputLook {
    std::string font_family;
    float font_size = 0;
    tarvex_toolkit::element::Shared<tarvex_toolkit::element::TextInputStyle> style{};
};

/// What the window showing the line adds to it: how the line's messages become the window's,
/// and keys of its own (Page Up and Page Down scrolling its terminal), pressed without
/// modifiers, bound after the line's.
template <typename M> struct InputOwner {
    std::function<M(InputMessage)> wrap;
    std::vector<std::pair<tarvex_toolkit::keyboard::Key, M>> keys;
};

/// The line's text input, with the id `input.input_id`: typing and Enter, and while it has the
/// focus the session's hotkeys first, then ArrowUp and ArrowDown through the history, Tab
/// completing and the owner's keys; leaving it reports `FocusLost`. Masked in password mode.
/// Pure; the element shares `input.hotkeys`, so a hotkey registered later already fires.
template <typename M>
tarvex_toolkit::element::Element<M>
session_input_view(const SessionInput& input, const InputLook& look, const InputOwner<M>& owner) {
    namespace element = tarvex_toolkit::element;
    using tarvex_toolkit::keyboard::Key;
    const std::function<M(InputMessage)>& wrap = owner.wrap;
    auto text = element::text_input<M>("", input.input_text)
                    .id(input.input_id)
                    .on_input([wrap](std::string typed) {
                        return wrap(input_message::TextChanged{std::move(typed)});
                    })
                    .on_submit(wrap(input_message::Submit{}))
                    .secure(input.password_mode)
                    .size(look.font_size)
                    .font(element::Font::with_family(look.font_family))
                    .padding(kInputPadding)
                    .style(look.style);
    widgets::hotkey_input::HotkeyMatchingInput<M> matching(std::move(text), input.hotkeys);
    matching
        .on_hotkey([wrap](widgets::hotkey_input::HotkeyId id) {
            return wrap(input_message::HotkeyPressed{id});
        })
        .bind(Key::named("ArrowUp"), wrap(input_message::HistoryPrevious{}))
        .bind(Key::named("ArrowDown"), wrap(input_message::HistoryNext{}))
        .bind(Key::named("Tab"), wrap(input_message::Complete{}));
    for (const auto& [key, message] : owner.keys) {
        matching.bind(key, message);
    }
    matching.on_blur(wrap(input_message::FocusLost{}));
    return matching.into();
}

} // namespace tarvex_ui::components::session_input
