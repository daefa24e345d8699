#include "session/runtime/follow_ups.hpp"

#include "session/runtime/action_queue.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_core::session::runtime {
namespace {

using ::testing::ElementsAre;

RuntimeAction named(std::string text) { return action::Echo{SharedText(std::move(text))}; }

std::string take_text(FollowUpStack& stack) {
    return std::get<action::Echo>(stack.take()).text.str();
}

TEST(FollowUpStack, QueuedActionsThenAnsweredOnesRunBeforeThoseWaiting) {
    FollowUpStack stack;
    ActionQueue queued;
    queued.push_back(named("waiting"));
    stack.place(queued);
    // An action answered [A, B] while scripts queued C: C, A, B, then what was waiting.
    queued.push_back(named("C"));
    stack.place(queued, {named("A"), named("B")});
    EXPECT_TRUE(queued.empty());
    std::vector<std::string> order{take_text(stack), take_text(stack)};
    // A answered [D]: D comes before B.
    stack.place(queued, {named("D")});
    while (!stack.empty())
        order.push_back(take_text(stack));
    EXPECT_THAT(order, ElementsAre("C", "A", "D", "B", "waiting"));
}

TEST(ActionQueue, KeepsOrderThroughTakesPutsInFrontAndCompaction) {
    ActionQueue queue;
    std::vector<std::string> taken;
    // Never empty for long, so the spent places are given back on the way.
    for (int round = 0; round < 200; ++round) {
        queue.push_back(named("a" + std::to_string(round)));
        queue.push_back(named("b" + std::to_string(round)));
        taken.push_back(std::get<action::Echo>(queue.front()).text.str());
        queue.pop_front();
    }
    EXPECT_EQ(queue.size(), 200u);
    queue.push_front(named("first"));
    EXPECT_EQ(std::get<action::Echo>(queue.front()).text.str(), "first");
    EXPECT_EQ(std::get<action::Echo>(queue.at(1)).text.str(), "a100");
    EXPECT_EQ(std::get<action::Echo>(queue.back()).text.str(), "b199");
    EXPECT_EQ(taken[0], "a0");
    EXPECT_EQ(taken[1], "b0");
    EXPECT_EQ(taken[199], "b99");
}

} // namespace
} // namespace tarvex_core::session::runtime
