#include "ops/async_op.hpp"

#include "harness.hpp"
#include "runtime/drive.hpp"
#include "testing/run_until.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarvex_jsrt::ops {
namespace {

using namespace std::chrono_literals;
using tarvex_platform::Error;
using tarvex_platform::Result;

constexpr std::chrono::milliseconds kTimeout = 10s;

struct AsyncPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

} // namespace
} // namespace tarvex_jsrt::ops

template <> struct tarvex_jsrt::convert::RecordTraits<tarvex_jsrt::ops::AsyncPoint> {
    static constexpr auto fields = std::make_tuple(field("x", &tarvex_jsrt::ops::AsyncPoint::x),
                                                   field("y", &tarvex_jsrt::ops::AsyncPoint::y));
};

namespace tarvex_jsrt::ops {
namespace {

// What the test sees of the ops' work: kept by the test and by the runtime's op state, so the
// test can look after the runtime is gone.
struct Probe {
    std::atomic<int> cancelled{0};
    std::atomic<int> late_answers_refused{0};
    std::atomic<bool> released{false};
    std::vector<std::jthread> threads;

    void release() {
        released = true;
        released.notify_all();
    }
};
using SharedProbe = std::shared_ptr<Probe>;

boost::asio::awaitable<std::uint32_t>
answer_after(std::uint32_t value, std::chrono::milliseconds delay, SharedProbe probe) {
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, delay);
    try {
        co_await timer.async_wait(boost::asio::use_awaitable);
    } catch (const boost::system::system_error&) {
        ++probe->cancelled;
        throw;
    }
    co_return value;
}

template <typename T> boost::asio::awaitable<T> answer_now(T value) { co_return value; }

// Ends one step later: its last step waits in the loop's queue.
boost::asio::awaitable<std::uint32_t> answer_next_turn(std::uint32_t value) {
    co_await boost::asio::post(co_await boost::asio::this_coro::executor,
                               boost::asio::use_awaitable);
    co_return value;
}

boost::asio::awaitable<Result<std::string>> fail_now(std::string text) {
    co_return std::unexpected(Error(std::move(text)));
}

boost::asio::awaitable<void> throw_now() {
    throw std::runtime_error("disk on fire");
    co_return;
}

boost::asio::awaitable<std::uint32_t> op_after(OpCall& call, std::uint32_t value,
                                               std::uint32_t milliseconds) {
    auto probe = call.state().borrow<SharedProbe>();
    return answer_after(value, std::chrono::milliseconds(milliseconds), **probe);
}
boost::asio::awaitable<std::uint32_t> op_add(OpCall&, std::uint32_t a, std::uint32_t b) {
    return answer_now(a + b);
}
boost::asio::awaitable<std::uint32_t> op_next_turn(OpCall&, std::uint32_t value) {
    return answer_next_turn(value);
}
boost::asio::awaitable<std::string> op_echo(OpCall&, std::string text) {
    return answer_now(std::move(text));
}
boost::asio::awaitable<std::uint64_t> op_big(OpCall&) { return answer_now(std::uint64_t{1} << 60); }
boost::asio::awaitable<AsyncPoint> op_swap(OpCall&, AsyncPoint point) {
    return answer_now(AsyncPoint{point.y, point.x});
}
boost::asio::awaitable<Result<std::string>> op_fail(OpCall&, std::string text) {
    return fail_now(std::move(text));
}
boost::asio::awaitable<std::expected<std::int32_t, OpError>> op_range_fail(OpCall&) {
    return answer_now(std::expected<std::int32_t, OpError>(
        std::unexpected(OpError{ErrorClass::RangeError, "too far"})));
}
boost::asio::awaitable<void> op_throw(OpCall&) { return throw_now(); }

// Answers from a thread of its own; with `wait` true only once the test releases it.
void op_on_thread(OpCall& call, Completer<std::string> completer, std::string text, bool wait) {
    SharedProbe probe = **call.state().borrow<SharedProbe>();
    probe->threads.emplace_back(
        [probe, completer = std::move(completer), text = std::move(text), wait]() mutable {
            if (wait) probe->released.wait(false);
            if (!completer.complete(text + " from a thread")) ++probe->late_answers_refused;
        });
}
void op_never_answers(OpCall&, Completer<std::uint32_t>) {}

runtime::Extension async_extension(SharedProbe probe) {
    return runtime::Extension{
        .name = "async_test",
        .ops = {async_op<op_after>("op_after"), async_op<op_add>("op_add"),
                async_op<op_echo>("op_echo"), async_op<op_big>("op_big"),
                async_op<op_swap>("op_swap"), async_op<op_fail>("op_fail"),
                async_op<op_range_fail>("op_range_fail"), async_op<op_throw>("op_throw"),
                async_op<op_on_thread>("op_on_thread"),
                async_op<op_never_answers>("op_never_answers"),
                async_op<op_next_turn>("op_next_turn")},
        .modules = {{"ext:async_test/entry.js",
                     "import * as ops from 'ext:core/ops'; globalThis.ops = ops;"}},
        .entry_module = "ext:async_test/entry.js",
        .initialise_state = [probe](runtime::OpState& state) { state.put(probe); },
    };
}

class AsyncOpTest : public ::testing::Test {
protected:
    ~AsyncOpTest() override {
        probe_->release();
        runtime_.reset();
        probe_->threads.clear(); // joins
    }

    // Runs `code`, drives the loop until nothing is left, and returns `log.join(' ')`.
    std::string run_to_end(std::string_view code) {
        const std::string ran =
            testing::run(*runtime_, "globalThis.log = [];\n{" + std::string(code) + "\n}");
        if (ran.starts_with("error: ")) return ran;
        auto looped = runtime::run_event_loop(*runtime_, io_, kTimeout);
        if (!looped) return "loop error: " + event_loop::display_text(looped.error());
        return testing::run(*runtime_, "log.join(' ')");
    }

    boost::asio::io_context io_;
    SharedProbe probe_ = std::make_shared<Probe>();
    std::unique_ptr<runtime::Runtime> runtime_ =
        testing::make_runtime(io_, {.extensions = {async_extension(probe_)}});
};

// Logs what the promise settled with: the value and its type, or the error's class and message.
constexpr std::string_view kShow =
    "const show = (p) => p.then(v => log.push(String(v) + ':' + typeof v),"
    " e => log.push(e.constructor.name + ': ' + e.message));";

TEST_F(AsyncOpTest, PromisesSettleWithConvertedAnswers) {
    struct Case {
        std::string_view call;
        std::string_view expected;
    };
    constexpr Case kCases[] = {
        {"ops.op_add(2, 40)", "42:number"},
        {"ops.op_echo('\\u00e9t\\u00e9')", "\xC3\xA9t\xC3\xA9:string"},
        {"ops.op_big()", "1152921504606846976:bigint"},
        {"ops.op_swap({x: 1, y: 2}).then(JSON.stringify)", "{\"x\":2,\"y\":1}:string"},
        {"ops.op_throw()", "Error: disk on fire"},
        {"ops.op_fail('tarvex: no map here')", "Error: tarvex: no map here"},
        {"ops.op_range_fail()", "RangeError: too far"},
        {"ops.op_on_thread('hello', false)", "hello from a thread:string"},
        {"ops.op_never_answers()", "Error: the operation ended without an answer"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(run_to_end(fmt::format("{}show({});", kShow, c.call)), c.expected);
    }
}

TEST_F(AsyncOpTest, RefusedArgumentsThrowAtOnceAndMakeNoPromise) {
    EXPECT_EQ(run_to_end("try { ops.op_add(1, 'two'); log.push('no throw'); }"
                         " catch (e) { log.push(e.constructor.name + ': ' + e.message); }"),
              "TypeError: expected u32");
    EXPECT_EQ(run_to_end("try { ops.op_on_thread({ toString() { throw new Error('early'); } });"
                         " } catch (e) { log.push(e.message); }"),
              "early");
    EXPECT_TRUE(probe_->threads.empty());
    event_loop::Waker waker([] {});
    auto polled = runtime_->poll(waker);
    ASSERT_TRUE(polled);
    EXPECT_EQ(*polled, runtime::PollState::Ready);
}

TEST_F(AsyncOpTest, AnswersSettleInArrivalOrderWithMicrotasksBetween) {
    EXPECT_EQ(run_to_end("ops.op_after(3, 30).then(v => log.push('slow ' + v));"
                         "ops.op_after(1, 1).then(v => { log.push('fast ' + v);"
                         " queueMicrotask(() => log.push('micro')); });"),
              "fast 1 micro slow 3");
}

TEST_F(AsyncOpTest, AnOpInFlightKeepsThePollPendingUntilItsAnswerArrives) {
    testing::run(*runtime_, "globalThis.answer = 'none';"
                            "ops.op_on_thread('late', true).then(v => { answer = v; });");
    bool woken = false;
    event_loop::Waker waker([&woken] { woken = true; });
    auto polled = runtime_->poll(waker);
    ASSERT_TRUE(polled);
    EXPECT_EQ(*polled, runtime::PollState::Pending);
    EXPECT_FALSE(woken);

    probe_->release();
    ASSERT_TRUE(tarvex_testing::wait_until(kTimeout, [&] { return waker.is_woken(); }));
    EXPECT_EQ(testing::run(*runtime_, "answer"), "none"); // settles only inside a poll
    polled = runtime_->poll(waker);
    ASSERT_TRUE(polled);
    EXPECT_EQ(*polled, runtime::PollState::Ready);
    EXPECT_EQ(testing::run(*runtime_, "answer"), "late from a thread");
}

TEST_F(AsyncOpTest, AnUnhandledRejectionBecomesThePollsError) {
    EXPECT_EQ(run_to_end("ops.op_fail('nobody listens');"),
              "loop error: Uncaught (in promise) Error: nobody listens");
}

TEST_F(AsyncOpTest, DroppingTheRuntimeCancelsWorkInFlightAndRefusesLateAnswers) {
    testing::run(*runtime_, "ops.op_after(1, 3600000); ops.op_on_thread('orphan', true);");
    event_loop::Waker waker([] {});
    ASSERT_TRUE(runtime_->poll(waker));
    runtime_.reset();
    ASSERT_TRUE(tarvex_testing::run_until(io_, kTimeout, [&] { return probe_->cancelled == 1; }));

    probe_->release();
    probe_->threads.clear();
    EXPECT_EQ(probe_->late_answers_refused, 1);
}

// Cancelled ahead of the drop, every op's work ends on the loop while the runtime still exists,
// and no answer settles a promise.
TEST_F(AsyncOpTest, CancelledOpsEndTheirWorkBeforeTheRuntimeGoes) {
    testing::run(*runtime_, "globalThis.settled = 0;"
                            "ops.op_after(1, 3600000).then(() => settled++, () => settled++);"
                            "ops.op_next_turn(2).then(() => settled++, () => settled++);");
    io_.run_one();
    EXPECT_EQ(runtime_->op_work_in_flight(), 2u);
    runtime_->cancel_pending_ops();
    ASSERT_TRUE(tarvex_testing::run_until(io_, kTimeout,
                                          [&] { return runtime_->op_work_in_flight() == 0; }));
    EXPECT_EQ(probe_->cancelled, 1);
    event_loop::Waker waker([] {});
    ASSERT_TRUE(runtime_->poll(waker));
    EXPECT_EQ(testing::run(*runtime_, "settled"), "0");
}

} // namespace
} // namespace tarvex_jsrt::ops
