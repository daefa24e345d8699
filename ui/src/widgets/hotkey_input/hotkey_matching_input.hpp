#pragma once

#include "element/element.hpp"
#include "widgets/hotkey_input/hotkey_bindings.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tarvex_ui::widgets::hotkey_input {

/// A text input that, while it has the focus, turns key presses into hotkeys of a session
/// and into its own fixed key bindings before they are typed.
///
/// `hotkeys` is shared with the session's input line state, which keeps it current; the
/// element reads it at each key press, so a hotkey registered after the view was built
/// already fires.
template <typename M> class HotkeyMatchingInput {
public:
    HotkeyMatchingInput(tarvex_toolkit::element::TextInput<M> input,
                        std::shared_ptr<const HotkeyMaps> hotkeys)
        : input_(std::move(input)), hotkeys_(std::move(hotkeys)) {}

    /// The message for a matched hotkey id.
    HotkeyMatchingInput& on_hotkey(std::function<M(HotkeyId)> f) {
        on_hotkey_ = std::move(f);
        return *this;
    }
    /// Binds a key pressed without modifiers to `message`, replacing an earlier binding.
    HotkeyMatchingInput& bind(tarvex_toolkit::keyboard::Key key, M message) {
        std::erase_if(bindings_, [&](const auto& binding) { return binding.first == key; });
        bindings_.emplace_back(std::move(key), std::move(message));
        return *this;
    }
    HotkeyMatchingInput& on_blur(M message) {
        input_.on_blur(std::move(message));
        return *this;
    }

    /// The message a key press gives, if the input takes it: a session hotkey first, then a
    /// fixed binding.
    std::optional<M> message_for(const tarvex_toolkit::event::KeyPressed& press) const {
        return message_for(press, hotkeys_.get(), on_hotkey_, bindings_);
    }

    tarvex_toolkit::element::Element<M> into() const {
        tarvex_toolkit::element::TextInput<M> input = input_;
        input.on_key_press([hotkeys = hotkeys_, on_hotkey = on_hotkey_,
                            bindings = bindings_](const tarvex_toolkit::event::KeyPressed& press) {
            return message_for(press, hotkeys.get(), on_hotkey, bindings);
        });
        // A matched hotkey is never typed, whether or not it has a message to send.
        input.takes_key([hotkeys = hotkeys_](const tarvex_toolkit::event::KeyPressed& press) {
            return matches_hotkey(press, hotkeys.get());
        });
        return input.into();
    }

private:
    using Bindings = std::vector<std::pair<tarvex_toolkit::keyboard::Key, M>>;

    static bool matches_hotkey(const tarvex_toolkit::event::KeyPressed& press,
                               const HotkeyMaps* hotkeys) {
        return hotkeys &&
               match_hotkey(*hotkeys, press.key, press.physical, press.modifiers).has_value();
    }

    static std::optional<M> message_for(const tarvex_toolkit::event::KeyPressed& press,
                                        const HotkeyMaps* hotkeys,
                                        const std::function<M(HotkeyId)>& on_hotkey,
                                        const Bindings& bindings) {
        if (hotkeys) {
            if (auto id = match_hotkey(*hotkeys, press.key, press.physical, press.modifiers)) {
                if (!on_hotkey) return std::nullopt;
                return on_hotkey(*id);
            }
        }
        if (!press.modifiers.none()) return std::nullopt;
        for (const auto& [key, message] : bindings) {
            if (key == press.key) return message;
        }
        return std::nullopt;
    }

    tarvex_toolkit::element::TextInput<M> input_;
    std::shared_ptr<const HotkeyMaps> hotkeys_;
    std::function<M(HotkeyId)> on_hotkey_;
    Bindings bindings_;
};

} // namespace tarvex_ui::widgets::hotkey_input
