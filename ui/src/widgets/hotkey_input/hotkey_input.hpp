#pragma once

#include "canvas/event.hpp"
#include "canvas/program.hpp"
#include "element/element.hpp"
#include "widgets/hotkey_input/hotkey_key.hpp"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvex_ui::widgets::hotkey_input {

/// One key of a recorded chord: the held modifiers are logical named keys, the main key
/// is logical or physical.
using ChordKey = HotkeyKey;

/// What the capture widget keeps between views: whether it waits for a chord.
struct HotkeyInputState {
    bool listening = false;
};

/// The label: the chord's keys joined by " + " ("Named(Control) + Code(KeyA)"), or a prompt
/// when there are none, which says whether the widget is listening.
[[nodiscard]] std::string chord_text(std::span<const ChordKey> keys, const HotkeyInputState& state);

/// How a main key is recorded.
enum class MainKeyForm { Logical, Physical };

/// What an event did to the capture widget: a chord to report and whether the event stays
/// with the widget.
struct CaptureOutcome {
    std::optional<std::vector<ChordKey>> chord;
    bool capture = false;
};

/// A left press inside `bounds` starts listening and reports an empty chord; while
/// listening, a modifier press reports the held modifiers (Control, Alt, Shift, Super) and
/// keeps listening, any other key reports modifiers plus the main key, stops listening and
/// is left to the window. Everything else is ignored.
[[nodiscard]] CaptureOutcome
hotkey_input_event(HotkeyInputState& state, const tarvex_toolkit::canvas::Event& event,
                   tarvex_toolkit::element::Rectangle bounds,
                   std::optional<tarvex_toolkit::element::Point> cursor, MainKeyForm form);

/// The capture widget: click it, then press a chord. `keys` is the chord to show;
/// `on_change` (may be empty: nothing is reported) gets every newly captured chord.
template <typename M>
tarvex_toolkit::element::Element<M> hotkey_input(float height, std::vector<ChordKey> keys,
                                                 std::function<M(std::vector<ChordKey>)> on_change,
                                                 MainKeyForm form,
                                                 tarvex_toolkit::element::Color text_color) {
    namespace canvas = tarvex_toolkit::canvas;
    namespace element = tarvex_toolkit::element;
    canvas::Program<M, HotkeyInputState> program;
    program.draw = [keys, text_color](const HotkeyInputState& state, canvas::Frame& frame,
                                      element::Rectangle, std::optional<element::Point>) {
        frame.fill_text(
            {.content = chord_text(keys, state), .position = {0, 0}, .color = text_color});
    };
    program.update = [on_change, form](HotkeyInputState& state, const canvas::Event& event,
                                       element::Rectangle bounds,
                                       std::optional<element::Point> cursor) {
        const bool was_listening = state.listening;
        CaptureOutcome outcome = hotkey_input_event(state, event, bounds, cursor, form);
        canvas::Action<M> action{.message = std::nullopt,
                                 .redraw = was_listening != state.listening,
                                 .capture = outcome.capture};
        if (outcome.chord && on_change) action.message = on_change(std::move(*outcome.chord));
        return action;
    };
    program.cursor = [](const HotkeyInputState&, element::Rectangle bounds,
                        std::optional<element::Point> at) {
        return at && bounds.contains(*at) ? canvas::Cursor::Pointer : canvas::Cursor::Default;
    };
    // The invisible label sizes the widget; the canvas on top draws the real one, which
    // depends on the listening state only the widget knows.
    element::Text sizing = element::text(chord_text(keys, HotkeyInputState{}));
    sizing.color(element::Color{0, 0, 0, 0}).height(element::fixed(height));
    return element::stack<M>(
        {element::Element<M>(sizing), element::Element<M>(canvas::canvas(std::move(program)))});
}

} // namespace tarvex_ui::widgets::hotkey_input
