/*
 * Runs script expressions against the event operations and checks what they return, queue and log.
 * A script resolves a creator and an event to get a numeric id, subscribes by name and emits by
 * id. An emit queues one delivery per subscriber; handlers run when deliver_all drains the queue,
 * and they record what they saw in a script-side array that the test reads back. Isolates in one
 * test share the session state, the subscriber table and the queue, while callback ids and script
 * globals belong to one isolate.
 */
#include "api_ops/event_ops.hpp"

#include "api_ops/ops_harness.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace tarvex_engine::api_ops {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using testing_support::interop_grants;
using testing_support::kUserCreator;
using testing_support::OpsHarness;
using testing_support::TestIsolate;

using EventOpsTest = OpsHarness;

// Subscribes a handler that keeps "<tag>:<event>:<payload>" in `got`; gives the id.
std::string subscribe(std::string_view name, std::string_view tag) {
    // The result is a comma expression, so eval shows its last value, the id that op_tarvex_on
    // returns. The backslash keeps the compiler from reading a trigraph. The last field pushed is
    // true when d[0] and d[1] match d.event and d.payload.
    return "(globalThis.got ?\?= [], ops.op_tarvex_on('" + std::string(name) +
           "', (d) => got.push('" + std::string(tag) +
           ":' + d.event + ':' + d.payload + ':' + (d[0] === d.event && d[1] === d.payload))))";
}

TEST_F(EventOpsTest, EmitsReachEverySubscriberInSubscriptionOrderAcrossIsolates) {
    TestIsolate& main = make_isolate();
    TestIsolate& tools = make_isolate(package("acme", "tools"), interop_grants());
    ASSERT_EQ(eval(main, kUserCreator), "0");
    // Event ids start at 2147483648, which is 2 to the 31st, apart from the creator and root ids
    // that count from 0.
    ASSERT_EQ(eval(main, "ops.op_tarvex_interop_resolve_event(0, 'Tick')"), "2147483648");
    // A fresh isolate's first callback id is 0.
    EXPECT_EQ(eval(tools, subscribe("USER#tick", "a")), "0");
    EXPECT_EQ(eval(main, subscribe("user#Tick", "b")), "0");
    EXPECT_EQ(eval(tools, subscribe("user#tick", "c")), "1");
    EXPECT_EQ(eval(main, "ops.op_tarvex_emit(2147483648, '{\"n\":1}')"), "undefined");
    // take_actions empties the queue, so the three deliveries of the first emit are discarded here
    // and their payload never reaches a handler.
    EXPECT_THAT(take_actions(), SizeIs(3)) << "queued, not run";
    EXPECT_EQ(eval(main, "ops.op_tarvex_emit(2147483648, 'not json')"), "undefined");
    EXPECT_EQ(deliver_all(), 3);
    // The payload arrives as raw text, valid JSON or not. The event name has the spelling it was
    // resolved with, Tick, whatever the subscriber wrote.
    EXPECT_EQ(run(tools, "got.join(' ')"),
              R"(a:user#Tick:not json:true c:user#Tick:not json:true)");
    EXPECT_EQ(run(main, "got.join(' ')"), "b:user#Tick:not json:true");
    // Both emits were catalogued, the first one with nobody delivered to.
    EXPECT_EQ(state_->catalogue.producers.at("user").event.at("tick").count, 2u);

    // Removing needs the subscriber's own isolate and id; the other subscriptions stay.
    EXPECT_EQ(eval(main, "ops.op_tarvex_off('user#tick', 1)"), "undefined");
    EXPECT_EQ(eval(main, "ops.op_tarvex_off('user#nothing', 0)"), "undefined");
    // Main's id 1 and the unknown name above matched nothing. This call names tools' own id 0 and
    // removes a, whatever the letter case, so b and c are left for the two deliveries below.
    EXPECT_EQ(eval(tools, "ops.op_tarvex_off('USER#TICK', 0)"), "undefined");
    EXPECT_EQ(eval(main, "ops.op_tarvex_emit(2147483648, '2')"), "undefined");
    EXPECT_EQ(deliver_all(), 2);
    EXPECT_EQ(run(tools, "got.length + ' ' + got[2]"), "3 c:user#Tick:2:true");
    EXPECT_THAT(subscribers_->at("user#tick"), SizeIs(2));

    // Other letters are not folded.
    EXPECT_EQ(eval(main, subscribe("\u00c9v", "d")), "1");
    EXPECT_TRUE(subscribers_->contains("\u00c9v"));
    EXPECT_FALSE(subscribers_->contains("\u00e9v"));
}

TEST_F(EventOpsTest, IdsAreSharedWithOtherCallbacksAndAQueuedDeliveryOutlivesItsSubscription) {
    TestIsolate& main = make_isolate();
    ASSERT_EQ(eval(main, kUserCreator), "0");
    ASSERT_EQ(eval(main, "ops.op_tarvex_procedure_on(0, 'p', () => {})"), "undefined");
    ASSERT_EQ(eval(main, "ops.op_tarvex_store_watch('user', 'a', () => {}, false)"), "0");
    ASSERT_EQ(eval(main, "ops.op_tarvex_interop_resolve_event(0, 'e')"), "2147483648");
    // The procedure handler and the store watch have already taken two callback ids, so the first
    // subscription gets 2.
    EXPECT_EQ(eval(main, "globalThis.twice = () => got.push('x'), "
                         "globalThis.got = [], ops.op_tarvex_on('user#e', twice)"),
              "2");
    // Subscribing the same function again makes a second subscription with its own id, so one emit
    // queues two deliveries.
    EXPECT_EQ(eval(main, "ops.op_tarvex_on('user#e', twice)"), "3");
    EXPECT_EQ(eval(main, "ops.op_tarvex_emit(2147483648, '1')"), "undefined");
    EXPECT_EQ(eval(main, "ops.op_tarvex_off('user#e', 2)"), "undefined");
    EXPECT_EQ(deliver_all(), 2);
    EXPECT_EQ(run(main, "got.length"), "2");
}

// A queued delivery refers to its handler by slot number. If off freed the slot at once, the next
// subscription could take it and the waiting delivery would run the wrong function.
TEST_F(EventOpsTest, AQueuedDeliveryKeepsItsSlotFromReuseUntilItHasRun) {
    TestIsolate& main = make_isolate();
    ASSERT_EQ(eval(main, kUserCreator), "0");
    ASSERT_EQ(eval(main, "ops.op_tarvex_interop_resolve_event(0, 'x')"), "2147483648");
    run(main, "globalThis.got = [];");
    ASSERT_EQ(eval(main, "ops.op_tarvex_on('user#x', () => got.push('a'))"), "0");
    EXPECT_EQ(eval(main, "ops.op_tarvex_emit(2147483648, '1')"), "undefined");
    EXPECT_EQ(eval(main, "ops.op_tarvex_off('user#x', 0)"), "undefined");
    // The queued delivery still names slot 0, so a new subscription is given another.
    EXPECT_EQ(eval(main, "ops.op_tarvex_on('user#y', () => got.push('b'))"), "1");
    EXPECT_EQ(deliver_all(), 1);
    EXPECT_EQ(run(main, "got.join(' ')"), "a");
    // Delivered, slot 0 is free and the next function takes it.
    EXPECT_EQ(eval(main, "ops.op_tarvex_on('user#z', () => got.push('c'))"), "0");
    EXPECT_EQ(main.callbacks->size(), 2U);
}

TEST_F(EventOpsTest, EmitRefusesRootIdsAndUnknownEventsAndStopsAtTheDepthLimit) {
    TestIsolate& main = make_isolate();
    // Id 5 lies in the root range. The id after it lies in the event range, but nothing has been
    // resolved to it yet.
    EXPECT_EQ(eval(main, "ops.op_tarvex_emit(5, '1')"),
              "Error: tarvex: interop id 5 names a root, not an event");
    EXPECT_EQ(eval(main, "ops.op_tarvex_emit(2147483648, '1')"),
              "Error: tarvex: unknown interop event id 2147483648");
    ASSERT_EQ(eval(main, kUserCreator), "0");
    ASSERT_EQ(eval(main, "ops.op_tarvex_interop_resolve_event(0, 'Echo')"), "2147483648");
    // The handler emits its own event, so each run tries to queue the next. The emit made by the
    // 64th run is dropped with one log line, which is why the queue ends up empty.
    ASSERT_EQ(eval(main, "globalThis.n = 0, ops.op_tarvex_on('user#echo', "
                         "() => { n++; ops.op_tarvex_emit(2147483648, 'again'); })"),
              "0");
    ASSERT_EQ(eval(main, "ops.op_tarvex_emit(2147483648, 'go')"), "undefined");
    EXPECT_EQ(deliver_all(), 64);
    EXPECT_EQ(run(main, "n"), "64");
    EXPECT_THAT(logged("tarvex: event recursion limit reached emitting user#echo; dropping"),
                SizeIs(1));
    EXPECT_THAT(take_actions(), IsEmpty());
}

TEST_F(EventOpsTest, ACopyThatIsNotTheHomeInstanceEmitsNothing) {
    TestIsolate& copy = make_isolate(package("acme", "tools"), interop_grants());
    ASSERT_EQ(eval(copy, R"(ops.op_tarvex_interop_resolve_creator(
        '{"kind":"package","owner":"acme","name":"tools","version":"1.0.0"}'))"),
              "0");
    ASSERT_EQ(eval(copy, "ops.op_tarvex_interop_resolve_event(0, 'Ping')"), "2147483648");
    ASSERT_EQ(eval(copy, subscribe("tarvex://acme/tools#ping", "a")), "0");
    // Both emits return undefined, so the script sees no error. The notice is echoed once, while
    // the log gets a line for each of the two.
    EXPECT_EQ(eval(copy, "ops.op_tarvex_emit(2147483648, '1')"), "undefined");
    EXPECT_EQ(eval(copy, "ops.op_tarvex_emit(2147483648, '2')"), "undefined");
    EXPECT_THAT(take_echoes(),
                ElementsAre(HasSubstr("[interop] tarvex://acme/tools: emit ignored")));
    EXPECT_THAT(logged("tarvex: interop emit by tarvex://acme/tools ignored in Package"),
                SizeIs(2));
    EXPECT_FALSE(state_->catalogue.producers.contains("tarvex://acme/tools"));
}

} // namespace
} // namespace tarvex_engine::api_ops
