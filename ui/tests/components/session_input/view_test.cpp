#include "components/session_input/view.hpp"

#include "element/inspect.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <variant>

namespace tarvex_ui::components::session_input {
namespace {

namespace element = tarvex_toolkit::element;
using tarvex_toolkit::event::KeyPressed;
using tarvex_toolkit::keyboard::Key;

struct FromLine {
    InputMessage message;
};
struct Scroll {
    int pages = 0;
};
using Owned = std::variant<FromLine, Scroll>;

std::optional<Owned> owned(const std::optional<element::AnyMessage>& any) {
    if (!any) return std::nullopt;
    return std::any_cast<Owned>(*any);
}

// A message of the owner in words: the line's by its kind, with a hotkey's id, or the owner's.
std::string describe(const std::optional<Owned>& owned_message) {
    if (!owned_message) return "none";
    const Owned& message = *owned_message;
    if (const auto* scroll = std::get_if<Scroll>(&message)) {
        return "scroll " + std::to_string(scroll->pages);
    }
    const InputMessage& line = std::get<FromLine>(message).message;
    if (const auto* hotkey = std::get_if<input_message::HotkeyPressed>(&line)) {
        return "hotkey " + std::to_string(hotkey->hotkey_id);
    }
    if (const auto* typed = std::get_if<input_message::TextChanged>(&line)) {
        return "typed " + typed->text;
    }
    constexpr std::array<const char*, std::variant_size_v<InputMessage>> kKinds{
        "typed", "submit", "hotkey", "history previous", "history next", "complete", "focus lost"};
    return kKinds.at(line.index());
}

element::Element<Owned> view_of(const SessionInput& input) {
    return session_input_view<Owned>(
        input, {.font_family = "Geist Mono", .font_size = 14},
        {.wrap = [](InputMessage message) { return Owned(FromLine{std::move(message)}); },
         .keys = {{Key::named("PageUp"), Scroll{-1}}, {Key::named("PageDown"), Scroll{1}}}});
}

TEST(SessionInputView, KeysGoToTheSessionsHotkeysFirstThenTheLineThenItsOwner) {
    SessionInput input = make_session_input("session-2-input", nullptr);
    widgets::hotkey_input::register_hotkey(*input.hotkeys, 7, {.key = "ArrowUp"});
    const auto tree = view_of(input);
    const auto* props =
        element::find_by_id(tree, "session-2-input").props<element::TextInputProps>();
    ASSERT_NE(props, nullptr);
    ASSERT_TRUE(props->on_key_press);
    struct Case {
        KeyPressed press;
        std::string message;
    };
    const Case cases[] = {
        {{.key = Key::named("ArrowUp")}, "hotkey 7"},
        {{.key = Key::named("ArrowDown")}, "history next"},
        {{.key = Key::named("Tab")}, "complete"},
        {{.key = Key::named("PageUp")}, "scroll -1"},
        {{.key = Key::named("PageDown")}, "scroll 1"},
        {{.key = Key::named("PageDown"), .modifiers = {.shift = true}}, "none"},
        {{.key = Key::character("a"), .text = "a"}, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(describe(owned(props->on_key_press(c.press))), c.message);
    }
    // A hotkey registered after the view was built fires too.
    widgets::hotkey_input::register_hotkey(*input.hotkeys, 8, {.key = "Tab"});
    EXPECT_EQ(describe(owned(props->on_key_press({.key = Key::named("Tab")}))), "hotkey 8");
}

TEST(SessionInputView, TypingSubmittingAndLeavingAreTheLinesMessagesAndPasswordsAreMasked) {
    SessionInput input = make_session_input("session-2-input", nullptr);
    input.input_text = "look";
    const auto tree = view_of(input);
    const auto line = element::find_by_id(tree, "session-2-input");
    const auto* props = line.props<element::TextInputProps>();
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->value, "look");
    EXPECT_FALSE(props->secure);
    EXPECT_EQ(describe(line.input("north")), "typed north");
    EXPECT_EQ(describe(line.submit()), "submit");
    EXPECT_EQ(describe(owned(props->on_blur)), "focus lost");

    set_password_mode(input, PasswordMode::On);
    const auto masked = view_of(input);
    EXPECT_TRUE(
        element::find_by_id(masked, "session-2-input").props<element::TextInputProps>()->secure);
}

} // namespace
} // namespace tarvex_ui::components::session_input
