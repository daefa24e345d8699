/*
 * Feeds connection reports to a ReceivedTextBatcher and checks the runtime actions it puts on its
 * channel. Everything happens on the test's thread: report() takes the connection events, then the
 * channel's other end is emptied and each action becomes a short text to compare. Text is held
 * back until a flush, an event that is not about text, or text of another generation sends it as
 * one chunk. An OutputBuffer joins each described chunk, so a partial line can carry on in the
 * next one.
 */
#include "session/runtime/received_text_batcher.hpp"

#include "channel/unbounded.hpp"
#include "session/runtime/output_buffer.hpp"
#include "session/runtime/received_chunk_text.hpp"
#include "session/runtime/test_lines.hpp"

#include <boost/asio/io_context.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_core::session::runtime {
namespace {

namespace c = connection;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using testing_support::line;

// What the VT processor reports for text: a piece with the end given.
c::ReceivedText piece(std::string text, c::TextPieceEnd end = c::TextPieceEnd::LineFeed) {
    return {.piece = line(std::move(text)), .end = end};
}
c::ReceivedText partial(std::string text) {
    return piece(std::move(text), c::TextPieceEnd::ChunkEnd);
}
c::ReceivedText prompt(std::string text) {
    return piece(std::move(text), c::TextPieceEnd::PromptMark);
}

std::string describe(const ReceivedPiece& piece) {
    if (const auto* received = std::get_if<c::ReceivedLine>(&piece)) {
        return "line " + received->line->text;
    }
    if (const auto* partial = std::get_if<c::PartialLine>(&piece)) {
        return "partial " + partial->line->text;
    }
    switch (std::get<c::EndPartialLine>(piece).drop) {
    case c::PartialLineDrop::Removed:
        return "end-partial";
    case c::PartialLineDrop::Replaced:
        return "end-partial:replaced";
    case c::PartialLineDrop::KeptAsPrompt:
        return "end-partial:prompt";
    }
    return "";
}

// An action as a short text: "chunk 3 [line a, partial b] end" for received text of
// generation 3 that ends its chunk, joined by `output` as the runtime takes it up, else the
// action's name.
std::string describe(RuntimeAction& action, OutputBuffer& output) {
    auto* chunk = std::get_if<action::ReceivedChunk>(&action);
    if (!chunk) return std::string(runtime_action_name(action));
    // The join has to come before the loop, which reads the pieces. `output` outlives this call,
    // so the partial "You go" of one chunk and the " north." of the next come out as "line You go
    // north.".
    output.join_received(chunk->generation, chunk->text->reports, chunk->text->pieces);
    std::string text = "chunk " + std::to_string(chunk->generation.value) + " [";
    for (const ReceivedPiece& piece : chunk->text->pieces)
        text += (text.ends_with("[") ? "" : ", ") + describe(piece);
    return text + "]" + (chunk->text->ends_chunk ? " end" : "");
}

class ReceivedTextBatcherTest : public ::testing::Test {
protected:
    ReceivedTextBatcherTest() {
        auto [tx, rx] = tarvex_platform::channel::make_unbounded<RuntimeAction>();
        runtime_rx_.emplace(std::move(rx));
        batcher_.emplace(std::move(tx), budget_);
    }

    std::vector<std::string> sent() {
        std::vector<std::string> texts;
        // Stops at the first empty receive without waiting, so it must be called after the reports
        // whose actions are wanted, and it leaves the channel empty for the next case.
        while (auto action = runtime_rx_->try_receive())
            texts.push_back(describe(*action, output_));
        return texts;
    }

    // Supplies the budget's executor and is not run by these tests. It has to stay declared above
    // budget_, since members are initialized in declaration order.
    boost::asio::io_context io_;
    OutputBuffer output_;
    std::shared_ptr<c::ReceiveBudget> budget_ =
        c::ReceiveBudget::make(io_.get_executor(), 1024 * 1024);
    std::optional<tarvex_platform::channel::MpscReceiver<RuntimeAction>> runtime_rx_;
    std::optional<ReceivedTextBatcher> batcher_;
};

TEST_F(ReceivedTextBatcherTest, TheTextOfAChunkIsOneActionThatNothingOvertakes) {
    struct Case {
        std::string name;
        std::vector<c::ConnectionEvent> reports;
        std::vector<std::string> sent;
    };
    const c::ConnectionGeneration first{1};
    const c::ConnectionGeneration second{2};
    // One batcher and one output buffer serve the cases in turn, so each case has to leave no text
    // waiting and no partial line open. ServerWentQuiet gives a chunk marked "end" by itself: no
    // flush stands between it and the next piece.
    const Case cases[] = {
        {"lines and the partial line of one chunk",
         {{first, piece("a")},
          {first, c::LineStartsOver{}},
          {first, piece("bc")},
          {first, prompt("> ")},
          {first, c::FlushOutput{}}},
         {"chunk 1 [line a, end-partial, line bc, partial > ] end"}},
        {"a message between two lines",
         {{first, piece("a")},
          {first, c::GmcpReceived{SharedText("Char.Vitals"), std::nullopt}},
          {first, piece("b")},
          {first, c::FlushOutput{}}},
         {"chunk 1 [line a]", "GmcpReceived", "chunk 1 [line b] end"}},
        {"a chunk without text",
         {{first, c::GmcpEnabled{}}, {first, c::FlushOutput{}}},
         {"GmcpEnabled", "FlushOutput"}},
        {"the connection's end after its last chunk",
         {{first, piece("a")},
          {first, c::FlushOutput{}},
          {first, c::Disconnected{}},
          {first, c::Echo{"Connection lost"}}},
         {"chunk 1 [line a] end", "Disconnected", "Echo"}},
        {"a line over two reads",
         {{first, partial("You go")},
          {first, c::FlushOutput{}},
          {first, piece(" north.")},
          {first, c::FlushOutput{}}},
         {"chunk 1 [partial You go] end",
          "chunk 1 [end-partial:replaced, line You go north.] end"}},
        {"the server's silence after a prompt without a mark",
         {{first, partial("HP> ")},
          {first, c::FlushOutput{}},
          {first, c::ServerWentQuiet{}},
          {first, piece("You go north.")},
          {first, c::FlushOutput{}}},
         {"chunk 1 [partial HP> ] end", "chunk 1 [end-partial:prompt] end",
          "chunk 1 [line You go north.] end"}},
        {"a replaced connection's text",
         {{first, piece("old")}, {second, piece("new")}, {second, c::FlushOutput{}}},
         {"chunk 1 [line old]", "chunk 2 [line new] end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `c::` still means the connection namespace here, although the loop variable is also
        // called c: the lookup of a name before `::` ignores variables.
        for (const c::ConnectionEvent& report : c.reports)
            EXPECT_TRUE(batcher_->report(report));
        EXPECT_THAT(sent(), ElementsAreArray(c.sent));
    }
}

TEST_F(ReceivedTextBatcherTest, AChunkHoldsItsShareOfTheBudgetUntilItIsDropped) {
    EXPECT_TRUE(batcher_->report({{1}, piece("The goblin hits you.")}));
    EXPECT_TRUE(batcher_->report({{1}, partial("HP> ")}));
    // The share is taken when the chunk is sent, not as reports come in, so two waiting reports
    // still count as nothing.
    EXPECT_EQ(budget_->held(), 0u);
    EXPECT_TRUE(batcher_->report({{1}, c::FlushOutput{}}));
    auto received = runtime_rx_->try_receive();
    ASSERT_TRUE(received);
    // Moved into an optional of its own so that the reset below destroys the chunk, and its share
    // with it, while the test goes on. `text` refers into the chunk and must not be read after
    // that.
    std::optional<RuntimeAction> chunk = std::move(*received);
    const auto& text = *std::get<action::ReceivedChunk>(*chunk).text;
    EXPECT_EQ(budget_->held(),
              received_report_bytes(text.reports[0]) + received_report_bytes(text.reports[1]));
    // The texts come to 20 + 4 = 24 bytes; the two reports together are charged for more than
    // their characters.
    EXPECT_GT(budget_->held(), std::string("The goblin hits you.HP> ").size());
    chunk.reset();
    EXPECT_EQ(budget_->held(), 0u);
}

TEST_F(ReceivedTextBatcherTest, AClosedRuntimeChannelFailsTheReportThatSendsTheChunk) {
    runtime_rx_.reset();
    // With no receiver this still succeeds, because the piece waits in the batcher and nothing is
    // sent until the flush.
    EXPECT_TRUE(batcher_->report({{1}, piece("a")}));
    EXPECT_FALSE(batcher_->report({{1}, c::FlushOutput{}}));
    EXPECT_EQ(budget_->held(), 0u);
}

} // namespace
} // namespace tarvex_core::session::runtime
