#include "session/runtime/runtime_thread.hpp"

#include "session/connection/protocol_numbers.hpp"
#include "session/runtime/runtime_thread_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_core::session::runtime {
namespace {

using tarvex_testing::TelnetCommand;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr SessionId kSession = 7;

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RuntimeThreadTest : public testing_support::RuntimeThreadTest {
protected:
    RuntimeThreadTest() : testing_support::RuntimeThreadTest(kSession) {
        std::filesystem::create_directories(home_.path() / "ice" / "logs");
    }

    void on_event(const SessionEvent& told) override {
        if (const auto* batch = std::get_if<event::OutputBatch>(&told))
            batches_.push_back(batch->updates);
        if (std::holds_alternative<event::RuntimeReady>(told)) ++ready_events_;
        if (const auto* added = std::get_if<event::HotkeyAdded>(&told))
            hotkey_ids_.push_back(added->hotkey_id);
        if (std::holds_alternative<event::HotkeysCleared>(told)) ++hotkeys_cleared_;
        if (const auto* mode = std::get_if<event::PasswordModeChanged>(&told))
            password_modes_.push_back(mode->on);
    }

    [[nodiscard]] std::string session_log() const {
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(home_.path() / "ice" / "logs"))
            text += read_file(entry.path());
        return text;
    }

    std::vector<SharedBufferUpdates> batches_;
    int ready_events_ = 0;
    std::vector<std::uint64_t> hotkey_ids_;
    int hotkeys_cleared_ = 0;
    std::vector<bool> password_modes_;
};

TEST_F(RuntimeThreadTest, CommandsSentBeforeConnectingAreRefusedWithAWarning) {
    start();
    send(action::CommandInput{SharedText("look")});
    ASSERT_TRUE(run_until([&] { return main_.shows("Not connected; command not sent"); }));
    EXPECT_FALSE(main_.shows("look"));
    EXPECT_EQ(ready_events_, 1);
}

TEST_F(RuntimeThreadTest, TheAutoLoginIsSentAheadOfTheConnectedEvent) {
    start();
    send(action::Connect{.host = SharedText("127.0.0.1"),
                         .masks = {},
                         .on_connect = SharedText("Ayla\nsecret"),
                         .port = server_.port()});
    ASSERT_TRUE(run_until([&] { return server_.lines().size() == 2 && connected_events_ == 1; }));
    EXPECT_THAT(server_.lines(), ElementsAre("Ayla", "secret"));
    EXPECT_FALSE(main_.shows("Not connected; command not sent"));
}

TEST_F(RuntimeThreadTest, LinesSplitAcrossWritesArriveWholeAndCommandsAreSentAndEchoed) {
    start();
    connect();
    server_.send_line("Welcome to Ice");
    for (const std::string_view piece : {"Hel", "lo wo", "rld\r", "\n"})
        server_.send(piece);
    server_.send_prompt("HP 10> ");
    ASSERT_TRUE(run_until([&] { return server_.script_done() && main_.shows("HP 10> "); }));

    send(action::CommandInput{SharedText("look;smile")});
    ASSERT_TRUE(run_until([&] { return server_.lines().size() == 2; }));
    EXPECT_THAT(server_.lines(), ElementsAre("look", "smile"));
    ASSERT_TRUE(run_until([&] { return main_.shows("smile"); }));

    // The echo of a command typed at a prompt continues the prompt's line.
    EXPECT_THAT(main_.lines, Contains("Welcome to Ice"));
    EXPECT_THAT(main_.lines, Contains("Hello world"));
    EXPECT_THAT(main_.lines, Contains("HP 10> look"));
    for (const std::string& line : main_.lines)
        EXPECT_THAT(line, Not(HasSubstr("Hel\n")));
    EXPECT_THAT(main_.lines, Not(Contains("Hel")));
    EXPECT_EQ(connected_events_, 1);

    // Closing writes out the log: one line per shown line, the split one whole.
    send(action::Close{});
    ASSERT_TRUE(joins_within_deadline());
    EXPECT_THAT(session_log(), HasSubstr("Welcome to Ice\nHello world\nHP 10> look\nsmile\n"));
}

TEST_F(RuntimeThreadTest, TypedLinesAreNeitherEchoedNorLoggedWhileTheServerEchoes) {
    start();
    connect();
    server_.negotiate(TelnetCommand::Will, connection::kOptionEcho);
    server_.negotiate(TelnetCommand::Will, connection::kOptionEcho);
    server_.send_prompt("Password: ");
    ASSERT_TRUE(run_until([&] { return main_.shows("Password: "); }));
    ASSERT_TRUE(run_until(
        [&] { return server_.received_negotiation(TelnetCommand::Do, connection::kOptionEcho); }));
    // The GUI hears of the mode once, however often the server repeats itself.
    EXPECT_THAT(password_modes_, ElementsAre(true));

    send(action::CommandInput{SharedText("hunter2")});
    ASSERT_TRUE(run_until([&] { return server_.lines().size() == 1; }));
    server_.send_line("");
    server_.negotiate(TelnetCommand::Wont, connection::kOptionEcho);
    server_.send_prompt("> ");
    ASSERT_TRUE(run_until([&] { return server_.script_done() && main_.shows("> "); }));
    send(action::CommandInput{SharedText("who")});
    ASSERT_TRUE(run_until([&] { return main_.shows("> who") && server_.lines().size() == 2; }));

    EXPECT_THAT(server_.lines(), ElementsAre("hunter2", "who"));
    EXPECT_THAT(password_modes_, ElementsAre(true, false));
    for (const std::string& line : main_.lines)
        EXPECT_THAT(line, Not(HasSubstr("hunter2")));
    send(action::Close{});
    ASSERT_TRUE(joins_within_deadline());
    const std::string log = session_log();
    EXPECT_THAT(log, Not(HasSubstr("hunter2")));
    EXPECT_THAT(log, HasSubstr("> who\n"));
}

TEST_F(RuntimeThreadTest, ClosingEndsTheThreadAndTheConnection) {
    start();
    connect();
    ASSERT_TRUE(run_until([&] { return connected_events_ == 1; }));
    send(action::Close{});
    ASSERT_TRUE(joins_within_deadline());
    EXPECT_FALSE(thread_.has_value());
    EXPECT_TRUE(run_until([&] { return server_.client_closed(); }));
}

TEST_F(RuntimeThreadTest, AReloadKeepsTheConnectionAndRunsWaitingCommandsInOrder) {
    start();
    connect();
    ASSERT_TRUE(run_until([&] { return connected_events_ == 1 && ready_events_ == 1; }));
    // Sent together, so the commands are waiting in the channel when the reload drains it.
    send(action::Reload{});
    send(action::CommandInput{SharedText("one")});
    send(action::CommandInput{SharedText("two")});
    ASSERT_TRUE(run_until([&] { return server_.lines().size() == 2; }));
    EXPECT_THAT(server_.lines(), ElementsAre("one", "two"));
    EXPECT_EQ(ready_events_, 2);
    EXPECT_TRUE(main_.shows("Reloading scripts..."));
    EXPECT_FALSE(server_.client_closed());
}

TEST_F(RuntimeThreadTest, AReloadForgetsTheHotkeysAndTellsTheGui) {
    start();
    connect();
    ASSERT_TRUE(run_until([&] { return connected_events_ == 1; }));
    send(action::CreateHotkey{.definition = {.key = "F1",
                                             .modifiers = {},
                                             .script = "kick orc",
                                             .package = {},
                                             .language = models::ScriptLang::Plaintext,
                                             .enabled = true},
                              .creator = {},
                              .name = SharedText("kick"),
                              .isolate = std::nullopt});
    ASSERT_TRUE(run_until([&] { return hotkey_ids_.size() == 1; }));
    send(action::HotkeyPressed{hotkey_ids_[0]});
    ASSERT_TRUE(run_until([&] { return server_.lines().size() == 1; }));

    send(action::Reload{});
    ASSERT_TRUE(run_until([&] { return hotkeys_cleared_ == 1 && ready_events_ == 2; }));
    send(action::HotkeyPressed{hotkey_ids_[0]});
    send(action::CommandInput{SharedText("look")});
    ASSERT_TRUE(run_until([&] { return server_.lines().size() == 2; }));
    EXPECT_THAT(server_.lines(), ElementsAre("kick orc", "look"));
}

TEST_F(RuntimeThreadTest, PendingOutputIsFlushedOnceItReachesTheStormThreshold) {
    // Queued before the loop starts, so it never goes idle between them: the first echo also
    // ends the open "Loading session..." line, so 2048 echoes leave 4097 updates pending.
    for (int echo = 0; echo < 2049; ++echo)
        send(action::Echo{SharedText("x")});
    start();
    ASSERT_TRUE(run_until([&] { return main_.lines.size() == 2050; }));
    ASSERT_EQ(batches_.size(), 2U);
    EXPECT_EQ(batches_[0]->size(), 4097U);
    EXPECT_EQ(batches_[1]->size(), 2U);
}

TEST_F(RuntimeThreadTest, AListeningCatalogueWindowGetsSnapshotsOfWhatTheServerPublishes) {
    const catalogue::CatalogueChannels channels = catalogue::make_catalogue_channels();
    auto snapshots = channels.snapshot_tx.subscribe();
    start_->catalogue_channels = channels;
    start();
    send(action::GmcpReceived{SharedText("Char.Vitals"), SharedText(R"({"hp":10})")});

    std::vector<catalogue::SharedCatalogueSnapshot> seen;
    const auto vitals_seen = [&] {
        while (auto snapshot = snapshots.try_receive())
            seen.push_back(*snapshot);
        return !seen.empty() && !seen.back()->entries.empty();
    };
    ASSERT_TRUE(run_until(vitals_seen));
    // The listener was there before anything was published: its first snapshot is empty.
    EXPECT_TRUE(seen.front()->entries.empty());
    const catalogue::CatalogueEntryView& vitals = seen.back()->entries.front();
    EXPECT_EQ(vitals.producer, "gmcp");
    EXPECT_EQ(vitals.name, "Char.Vitals");
    EXPECT_EQ(vitals.count, 1U);
    EXPECT_EQ(vitals.shape_text, "{ hp: number }");
    ASSERT_EQ(seen.back()->published.size(), 1U);
    EXPECT_EQ(seen.back()->published.front().first, "gmcp");
}

} // namespace
} // namespace tarvex_core::session::runtime
