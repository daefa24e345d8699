/*
 * Drives the store ops from scripts and checks reads, refused writes, bindings and watches over
 * the one session store that a test's isolates share. A script first resolves a root to a small
 * id, then reads or writes paths below that root. A write is seen by its writer at once, but
 * reaches other isolates and the watches when commit_and_deliver commits the open batch. Effects
 * that scripts cannot see are checked through the journal, the catalogue, the echoes and the log.
 */
#include "api_ops/store_ops.hpp"

#include "api_ops/ops_harness.hpp"
#include "session/runtime/store/store_watch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace tarvex_engine::api_ops {

using tarvex_core::session::runtime::CallbackArgument;
using tarvex_core::session::runtime::HomeIsolate;
namespace store = tarvex_core::session::runtime::store;
namespace {

using ::testing::ElementsAre;
using ::testing::SizeIs;
using testing_support::interop_grants;
using testing_support::kUserCreator;
using testing_support::OpsHarness;
using testing_support::TestIsolate;

class StoreOpsTest : public OpsHarness {
protected:
    // Reads as JSON, so a null result and the text "null" stay apart.
    static std::string read(TestIsolate& isolate, std::string_view call) {
        // The get ops already return JSON text, so a result is encoded twice: a stored 1 reads as
        // "1" with its quotes, and a key list comes back with escaped quotes inside.
        return eval(isolate, "JSON.stringify(" + std::string(call) + ")");
    }

    // Commits the open batch and calls the watches it wakes.
    void commit_and_deliver() {
        // Until this runs, writes stay in the open batch and no watch callback is called, so tests
        // can look at the state on both sides of a commit.
        store::StoreDeliveryBatch batch = store::store_deliver_watches(state_->store);
        for (store::StoreDelivery& delivery : batch.deliveries) {
            // Each delivery gets a payload of its own, with the value before the name in each
            // argument. The names are what callbacks read as properties, such as d.path and
            // d.snapshot in the watch test.
            auto payload = std::make_shared<std::vector<CallbackArgument>>();
            for (const store::DeliveryField& field : *delivery.fields)
                payload->emplace_back(field.value, field.name);
            // The callback id goes together with the watcher's isolate, so the function runs in
            // the isolate that registered it.
            deliver({.payload = std::move(payload),
                     .isolate = delivery.watcher,
                     .callback_id = delivery.callback_id,
                     .captured = nullptr,
                     .depth = delivery.depth});
        }
    }
};

TEST_F(StoreOpsTest, ReadsFindNodesByKindAndWritersSeeTheirWritesBeforeOthers) {
    TestIsolate& main = make_isolate();
    TestIsolate& other = make_isolate(package("acme", "tools"), interop_grants());
    ASSERT_EQ(eval(main, kUserCreator), "0");
    // Root ids count per isolate: this is 0 as well, although main's 0 is the creator root. It
    // starts at 'vitals', so the path 'hp' here is main's 'vitals.hp'.
    ASSERT_EQ(eval(other, "ops.op_tarvex_interop_resolve_consumer_root('user', 'vitals')"), "0");
    EXPECT_EQ(eval(main, R"(ops.op_tarvex_store_set(0, 'vitals',
                  '{"hp":1,"Name":null,"list":[1,"x"],"empty":{}}'))"),
              "undefined");

    struct Case {
        std::string_view call;
        std::string_view json;
    };
    // A tagged read puts a kind letter first: v and the JSON for a scalar, a and the JSON for an
    // array, and a bare o for an object. Lookup ignores case, yet keys are listed in their written
    // spelling and order. Only objects have keys, so an empty one gives [] while an array, a
    // scalar or an absent path gives null.
    const Case kCases[] = {
        {"ops.op_tarvex_store_get(0, 'vitals.hp')", R"("1")"},
        {"ops.op_tarvex_store_get(0, 'VITALS.name')", R"("null")"},
        {"ops.op_tarvex_store_get_tagged(0, 'vitals.name')", R"("vnull")"},
        {"ops.op_tarvex_store_get_tagged(0, 'vitals')", R"("o")"},
        {"ops.op_tarvex_store_get_tagged(0, 'vitals.list')", R"("a[1,\"x\"]")"},
        {"ops.op_tarvex_store_keys(0, 'vitals')", R"("[\"hp\",\"Name\",\"list\",\"empty\"]")"},
        {"ops.op_tarvex_store_keys(0, 'vitals.empty')", R"("[]")"},
        {"ops.op_tarvex_store_keys(0, 'vitals.list')", "null"},
        {"ops.op_tarvex_store_keys(0, 'vitals.hp')", "null"},
        {"ops.op_tarvex_store_get(0, 'vitals.absent')", "null"},
        {"ops.op_tarvex_store_get_tagged(0, 'vitals.hp.deeper')", "null"},
        {"ops.op_tarvex_store_keys(0, 'nothing')", "null"},
        // The writer's previous view is the committed state: nothing yet.
        {"ops.op_tarvex_store_previous_get(0, 'vitals')", "null"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(read(main, c.call), c.json);
    }
    // Main can already read this value; the other isolate must not see it before the commit.
    EXPECT_EQ(read(other, "ops.op_tarvex_store_get(0, 'hp')"), "null");

    commit_and_deliver();
    EXPECT_EQ(read(other, "ops.op_tarvex_store_get(0, 'hp')"), R"("1")");
    // The empty path names the root itself, which for this isolate is the vitals object.
    EXPECT_EQ(read(other, "ops.op_tarvex_store_keys(0, '')"),
              R"("[\"hp\",\"Name\",\"list\",\"empty\"]")");
    // This opens a second batch over the committed 1, so the writer reads 2 as the current value
    // and 1 as the previous one until the next commit.
    EXPECT_EQ(eval(main, "ops.op_tarvex_store_set(0, 'vitals.hp', '2')"), "undefined");
    EXPECT_EQ(read(main, "ops.op_tarvex_store_previous_get(0, 'vitals.hp')"), R"("1")");
    EXPECT_EQ(read(main, "ops.op_tarvex_store_get(0, 'vitals.hp')"), R"("2")");
    commit_and_deliver();
    // After the commit the previous generation holds the value before it.
    ASSERT_EQ(eval(other, "ops.op_tarvex_interop_resolve_previous_root(0)"), "1");
    EXPECT_EQ(read(other, "ops.op_tarvex_store_previous_get(1, 'hp')"), R"("1")");
    EXPECT_EQ(read(other, "ops.op_tarvex_store_previous_get_tagged(1, '')"), R"("o")");
    EXPECT_EQ(read(other, "ops.op_tarvex_store_previous_keys(1, 'list')"), "null");
    // The root id does not choose the generation by itself: a plain get through the previous root
    // reads the current 2, and only the previous_ ops go back to 1.
    EXPECT_EQ(read(other, "ops.op_tarvex_store_get(1, 'hp')"), R"("2")");
}

// The three roots get ids in the order they are resolved: 0 can write, 1 is a consumer root and 2
// a previous-generation view, so the table can try the same write through each of them.
TEST_F(StoreOpsTest, WritesAreRefusedThroughReadOnlyRootsAndForBadValuesOrBudgets) {
    TestIsolate& main = make_isolate();
    ASSERT_EQ(eval(main, kUserCreator), "0");
    ASSERT_EQ(eval(main, "ops.op_tarvex_interop_resolve_consumer_root('user', '')"), "1");
    ASSERT_EQ(eval(main, "ops.op_tarvex_interop_resolve_previous_root(0)"), "2");
    // Low enough that the five-element array in the last case goes over the budget by itself.
    state_->store.max_entries = 3;
    struct Case {
        std::string_view call;
        std::string message;
    };
    // Id 9 was never given out, while 2147483650 (2^31 + 2) falls among the ids that name events
    // and gets its own message. Messages ending in a colon and a space, or in "at ", are prefixes
    // only.
    const Case kCases[] = {
        {"ops.op_tarvex_store_set(1, 'a', '1')",
         "interop state write through a read-only consumer root"},
        {"ops.op_tarvex_store_set(2, 'a', '1')",
         "interop state write through a read-only previous-generation view"},
        {"ops.op_tarvex_store_set(0, 'a', '{oops')", "store value must be JSON: "},
        {"ops.op_tarvex_store_set(0, 'a.', '1')", "invalid store path: trailing '.' in \"a.\""},
        {"ops.op_tarvex_store_set(9, 'a', '1')", "unknown interop root id 9"},
        {"ops.op_tarvex_store_get(2147483650, 'a')",
         "interop id 2147483650 names an event, not a root"},
        {"ops.op_tarvex_store_set(0, 'big', '[1,2,3,4,5]')",
         "session store budget exceeded for user: the write would put its subtree at "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.call);
        const std::string got = eval(main, c.call);
        // "Error: tarvex: " is 15 characters long. Cutting the result to that plus the expected
        // length leaves out the tail, where the JSON parser's words and the budget's figures
        // stand.
        EXPECT_EQ(got.substr(0, 15 + c.message.size()), "Error: tarvex: " + c.message);
    }
    // The root is still empty, so none of the refused writes left a part of its value behind.
    EXPECT_EQ(read(main, "ops.op_tarvex_store_get(0, '')"), "null");
    EXPECT_THAT(logged("tarvex: session store budget exceeded for user"), SizeIs(1));
    // The refused write still named its state.
    EXPECT_TRUE(state_->catalogue.producers.at("user").state.contains("big"));
}

TEST_F(StoreOpsTest, WritesRecordStateNamesAndReportCaseFoldedDuplicateKeysOnce) {
    TestIsolate& main = make_isolate();
    ASSERT_EQ(eval(main, kUserCreator), "0");
    // A write at the empty path publishes each top-level key as a state name, in folded case, so
    // "Vitals" is recorded as vitals. The next write goes deeper and records only its first
    // segment, deep.
    EXPECT_EQ(eval(main, R"(ops.op_tarvex_store_set(0, '', '{"Vitals":{"a":1,"A":2},"room":3}'))"),
              "undefined");
    EXPECT_EQ(eval(main, R"(ops.op_tarvex_store_set(0, 'deep.er.path', '{"b":1,"B":2}'))"),
              "undefined");
    const auto& state = state_->catalogue.producers.at("user").state;
    EXPECT_TRUE(state.contains("vitals") && state.contains("room") && state.contains("deep"));
    EXPECT_FALSE(state.contains("er"));
    // Both writes held a pair of keys that differ only in case, but the warning appears once for
    // the producer and not once per write.
    EXPECT_THAT(take_echoes(),
                ElementsAre("[interop] user: a published object contained two case-fold-equal "
                            "spellings of one key (keys are case-insensitive); the later value "
                            "won"));
    // The two spellings merged into one entry with the first spelling, a, and the later value, 2.
    EXPECT_EQ(read(main, "ops.op_tarvex_store_get(0, 'vitals')"), R"("{\"a\":2}")");
}

TEST_F(StoreOpsTest, ACopyThatIsNotTheHomeInstanceWritesNothingAndIsToldOnce) {
    // No home is recorded for acme/tools in this build, which is what makes this isolate a mere
    // copy. It still resolves a creator root; only its writes are dropped.
    TestIsolate& copy = make_isolate(package("acme", "tools"), interop_grants());
    ASSERT_EQ(eval(copy, R"(ops.op_tarvex_interop_resolve_creator(
        '{"kind":"package","owner":"acme","name":"tools","version":"1.0.0"}'))"),
              "0");
    // The ignored write returns undefined just like a successful one, so the script gets no error.
    // The empty journal and the echo are what tell the two apart.
    EXPECT_EQ(eval(copy, "ops.op_tarvex_store_set(0, 'a', '1')"), "undefined");
    EXPECT_EQ(eval(copy, "ops.op_tarvex_store_set(0, 'b', '1')"), "undefined");
    EXPECT_TRUE(state_->store.journal.empty());
    EXPECT_THAT(take_echoes(),
                ElementsAre("[interop] tarvex://acme/tools: state write ignored \u2014 this copy "
                            "of the package is not its installed (home) instance, so it can read "
                            "shared state but not publish. If you code-imported it, import types "
                            "only or consume its published state instead."));
    // The user is told once, but the log has a line for each of the two ignored writes.
    EXPECT_THAT(logged("tarvex: interop state write by tarvex://acme/tools ignored in Package { "
                       "owner: \"acme\", name: \"tools\", version: \"1.0.0\" }: not its home "
                       "instance"),
                SizeIs(2));

    // The installed instance, in a new build, publishes.
    rebuild();
    // This entry makes the package's own isolate the home instance, so the same kind of write now
    // reaches the journal.
    homes_->insert("acme", "tools", HomeIsolate::Own);
    TestIsolate& home = make_isolate(package("acme", "tools", "1.1.0"), interop_grants());
    // The creator text spells the package Acme and Tools while the isolate is acme and tools; the
    // match ignores case.
    ASSERT_EQ(eval(home, R"(ops.op_tarvex_interop_resolve_creator(
        '{"kind":"package","owner":"Acme","name":"Tools","version":"1.1.0"}'))"),
              "0");
    EXPECT_EQ(eval(home, "ops.op_tarvex_store_set(0, 'a', '1')"), "undefined");
    EXPECT_THAT(state_->store.journal, SizeIs(1));
}

TEST_F(StoreOpsTest, BindingsAreOnePerPathAndWatchesBelongToTheirIsolate) {
    TestIsolate& main = make_isolate();
    TestIsolate& other = make_isolate(package("acme", "tools"), interop_grants());
    EXPECT_EQ(eval(main, "ops.op_tarvex_store_bind('gmcp', 'char.vitals')"), "0");
    // A binding is shared by all isolates and found by its normalized producer and path. Trimmed
    // and folded, ' GMCP ' with 'Char.VITALS' is the first binding again, so it returns 0 and uses
    // up no id; the next new path gets 1.
    EXPECT_EQ(eval(other, "ops.op_tarvex_store_bind(' GMCP ', 'Char.VITALS')"), "0");
    EXPECT_EQ(eval(main, "ops.op_tarvex_store_bind('tarvex://acme/tools', 'x')"), "1");
    EXPECT_EQ(eval(main, "ops.op_tarvex_store_bind('gmcp', 'char[\"hp\"]')"), "2");
    EXPECT_EQ(eval(main, "ops.op_tarvex_store_bind('gmcp/', 'x')"),
              "Error: tarvex: unknown store producer \"gmcp/\" (expected \"user\", \"gmcp\", or "
              "\"tarvex://owner/name\")");
    EXPECT_EQ(eval(main, "ops.op_tarvex_store_watch('user', 'a[', () => {}, false)"),
              "Error: tarvex: invalid store path: brackets take a quoted key (e.g. [\"key\"]) "
              "in \"a[\"");

    // The last argument picks what a change below the watched path delivers. With false the
    // callback gets a snapshot of the watched node, {"hp":5}; with true it gets the changed path
    // and its own value, vitals.hp=5.
    ASSERT_EQ(run(main, "globalThis.seen = []; "
                        "ops.op_tarvex_store_watch('user', 'vitals', "
                        "(d) => seen.push(d.snapshot), false)"),
              "0");
    ASSERT_EQ(run(main, "ops.op_tarvex_store_watch('user', 'vitals', "
                        "(d) => seen.push(d.path + '=' + d.snapshot), true)"),
              "1");
    // Id 0 is main's watch, so this call from another isolate does nothing, and neither does the
    // unknown id 7. Both stay silent; the two deliveries below show that the watches survived.
    EXPECT_EQ(eval(other, "ops.op_tarvex_store_unwatch(0)"), "undefined");
    EXPECT_EQ(eval(main, "ops.op_tarvex_store_unwatch(7)"), "undefined");
    ASSERT_EQ(eval(main, kUserCreator), "0");
    ASSERT_EQ(eval(main, "ops.op_tarvex_store_set(0, 'vitals.hp', '5')"), "undefined");
    commit_and_deliver();
    // The watch with id 1 is delivered before the one with id 0, so the order of calls is not the
    // order of registration.
    EXPECT_EQ(run(main, "seen.join(' | ')"), R"(vitals.hp=5 | {"hp":5})");

    EXPECT_EQ(eval(main, "ops.op_tarvex_store_unwatch(0)"), "undefined");
    // Removing a watch twice is harmless and gives the same result. The last write then adds one
    // entry, from the watch that is left.
    EXPECT_EQ(eval(main, "ops.op_tarvex_store_unwatch(0)"), "undefined");
    ASSERT_EQ(eval(main, "ops.op_tarvex_store_set(0, 'vitals.hp', '6')"), "undefined");
    commit_and_deliver();
    EXPECT_EQ(run(main, "seen.join(' | ')"), R"(vitals.hp=5 | {"hp":5} | vitals.hp=6)");
}

} // namespace
} // namespace tarvex_engine::api_ops
