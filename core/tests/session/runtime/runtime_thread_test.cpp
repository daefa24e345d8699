#include "session/runtime/runtime_thread.hpp"

#include "session/connection/limits.hpp"
#include "session/connection/protocol_numbers.hpp"
#include "session/runtime/runtime_thread_fixture.hpp"
#include "testing/thread_names.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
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

// A kill or a crash once the session has gone quiet loses nothing it showed: the file holds
// every shown line, and the open prompt, within a second, whatever the player does next.
TEST_F(RuntimeThreadTest, WhatAQuietSessionShowedIsInTheLogFileWithinASecond) {
    constexpr std::chrono::seconds kShownToFile{1};
    start();
    connect();
    server_.send_line("You say 'hello'");
    server_.send_prompt("HP 10> ");
    ASSERT_TRUE(run_until([&] { return main_.open && main_.lines.back() == "HP 10> "; }));
    EXPECT_TRUE(tarvex_testing::wait_until(kShownToFile, [&] {
        return session_log().ends_with("Connected.\nYou say 'hello'\nHP 10> ");
    })) << session_log();
}

// One step of a scripted exchange: bytes the server writes in one go, or a command the user
// types once the open last row reads `after` and they have read it for `reading`, which the
// server waits for before going on.
struct ExchangeStep {
    std::string send{};
    std::string type{};
    std::string after{};
    std::chrono::milliseconds reading{0};
};

// Longer than the server's silence takes to make a prompt of text left without a line end.
constexpr auto kReadingAPrompt = 2 * connection::kPromptQuietGap;

struct LineScenario {
    std::string name;
    std::vector<ExchangeStep> steps;
    /// The main pane's rows after "Connected.", which the session log holds too.
    std::vector<std::string> rows;
    /// What the server receives: the typed commands and what the trigger sent.
    std::vector<std::string> server_lines;
};

void PrintTo(const LineScenario& scenario, std::ostream* out) { *out << scenario.name; }

const LineScenario kLineScenarios[] = {
    {"PromptWithoutMarkThenCommandAndAnswer",
     {{.send = "23H 100M 83V > "},
      {.type = "look", .after = "23H 100M 83V > ", .reading = kReadingAPrompt},
      {.send = "The Temple Of Midgaard\r\n"}},
     {"23H 100M 83V > look", "The Temple Of Midgaard", "seen The Temple Of Midgaard"},
     {"look", "seen The Temple Of Midgaard"}},
    // Answered before the server was quiet for long enough, the text is no prompt but the start
    // of the answer's line: one line, with the command's echo below it.
    {"PromptWithoutMarkAnsweredWithinTheQuietGap",
     {{.send = "23H 100M 83V > "},
      {.type = "look", .after = "23H 100M 83V > "},
      {.send = "The Temple Of Midgaard\r\n"}},
     {"23H 100M 83V > The Temple Of Midgaard", "look",
      "seen 23H 100M 83V > The Temple Of Midgaard"},
     {"look", "seen 23H 100M 83V > The Temple Of Midgaard"}},
    {"PromptAnsweredThenAnAnswerStartingWithALineEnd",
     {{.send = "What is your sex (M/F)? "},
      {.type = "m", .after = "What is your sex (M/F)? ", .reading = kReadingAPrompt},
      {.send = "\r\nYou are male.\r\n"}},
     {"What is your sex (M/F)? m", "", "You are male.", "seen You are male."},
     {"m", "seen You are male."}},
    {"GaPromptThenALine",
     {{.send = "I20 prompt with GA> \xFF\xF9"}, {.send = "I21 after\r\n"}},
     {"I20 prompt with GA> ", "I21 after", "seen I21 after"},
     {"seen I21 after"}},
    {"EorPromptThenCommandAndALine",
     {{.send = "I22 prompt with EOR> \xFF\xEF"},
      {.type = "look", .after = "I22 prompt with EOR> "},
      {.send = "I23 after\r\n"}},
     {"I22 prompt with EOR> look", "I23 after", "seen I23 after"},
     {"look", "seen I23 after"}},
    {"GaPromptThenABareLineEnd",
     {{.send = "HP> \xFF\xF9"}, {.send = "\r\nA goblin arrives.\r\n"}},
     {"HP> ", "A goblin arrives.", "seen A goblin arrives."},
     {"seen A goblin arrives."}},
    {"LineSplitOverThreeReads",
     {{.send = "Hel"}, {.send = "lo wor"}, {.send = "ld\r\n"}},
     {"Hello world", "seen Hello world"},
     {"seen Hello world"}},
    {"TabTable",
     {{.send = "tabs:\tcol1\tcol2\r\nName\tLevel\r\n"}},
     {"tabs:   col1    col2", "seen tabs:   col1    col2", "Name    Level", "seen Name    Level"},
     {"seen tabs:   col1    col2", "seen Name    Level"}},
};

class LineScenarioTest : public RuntimeThreadTest,
                         public ::testing::WithParamInterface<LineScenario> {};

// A trigger answers every non-empty line, so the server hears what the triggers saw, and its
// echo shows where a trigger's command lands.
TEST_P(LineScenarioTest, EveryLineShowsOnceInOrderInThePaneTheLogAndTheTriggers) {
    const LineScenario& scenario = GetParam();
    start();
    send(action::CreateTrigger{
        .definition = {.patterns = std::vector<std::string>{"^(.+)$"}, .script = "seen $1"},
        .creator = {},
        .name = SharedText("seen"),
        .isolate = std::nullopt});
    for (const ExchangeStep& step : scenario.steps) {
        if (!step.send.empty()) server_.send(step.send);
        if (!step.type.empty()) server_.await_line(step.type);
    }
    connect();
    for (const ExchangeStep& step : scenario.steps) {
        if (step.type.empty()) continue;
        ASSERT_TRUE(run_until([&] { return main_.open && main_.lines.back() == step.after; }))
            << ::testing::PrintToString(main_.lines);
        const auto read_it = std::chrono::steady_clock::now() + step.reading;
        ASSERT_TRUE(run_until([&] { return std::chrono::steady_clock::now() >= read_it; }));
        send(action::CommandInput{SharedText(step.type)});
    }
    std::vector<std::string> rows = {
        "Connecting to 127.0.0.1:" + std::to_string(server_.port()) + "...", "Connected."};
    rows.insert(rows.end(), scenario.rows.begin(), scenario.rows.end());
    std::vector<std::string> expected = {"Loading session..."};
    expected.insert(expected.end(), rows.begin(), rows.end());
    ASSERT_TRUE(run_until([&] {
        return main_.lines == expected && server_.lines() == scenario.server_lines;
    })) << ::testing::PrintToString(main_.lines)
        << ::testing::PrintToString(server_.lines());

    send(action::Close{});
    ASSERT_TRUE(joins_within_deadline());
    // The log begins with the session's first line, as the pane does.
    std::string log;
    for (const std::string& row : expected)
        log += row + "\n";
    EXPECT_EQ(session_log(), log);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, LineScenarioTest, ::testing::ValuesIn(kLineScenarios),
                         [](const ::testing::TestParamInfo<LineScenario>& info) {
                             return info.param.name;
                         });

TEST_F(RuntimeThreadTest, ClosingEndsTheThreadAndTheConnection) {
    start();
    connect();
    ASSERT_TRUE(run_until([&] { return connected_events_ == 1; }));
    send(action::Close{});
    ASSERT_TRUE(joins_within_deadline());
    EXPECT_FALSE(thread_.has_value());
    EXPECT_TRUE(run_until([&] { return server_.client_closed(); }));
}

// Fifteen bytes of each name show in `ps` and `top`: what the thread is and whose.
TEST_F(RuntimeThreadTest, TheRuntimeAndItsLogWriterAreNamedForTheirSession) {
    start();
    connect();
    server_.send_line("hello");
    ASSERT_TRUE(run_until([&] { return main_.shows("hello"); }));
    const std::vector<std::string> names = tarvex_testing::system_thread_names(::getpid());
    EXPECT_THAT(names, Contains("session-7"));
    EXPECT_THAT(names, Contains("session-log-7"));
}

// A GUI that stopped listening before the runtime was ready never sends its close: the
// runtime ends anyway, its connection with it.
TEST_F(RuntimeThreadTest, ARuntimeWhoseOutputNobodyReadsEnds) {
    start();
    connect();
    ASSERT_TRUE(run_until([&] { return server_.has_client(); }));
    output_rx_.reset();
    EXPECT_TRUE(joins_within_deadline());
    EXPECT_TRUE(tarvex_testing::run_until(io_, kWait, [&] { return server_.client_closed(); }));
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
    send(action::CreateHotkey{
        .definition = {.key = "F1",
                       .modifiers = {},
                       .script = "kick orc",
                       .package = {},
                       .language = tarvex_records::automations::ScriptLang::Plaintext,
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
    EXPECT_EQ(seen.back()->published.front().name, "gmcp");
}

} // namespace
} // namespace tarvex_core::session::runtime
