#include "session/runtime/dispatch/connect_and_line_arms.hpp"

#include "session/connection/connection_event.hpp"
#include "session/connection/limits.hpp"
#include "session/runtime/automation/automation_registry.hpp"
#include "session/runtime/dispatch/arms_fixture.hpp"
#include "session/runtime/received_chunk_text.hpp"
#include "session/runtime/runtime_thread_fixture.hpp"
#include "testing/mud_server.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace tarvex_core::session::runtime {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;
using testing_support::describe;
using testing_support::shown;

using ArmsTest = testing_support::ArmsTest;

using testing_support::line;

// Received lines count only from the session's current connection; this one never ran a task,
// so its lines carry the first generation.
void give_connection(SessionRuntimeState& state) {
    state.connection.emplace([](connection::ConnectionEvent) { return false; }, state.raw_capture);
}

using testing_support::texts;

// The queue as short texts: "send <command>", "commit <line>", or the action's name.
std::vector<std::string> take_queue(ActionQueue& queue) {
    std::vector<std::string> described;
    for (const RuntimeAction& queued : queue) {
        if (const auto* send = std::get_if<action::SendUnlessCaptured>(&queued)) {
            described.push_back("send " + send->text.str());
        } else if (const auto* commit = std::get_if<action::CommitLine>(&queued)) {
            described.push_back("commit " + commit->line->text);
        } else if (const auto* echo = std::get_if<action::Echo>(&queued)) {
            described.push_back("echo " + echo->text.str());
        } else {
            described.emplace_back(runtime_action_name(queued));
        }
    }
    queue.clear();
    return described;
}

TEST_F(ArmsTest, AReceivedLineRunsTriggersThenListenersAndQueuesItsCommitLast) {
    ASSERT_TRUE(automation::registry_insert_trigger(
        registry(), {.body = {automation::AutomationBody::Template{SharedText("flee")}},
                     .name = SharedText("t"),
                     .patterns = texts({"^A dragon"})}));
    engine_->listened.insert("sys:receive");
    give_connection(state_);
    const SharedLine dragon = line("A dragon \"roars\"");

    EXPECT_EQ(describe(dispatch(action::ReceivedLine{dragon, {}})), "continue");
    EXPECT_EQ(engine_->current_line.lock(), dragon);
    EXPECT_THAT(engine_->raised, ElementsAre(R"(sys:receive {"text":"A dragon \"roars\""})"));
    EXPECT_THAT(take_queue(state_.script_actions),
                ElementsAre("send flee", "echo heard sys:receive", "commit A dragon \"roars\""));
}

TEST_F(ArmsTest, AFailingTriggerRunIsEchoedAndTheLineIsStillCommitted) {
    // A template trigger whose command runs into an alias that calls itself.
    ASSERT_TRUE(automation::registry_add_text_alias(
        registry(), {.name = SharedText("loop"), .patterns = texts({"^go$"})}, SharedText("go")));
    ASSERT_TRUE(automation::registry_insert_trigger(
        registry(), {.body = {automation::AutomationBody::Template{SharedText("go")}},
                     .name = SharedText("t"),
                     .patterns = texts({"^Exit"})}));
    engine_->listened.insert("sys:receive");
    give_connection(state_);

    EXPECT_EQ(describe(dispatch(action::ReceivedLine{line("Exits: north"), {}})),
              "echo Error processing line Script processor bailing, depth limit reached. Do you "
              "have an alias that triggers itself?");
    EXPECT_TRUE(engine_->raised.empty());
    const std::vector<std::string> queued = take_queue(state_.script_actions);
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.back(), "commit Exits: north");
    EXPECT_EQ(std::count(queued.begin(), queued.end(), "send go"), 0);
}

void add_trigger(automation::AutomationRegistry& registry, std::string pattern,
                 std::string command) {
    ASSERT_TRUE(automation::registry_insert_trigger(
        registry, {.body = {automation::AutomationBody::Template{SharedText(std::move(command))}},
                   .name = SharedText("t"),
                   .patterns = texts({std::move(pattern)})}));
}

// The main-pane texts of every batch the GUI was told of, then of what is still pending.
std::vector<std::string> main_pane_texts(const std::vector<SessionOutput>& outputs,
                                         const std::vector<BufferUpdate>& pending) {
    std::vector<std::string> texts;
    for (const SessionOutput& output : outputs) {
        if (const auto* batch = std::get_if<event::OutputBatch>(&output.event)) {
            for (std::string& text : shown(*batch->updates))
                texts.push_back(std::move(text));
        }
    }
    for (std::string& text : shown(pending))
        texts.push_back(std::move(text));
    return texts;
}

class LineCommitTest : public ArmsTest {
protected:
    tarvex_testing::MudServer server_{io_};
};

TEST_F(LineCommitTest, ATriggersCommandIsEchoedBelowTheLineThatFiredIt) {
    add_trigger(registry(), "^A wall", "say blocked");
    ASSERT_TRUE(connect_to(server_.port()));
    server_.send_line("A wall blocks your way.");
    ASSERT_TRUE(run_session_until([&] { return server_.lines().size() == 1; }));
    EXPECT_THAT(server_.lines(), ElementsAre("say blocked"));

    EXPECT_THAT(main_pane_texts(received(), state_.output.pending()),
                ElementsAre(StartsWith("Connecting to"), "Connected.", "A wall blocks your way.",
                            "say blocked"));
    const RecentLines& recent = state_.output.recent_lines();
    ASSERT_EQ(recent.size(), 4U);
    EXPECT_EQ(recent[2].line->text, "A wall blocks your way.");
    EXPECT_EQ(recent[3].line->text, "say blocked");
    EXPECT_LT(recent[2].number, recent[3].number);
}

// The scripts' recent lines hold each line once, whole, in the order it arrived: not the
// prompt a command was typed at again, nor a prompt joined to the line after it.
TEST_F(LineCommitTest, RecentLinesHoldEveryLineOnceInOrder) {
    server_.send("23H 100M 83V > ");
    server_.await_line("look");
    server_.send("The Temple Of Midgaard\r\n");
    server_.send("I20 prompt with GA> \xFF\xF9");
    server_.send("I21 after\r\n");
    for (const std::string_view piece : {"Hel", "lo wor", "ld\r\n"})
        server_.send(piece);
    ASSERT_TRUE(connect_to(server_.port()));
    ASSERT_TRUE(run_session_until([&] { return state_.output.is_main_line_open(); }));
    // The player reads the prompt for longer than the server's silence takes to make it one.
    const auto read_it = std::chrono::steady_clock::now() + 2 * connection::kPromptQuietGap;
    ASSERT_TRUE(run_session_until([&] { return std::chrono::steady_clock::now() >= read_it; }));
    (void)dispatch(action::SendRaw{SharedText("look")});
    const auto texts = [&] {
        std::vector<std::string> lines;
        for (const RecentLine& recent : state_.output.recent_lines())
            lines.push_back(recent.line->text);
        return lines;
    };
    ASSERT_TRUE(run_session_until([&] { return texts().back() == "Hello world"; }));
    EXPECT_THAT(texts(), ElementsAre(StartsWith("Connecting to"), "Connected.", "look",
                                     "The Temple Of Midgaard", "I21 after", "Hello world"));
}

action::ReceivedChunk chunk_of(std::vector<ReceivedPiece> pieces) {
    auto text = std::make_shared<ReceivedChunkText>();
    text->pieces = std::move(pieces);
    text->ends_chunk = true;
    return {std::move(text), {}};
}

// A chunk's lines run one after the other, each with its work before the next; a line whose
// triggers queued nothing is committed at once, and the chunk's end flushes.
TEST_F(ArmsTest, AChunksLinesRunInOrderEachWithItsWorkBeforeTheNext) {
    add_trigger(registry(), "^A wall", "say blocked");
    give_connection(state_);
    const DispatchOutcome outcome = run_with_follow_ups(
        chunk_of({connection::ReceivedLine{line("You walk north.")},
                  connection::ReceivedLine{line("A wall blocks your way.")},
                  connection::PartialLine{line("HP> "), connection::PartialLineEnd::PromptMark}}));
    EXPECT_EQ(describe(outcome), "continue");
    EXPECT_TRUE(state_.script_actions.empty());
    EXPECT_TRUE(state_.output.pending().empty());
    std::vector<std::string> texts;
    for (const SessionOutput& output : received()) {
        if (const auto* batch = std::get_if<event::OutputBatch>(&output.event))
            for (std::string& text : shown(*batch->updates))
                texts.push_back(std::move(text));
    }
    // Not connected: the trigger's command answers with a warning, below its line.
    EXPECT_THAT(texts, ElementsAre("You walk north.", "A wall blocks your way.",
                                   "Not connected; command not sent", "HP> "));
}

// A reload asked for by a line's work ends the run there: the line is not committed, and the
// lines after it wait, with their share of the budget, for the next run.
TEST_F(ArmsTest, AReloadInAChunkLeavesItsLaterLinesForTheNextRun) {
    ASSERT_TRUE(automation::registry_insert_trigger(
        registry(), {.body = {automation::AutomationBody::CompiledScript{0}},
                     .name = SharedText("reloader"),
                     .patterns = texts({"^Reload"})}));
    engine_->bodies[0] = [&](const ScriptCall&) {
        state_.script_actions.push_back(action::Reload{});
        return ScriptCallEnd{};
    };
    give_connection(state_);
    state_.receive_budget = connection::ReceiveBudget::make(io_.get_executor(), 1024 * 1024);
    const DispatchOutcome outcome = run_with_follow_ups(chunk_of(
        {connection::ReceivedLine{line("one")}, connection::ReceivedLine{line("Reload now")},
         connection::ReceivedLine{line("three")}}));
    EXPECT_TRUE(std::holds_alternative<DispatchOutcome::Reload>(outcome.value));
    // The line that asked for the reload is shown before the run ends.
    EXPECT_THAT(shown(state_.output.pending()), ElementsAre("one", "Reload now"));
    ASSERT_EQ(state_.inbox.size(), 1u);
    const auto* rest = std::get_if<action::ReceivedChunk>(&state_.inbox.front());
    ASSERT_NE(rest, nullptr);
    ASSERT_EQ(rest->text->pieces.size(), 1u);
    EXPECT_EQ(std::get<connection::ReceivedLine>(rest->text->pieces[0]).line->text, "three");
    EXPECT_EQ(state_.receive_budget->held(), received_piece_bytes(rest->text->pieces[0]));
}

// A reload or the connection's end drops what the line still had queued, its commit too; what
// its triggers already echoed is shown all the same.
TEST_F(ArmsTest, EchoesHeldForALineWithoutItsCommitAreShownAtAReloadOrADisconnect) {
    add_trigger(registry(), "^A wall", "say blocked");
    give_connection(state_);
    const RuntimeAction endings[] = {action::Reload{}, action::Disconnected{}};
    for (const RuntimeAction& ending : endings) {
        SCOPED_TRACE(runtime_action_name(ending));
        (void)state_.output.take_pending();
        (void)dispatch(action::ReceivedLine{line("A wall blocks your way."), {}});
        ASSERT_THAT(take_queue(state_.script_actions),
                    ElementsAre("send say blocked", "commit A wall blocks your way."));
        // Not connected: the send answers with a warning, held for the line.
        (void)dispatch(action::SendUnlessCaptured{nullptr, SharedText("say blocked")});
        EXPECT_TRUE(shown(state_.output.pending()).empty());
        (void)dispatch(ending);
        EXPECT_THAT(shown(state_.output.pending()), ElementsAre("Not connected; command not sent"));
    }
}

action::ReceivedChunk chunk_of_reports(std::vector<ReceivedReport> reports) {
    auto text = std::make_shared<ReceivedChunkText>();
    text->reports = std::move(reports);
    text->ends_chunk = true;
    return {std::move(text), {}};
}

connection::ReceivedText text_piece(std::string text, connection::TextPieceEnd end) {
    return {.piece = line(std::move(text)), .end = end};
}

// The rows the main pane shows after what the runtime sent and what it still holds.
std::vector<std::string> main_rows(std::vector<SessionOutput> sent, const OutputBuffer& output) {
    testing_support::MainPane pane{.lines = {}, .open = false};
    for (const SessionOutput& item : sent) {
        if (const auto* batch = std::get_if<event::OutputBatch>(&item.event)) {
            for (const BufferUpdate& update : *batch->updates)
                pane.apply(update);
        }
    }
    for (const BufferUpdate& update : output.pending())
        pane.apply(update);
    return pane.lines;
}

// A command goes out between two reads of a line the server is still sending: the line shows on
// one row and reaches its trigger whole, and the command's echo comes below it.
TEST_F(ArmsTest, ACommandBetweenTwoReadsOfALineStillArrivingLeavesTheLineWhole) {
    using connection::TextPieceEnd;
    add_trigger(registry(), "^The Temple Of Midgaard$", "say found");
    give_connection(state_);
    (void)received();
    (void)state_.output.take_pending();
    (void)run_with_follow_ups(chunk_of_reports({text_piece("The Tem", TextPieceEnd::ChunkEnd)}));
    state_.output.echo_sent_line("look", {});
    (void)run_with_follow_ups(
        chunk_of_reports({text_piece("ple Of Midgaard", TextPieceEnd::LineFeed)}));
    // Not connected: the trigger's command answers with a warning.
    EXPECT_THAT(main_rows(received(), state_.output),
                ElementsAre("The Temple Of Midgaard", "look", "Not connected; command not sent"));
}

// An echo made while the open row shows a line the server may still be sending waits below that
// line, so the main pane shows each received byte once and each line on one row: after its end,
// after a prompt mark, after the server went quiet on it (a prompt without a mark), or after a
// carriage return dropped it. A clear of the pane is the one thing that closes such a row early:
// the rest of its line then shows without the text cleared.
TEST_F(ArmsTest, AnEchoWaitsBelowTheRowOfALineStillArriving) {
    using connection::LineStartsOver;
    using connection::ServerWentQuiet;
    using connection::TextPieceEnd;
    struct Case {
        const char* name;
        RuntimeAction before_rest;
        std::vector<std::vector<ReceivedReport>> rest;
        std::vector<std::string> rows;
    };
    const std::string warning = "Not connected; command not sent";
    const RuntimeAction send = action::SendRaw{SharedText("look")};
    const RuntimeAction clear = action::PaneClear{.target = {}, .isolate = {}};
    const Case cases[] = {
        {"the line goes on",
         send,
         {{text_piece("ple Of", TextPieceEnd::ChunkEnd)},
          {text_piece(" Midgaard", TextPieceEnd::LineFeed),
           text_piece("next", TextPieceEnd::LineFeed)}},
         {"The Temple Of Midgaard", warning, "next"}},
        {"a prompt mark",
         send,
         {{text_piece("ple> ", TextPieceEnd::PromptMark)}},
         {"The Temple> ", warning}},
        {"started over",
         send,
         {{LineStartsOver{}, text_piece("90%", TextPieceEnd::LineFeed)}},
         {warning, "90%"}},
        {"cleared",
         clear,
         {{text_piece("ple Of Midgaard", TextPieceEnd::LineFeed)}},
         {"ple Of Midgaard"}},
        // Last: the silence makes "The Tem" a prompt known by its shape, which would end at once
        // in the cases after it.
        {"the server went quiet",
         send,
         {{ServerWentQuiet{}}, {text_piece("ple Of Midgaard", TextPieceEnd::LineFeed)}},
         {"The Tem", warning, "ple Of Midgaard"}},
    };
    give_connection(state_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)received();
        (void)state_.output.take_pending();
        (void)dispatch(chunk_of_reports({text_piece("The Tem", TextPieceEnd::ChunkEnd)}));
        (void)dispatch(RuntimeAction(c.before_rest));
        for (const std::vector<ReceivedReport>& read : c.rest)
            (void)dispatch(chunk_of_reports(read));
        EXPECT_EQ(main_rows(received(), state_.output), c.rows);
        (void)dispatch(chunk_of_reports({text_piece("---", TextPieceEnd::LineFeed)}));
    }
}

} // namespace
} // namespace tarvex_core::session::runtime
