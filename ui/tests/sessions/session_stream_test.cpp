#include "sessions/session_stream.hpp"

#include "automations/aliases.hpp"
#include "automations/triggers.hpp"
#include "element/inspect.hpp"
#include "session/registry/session_registry.hpp"
#include "session_stream_fixture.hpp"
#include "sessions/session_view.hpp"
#include "support/log_lines.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tarvex_ui::sessions {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::HasSubstr;

using testing_support::kWait;

class SessionStreamTest : public testing_support::SessionStreamFixture {};

TEST_F(SessionStreamTest, ALoadingRowFirstThenServerLinesAndTypedCommandsReachTheServer) {
    open(SessionStart::Connect);
    EXPECT_EQ(id_, 41U);
    EXPECT_EQ(next_id_, 42U);
    EXPECT_EQ(record().data.params->profile_caption, "Ayla the Bold");
    ASSERT_TRUE(run_until([&] { return events_ >= 1; }));
    EXPECT_THAT(main_rows(), ::testing::ElementsAre("Loading session..."));
    EXPECT_FALSE(record().data.main_buffer->complete);

    ASSERT_TRUE(run_until([&] { return record().data.connected && server_.has_client(); }));
    EXPECT_TRUE(tarvex_core::session::registry::session_registry_get(id_).has_value());
    server_.send_line("Welcome, traveller.");
    ASSERT_TRUE(run_until([&] {
        auto rows = main_rows();
        return std::find(rows.begin(), rows.end(), "Welcome, traveller.") != rows.end();
    }));

    type("look");
    ASSERT_TRUE(run_until([&] {
        const auto& lines = server_.lines();
        return std::find(lines.begin(), lines.end(), "look") != lines.end();
    }));
    EXPECT_THAT(record().data.input.history, ::testing::ElementsAre("look"));

    ASSERT_TRUE(close());
    ASSERT_TRUE(tarvex_testing::run_until(io_, kWait, [&] { return stream_done_; }));
    EXPECT_FALSE(tarvex_core::session::registry::session_registry_get(id_).has_value());
    EXPECT_THAT(tarvex_core::session::registry::runtime_thread_list_drain_and_join(),
                tarvex_testing::IsOk());
}

TEST_F(SessionStreamTest, ClosedBeforeItsRuntimeIsReadyTheRuntimeStillEnds) {
    open(SessionStart::Connect);
    // Run the stream without applying its events: the record never learns the runtime's sender
    // (and so never asks it to connect).
    ASSERT_TRUE(tarvex_testing::run_until(io_, kWait, [&] {
        return tarvex_core::session::registry::session_registry_get(id_).has_value();
    }));
    ASSERT_FALSE(record().runtime_tx.has_value());

    ASSERT_TRUE(close());
    EXPECT_TRUE(tarvex_testing::run_until(io_, kWait, [&] {
        return !tarvex_core::session::registry::session_registry_get(id_).has_value();
    }));
    // The thread, its connection attempt and its memory are gone, not left until the exit.
    EXPECT_THAT(tarvex_core::session::registry::runtime_thread_list_drain_and_join(),
                tarvex_testing::IsOk());
    EXPECT_TRUE(tarvex_testing::run_until(
        io_, kWait, [&] { return !server_.has_client() || server_.client_closed(); }));
}

TEST(SessionOpening, AServerWithoutAReadableConfigOpensOnPortOneAndSaysWhy) {
    const tarvex_testing::TempDir home;
    (void)testing::take_log_lines();
    const PreparedSession prepared =
        prepare_session(home.path(), "nowhere", "Ayla", SessionStart::Offline);
    EXPECT_EQ(prepared.server_config.host, "");
    EXPECT_EQ(prepared.server_config.port, 1);
    EXPECT_THAT(testing::take_log_lines(),
                Contains(HasSubstr("tarvex_ui::sessions: Failed to load server config for "
                                   "'nowhere': ")));
}

// The game's prompts with and without a prompt mark, commands typed at them, a line split over
// reads and a TAB table, as the main pane's buffer and the session log hold them: each line
// once, in the order the server sent it, every prompt on its own row.
TEST_F(SessionStreamTest, ThePaneAndTheLogShowEachLineOnceInOrder) {
    server_.send("23H 100M 83V > ");
    server_.await_line("look");
    server_.send("The Temple Of Midgaard\r\n");
    server_.send("What is your sex (M/F)? ");
    server_.await_line("m");
    server_.send("\r\nYou are male.\r\n");
    server_.send("I20 prompt with GA> \xFF\xF9");
    server_.send("I21 after\r\n");
    server_.send("I22 prompt with EOR> \xFF\xEF");
    server_.send("I23 after\r\n");
    for (const std::string_view piece : {"Hel", "lo wor", "ld\r\n"})
        server_.send(piece);
    server_.send("tabs:\tcol1\tcol2\r\n");
    open(SessionStart::Connect);
    ASSERT_TRUE(run_until([&] { return events_ >= 1; }));
    for (const std::string_view command : {"look", "m"}) {
        const std::string prompt =
            command == "look" ? "23H 100M 83V > " : "What is your sex (M/F)? ";
        ASSERT_TRUE(run_until([&] {
            const std::vector<std::string> shown = main_rows();
            return !shown.empty() && shown.back() == prompt;
        })) << ::testing::PrintToString(main_rows());
        read_prompt();
        type(std::string(command));
    }
    const std::vector<std::string> shown = {
        "Loading maps...",
        "No maps to load.",
        "Connecting to 127.0.0.1:" + std::to_string(server_.port()) + "...",
        "Connected.",
        "23H 100M 83V > look",
        "The Temple Of Midgaard",
        "What is your sex (M/F)? m",
        "",
        "You are male.",
        "I20 prompt with GA> ",
        "I21 after",
        "I22 prompt with EOR> ",
        "I23 after",
        "Hello world",
        "tabs:   col1    col2",
    };
    std::vector<std::string> rows = {"Loading session..."};
    rows.insert(rows.end(), shown.begin(), shown.end());
    ASSERT_TRUE(run_until([&] { return main_rows() == rows; }))
        << ::testing::PrintToString(main_rows());

    ASSERT_TRUE(close());
    ASSERT_TRUE(tarvex_testing::run_until(io_, kWait, [&] { return stream_done_; }));
    EXPECT_THAT(tarvex_core::session::registry::runtime_thread_list_drain_and_join(),
                tarvex_testing::IsOk());
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(home_.path() / "ice" / "logs")) {
        std::ifstream in(entry.path(), std::ios::binary);
        log.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The log begins with the session's first row, as the pane does.
    std::string expected_log;
    for (const std::string& line : rows)
        expected_log += line + "\n";
    EXPECT_EQ(log, expected_log);
}

// A server's link whose command holds an encoded CR, LF and the separator, and ends with CR LF:
// the consent lists each command that will go, and agreeing sends those and nothing else.
TEST_F(SessionStreamTest, ASendLinksConsentListsEveryCommandAndTheServerGetsExactlyThose) {
    server_.send_line(
        "\x1b]8;;send:look%0Dsay one%0Asmile;wave%0D%0Abow%0D%0A\x1b\\greet\x1b]8;;\x1b\\");
    open(SessionStart::Connect);
    const tarvex_core::session::LinkSpan* link = nullptr;
    ASSERT_TRUE(run_until([&] {
        for (const auto& row : record().data.main_buffer->rows) {
            if (row.line->text == "greet" && !row.line->links.empty())
                link = &row.line->links.front();
        }
        return link != nullptr && record().runtime_tx.has_value();
    }));
    apply(sessions::record_message::Session{session_message::LinkClicked{{.link = link->target}}});
    ASSERT_TRUE(record().data.pending_consent->has_value());
    const std::vector<std::string> rows{"look", "say one", "smile", "wave", "bow"};
    EXPECT_EQ(consent_pieces((*record().data.pending_consent)->prompt_text, ";"), rows);
    const auto prompt = session_content_view(record(), looks::Appearance{});
    for (const std::string& row : rows)
        EXPECT_TRUE(tarvex_toolkit::element::find_by_text(prompt, row)) << row;

    apply(sessions::record_message::Session{session_message::ConsentAccept{}});
    ASSERT_TRUE(run_until([&] { return server_.lines().size() >= rows.size(); }));
    server_.send_line("marker");
    ASSERT_TRUE(run_until([&] {
        const auto shown = main_rows();
        return std::find(shown.begin(), shown.end(), "marker") != shown.end();
    }));
    EXPECT_EQ(server_.lines(), rows);
}

// A trigger that reloads the scripts, on a line or on a bare prompt: the line that asked is shown
// and logged once, above the reload's notice, and the text after it comes after.
class SessionReloadTest : public SessionStreamTest {
protected:
    void save_reload_trigger(const std::string& pattern, bool prompt) {
        using tarvex_records::automations::ScriptLang;
        using tarvex_records::automations::TriggerDefinition;
        std::filesystem::create_directories(home_.path() / "ice" / "triggers");
        ASSERT_THAT(tarvex_records::automations::save_server_triggers(
                        home_.path(), "ice",
                        {{"refresh", TriggerDefinition{.patterns = std::vector{pattern},
                                                       .script = "reload()",
                                                       .language = ScriptLang::JS,
                                                       .prompt = prompt}}}),
                    tarvex_testing::IsOk());
    }

    // Waits for `rows` to end the main pane, then closes the session and reads its logs, one
    // text for all of them.
    std::string rows_then_logs(const std::vector<std::string>& rows) {
        const auto ends_with_rows = [&] {
            const std::vector<std::string> shown = main_rows();
            return shown.size() >= rows.size() &&
                   std::equal(rows.begin(), rows.end(), shown.end() - rows.size());
        };
        EXPECT_TRUE(run_until(ends_with_rows)) << ::testing::PrintToString(main_rows());
        const std::vector<std::string> shown = main_rows();
        for (const std::string& row : rows) {
            if (row.starts_with("Loading maps") || row.starts_with("No maps")) continue;
            EXPECT_EQ(std::count(shown.begin(), shown.end(), row), 1) << row;
        }
        EXPECT_TRUE(close());
        EXPECT_TRUE(tarvex_testing::run_until(io_, kWait, [&] { return stream_done_; }));
        EXPECT_THAT(tarvex_core::session::registry::runtime_thread_list_drain_and_join(),
                    tarvex_testing::IsOk());
        std::string logs;
        for (const auto& entry :
             std::filesystem::directory_iterator(home_.path() / "ice" / "logs")) {
            std::ifstream in(entry.path(), std::ios::binary);
            logs.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return logs;
    }

    static std::size_t count_in(const std::string& text, const std::string& part) {
        std::size_t count = 0;
        for (std::size_t at = text.find(part); at != std::string::npos;
             at = text.find(part, at + part.size()))
            ++count;
        return count;
    }
};

TEST_F(SessionReloadTest, ALineWhoseTriggerReloadsIsShownAndLoggedAboveTheNotice) {
    save_reload_trigger("^You feel refreshed\\.$", false);
    server_.send("You stand up.\r\nYou feel refreshed.\r\nA bird sings.\r\n");
    open(SessionStart::Connect);
    const std::string logs =
        rows_then_logs({"You stand up.", "You feel refreshed.", "Reloading scripts...",
                        "Loading maps...", "No maps to load.", "A bird sings."});
    EXPECT_EQ(count_in(logs, "You stand up.\nYou feel refreshed.\nReloading scripts...\n"), 1U)
        << logs;
    EXPECT_EQ(count_in(logs, "You feel refreshed."), 1U) << logs;
    EXPECT_EQ(count_in(logs, "A bird sings.\n"), 1U) << logs;
}

TEST_F(SessionReloadTest, ABarePromptWhosePromptTriggerReloadsIsShownAndLoggedAboveTheNotice) {
    save_reload_trigger("^Refreshed> $", true);
    server_.send("You stand up.\r\nRefreshed> ");
    open(SessionStart::Connect);
    ASSERT_TRUE(run_until([&] {
        const std::vector<std::string> shown = main_rows();
        return std::find(shown.begin(), shown.end(), "Reloading scripts...") != shown.end();
    })) << ::testing::PrintToString(main_rows());
    server_.send("A bird sings.\r\n");
    const std::string logs =
        rows_then_logs({"You stand up.", "Refreshed> ", "Reloading scripts...", "Loading maps...",
                        "No maps to load.", "A bird sings."});
    EXPECT_EQ(count_in(logs, "You stand up.\nRefreshed> \nReloading scripts...\n"), 1U) << logs;
    EXPECT_EQ(count_in(logs, "Refreshed> "), 1U) << logs;
    EXPECT_EQ(count_in(logs, "A bird sings.\n"), 1U) << logs;
}

// A game with bare prompts answers commands typed, sent by a trigger and sent by an alias, each
// answer with its prompt in one write: every answer starts a row of its own, and each prompt
// shows once, on its own row or with the command typed at it. Only the first prompt is read
// for a while; the answers come at once, sooner than the game's silence would show a prompt.
TEST_F(SessionStreamTest, EveryAnswerStartsARowWhateverSentTheCommand) {
    using namespace tarvex_records::automations;
    const std::string prompt = "25H 100M 77V (news) (motd) > ";
    for (const char* folder : {"triggers", "aliases"})
        std::filesystem::create_directories(home_.path() / "ice" / folder);
    ASSERT_THAT(
        save_server_triggers(
            home_.path(), "ice",
            {{"pong", TriggerDefinition{.patterns = std::vector<std::string>{"^You say, 'ping'$"},
                                        .script = "say pong"}}}),
        tarvex_testing::IsOk());
    ASSERT_THAT(
        save_server_aliases(home_.path(), "ice",
                            {{"lk", AliasDefinition{.pattern = "^lk$", .script = "look;score"}}}),
        tarvex_testing::IsOk());
    server_.send(prompt);
    server_.await_line("say ping");
    server_.send("You say, 'ping'\r\n" + prompt);
    server_.await_line("say pong");
    server_.send("You say, 'pong'\r\n" + prompt);
    open(SessionStart::Connect);
    const auto last_row_is = [&](const std::string& row) {
        return run_until([&] {
            const std::vector<std::string> shown = main_rows();
            return !shown.empty() && shown.back() == row;
        });
    };
    const auto shows = [&](const std::string& row) {
        return run_until([&] {
            const std::vector<std::string> shown = main_rows();
            return std::find(shown.begin(), shown.end(), row) != shown.end();
        });
    };
    ASSERT_TRUE(last_row_is(prompt)) << ::testing::PrintToString(main_rows());
    read_prompt();
    type("say ping");
    ASSERT_TRUE(shows("You say, 'pong'")) << ::testing::PrintToString(main_rows());
    ASSERT_TRUE(last_row_is(prompt)) << ::testing::PrintToString(main_rows());
    type("lk");
    ASSERT_TRUE(run_until([&] { return server_.lines().size() == 4; }));
    server_.send("The Temple Of Midgaard\r\n" + prompt);
    // The second answer only once the first is shown: one read must not take both.
    ASSERT_TRUE(shows("The Temple Of Midgaard")) << ::testing::PrintToString(main_rows());
    server_.send("You are level 1.\r\n" + prompt);
    const std::vector<std::string> played = {
        prompt + "say ping",
        "You say, 'ping'",
        "say pong",
        prompt,
        "You say, 'pong'",
        prompt + "look",
        "score",
        "The Temple Of Midgaard",
        prompt,
        "You are level 1.",
        prompt,
    };
    ASSERT_TRUE(run_until([&] {
        const std::vector<std::string> shown = main_rows();
        return shown.size() >= played.size() &&
               std::equal(played.begin(), played.end(), shown.end() - played.size());
    })) << ::testing::PrintToString(main_rows());

    ASSERT_TRUE(close());
    ASSERT_TRUE(tarvex_testing::run_until(io_, kWait, [&] { return stream_done_; }));
    EXPECT_THAT(tarvex_core::session::registry::runtime_thread_list_drain_and_join(),
                tarvex_testing::IsOk());
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(home_.path() / "ice" / "logs")) {
        std::ifstream in(entry.path(), std::ios::binary);
        log.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string expected_log;
    // The open prompt at the end is written without its line end.
    for (const std::string& row : played)
        expected_log += row + (&row == &played.back() ? "" : "\n");
    EXPECT_TRUE(log.ends_with(expected_log)) << log;
}

TEST_F(SessionStreamTest, OpenedOfflineTheSessionSaysSoOnceAndConnectsOnlyWhenAsked) {
    open(SessionStart::Offline);
    ASSERT_TRUE(run_until([&] {
        auto rows = main_rows();
        return std::find(rows.begin(), rows.end(), kOfflineEcho) != rows.end();
    }));
    EXPECT_FALSE(server_.has_client());

    apply(sessions::record_message::Session{session_message::Connect{}});
    ASSERT_TRUE(run_until([&] { return record().data.connected && server_.has_client(); }));
    EXPECT_TRUE(record().data.ever_connected);

    apply(sessions::record_message::Session{session_message::Disconnect{}});
    ASSERT_TRUE(run_until([&] { return !record().data.connected; }));
    EXPECT_FALSE(record().data.wants_connection);
    auto rows = main_rows();
    EXPECT_EQ(std::count(rows.begin(), rows.end(), kOfflineEcho), 1);
    (void)testing::take_log_lines();
}

} // namespace
} // namespace tarvex_ui::sessions
