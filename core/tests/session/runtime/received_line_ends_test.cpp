#include "session/runtime/received_line_ends.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tarvex_core::session::runtime {
namespace {

// While text read later than what the runtime is at waits for it (a flood), the line the
// receiving side holds is no answer to a command sent now: ending it would split a line sent whole.
TEST(ReceivedLineEnds, ARequestCountsOnlyWhileTheRuntimeIsAtTheNewestText) {
    ReceivedLineEnds ends;
    ends.request();
    EXPECT_EQ(ends.pending(), 1u);
    const std::uint64_t first = ends.text_sent();
    const std::uint64_t second = ends.text_sent();
    ends.text_seen(first);
    ends.request();
    EXPECT_EQ(ends.pending(), 1u);
    ends.text_seen(second);
    ends.text_seen(first); // a batch kept back for the next run comes again
    ends.request();
    EXPECT_EQ(ends.pending(), 2u);
    EXPECT_TRUE(ends.take());
    ends.line_ended();
    EXPECT_TRUE(ends.take());
    ends.line_ended();
    EXPECT_FALSE(ends.take());
}

// Requests made together are taken one answer at a time: the next waits for a line of the
// answer before it to end. One made after the read that took the last is taken at once.
TEST(ReceivedLineEnds, RequestsMadeTogetherWaitForTheLineEndOfTheAnswerBefore) {
    ReceivedLineEnds ends;
    ends.request();
    ends.request();
    EXPECT_TRUE(ends.take());
    EXPECT_FALSE(ends.take()); // the first answer's line goes on
    ends.line_ended();
    EXPECT_TRUE(ends.take());
    ends.request(); // a command sent after that read's text
    EXPECT_TRUE(ends.take());
    EXPECT_EQ(ends.pending(), 0u);
    ends.request();
    ends.request();
    ends.clear();
    EXPECT_FALSE(ends.take());
}

// A read's answers after prompts are its lines that begin with the prompt it ends with, numbers
// aside; each takes one waiting request, never more than wait.
TEST(ReceivedLineEnds, LinesBeginningWithTheReadsLastPromptAreAnswersAfterPrompts) {
    struct Case {
        std::vector<std::string> lines;
        std::string prompt;
        std::uint32_t answers;
    };
    const std::vector<Case> cases = {
        {{"You are in a room.", "P> You are level 1.", "P> You have 3 coins."}, "P> ", 2},
        {{"24H 100M 76V > You are level 1.", "9H 100M 5V > Ouch."}, "24H 100M 75V > ", 2},
        {{"24H 100M 76V > look"}, "24H 100M 75V ] ", 0},
        {{"A rat arrives."}, "A do", 0},
        {{"P>"}, "P> ", 0},
        {{"P> x", ""}, "", 0},
        {{"P> x"}, std::string(kPromptStartBytes + 1, 'P'), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(answers_after_prompt(c.lines, c.prompt), c.answers) << c.prompt;
    }
    ReceivedLineEnds ends;
    ends.request();
    ends.request();
    ends.request();
    EXPECT_TRUE(ends.take());
    ends.line_ended();
    ends.answered_within_read(5);
    EXPECT_EQ(ends.pending(), 0u);
    EXPECT_FALSE(ends.take());
}

// A read is taken in piece by piece (a protocol message between its batches runs its handlers
// first): a request made meanwhile came after the read's text, so the read's answers after
// prompts leave it waiting for the next read.
TEST(ReceivedLineEnds, AnswersWithinAReadTakeOnlyTheRequestsMadeBeforeItWasTakenUp) {
    ReceivedLineEnds ends;
    ends.request();
    ends.request();
    EXPECT_TRUE(ends.take());
    ends.line_ended();
    ends.request(); // sent by a handler while the read is taken in
    ends.answered_within_read(3);
    EXPECT_EQ(ends.pending(), 1u);
    EXPECT_TRUE(ends.take());
}

} // namespace
} // namespace tarvex_core::session::runtime
