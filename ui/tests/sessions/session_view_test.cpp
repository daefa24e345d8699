#include "sessions/session_view.hpp"

#include "canvas/program.hpp"
#include "element/inspect.hpp"
#include "terminal_buffer/terminal_buffer.hpp"
#include "widgets/color_picker/color_picker.hpp"
#include "widgets/terminal_pane/row_spans.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_ui::sessions {
namespace {

namespace element = tarvex_toolkit::element;
namespace sm = session_message;
using ::testing::ElementsAre;
using widgets::color_picker::rgb_to_hex;

TEST(ConsentPieces, ShowEveryPieceThatWillBeSentWithControlsVisible) {
    struct Case {
        const char* name;
        std::string command;
        std::string separator;
        std::vector<std::string> pieces;
    };
    const std::vector<Case> cases{
        {"one command", "buy sword", ";", {"buy sword"}},
        {"split at the separator",
         "buy sword;wield sword;;",
         ";",
         {"buy sword", "wield sword", "", ""}},
        {"control characters shown", "quit\x1b[2J\x7f\t", ";", {"quit\u241b[2J\u2421\u2409"}},
        // Each line end the send cuts at is a row, as it will be a command.
        {"line ends",
         "look\nsay hi\r\nquit\rsay again;sit\n",
         ";",
         {"look", "say hi", "quit", "say again", "sit"}},
        {"line ends without a separator", "a;b\rc", "", {"a;b", "c"}},
        // The closing line end ends the last command: it adds no empty one.
        {"a closing CR LF", "look\r\n", ";", {"look"}},
        {"a closing CR", "look\r", "", {"look"}},
        {"blank lines", "\r\r\n\n", ";", {"", "", ""}},
        {"a blank line, then the closing one", "look\r\n\r\n", ";", {"look", ""}},
        // A "send:say safe %E2%80%AEtiuq" link would otherwise read "say safe quit".
        {"bidi controls shown", "say safe \u202etiuq", ";", {"say safe <U+202E>tiuq"}},
        {"no separator set", "a;b", "", {"a;b"}},
        // Two hundred spaces before "quit" would otherwise leave a row that looks empty.
        {"leading spaces marked", std::string(200, ' ') + "quit", ";", {[] {
             std::string marked;
             for (int i = 0; i < 200; ++i)
                 marked += "\u2423";
             return marked + "quit";
         }()}},
        {"trailing spaces, runs and blank pieces marked",
         "say  hi ; ;look",
         ";",
         {"say\u2423\u2423hi\u2423", "\u2423", "look"}},
        {"a tab beside spaces", " \tgo", ";", {"\u2423\u2409go"}},
        {"a long command is not cut",
         std::string(400, 'x') + "END",
         ";",
         {std::string(400, 'x') + "END"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(consent_pieces(c.command, c.separator), c.pieces);
    }
}

TEST(TerminalLookOf, DrawsWithTheSettingsFontMetricsAndTweakedPalette) {
    tarvex_records::settings::Settings settings;
    settings.terminal_font_family = "Fira Code";
    settings.terminal_font_size = 20;
    settings.terminal_line_length = 80;
    settings.theme_tweaks["Tarvex"].overrides["ansi1"] = "#123456";
    settings.theme_tweaks["Tarvex"].overrides["selection"] = "#204060";
    const auto look = terminal_look_of(looks::appearance_prefs_from_settings(settings, 9));

    EXPECT_EQ(look.font, element::Font::with_family("Fira Code"));
    EXPECT_EQ(look.font_size, 20);
    EXPECT_EQ(look.line_height, 25);
    EXPECT_EQ(look.line_length, std::optional<std::uint16_t>(80));
    EXPECT_EQ(look.generation, 9U);
    EXPECT_EQ(rgb_to_hex(look.selection), "#204060");
    // The rule over a live strip follows the palette where the interface does.
    settings.theme = "Nord";
    EXPECT_EQ(
        rgb_to_hex(terminal_look_of(looks::appearance_prefs_from_settings(settings, 10)).divider),
        "#727884");

    // The tweaked slot reaches the spans the panes draw; bold red is the bright slot, untouched.
    using SpanColor = tarvex_records::terminal_text::Color;
    tarvex_core::session::StyledLine line{.text = "redbright"};
    line.spans = {
        {.style = {.fg = SpanColor::Ansi{.index = 1}}, .start = 0, .end = 3},
        {.style = {.fg = SpanColor::Ansi{.index = 1, .bold = true}}, .start = 3, .end = 9}};
    const auto spans_made = widgets::terminal_pane::line_spans(line, look.resolve);
    const auto& spans = *spans_made;
    ASSERT_EQ(spans.size(), 2U);
    EXPECT_EQ(rgb_to_hex(*spans[0].color), "#123456");
    EXPECT_EQ(rgb_to_hex(*spans[1].color),
              rgb_to_hex(terminal_themes::theme_find("Tarvex").ansi[9]));
}

sessions::SessionRecord record_with(std::optional<LinkConsent> consent,
                                    std::optional<Notice> notice) {
    sessions::SessionRecord record;
    record.id = 4;
    record.server_name = SharedText("ice");
    record.data.main_buffer =
        std::make_shared<TerminalBuffer>(terminal_buffer::terminal_buffer_new(10));
    record.data.input.input_id = "session-input-4";
    *record.data.pending_consent = std::move(consent);
    record.data.notice = std::move(notice);
    return record;
}

TEST(SessionContentView, TheConsentPromptOffersTheHostOnlyForLinksThatHaveOne) {
    struct Case {
        const char* name;
        LinkConsent consent;
        std::string heading;
        std::string accept;
        bool host_box;
    };
    const std::vector<Case> cases{
        {"web link with a host",
         {"https://wiki.example/a", "wiki.example",
          LinkTarget::Url{SharedText("https://wiki.example/a")}},
         "The server wants to open a link in your browser",
         "Open",
         true},
        {"command",
         {"buy sword;wield", std::nullopt,
          LinkTarget::ServerCommand{SharedText("buy sword;wield")}},
         "The server wants to send a command as you",
         "Send",
         false},
    };
    const looks::Appearance appearance;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = record_with(c.consent, std::nullopt);
        const auto tree = session_content_view(record, appearance);
        EXPECT_TRUE(element::find_by_text(tree, c.heading));
        EXPECT_EQ(element::find_by_id(tree, "consent-accept").text(), c.accept);
        EXPECT_EQ(static_cast<bool>(element::find_by_id(tree, "consent-trust-host")), c.host_box);
        EXPECT_TRUE(element::find_by_id(tree, "consent-trust-all"));
        const auto cancel = element::find_by_id(tree, "consent-backdrop").message();
        ASSERT_TRUE(cancel.has_value());
        EXPECT_TRUE(std::holds_alternative<sm::ConsentCancel>(*cancel));
        const auto accept = element::find_by_id(tree, "consent-accept").message();
        ASSERT_TRUE(accept.has_value());
        EXPECT_TRUE(std::holds_alternative<sm::ConsentAccept>(*accept));
    }
    // The command's pieces are shown one per line.
    const auto record = record_with(cases[1].consent, std::nullopt);
    const auto tree = session_content_view(record, appearance);
    EXPECT_TRUE(element::find_by_text(tree, "buy sword"));
    EXPECT_TRUE(element::find_by_text(tree, "wield"));
}

TEST(SessionContentView, ANoticeShowsItsButtonOnlyWhenItHasOne) {
    const looks::Appearance appearance;
    const auto plain =
        session_content_view(record_with(std::nullopt, Notice{"Map hidden", {}}), appearance);
    EXPECT_TRUE(element::find_by_text(plain, "Map hidden"));
    EXPECT_FALSE(element::find_by_id(plain, "notice-button"));
    const auto with_button =
        session_content_view(record_with(std::nullopt, Notice{"Map hidden", "Undo"}), appearance);
    const auto button = element::find_by_id(with_button, "notice-button");
    EXPECT_EQ(button.text(), "Undo");
    ASSERT_TRUE(button.message().has_value());
    EXPECT_TRUE(std::holds_alternative<sm::DismissNotice>(*button.message()));
    EXPECT_FALSE(element::find_by_id(with_button, "consent-card"));
}

TEST(SessionContentView, ReleasingOverTheTerminalFocusesTheInputAndTypingIsAnInputMessage) {
    const auto record = record_with(std::nullopt, std::nullopt);
    const auto tree = session_content_view(record, looks::Appearance{});
    const auto* area =
        element::find_by_id(tree, "session-terminal").props<element::MouseAreaProps>();
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(area->on_release.has_value());
    const auto typed = element::find_by_id(tree, "session-input-4").input("look");
    ASSERT_TRUE(typed.has_value());
    const auto* input = std::get_if<sm::Input>(&*typed);
    ASSERT_NE(input, nullptr);
    const auto* changed =
        std::get_if<components::session_input::input_message::TextChanged>(&input->message);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->text, "look");
}

TEST(SessionContentView, CtrlCInTheTerminalAsksForTheSelectedTextOnTheClipboard) {
    namespace canvas = tarvex_toolkit::canvas;
    auto record = record_with(std::nullopt, std::nullopt);
    terminal_buffer::terminal_buffer_push(
        *record.data.main_buffer,
        std::make_shared<const tarvex_core::session::StyledLine>(
            tarvex_core::session::styled_line_from_text(
                "go north", tarvex_records::terminal_text::Color::DefaultForeground{})));
    const auto tree = session_content_view(record, looks::Appearance{});
    const auto terminal = element::find_by_id(tree, "session-terminal");
    ASSERT_EQ(terminal.children().size(), 1u);
    const auto pane = terminal.children().front();
    const auto* props = pane.props<element::CanvasProps>();
    ASSERT_NE(props, nullptr);
    const canvas::detail::ErasedProgram& program = *props->program;
    std::any state = program.initial_state();
    const element::Rectangle bounds{0, 0, 400, 300};
    const element::Point inside{5, 290};
    // The press makes this pane the one Ctrl+C copies from.
    (void)program.update(state, canvas::ButtonPressed{}, bounds, inside);
    (void)program.update(state, canvas::ButtonReleased{}, bounds, inside);
    record.data.main_selection->state =
        terminal_buffer::TerminalSelection::Selected{{1, 3}, {1, 8}};
    const canvas::detail::ErasedAction copied = program.update(
        state, canvas::KeyPressed{tarvex_toolkit::keyboard::Key::character("c"), {.control = true}},
        bounds, inside);
    ASSERT_TRUE(copied.message.has_value());
    const auto message = pane.deliver(*copied.message);
    const auto* copy = std::get_if<sm::CopyText>(&message);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text, "north");
}

} // namespace
} // namespace tarvex_ui::sessions
