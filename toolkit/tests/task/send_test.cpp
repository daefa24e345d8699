/*
 * Checks tasks and commands that put items into a channel or ask a call for a reply. Such an item
 * is data until something runs it: sent_items reads the items out, while run_now, run_sends and
 * run_replies carry them out. The tests look at both sides, the actions and what arrives in the
 * receiver or the measurer, to show that reading has no effect and that items arrive in order.
 */
#include "task/send.hpp"

#include "channel/unbounded.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_toolkit::task {
namespace {

namespace channel = tarvex_platform::channel;
using Sender = channel::UnboundedSender<std::string>;

struct Counted {
    int value;
};
// Wraps a Counted so that a mapped task has a different message type from the one it was built
// with.
struct Boxed {
    Counted inner;
};

// Takes what is queued now and stops at the first empty answer, without waiting for more.
std::vector<std::string> drain(channel::MpscReceiver<std::string>& receiver) {
    std::vector<std::string> received;
    while (auto item = receiver.try_receive()) {
        received.push_back(std::move(*item));
    }
    return received;
}

TEST(Send, TestsReadWhatATaskSendsWithoutSendingIt) {
    auto [sender, receiver] = channel::make_unbounded<std::string>();
    const Task<Counted> task = batch<Counted>(
        {send_to("greet", sender, std::vector<std::string>{"hello", "there"}, [] {}),
         focus("input"), send_to("part", sender, std::vector<std::string>{"bye"}, [] {})});
    EXPECT_EQ(task.names(), (std::vector<std::string>{"greet", "focus", "part"}));
    // Picks the sends by channel and item type and skips the focus between them.
    EXPECT_EQ((sent_items<Sender, std::string>(task.actions())),
              (std::vector<std::string>{"hello", "there", "bye"}));
    // Items of another channel's type are not these.
    EXPECT_TRUE((sent_items<channel::UnboundedSender<int>, int>(task.actions()).empty()));
    EXPECT_TRUE(drain(receiver).empty());
}

TEST(Send, RunningHandsTheItemsOverInOrderAndAMappedTaskStillSends) {
    auto [sender, receiver] = channel::make_unbounded<std::string>();
    const Task<Boxed> task =
        batch<Counted>({send_to("first", sender, std::vector<std::string>{"a", "b"}, [] {}),
                        perform(
                            "load", [] { return 1; }, [](int v) { return Counted{v}; }),
                        send_to("second", sender, std::vector<std::string>{"c"}, [] {})})
            .map([](Counted loaded) { return Boxed{loaded}; });
    std::vector<std::string> seen_by_work;
    std::vector<int> delivered;
    task.run_now([&](Boxed message) {
        // Every send went before the work's result arrives, as the runtime orders them.
        seen_by_work = drain(receiver);
        delivered.push_back(message.inner.value);
    });
    // The "c" is here although its send stands after the work in the batch.
    EXPECT_EQ(seen_by_work, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(delivered, std::vector<int>{1});
    // Running a copy leaves the task's own items in place.
    EXPECT_EQ((sent_items<Sender, std::string>(task.actions())),
              (std::vector<std::string>{"a", "b", "c"}));
}

TEST(Send, EachItemAClosedChannelRefusesIsReportedOnce) {
    auto [sender, receiver] = channel::make_unbounded<std::string>();
    int refused = 0;
    const Command command =
        send_to("late", sender, std::vector<std::string>{"x", "y"}, [&refused] { ++refused; });
    run_sends(command.actions());
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(drain(receiver), (std::vector<std::string>{"x", "y"}));
    { [[maybe_unused]] auto gone = std::move(receiver); }
    // The receiver was moved into a local and destroyed with it, which closes the channel. Both
    // items are refused, so the callback runs twice.
    run_sends(command.actions());
    EXPECT_EQ(refused, 2);
}

// Keeps what it was handed and answers with its length.
struct Measurer {
    // Shared by all copies of a Measurer, so the test can see what a copy was handed, and call can
    // add to it while const.
    std::shared_ptr<std::vector<std::string>> handed = std::make_shared<std::vector<std::string>>();
    std::size_t call(std::string text) const {
        handed->push_back(text);
        return text.size();
    }
};

TEST(Send, AReplyIsTheAnswerOfTheCallAndAMappedTaskMapsIt) {
    const Measurer measurer;
    const Task<Boxed> task =
        send_with_reply("measure", measurer, std::string("four"), [](std::size_t length) {
            return Counted{static_cast<int>(length)};
        }).map([](Counted counted) { return Boxed{counted}; });
    // Reading the item calls nothing.
    EXPECT_EQ((sent_items<Measurer, std::string>(task.actions())),
              std::vector<std::string>{"four"});
    EXPECT_TRUE(measurer.handed->empty());
    // The length 4 becomes a Counted of 4 and then a Boxed around it; only here is call made.
    const std::vector<Boxed> replies = run_replies<Boxed>(task.actions());
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies.front().inner.value, 4);
    EXPECT_EQ(*measurer.handed, std::vector<std::string>{"four"});
}

} // namespace
} // namespace tarvex_toolkit::task
