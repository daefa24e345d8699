/*
 * Checks the field that records a key chord: its text, its event handling and the elements it is
 * built from. A left click inside the bounds starts listening and reports an empty chord, each
 * modifier press reports the modifiers held so far, and the first main key reports the finished
 * chord and stops listening. hotkey_input_event works on the state it is given, so the tests pass
 * one state through a list of events and compare the outcomes as short texts.
 */
#include "widgets/hotkey_input/hotkey_input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_ui::widgets::hotkey_input {
namespace {

namespace canvas = tarvex_toolkit::canvas;
using tarvex_toolkit::element::Point;
using tarvex_toolkit::element::Rectangle;
using tarvex_toolkit::keyboard::Key;
using tarvex_toolkit::keyboard::Modifiers;

// The default cursor at (10, 10) is inside these bounds, and the tests use x = 130 for a point to
// the right of them.
constexpr Rectangle kBounds{0, 0, 120, 34};

TEST(HotkeyInputChordText, NamesEachKeyOrPrompts) {
    const HotkeyInputState idle{.listening = false};
    const HotkeyInputState listening{.listening = true};
    EXPECT_EQ(chord_text({}, idle), "click to record");
    EXPECT_EQ(chord_text({}, listening), "listening...");
    // Has one key of each kind, including two default-built ones that print differently. The
    // quote, backslash and newline in the character key come out escaped, so the text stays on one
    // line.
    const std::vector<ChordKey> chord = {
        Key::named("Control"), Key::character("\"a\\\n"),
        PhysicalCode{"KeyA"},  NativeCode{NativeCode::Platform::Xkb, 38},
        NativeCode{},          Key{}};
    // Listening affects the text only while the chord is empty; with keys present they are shown
    // in either state.
    EXPECT_EQ(chord_text(chord, listening),
              "Named(Control) + Character(\"\\\"a\\\\\\n\") + Code(KeyA) + "
              "Unidentified(Xkb(38)) + Unidentified(Unidentified) + Unidentified");
}

/// Feeds `events` in order and describes each report: "-" for none, else the chord text
/// with "(captured)" when the event stays with the widget.
std::vector<std::string> run(HotkeyInputState& state, const std::vector<canvas::Event>& events,
                             std::optional<Point> cursor = Point{10, 10},
                             MainKeyForm form = MainKeyForm::Physical) {
    std::vector<std::string> reports;
    for (const canvas::Event& event : events) {
        CaptureOutcome outcome = hotkey_input_event(state, event, kBounds, cursor, form);
        // A missing chord and an empty one mean different things: the first is no report, the
        // second a report that the chord was cleared.
        if (!outcome.chord) {
            reports.push_back(outcome.capture ? "- (captured)" : "-");
            continue;
        }
        // An empty chord is written as [] because chord_text would turn it into the prompt, which
        // would hide what was reported.
        std::string report =
            outcome.chord->empty() ? "[]" : chord_text(*outcome.chord, HotkeyInputState{});
        reports.push_back(outcome.capture ? report + " (captured)" : report);
    }
    return reports;
}

const canvas::Event kLeftPress = canvas::ButtonPressed{canvas::MouseButton::Left};

TEST(HotkeyInputCapture, ClickListensModifiersBuildTheChordAndAMainKeyEndsIt) {
    HotkeyInputState state;
    const Modifiers ctrl_shift{.shift = true, .control = true};
    // The first key is ignored because nothing is listening yet, and the last because the main key
    // has already ended the recording. The Shift press reports Control as well, since the
    // modifiers come from the set held during the event, not from the key itself. The finished
    // chord is reported without capturing its event.
    EXPECT_EQ(
        run(state, {canvas::KeyPressed{Key::character("a"), {}, "KeyA"}, kLeftPress,
                    canvas::KeyPressed{Key::named("Shift"), ctrl_shift, "ShiftLeft"},
                    canvas::KeyPressed{Key::character("A"), ctrl_shift, "KeyA"},
                    canvas::KeyPressed{Key::character("b"), {}, "KeyB"}}),
        (std::vector<std::string>{"-", "[] (captured)", "Named(Control) + Named(Shift) (captured)",
                                  "Named(Control) + Named(Shift) + Code(KeyA)", "-"}));
    EXPECT_FALSE(state.listening);
}

TEST(HotkeyInputCapture, MainKeyRules) {
    struct Case {
        std::string name;
        canvas::KeyPressed press;
        MainKeyForm form;
        std::string report;
    };
    // Escape has no cancelling role and is recorded like other main keys. AltGraph also counts as
    // a main key, not as a modifier, and ends the recording even when its physical code is
    // unknown.
    const Case cases[] = {
        {"modifiers in fixed order",
         {Key::named("F5"), {.shift = true, .control = true, .alt = true, .super = true}, "F5"},
         MainKeyForm::Physical,
         "Named(Control) + Named(Alt) + Named(Shift) + Named(Super) + Code(F5)"},
        {"escape is a main key",
         {Key::named("Escape"), {}, "Escape"},
         MainKeyForm::Physical,
         "Code(Escape)"},
        {"logical form",
         {Key::character("q"), {.alt = true}, "KeyQ"},
         MainKeyForm::Logical,
         "Named(Alt) + Character(\"q\")"},
        {"unknown physical code",
         {Key::named("AltGraph"), {}, ""},
         MainKeyForm::Physical,
         "Unidentified(Unidentified)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts out listening, so no click is needed and a single key press must give
        // the whole report.
        HotkeyInputState state{.listening = true};
        EXPECT_EQ(run(state, {c.press}, Point{10, 10}, c.form), std::vector{c.report});
        EXPECT_FALSE(state.listening);
    }
}

TEST(HotkeyInputCapture, OtherClicksNeitherStartNorStopListening) {
    HotkeyInputState idle;
    EXPECT_EQ(run(idle, {kLeftPress}, Point{130, 10}), std::vector<std::string>{"-"});
    // An unknown cursor position counts as outside the bounds, so the click does not start a
    // recording.
    EXPECT_EQ(run(idle, {kLeftPress}, std::nullopt), std::vector<std::string>{"-"});
    EXPECT_EQ(run(idle, {canvas::ButtonPressed{canvas::MouseButton::Right}}),
              std::vector<std::string>{"-"});
    EXPECT_FALSE(idle.listening);

    HotkeyInputState listening{.listening = true};
    // A click elsewhere does not cancel a recording in progress, and neither does the key release
    // that follows; only a main key press ends it here.
    EXPECT_EQ(run(listening, {kLeftPress}, Point{130, 10}), std::vector<std::string>{"-"});
    EXPECT_EQ(run(listening, {canvas::KeyReleased{Key::character("a"), {}}}),
              std::vector<std::string>{"-"});
    EXPECT_TRUE(listening.listening);
}

TEST(HotkeyInputElement, IsSizedByItsIdleLabel) {
    // A message type for this test alone, which shows that the element works with whatever type
    // the callback returns.
    struct Changed {
        std::vector<ChordKey> chord;
    };
    const auto element = hotkey_input<Changed>(
        34, {}, [](std::vector<ChordKey> chord) { return Changed{std::move(chord)}; },
        MainKeyForm::Physical, tarvex_toolkit::element::Color::white());
    const auto& node = *element.shared_node();
    // Asserted first because both children are indexed below.
    ASSERT_EQ(node.children.size(), 2u);
    // std::get throws if the first child is not text, so a change in the order of the children
    // fails the test here.
    const auto& label = std::get<tarvex_toolkit::element::TextProps>(node.children[0]->props);
    EXPECT_EQ(label.content, "click to record");
    // The height passed in as the first argument ends up as a fixed height on the label.
    EXPECT_EQ(node.children[0]->height, tarvex_toolkit::element::fixed(34));
    EXPECT_TRUE(
        std::holds_alternative<tarvex_toolkit::element::CanvasProps>(node.children[1]->props));
}

} // namespace
} // namespace tarvex_ui::widgets::hotkey_input
