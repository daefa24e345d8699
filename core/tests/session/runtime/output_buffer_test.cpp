/*
 * Drives OutputBuffer the way a session would, with received lines, partial lines and echoes, and
 * compares the updates it queues for display with a list of short strings. describe() reads the
 * queue without emptying it; take_pending() empties it but leaves the open row, the line counter
 * and the recent lines as they are. A new buffer begins with an open start-up line, so many tests
 * first drop it with end_partial_line() and may discard that update too. Received text goes
 * through start_processing() and then a commit, and echoes made between the two are held until the
 * row they belong to is settled.
 */
#include "session/runtime/output_buffer.hpp"

#include "session/runtime/test_lines.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tarvex_core::session::runtime {
namespace {

using Kind = BufferUpdateKind;

using testing_support::line;

// Updates as "Kind:pane:text" for compact expectations.
std::vector<std::string> describe(const OutputBuffer& out) {
    // Indexed by the enumerator's value, so the names must stay in the order of BufferUpdateKind;
    // a kind added without a name here would read past the array.
    constexpr std::string_view kNames[] = {"Append", "EndLine", "AppendTo", "DropOpenLine",
                                           "Clear"};
    std::vector<std::string> described;
    for (const BufferUpdate& update : out.pending()) {
        std::string text(kNames[static_cast<int>(update.kind)]);
        // Only AppendTo shows its pane, so a copy of "x" to pane 1 reads "AppendTo:1:x" while the
        // same text in the main pane reads "Append:x".
        if (update.kind == Kind::AppendTo) text += ":" + std::to_string(update.pane_id);
        // An update without a line gets no second colon, whereas an empty line still does:
        // "EndLine" against "Append:".
        if (update.line) text += ":" + update.line->text;
        described.push_back(text);
    }
    return described;
}

using Lines = std::vector<std::string>;

// The leading EndLine closes the start-up line, which an echo must not continue. Each of the three
// pieces then becomes a row of its own, which with the start-up line makes four completed lines.
TEST(OutputBuffer, EchoEndsTheOpenLineAndSplitsAtLineFeeds) {
    OutputBuffer out;
    out.echo("a\nb\nc", Color::Echo{});
    EXPECT_EQ(describe(out), (Lines{"EndLine", "Append:a", "EndLine", "Append:b", "EndLine",
                                    "Append:c", "EndLine"}));
    EXPECT_EQ(out.line_counter(), 4u); // the start-up line counts as completed
    (void)out.take_pending();
    // An empty echo is still one blank line. No EndLine comes first this time, because the
    // previous echo left no row open.
    out.echo("", Color::Warn{});
    EXPECT_EQ(describe(out), (Lines{"Append:", "EndLine"}));
}

// The counter and the recent lines follow the main pane alone: a line that is gagged, or shown
// only in another pane, gets no number and is not kept.
TEST(OutputBuffer, RoutesCompleteLines) {
    PaneRegistry panes;
    // The first pane split from a new registry gets id 1, which the expected "AppendTo:1" strings
    // rely on.
    const PaneId chat = panes.split({}, "chat", PaneKind::Terminal, std::nullopt)->pane.id;
    struct Case {
        std::string label;
        LineRouting routing;
        Lines expected;
        std::uint64_t counter;
    };
    // An explicit copy to pane 0 outweighs the gag, and a redirect to a pane that does not exist
    // (9) falls back to the main pane so that the line is not lost. In the last case the repeated
    // pane is served once and the unknown one skipped, and the copy is queued ahead of the main
    // pane's own line.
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
        // The two sizes agree only because the start-up line was dropped, not completed, so the
        // counter still stood at 0 before the commit.
        EXPECT_EQ(out.recent_lines().size(), c.counter);
    }
}

// Another pane can't show half a line and continue it later, so the buffer keeps the partial text
// to join with the rest. With no other pane there is nobody to keep it for.
TEST(OutputBuffer, PartialLineIsHeldOnlyWhenOtherPanesExist) {
    PaneRegistry panes;
    OutputBuffer out;
    out.end_partial_line();
    out.commit_partial_line(line("HP: "), {}, panes);
    EXPECT_FALSE(out.held_partial_line());

    // The split comes after the first partial line was committed, and that earlier text is not
    // recovered: the copy below reads "HP: 100", with the prompt once, from the second commit
    // alone.
    const PaneId chat = panes.split({}, "chat", PaneKind::Terminal, std::nullopt)->pane.id;
    out.commit_partial_line(line("HP: "), {}, panes);
    (void)out.take_pending();
    out.commit_line(line("100"), {.copies = {chat}}, panes);
    // The other pane gets the whole line; the main pane only the rest of its open line.
    EXPECT_EQ(describe(out), (Lines{"AppendTo:1:HP: 100", "Append:100", "EndLine"}));
    EXPECT_FALSE(out.held_partial_line());
    EXPECT_FALSE(out.is_main_line_open());
}

// The queue is not emptied after the start-up line is dropped, which is why the expected list
// begins with DropOpenLine.
TEST(OutputBuffer, SentEchoContinuesThePromptLineMasked) {
    PaneRegistry panes;
    OutputBuffer out;
    out.end_partial_line();
    out.commit_partial_line(line("Password: "), {}, panes);
    // Without this the row counts as a line that may still go on, and the command would be held
    // below it instead of continuing it.
    out.keep_row_as_prompt();
    // The empty mask must be skipped, since an empty string matches at every position. Each "pw"
    // turns into eight asterisks, so the echo doesn't give away the length of the secret.
    const std::vector<std::string> masks = {"pw", ""};
    out.echo_sent_line("pw and pw", masks);
    EXPECT_EQ(
        describe(out),
        (Lines{"DropOpenLine", "Append:Password: ", "Append:******** and ********", "EndLine"}));
    // Prompt and command share one row and so count as one line.
    EXPECT_EQ(out.line_counter(), 1u);
}

// Received text continues an open partial line, never a complete prompt: a prompt's row ends
// before the next text, and only a bare line end right after it joins it. An echo never ends the
// row of a line that may go on: it waits below it until the line ends, or until the server goes
// quiet on it and it is a prompt, whose row takes a command.
TEST(OutputBuffer, EchoesWaitBelowAnOpenLineAndContinueOnlyAPrompt) {
    using Step = std::function<void(OutputBuffer&, const PaneRegistry&)>;
    const auto partial = [](std::string text, ReceivedText kind) {
        return [text, kind](OutputBuffer& out, const PaneRegistry& panes) {
            // The kind given here decides what the row becomes once committed: a Prompt takes a
            // command at once, a Partial makes it wait.
            out.start_processing(kind);
            out.commit_partial_line(line(text), {}, panes);
        };
    };
    const auto complete = [](std::string text) {
        return [text](OutputBuffer& out, const PaneRegistry& panes) {
            out.start_processing(ReceivedText::Line);
            out.commit_line(line(text), {}, panes);
        };
    };
    const auto sent = [](std::string text) {
        return [text](OutputBuffer& out, const PaneRegistry&) { out.echo_sent_line(text, {}); };
    };
    const Step echo = [](OutputBuffer& out, const PaneRegistry&) { out.echo("e", Color::Echo{}); };
    const Step clear = [](OutputBuffer& out, const PaneRegistry&) { out.clear_pane(kMainPaneId); };
    // Ends the open line for good: its row is dropped and the echoes waiting below it are let go
    // at once, as the carriage return case shows.
    const Step drop = [](OutputBuffer& out, const PaneRegistry&) { out.end_partial_line(); };
    // Drops the row too, but because a longer form of the same line is coming. The waiting echoes
    // stay held, so "look" appears after "You see a long sword." and not between the two forms.
    const Step replaced = [](OutputBuffer& out, const PaneRegistry&) {
        out.replace_partial_line();
    };
    // Turns an open partial row into a prompt. A waiting command then goes on that row, while a
    // plain echo ends the row first and takes the next one: "Append:23H > ", "EndLine",
    // "Append:e", "EndLine".
    const Step quiet = [](OutputBuffer& out, const PaneRegistry&) { out.keep_row_as_prompt(); };
    struct Case {
        std::string label;
        std::vector<Step> steps;
        Lines expected;
    };
    // Each expected list covers the whole run of steps. In the third partial-line case to be
    // replaced, for example, "HP" is dropped, "HP> " takes its place, and only then does the held
    // "look" join the row, because the Prompt kind has settled it.
    const Case cases[] = {
        {"prompt, then a line",
         {partial("I20> ", ReceivedText::Prompt), complete("I21 after")},
         {"Append:I20> ", "EndLine", "Append:I21 after", "EndLine"}},
        {"prompt, then a bare line end",
         {partial("HP> ", ReceivedText::Prompt), complete("")},
         {"Append:HP> ", "Append:", "EndLine"}},
        {"prompt, then a prompt",
         {partial("a> ", ReceivedText::Prompt), partial("b> ", ReceivedText::Prompt)},
         {"Append:a> ", "EndLine", "Append:b> "}},
        {"prompt, then a command",
         {partial("a> ", ReceivedText::Prompt), sent("look"), complete("room")},
         {"Append:a> ", "Append:look", "EndLine", "Append:room", "EndLine"}},
        {"partial, then a command, then the rest of its line",
         {partial("You see a lo", ReceivedText::Partial), sent("look"), replaced,
          complete("You see a long sword.")},
         {"Append:You see a lo", "DropOpenLine", "Append:You see a long sword.", "EndLine",
          "Append:look", "EndLine"}},
        {"partial, then a command, then more of its line and its end",
         {partial("You see a lo", ReceivedText::Partial), sent("look"), echo, replaced,
          partial("You see a long sw", ReceivedText::Partial), replaced,
          complete("You see a long sword.")},
         {"Append:You see a lo", "DropOpenLine", "Append:You see a long sw", "DropOpenLine",
          "Append:You see a long sword.", "EndLine", "Append:look", "EndLine", "Append:e",
          "EndLine"}},
        {"partial, then a command, then the server goes quiet",
         {partial("23H > ", ReceivedText::Partial), sent("look"), quiet},
         {"Append:23H > ", "Append:look", "EndLine"}},
        {"partial the server went quiet on, then a command",
         {partial("23H > ", ReceivedText::Partial), quiet, sent("look"), complete("room")},
         {"Append:23H > ", "Append:look", "EndLine", "Append:room", "EndLine"}},
        {"partial the server went quiet on, then a line",
         {partial("23H > ", ReceivedText::Partial), quiet, complete("You say, 'pong'")},
         {"Append:23H > ", "EndLine", "Append:You say, 'pong'", "EndLine"}},
        {"partial, then a command, then a prompt mark ends its line",
         {partial("HP", ReceivedText::Partial), sent("look"), replaced,
          partial("HP> ", ReceivedText::Prompt)},
         {"Append:HP", "DropOpenLine", "Append:HP> ", "Append:look", "EndLine"}},
        {"partial, then an echo, then the server goes quiet",
         {partial("23H > ", ReceivedText::Partial), echo, quiet},
         {"Append:23H > ", "EndLine", "Append:e", "EndLine"}},
        {"partial, then a command, then a carriage return drops it",
         {partial("50%", ReceivedText::Partial), sent("look"), drop},
         {"Append:50%", "DropOpenLine", "Append:look", "EndLine"}},
        {"partial, then a clear",
         {partial("23H > ", ReceivedText::Partial), clear},
         {"Append:23H > ", "Clear"}},
        {"partial, replaced by its whole line",
         {partial("23H", ReceivedText::Partial), drop, complete("23H > x")},
         {"Append:23H", "DropOpenLine", "Append:23H > x", "EndLine"}},
        {"commands with nothing open",
         {complete("x"), sent("look"), sent("score")},
         {"Append:x", "EndLine", "Append:look", "EndLine", "Append:score", "EndLine"}},
        {"a prompt's row is not ended by the server's quiet",
         {partial("a> ", ReceivedText::Prompt), quiet, complete("room")},
         {"Append:a> ", "EndLine", "Append:room", "EndLine"}},
    };
    const PaneRegistry panes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OutputBuffer out;
        out.end_partial_line(); // close the start-up line
        (void)out.take_pending();
        // The queue is not emptied between steps, so the position of an echo in the result shows
        // at which step it was let go.
        for (const Step& step : c.steps)
            step(out, panes);
        EXPECT_EQ(describe(out), c.expected);
    }
}

// What a line's triggers send or echo shows below it, numbered in that order; a prompt's
// command goes on the prompt's row.
TEST(OutputBuffer, EchoesMadeWhileALineIsProcessedFollowItsCommit) {
    PaneRegistry panes;
    OutputBuffer out;
    out.end_partial_line();
    (void)out.take_pending();

    out.start_processing(ReceivedText::Line);
    out.echo_sent_line("say blocked", {});
    out.echo("noted\nagain", Color::Echo{});
    // Both echoes are held, since the line they react to is not on screen yet; shown now, they
    // would stand above it.
    EXPECT_TRUE(out.pending().empty());
    out.commit_line(line("A wall blocks your way."), {}, panes);
    EXPECT_EQ(describe(out),
              (Lines{"Append:A wall blocks your way.", "EndLine", "Append:say blocked", "EndLine",
                     "Append:noted", "EndLine", "Append:again", "EndLine"}));
    std::vector<std::pair<std::uint64_t, std::string>> numbered;
    for (const RecentLine& recent : out.recent_lines())
        numbered.emplace_back(recent.number, recent.line->text);
    // Numbers are given when a line is shown, not when the echo was made, so the received line is
    // 1 although both echoes were made before its commit.
    EXPECT_EQ(numbered,
              (std::vector<std::pair<std::uint64_t, std::string>>{
                  {1, "A wall blocks your way."}, {2, "say blocked"}, {3, "noted"}, {4, "again"}}));
    (void)out.take_pending();

    // The kind is Prompt, so the held command joins the prompt's row on commit and ends it. That
    // leaves no open row for "flee" to close in the next step.
    out.start_processing(ReceivedText::Prompt);
    out.echo_sent_line("stand", {});
    out.commit_partial_line(line("You are resting> "), {}, panes);
    out.start_processing(ReceivedText::Line);
    out.echo_sent_line("flee", {});
    // A gagged line leaves no row, yet its commit still releases the command held for it.
    out.commit_line(line("gagged"), {.gag = true}, panes);
    EXPECT_EQ(describe(out), (Lines{"Append:You are resting> ", "Append:stand", "EndLine",
                                    "Append:flee", "EndLine"}));
    (void)out.take_pending();
    out.echo("after", Color::Echo{}); // nothing is under processing now
    EXPECT_EQ(describe(out), (Lines{"Append:after", "EndLine"}));
}

// A prompt trigger's command for text that may go on waits with the row: below the line once it
// ends, or on the row once the server went quiet on it.
TEST(OutputBuffer, APromptTriggersCommandForAnOpenLineWaitsForItsRow) {
    const PaneRegistry panes;
    OutputBuffer out;
    out.end_partial_line();
    (void)out.take_pending();
    out.start_processing(ReceivedText::Partial);
    out.echo_sent_line("stand", {});
    // This commit shows the text but keeps "stand" back, because a Partial may still go on.
    out.commit_partial_line(line("You are resting"), {}, panes);
    EXPECT_EQ(describe(out), (Lines{"Append:You are resting"}));
    out.start_processing(ReceivedText::Partial);
    // No replace or drop came before this, so " > " is appended to the open row. The command made
    // during the first partial stays held across the second one.
    out.commit_partial_line(line(" > "), {}, panes);
    out.keep_row_as_prompt();
    EXPECT_EQ(describe(out),
              (Lines{"Append:You are resting", "Append: > ", "Append:stand", "EndLine"}));
}

// A line whose commit never comes (its actions were dropped) holds nothing for good.
TEST(OutputBuffer, HeldEchoesAreShownWhenNoCommitComes) {
    const PaneRegistry panes;
    OutputBuffer released;
    released.end_partial_line();
    released.start_processing(ReceivedText::Line);
    released.echo_sent_line("one", {});
    // Releasing also ends the processing state, so "two" is shown at once instead of being held
    // for a commit.
    released.release_held_echoes();
    released.echo_sent_line("two", {});
    EXPECT_EQ(describe(released),
              (Lines{"DropOpenLine", "Append:one", "EndLine", "Append:two", "EndLine"}));

    OutputBuffer restarted;
    restarted.end_partial_line();
    restarted.start_processing(ReceivedText::Line);
    restarted.echo_sent_line("one", {});
    // Starting on a new line first lets out what the abandoned one held. That keeps the order of
    // events: "one" comes before "next".
    restarted.start_processing(ReceivedText::Line);
    restarted.commit_line(line("next"), {}, panes);
    EXPECT_EQ(describe(restarted),
              (Lines{"DropOpenLine", "Append:one", "EndLine", "Append:next", "EndLine"}));
}

// Both a received line and a command must close the start-up row before they are shown; the
// counter of 2 is that row plus the command.
TEST(OutputBuffer, ReceivedTextAndCommandsNeverContinueTheStartUpLine) {
    const PaneRegistry panes;
    OutputBuffer first_line;
    first_line.commit_line(line("Welcome"), {}, panes);
    EXPECT_EQ(describe(first_line), (Lines{"EndLine", "Append:Welcome", "EndLine"}));

    OutputBuffer first_command;
    first_command.echo_sent_line("look", {});
    EXPECT_EQ(describe(first_command), (Lines{"EndLine", "Append:look", "EndLine"}));
    EXPECT_EQ(first_command.line_counter(), 2u);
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
    // 2003 updates are waiting here, one for the dropped start-up line and two for each of 1001
    // lines, which is not yet enough to ask for a flush.
    EXPECT_FALSE(out.should_flush());
    for (int i = 0; i < 1100; ++i)
        out.commit_line(line("x"), {}, panes);
    EXPECT_TRUE(out.should_flush());
    const SharedBufferUpdates batch = out.take_pending();
    ASSERT_TRUE(batch);
    // One DropOpenLine plus an Append and an EndLine for each of the 1001 + 1100 lines, 4203 in
    // all. Trimming the recent lines to a thousand takes nothing out of the queue.
    EXPECT_EQ(batch->size(), 1u + 2 * 2101);
    // With nothing waiting the result is empty rather than a batch of size 0.
    EXPECT_FALSE(out.take_pending());
}

// Past the first thousand lines the kept ones wrap round their storage: they still read oldest
// first, and edits find each kept line by its number wherever it sits.
TEST(OutputBuffer, RecentLinesReadInOrderAndTakeEditsOnceWrapped) {
    PaneRegistry panes;
    OutputBuffer out;
    out.end_partial_line();
    for (int i = 1; i <= 1500; ++i)
        out.commit_line(line(std::to_string(i)), {}, panes);
    // A reference, so the edits made below are visible through it without asking again.
    const RecentLines& recent = out.recent_lines();
    ASSERT_EQ(recent.size(), kRecentLines);
    // Of 1500 lines the last 1000 are kept, so the oldest has number 501.
    std::uint64_t expected = 501;
    for (const RecentLine& kept : recent) {
        EXPECT_EQ(kept.number, expected);
        EXPECT_EQ(kept.line->text, std::to_string(expected));
        ++expected;
    }
    EXPECT_EQ(recent.back().number, 1500u);
    // The oldest and newest kept lines, and the pair on either side of the thousandth line, where
    // a wrong step from number to position would show.
    for (const std::uint64_t number : {501u, 1000u, 1001u, 1500u}) {
        EXPECT_TRUE(out.edit_recent_line(
            number, LineOperation::Replace{.text = SharedText("X"), .start = 0, .end = 1}))
            << number;
    }
    EXPECT_FALSE(out.edit_recent_line(
        500, LineOperation::Replace{.text = SharedText("X"), .start = 0, .end = 1}));
    EXPECT_EQ(recent.front().line->text, "X01");
    EXPECT_EQ(recent[499].line->text, "X000");
    EXPECT_EQ(recent[500].line->text, "X001");
    EXPECT_EQ(recent.back().line->text, "X500");
    EXPECT_EQ(recent[1].line->text, "502");
}

// Positions in an operation refer to the text left by the ones before it: "abcd" loses 0 to 2 and
// becomes "cd", then 0 to 1 is replaced and gives "Xd". In the reverse order the result would be
// "cd". The queue is emptied so that the same edits don't hit the next line.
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
