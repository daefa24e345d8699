/*
 * Wraps text inputs in a hotkey matcher, takes the props of the built element and calls their key
 * callbacks directly, without a window. A press is looked up in the shared hotkey maps first and
 * among the input's own bindings second; one that matches neither is left to be typed. The maps
 * are held by shared pointer, so a hotkey added after the element is built still takes part. Two
 * callbacks answer for a press: on_key_press gives the message, if there is one, and takes_key
 * tells whether the input swallows the press.
 */
#include "widgets/hotkey_input/hotkey_matching_input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace tarvex_ui::widgets::hotkey_input {
namespace {

using tarvex_toolkit::event::KeyPressed;
using tarvex_toolkit::keyboard::Key;
using tarvex_toolkit::keyboard::Modifiers;

struct Typed {
    std::string text;
};
struct Fired {
    HotkeyId id = 0;
};
struct Older {};
struct Complete {};
struct Blurred {};
using Message = std::variant<Typed, Fired, Older, Complete, Blurred>;

// An empty optional becomes "typed" because no message here means the press goes on to the text
// field. Typed and Blurred fall through to "other", which no case expects, so either one would
// fail the comparison.
std::string describe(const std::optional<Message>& message) {
    if (!message) return "typed";
    return std::visit(
        [](const auto& m) -> std::string {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, Fired>) return "hotkey " + std::to_string(m.id);
            if constexpr (std::is_same_v<T, Older>) return "older";
            if constexpr (std::is_same_v<T, Complete>) return "complete";
            return "other";
        },
        *message);
}

TEST(HotkeyMatchingInput, HotkeysComeFirstThenUnmodifiedBindings) {
    auto hotkeys = std::make_shared<HotkeyMaps>();
    register_hotkey(*hotkeys, 4, {.key = "Tab", .modifiers = {"CTRL"}});
    register_hotkey(*hotkeys, 5, {.key = "Code(KeyQ)", .modifiers = {"ALT"}});
    register_hotkey(*hotkeys, 6, {.key = "ArrowDown"});

    auto element =
        HotkeyMatchingInput<Message>(tarvex_toolkit::element::text_input<Message>("", "").on_input(
                                         [](std::string text) { return Typed{std::move(text)}; }),
                                     hotkeys)
            .on_hotkey([](HotkeyId id) { return Fired{id}; })
            .bind(Key::named("ArrowUp"), Older{})
            .bind(Key::named("Tab"), Older{})
            .bind(Key::named("Tab"), Complete{})
            .bind(Key::named("ArrowDown"), Older{})
            .on_blur(Blurred{})
            .into();
    const auto& props =
        std::get<tarvex_toolkit::element::TextInputProps>(element.shared_node()->props);
    ASSERT_TRUE(props.on_key_press);
    ASSERT_TRUE(props.on_blur);
    EXPECT_TRUE(std::holds_alternative<Blurred>(std::any_cast<Message>(*props.on_blur)));

    // Registered after the view was built: still matched.
    register_hotkey(*hotkeys, 7, {.key = "F9"});

    struct Case {
        std::string name;
        KeyPressed press;
        std::string expected;
    };
    // Tab shows three rules: the second bind replaces Older with Complete, plain Tab misses hotkey
    // 4 because that one needs control, and control with Tab reaches it. Hotkey 5 matches the
    // physical KeyQ with alt held, while the same key without alt is plain text.
    const Case cases[] = {
        {"own binding", {.key = Key::named("ArrowUp")}, "older"},
        {"rebinding replaces", {.key = Key::named("Tab")}, "complete"},
        {"hotkey over binding", {.key = Key::named("ArrowDown")}, "hotkey 6"},
        {"modified hotkey", {.key = Key::named("Tab"), .modifiers = {.control = true}}, "hotkey 4"},
        {"physical hotkey",
         {.key = Key::character("q"), .physical = "KeyQ", .modifiers = {.alt = true}},
         "hotkey 5"},
        {"registered later", {.key = Key::named("F9")}, "hotkey 7"},
        {"bindings need no modifiers",
         {.key = Key::named("ArrowUp"), .modifiers = {.shift = true}},
         "typed"},
        {"plain text", {.key = Key::character("q"), .physical = "KeyQ", .text = "q"}, "typed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Message> message;
        // The cast must name the whole variant: the std::any holds a Message, so a cast to one
        // alternative such as Older would throw.
        if (auto any = props.on_key_press(c.press)) message = std::any_cast<Message>(*any);
        EXPECT_EQ(describe(message), c.expected);
    }
}

TEST(HotkeyMatchingInput, AMatchedHotkeyWithoutAMessageIsStillSwallowed) {
    auto hotkeys = std::make_shared<HotkeyMaps>();
    register_hotkey(*hotkeys, 4, {.key = "F2"});
    auto element =
        HotkeyMatchingInput<Message>(tarvex_toolkit::element::text_input<Message>("", "").on_input(
                                         [](std::string text) { return Typed{std::move(text)}; }),
                                     hotkeys)
            .bind(Key::named("F2"), Older{})
            .into();
    const auto& props =
        std::get<tarvex_toolkit::element::TextInputProps>(element.shared_node()->props);
    // The hotkey wins over the binding, though it has nothing to send.
    EXPECT_FALSE(props.on_key_press({.key = Key::named("F2")}).has_value());
    ASSERT_TRUE(props.takes_key);
    // An empty result from on_key_press can't tell a swallowed F2 from an ordinary letter, so
    // takes_key has to separate them: true for F2, false for "a".
    EXPECT_TRUE(props.takes_key({.key = Key::named("F2")}));
    EXPECT_FALSE(props.takes_key({.key = Key::character("a"), .text = "a"}));
}

} // namespace
} // namespace tarvex_ui::widgets::hotkey_input
