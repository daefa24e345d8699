#include "session/runtime/output_buffer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_core::session::runtime {
namespace {

using Kind = BufferUpdateKind;

SharedLine line(std::string_view text) {
    return std::make_shared<const StyledLine>(StyledLine{.text = std::string(text)});
}

// Updates as "Kind:pane:text" for compact expectations.
std::vector<std::string> describe(const OutputBuffer& out) {
    constexpr std::string_view kNames[] = {"Append", "EndLine", "AppendTo", "DropOpenLine",
                                           "Clear"};
    std::vector<std::string> described;
    for (const BufferUpdate& update : out.pending()) {
        std::string text(kNames[static_cast<int>(update.kind)]);
        if (update.kind == Kind::AppendTo) text += ":" + std::to_string(update.pane_id);
        if (update.line) text += ":" + update.line->text;
        described.push_back(text);
    }
    return described;
}

using Lines = std::vector<std::string>;

TEST(OutputBuffer, EchoEndsTheOpenLineAndSplitsAtLineFeeds) {
    OutputBuffer out;
    out.echo("a\nb\nc", Color::Echo{});
    EXPECT_EQ(describe(out), (Lines{"EndLine", "Append:a", "EndLine", "Append:b", "EndLine",
                                    "Append:c", "EndLine"}));
    EXPECT_EQ(out.line_counter(), 4u); // the start-up line counts as completed
    (void)out.take_pending();
    out.echo("", Color::Warn{});
    EXPECT_EQ(describe(out), (Lines{"Append:", "EndLine"}));
}

TEST(OutputBuffer, RoutesCompleteLines) {
    PaneRegistry panes;
    const PaneId chat = panes.split({}, "chat", PaneKind::Terminal, std::nullopt)->pane.id;
    struct Case {
        std::string label;
        LineRouting routing;
        Lines expected;
        std::uint64_t counter;
    };
    const Case cases[] = {
        {"plain", {}, {"Append:x", "EndLine"}, 1},
        {"gag", {.gag = true}, {}, 0},
        {"gag with copy to main", {.copies = {0}, .gag = true}, {"Append:x", "EndLine"}, 1},
        {"redirect", {.redirect = chat}, {"AppendTo:1:x"}, 0},
        {"redirect to closed pane", {.redirect = 9}, {"Append:x", "EndLine"}, 1},
        {"copies once each",
         {.copies = {chat, chat, 9}},
         {"AppendTo:1:x", "Append:x", "EndLine"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OutputBuffer out;
        out.end_partial_line(); // close the start-up line
        (void)out.take_pending();
        out.commit_line(line("x"), c.routing, panes);
        EXPECT_EQ(describe(out), c.expected);
        EXPECT_EQ(out.line_counter(), c.counter);
        EXPECT_EQ(out.recent_lines().size(), c.counter);
    }
}

TEST(OutputBuffer, PartialLineIsHeldOnlyWhenOtherPanesExist) {
    PaneRegistry panes;
    OutputBuffer out;
    out.end_partial_line();
    out.commit_partial_line(line("HP: "), {}, panes);
    EXPECT_FALSE(out.held_partial_line());

    const PaneId chat = panes.split({}, "chat", PaneKind::Terminal, std::nullopt)->pane.id;
    out.commit_partial_line(line("HP: "), {}, panes);
    (void)out.take_pending();
    out.commit_line(line("100"), {.copies = {chat}}, panes);
    // The other pane gets the whole line; the main pane only the rest of its open line.
    EXPECT_EQ(describe(out), (Lines{"AppendTo:1:HP: 100", "Append:100", "EndLine"}));
    EXPECT_FALSE(out.held_partial_line());
    EXPECT_FALSE(out.is_main_line_open());
}

TEST(OutputBuffer, SentEchoContinuesThePromptLineMasked) {
    PaneRegistry panes;
    OutputBuffer out;
    out.end_partial_line();
    out.commit_partial_line(line("Password: "), {}, panes);
    const std::vector<std::string> masks = {"pw", ""};
    out.echo_sent_line("pw and pw", masks);
    EXPECT_EQ(
        describe(out),
        (Lines{"DropOpenLine", "Append:Password: ", "Append:******** and ********", "EndLine"}));
    EXPECT_EQ(out.line_counter(), 1u);
}

TEST(OutputBuffer, KeepsTheLastThousandLinesAndFlushesInBatches) {
    PaneRegistry panes;
    OutputBuffer out;
    out.end_partial_line();
    for (int i = 1; i <= 1001; ++i)
        out.commit_line(line(std::to_string(i)), {}, panes);
    ASSERT_EQ(out.recent_lines().size(), kRecentLines);
    EXPECT_EQ(out.recent_lines().front().number, 2u);
    EXPECT_EQ(out.recent_lines().front().line->text, "2");
    EXPECT_FALSE(out.should_flush());
    for (int i = 0; i < 1100; ++i)
        out.commit_line(line("x"), {}, panes);
    EXPECT_TRUE(out.should_flush());
    const SharedBufferUpdates batch = out.take_pending();
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->size(), 1u + 2 * 2101);
    EXPECT_FALSE(out.take_pending());
}

TEST(ApplyLineOperations, AppliesInOrderAndEmptiesTheQueue) {
    std::vector<LineOperation> queue;
    queue.emplace_back(LineOperation::Remove{.start = 0, .end = 2});
    queue.emplace_back(LineOperation::Replace{.text = SharedText("X"), .start = 0, .end = 1});
    const SharedLine result = apply_line_operations(queue, line("abcd"));
    EXPECT_EQ(result->text, "Xd");
    EXPECT_TRUE(queue.empty());
}

} // namespace
} // namespace tarvex_core::session::runtime
