/*
 * Runs link_tip_text over web links, commands and a callback and compares the whole text. An
 * accepted web address is shown in normalized form, a command after "send: ", and a callback
 * yields no text at all.
 */
#include "widgets/split_terminal_pane/link_tip.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarvex_ui::widgets::split_terminal_pane {
namespace {

using tarvex_core::session::LinkTarget;
using tarvex_records::terminal_text::SharedText;

TEST(LinkTipText, NamesWhatAClickDoesWithHiddenCharactersVisible) {
    struct Case {
        const char* name;
        LinkTarget link;
        std::optional<std::string> text;
    };
    // The limit applies to the command, not to its prefix: 250 letters are cut to 200 and an
    // ellipsis follows. Hidden characters show in two ways: carriage return and line feed become
    // their one-character symbols, while the override and the zero-width space become their code
    // points in angle brackets.
    const Case cases[] = {
        {"a web link as the browser gets it", LinkTarget::Url{SharedText("HTTPS://Example.ORG")},
         "https://example.org/"},
        {"a server's command with a right-to-left override",
         LinkTarget::ServerCommand{SharedText("say safe \u202etiuq")},
         "send: say safe <U+202E>tiuq"},
        {"a script's command", LinkTarget::ScriptCommand{SharedText("look\r\n")},
         "send: look\u240d\u240a"},
        {"a long command is cut", LinkTarget::ServerCommand{SharedText(std::string(250, 'x'))},
         "send: " + std::string(200, 'x') + "\u2026"},
        {"a web link the check refuses is shown as it came",
         LinkTarget::Url{SharedText("ftp://a.test/\u200b")}, "ftp://a.test/<U+200B>"},
        {"a script's callback has nothing to show",
         LinkTarget::ScriptCallback{.session_id = 1, .callback_id = 2, .isolate_token = {}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(link_tip_text(c.link), c.text);
    }
}

} // namespace
} // namespace tarvex_ui::widgets::split_terminal_pane
