/*
 * Exercises posting messages to named procedures and implementing them. A script first resolves a
 * root to a small integer id, posts through a consumer root and implements through its creator
 * root. A post to a procedure with no implementation is held in state_->message_bus.pending under
 * a key such as "user#heal" until one registers; otherwise it is queued, and deliver_all() runs
 * what is queued and returns how many deliveries it made. Since the scripts use literal ids, the
 * resolve calls must keep their order.
 */
#include "api_ops/procedure_ops.hpp"

#include "api_ops/ops_harness.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace tarvex_engine::api_ops {

using tarvex_core::session::runtime::HomeIsolate;
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using testing_support::interop_grants;
using testing_support::kUserCreator;
using testing_support::OpsHarness;
using testing_support::TestIsolate;

using ProcedureOpsTest = OpsHarness;

// `heal` of the user's scripts keeps "payload from sender" of every call in `calls`.
constexpr std::string_view kImplementHeal =
    "globalThis.calls = []; ops.op_tarvex_procedure_on(0, 'heal', "
    "(d) => calls.push(d.payload + ' from ' + d.sender + ' ' + d[0] + ' ' + d[1]))";

TEST_F(ProcedureOpsTest, PostsWaitForTheirImplementationAndArriveInOrderWithTheirSender) {
    TestIsolate& main = make_isolate();
    TestIsolate& tools = make_isolate(package("Acme", "Tools"), interop_grants());
    ASSERT_EQ(eval(main, kUserCreator), "0");
    // Ids are counted per isolate: the user root is 0 here and 1 in `main`, where the creator took
    // 0.
    ASSERT_EQ(eval(tools, "ops.op_tarvex_interop_resolve_consumer_root('user', '')"), "0");
    ASSERT_EQ(eval(main, "ops.op_tarvex_interop_resolve_consumer_root('user', '')"), "1");
    EXPECT_EQ(eval(tools, "ops.op_tarvex_procedure_post(0, 'heal', '1')"), "undefined");
    EXPECT_EQ(eval(main, "ops.op_tarvex_procedure_post(1, 'HEAL', '2')"), "undefined");
    EXPECT_TRUE(take_actions().empty());
    // "heal" and "HEAL" are counted as one procedure, under the folded name.
    EXPECT_EQ(state_->catalogue.producers.at("user").procedure.at("heal").count, 2u);

    ASSERT_EQ(run(main, kImplementHeal), "undefined");
    EXPECT_EQ(deliver_all(), 2);
    // Held posts come out in the order they were made, even across isolates. The sender is the
    // package's lower-case address, and d[0] and d[1] repeat the payload and the sender.
    EXPECT_EQ(run(main, "calls.join(' | ')"),
              "1 from tarvex://acme/tools 1 tarvex://acme/tools | 2 from user 2 user");
    EXPECT_TRUE(state_->message_bus.pending.empty());

    // Registered: posts are delivered, not held; a second registration takes over.
    EXPECT_EQ(eval(main, "ops.op_tarvex_procedure_post(1, 'heal', '3')"), "undefined");
    ASSERT_EQ(run(main, "globalThis.second = []; ops.op_tarvex_procedure_on(0, 'Heal', "
                        "(d) => second.push(d.payload))"),
              "undefined");
    EXPECT_EQ(eval(main, "ops.op_tarvex_procedure_post(1, 'heal', '4')"), "undefined");
    // "3" was posted before the second registration and "4" after it, and both are delivered now.
    // "3" still goes to the first handler, making its third call, so a post is bound to its
    // implementation when it is made.
    EXPECT_EQ(deliver_all(), 2);
    EXPECT_EQ(run(main, "calls.length + ' ' + second.join(',')"), "3 4");
}

TEST_F(ProcedureOpsTest, HeldPostsAreBoundedAndPostsToAbsentProducersAreDropped) {
    TestIsolate& main = make_isolate();
    ASSERT_EQ(eval(main, kUserCreator), "0");
    ASSERT_EQ(eval(main, "ops.op_tarvex_interop_resolve_consumer_root('user', '')"), "1");
    // One post more than the 64 that are held for a procedure, so "1" is pushed out and 2 to 65
    // remain.
    ASSERT_EQ(run(main, "for (let i = 1; i <= 65; i++) "
                        "ops.op_tarvex_procedure_post(1, 'heal', String(i)); 'posted'"),
              "posted");
    EXPECT_THAT(logged("tarvex: pending-message buffer for user#heal overflowed; dropped the "
                       "oldest post"),
                SizeIs(1));
    ASSERT_EQ(run(main, kImplementHeal), "undefined");
    EXPECT_EQ(deliver_all(), 64);
    EXPECT_EQ(run(main, "calls[0] + ' .. ' + calls[63]"),
              "2 from user 2 user .. 65 from user 65 user");

    // Resolving a root works without the package being installed; the check comes with the post,
    // which returns normally and tells of the drop in the log.
    ASSERT_EQ(eval(main, "ops.op_tarvex_interop_resolve_consumer_root('tarvex://bob/absent', '')"),
              "2");
    ASSERT_EQ(eval(main, "ops.op_tarvex_interop_resolve_consumer_root('gmcp', '')"), "3");
    EXPECT_EQ(eval(main, "ops.op_tarvex_procedure_post(2, 'x', '1')"), "undefined");
    EXPECT_EQ(eval(main, "ops.op_tarvex_procedure_post(3, 'x', '1')"), "undefined");
    EXPECT_THAT(logged("tarvex: message post to tarvex://bob/absent#x dropped: the producer is "
                       "not installed"),
                SizeIs(1));
    EXPECT_THAT(logged("tarvex: message post to gmcp#x dropped: the producer is not installed"),
                SizeIs(1));
    // An installed package's procedure waits like the user's.
    homes_->insert("bob", "present", HomeIsolate::Own);
    ASSERT_EQ(eval(main, "ops.op_tarvex_interop_resolve_consumer_root('bob/present', '')"), "4");
    EXPECT_EQ(eval(main, "ops.op_tarvex_procedure_post(4, 'x', '1')"), "undefined");
    EXPECT_TRUE(state_->message_bus.pending.contains("tarvex://bob/present#x"));

    // Posts wait for at most 256 procedures at once.
    ASSERT_EQ(run(main, "for (let i = 0; i < 300; i++) "
                        "ops.op_tarvex_procedure_post(1, 'p' + i, 'x'); 'posted'"),
              "posted");
    // "bob/present#x" already takes one place, so p0 to p254 are held and the other 45 posts are
    // dropped.
    EXPECT_EQ(state_->message_bus.pending.size(), 256u);
    // Three warnings of this test came before: the throttle lets ten through a minute.
    EXPECT_THAT(logged("dropped: posts are already held for 256 procedures"), SizeIs(7));

    // 2147483648 is 2^31, and an id in that range is refused as an event instead of being looked
    // up as a root.
    EXPECT_EQ(eval(main, "ops.op_tarvex_procedure_post(2147483648, 'x', '1')"),
              "Error: tarvex: interop id 2147483648 names an event, not a root");
}

TEST_F(ProcedureOpsTest, OnlyTheHomeInstanceImplementsAndReadOnlyRootsAreRefused) {
    TestIsolate& copy = make_isolate(package("acme", "tools"), interop_grants());
    ASSERT_EQ(eval(copy, R"(ops.op_tarvex_interop_resolve_creator(
        '{"kind":"package","owner":"acme","name":"tools","version":"1.0.0"}'))"),
              "0");
    ASSERT_EQ(eval(copy, "ops.op_tarvex_interop_resolve_consumer_root('user', '')"), "1");
    // The wrong kind of root is an error for the script, whereas the right root in an isolate that
    // is not the package's home is ignored and returns normally.
    EXPECT_EQ(eval(copy, "ops.op_tarvex_procedure_on(1, 'p', () => {})"),
              "Error: tarvex: interop procedure implement through a read-only consumer root");
    EXPECT_EQ(eval(copy, "ops.op_tarvex_procedure_on(0, 'p', () => {})"), "undefined");
    EXPECT_EQ(eval(copy, "ops.op_tarvex_procedure_on(0, 'p', () => {})"), "undefined");
    EXPECT_TRUE(state_->message_bus.implementations.empty());
    // Two ignored attempts give one echo to the user but two log entries.
    EXPECT_THAT(take_echoes(), ElementsAre(testing::HasSubstr(
                                   "[interop] tarvex://acme/tools: procedure implement ignored")));
    EXPECT_THAT(logged("tarvex: interop procedure implement by tarvex://acme/tools ignored in "),
                SizeIs(2));
}

TEST_F(ProcedureOpsTest, SelfPostingStopsAtTheDepthLimitAndADeepRegistrationDropsHeldPosts) {
    TestIsolate& main = make_isolate();
    ASSERT_EQ(eval(main, kUserCreator), "0");
    ASSERT_EQ(eval(main, "ops.op_tarvex_interop_resolve_consumer_root('user', '')"), "1");
    ASSERT_EQ(run(main, "globalThis.n = 0; ops.op_tarvex_procedure_on(0, 'loop', "
                        "() => { n++; ops.op_tarvex_procedure_post(1, 'loop', 'x'); })"),
              "undefined");
    ASSERT_EQ(eval(main, "ops.op_tarvex_procedure_post(1, 'loop', 'x')"), "undefined");
    // Each run of the handler posts the next message one level deeper. The 64th run's post meets
    // the limit and is dropped, not held, which ends the chain.
    EXPECT_EQ(deliver_all(), 64);
    EXPECT_EQ(run(main, "n"), "64");
    EXPECT_THAT(logged("tarvex: message recursion limit reached posting to user#loop; dropping"),
                SizeIs(1));
    EXPECT_FALSE(state_->message_bus.pending.contains("user#loop"));

    // Posts held for "late" are thrown away, with a warning, by a registration at depth 64;
    // the registration stands.
    ASSERT_EQ(eval(main, "ops.op_tarvex_procedure_post(1, 'late', 'x')"), "undefined");
    // Stands in for running inside a handler at the limit, and must go back to 0 so that later
    // calls are not taken as nested.
    set_depth(main, 64);
    ASSERT_EQ(eval(main, "ops.op_tarvex_procedure_on(0, 'late', () => {})"), "undefined");
    set_depth(main, 0);
    EXPECT_THAT(take_actions(), IsEmpty());
    EXPECT_FALSE(state_->message_bus.pending.contains("user#late"));
    EXPECT_TRUE(state_->message_bus.implementations.contains("user#late"));
    EXPECT_THAT(logged("tarvex: 1 held posts to user#late discarded: the implementation "
                       "registered at the recursion limit"),
                SizeIs(1));
}

TEST_F(ProcedureOpsTest, HeldPostsOutliveAReloadAndReachTheNewImplementation) {
    {
        // Scoped so that the reference is gone before rebuild() replaces the isolates.
        TestIsolate& old = make_isolate();
        ASSERT_EQ(eval(old, kUserCreator), "0");
        ASSERT_EQ(eval(old, "ops.op_tarvex_interop_resolve_consumer_root('user', '')"), "1");
        // Gives the bus an implementation to lose in the reload, while "heal" stays without one
        // and its post is held.
        ASSERT_EQ(eval(old, "ops.op_tarvex_procedure_on(0, 'other', () => {})"), "undefined");
        ASSERT_EQ(eval(old, "ops.op_tarvex_procedure_post(1, 'heal', 'kept')"), "undefined");
    }
    // What the runtime does to the bus when it reloads the scripts.
    state_->message_bus.implementations.clear();
    // The held post lives in state_, not in an isolate, so it is still there afterwards.
    rebuild();
    TestIsolate& main = make_isolate();
    ASSERT_EQ(eval(main, kUserCreator), "0");
    ASSERT_EQ(run(main, kImplementHeal), "undefined");
    EXPECT_EQ(deliver_all(), 1);
    // The sender was stored with the post, so it is known although the posting isolate is gone.
    EXPECT_EQ(run(main, "calls.join()"), "kept from user kept user");
}

} // namespace
} // namespace tarvex_engine::api_ops
