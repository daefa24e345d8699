#include "sessions/session_stream.hpp"

#include "element/inspect.hpp"
#include "session/registry/session_registry.hpp"
#include "session_stream_fixture.hpp"
#include "sessions/session_view.hpp"
#include "support/log_lines.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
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

    ASSERT_TRUE(app::remove_session_record(sessions_, id_));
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

    ASSERT_TRUE(app::remove_session_record(sessions_, id_));
    EXPECT_TRUE(tarvex_testing::run_until(io_, kWait, [&] {
        return !tarvex_core::session::registry::session_registry_get(id_).has_value();
    }));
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

    ASSERT_TRUE(app::remove_session_record(sessions_, id_));
    ASSERT_TRUE(tarvex_testing::run_until(io_, kWait, [&] { return stream_done_; }));
    EXPECT_THAT(tarvex_core::session::registry::runtime_thread_list_drain_and_join(),
                tarvex_testing::IsOk());
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(home_.path() / "ice" / "logs")) {
        std::ifstream in(entry.path(), std::ios::binary);
        log.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string expected_log;
    for (const std::string& line : shown)
        expected_log += line + "\n";
    EXPECT_EQ(log, expected_log);
}

// A server's link whose command holds an encoded CR, LF and the separator: the consent lists
// each command that will go, and agreeing sends those and nothing else.
TEST_F(SessionStreamTest, ASendLinksConsentListsEveryCommandAndTheServerGetsExactlyThose) {
    server_.send_line("\x1b]8;;send:look%0Dsay one%0Asmile;wave%0D%0Abow\x1b\\greet\x1b]8;;\x1b\\");
    open(SessionStart::Connect);
    const tarvex_core::session::LinkSpan* link = nullptr;
    ASSERT_TRUE(run_until([&] {
        for (const auto& row : record().data.main_buffer->rows) {
            if (row.line->text == "greet" && !row.line->links.empty())
                link = &row.line->links.front();
        }
        return link != nullptr && record().runtime_tx.has_value();
    }));
    apply(app::record_message::Session{session_message::LinkClicked{{.link = link->target}}});
    ASSERT_TRUE(record().data.pending_consent->has_value());
    const std::vector<std::string> rows{"look", "say one", "smile", "wave", "bow"};
    EXPECT_EQ(consent_pieces((*record().data.pending_consent)->prompt_text, ";"), rows);
    const auto prompt = session_content_view(record(), app::Appearance{});
    for (const std::string& row : rows)
        EXPECT_TRUE(tarvex_toolkit::element::find_by_text(prompt, row)) << row;

    apply(app::record_message::Session{session_message::ConsentAccept{}});
    ASSERT_TRUE(run_until([&] { return server_.lines().size() >= rows.size(); }));
    server_.send_line("marker");
    ASSERT_TRUE(run_until([&] {
        const auto shown = main_rows();
        return std::find(shown.begin(), shown.end(), "marker") != shown.end();
    }));
    EXPECT_EQ(server_.lines(), rows);
}

TEST_F(SessionStreamTest, OpenedOfflineTheSessionSaysSoOnceAndConnectsOnlyWhenAsked) {
    open(SessionStart::Offline);
    ASSERT_TRUE(run_until([&] {
        auto rows = main_rows();
        return std::find(rows.begin(), rows.end(), kOfflineEcho) != rows.end();
    }));
    EXPECT_FALSE(server_.has_client());

    apply(app::record_message::Session{session_message::Connect{}});
    ASSERT_TRUE(run_until([&] { return record().data.connected && server_.has_client(); }));
    EXPECT_TRUE(record().data.ever_connected);

    apply(app::record_message::Session{session_message::Disconnect{}});
    ASSERT_TRUE(run_until([&] { return !record().data.connected; }));
    EXPECT_FALSE(record().data.wants_connection);
    auto rows = main_rows();
    EXPECT_EQ(std::count(rows.begin(), rows.end(), kOfflineEcho), 1);
    (void)testing::take_log_lines();
}

} // namespace
} // namespace tarvex_ui::sessions
