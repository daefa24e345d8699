#include "session/runtime/store/session_store.hpp"

#include "json/value.hpp"
#include "session/runtime/store/store_path.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvex_core::session::runtime::store {
namespace {

namespace json = tarvex_platform::json;

const Origin kUser{Origin::User{}};
const IsolateId kMain{};
const IsolateId kPackage{
    IsolateId::Package{SharedText("acme"), SharedText("hud"), SharedText("1.0.0")}};

json::Value parse(std::string_view text) { return *json::parse(text); }

std::string read_text(const SessionStore& store, const StorePath& path, const IsolateId& reader) {
    auto node = store_get_node(store, kUser, path, reader);
    return node ? store_node_to_json(*node) : "<absent>";
}

TEST(SessionStore, UsageCountsCreatedObjectsAndKeys) {
    SessionStore store;
    ASSERT_TRUE(store_write(store, kUser, {"a", "b"}, json::Value(5), kMain, 0));
    EXPECT_EQ(store.pending_usage.at(kUser), (StoreSize{3, 17}));
    // The root's recorded size must agree with the running usage.
    EXPECT_EQ(store_node_size(store.pending.at(kUser)), (StoreSize{3, 17}));

    SessionStore second;
    ASSERT_TRUE(store_write(second, kUser, {"a"}, parse("{}"), kMain, 0));
    const StoreSize before = second.pending_usage.at(kUser);
    ASSERT_TRUE(store_write(second, kUser, {"a", "b"}, json::Value(5), kMain, 0));
    EXPECT_EQ(second.pending_usage.at(kUser), (StoreSize{before.entries + 1, before.bytes + 7}));
    EXPECT_EQ(store_node_size(second.pending.at(kUser)), second.pending_usage.at(kUser));
}

TEST(SessionStore, BudgetAdmitsExactLimitAndRefusesOneMore) {
    SessionStore store;
    // {"a":1} is (2 entries, 9 bytes).
    store.max_entries = 2;
    store.max_bytes = 9;
    ASSERT_TRUE(store_write(store, kUser, {"a"}, json::Value(1), kMain, 0));
    auto refused = store_write(store, kUser, {"a"}, json::Value(10), kMain, 0);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(),
              "session store budget exceeded for user: the write would put its subtree at 2 "
              "entries / 10 bytes (limit 2 entries / 9 bytes); the write was rejected");
    EXPECT_EQ(store.journal.size(), 1u);
    EXPECT_EQ(read_text(store, {"a"}, kMain), "1");

    // A producer at its limit can always shrink.
    store.max_bytes = 8;
    ASSERT_TRUE(store_write(store, kUser, {}, parse("{}"), kMain, 0));
    EXPECT_EQ(store.pending_usage.at(kUser), (StoreSize{1, 2}));
}

TEST(SessionStore, WriterSeesItsWritesAndOthersSeeTheCommittedState) {
    SessionStore store;
    ASSERT_TRUE(store_write(store, kUser, {"hp"}, json::Value(1), kMain, 0));
    (void)store_commit(store);
    ASSERT_TRUE(store_write(store, kUser, {"hp"}, json::Value(2), kMain, 0));
    EXPECT_EQ(read_text(store, {"hp"}, kMain), "2");
    EXPECT_EQ(read_text(store, {"hp"}, kPackage), "1");
    EXPECT_EQ(store_commit(store).size(), 1u);
    EXPECT_EQ(read_text(store, {"hp"}, kPackage), "2");

    // With two writers in one batch each still sees only its own writes.
    ASSERT_TRUE(store_write(store, kUser, {"hp"}, json::Value(3), kMain, 0));
    ASSERT_TRUE(store_write(store, kUser, {"mp"}, json::Value(4), kPackage, 0));
    EXPECT_EQ(read_text(store, {}, kMain), R"({"hp":3})");
    EXPECT_EQ(read_text(store, {}, kPackage), R"({"hp":2,"mp":4})");
}

TEST(SessionStore, WriteBelowAnAbsentPathReadsAsTheWrittenBranchOnlyForTheWriter) {
    SessionStore store;
    ASSERT_TRUE(store_write(store, kUser, {"vitals", "hp"}, json::Value(7), kMain, 0));
    EXPECT_EQ(read_text(store, {"vitals"}, kMain), R"({"hp":7})");
    auto lookup = store_lookup_path(store, kUser, StorePath{"vitals"}, kMain);
    ASSERT_TRUE(lookup);
    EXPECT_EQ(store_lookup_keys(*lookup), (std::vector<std::string>{"hp"}));
    EXPECT_EQ(read_text(store, {"vitals"}, kPackage), "<absent>");
    EXPECT_FALSE(store_lookup_path(store, kUser, StorePath{"vitals"}, kPackage));
}

// A sole writer's listing is read from its pending root, a shared batch's by walking the
// journal: both give the committed keys, then the reader's own new ones.
TEST(SessionStore, KeyListingsAreTheSameForASoleWriterAndBesideAnother) {
    SessionStore store;
    const auto keys = [&](const IsolateId& reader) {
        auto lookup = store_lookup_path(store, kUser, StorePath{}, reader);
        return lookup ? store_lookup_keys(*lookup) : std::vector<std::string>{};
    };
    ASSERT_TRUE(store_write(store, kUser, {"hp"}, json::Value(1), kMain, 0));
    (void)store_commit(store);
    ASSERT_TRUE(store_write(store, kUser, {"mp"}, json::Value(2), kMain, 0));
    EXPECT_EQ(keys(kMain), (std::vector<std::string>{"hp", "mp"}));
    ASSERT_TRUE(store_write(store, kUser, {"sp"}, json::Value(3), kPackage, 0));
    EXPECT_EQ(keys(kMain), (std::vector<std::string>{"hp", "mp"}));
    EXPECT_EQ(keys(kPackage), (std::vector<std::string>{"hp", "sp"}));
}

TEST(SessionStore, KeysDifferingInCaseShareOneEntryWithTheFirstSpelling) {
    SessionStore store;
    ASSERT_TRUE(store_write(store, kUser, {"HP"}, json::Value(1), kMain, 0));
    ASSERT_TRUE(store_write(store, kUser, {"hp"}, json::Value(2), kMain, 0));
    (void)store_commit(store);
    EXPECT_EQ(read_text(store, {}, kMain), R"({"HP":2})");
    auto lookup = store_lookup_path(store, kUser, StorePath{}, kMain);
    ASSERT_TRUE(lookup);
    EXPECT_EQ(store_lookup_keys(*lookup), (std::vector<std::string>{"HP"}));

    auto first = store_write(store, kUser, {}, parse(R"({"a":1,"A":2})"), kMain, 0);
    auto second = store_write(store, kUser, {}, parse(R"({"b":1,"B":2})"), kMain, 0);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->first_duplicate_keys);
    EXPECT_FALSE(second->first_duplicate_keys);
    EXPECT_EQ(read_text(store, {}, kMain), R"({"b":2})");
}

TEST(SessionStore, WriteBelowANumberReplacesItByAnObject) {
    SessionStore store;
    ASSERT_TRUE(store_write(store, kUser, {}, json::Value(3), kMain, 0));
    ASSERT_TRUE(store_write(store, kUser, {"x", "y"}, json::Value(true), kMain, 0));
    EXPECT_EQ(read_text(store, {}, kMain), R"({"x":{"y":true}})");
    EXPECT_EQ(store.pending_usage.at(kUser), store_node_size(store.pending.at(kUser)));
}

TEST(SessionStore, PreviousGenerationAppearsFromTheSecondCommit) {
    SessionStore store;
    auto previous_text = [&](const IsolateId& reader) {
        auto node = store_previous_node(store, kUser, StorePath{"hp"}, reader);
        return node ? store_node_to_json(*node) : "<absent>";
    };
    ASSERT_TRUE(store_write(store, kUser, {"hp"}, json::Value(1), kMain, 0));
    (void)store_commit(store);
    EXPECT_EQ(previous_text(kMain), "<absent>");
    ASSERT_TRUE(store_write(store, kUser, {"hp"}, json::Value(2), kMain, 0));
    EXPECT_EQ(previous_text(kMain), "1"); // own batch: the committed state
    EXPECT_EQ(previous_text(kPackage), "<absent>");
    (void)store_commit(store);
    ASSERT_TRUE(store_write(store, kUser, {"hp"}, json::Value(3), kMain, 0));
    EXPECT_EQ(previous_text(kMain), "2");
    EXPECT_EQ(previous_text(kPackage), "1");
    (void)store_commit(store);
    EXPECT_EQ(store.retired.size(), 1u);
}

TEST(SessionStore, CommittedValuesOutliveAReloadAndTheOpenBatchDoesNot) {
    SessionStore store;
    ASSERT_TRUE(store_write(store, kUser, {"hp"}, json::Value(1), kMain, 0));
    (void)store_commit(store);
    ASSERT_TRUE(store_write(store, kUser, {"hp"}, json::Value(2), kMain, 0));
    (void)store_commit(store);
    ASSERT_TRUE(store_write(store, kUser, {"hp"}, json::Value(3), kMain, 0));
    store_reset_for_reload(store);
    EXPECT_EQ(read_text(store, {"hp"}, kMain), "2");
    EXPECT_TRUE(store_previous_node(store, kUser, StorePath{"hp"}, kMain));
    EXPECT_TRUE(store_commit(store).empty());
    EXPECT_EQ(read_text(store, {"hp"}, kMain), "2");
}

TEST(SessionStore, CommittedRootIsNotChangedByLaterWrites) {
    SessionStore store;
    ASSERT_TRUE(store_write(store, kUser, {"a", "b"}, json::Value(1), kMain, 0));
    (void)store_commit(store);
    const StoreNode held = store.committed.at(kUser);
    ASSERT_TRUE(store_write(store, kUser, {"a", "b"}, json::Value(2), kMain, 0));
    (void)store_commit(store);
    EXPECT_EQ(store_node_to_json(held), R"({"a":{"b":1}})");
}

TEST(StorePath, DisplaysIdentifiersDottedAndOtherSegmentsBracketedWithJsonEscapes) {
    struct Case {
        StorePath path;
        std::string_view text;
    };
    const Case kCases[] = {{{}, ""},
                           {{"groupies", "Mr. Foo", "hp"}, R"(groupies["Mr. Foo"].hp)"},
                           {{"1st", "$x"}, R"(["1st"].$x)"},
                           {{"a", ""}, R"(a[""])"},
                           {{"say \"hi\"\\", "\n\x01"}, R"(["say \"hi\"\\"]["\n\u0001"])"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(store_path_display(c.path), c.text);
    }
    EXPECT_EQ(store_path_from_three_segments("a", "", "c").error(), "empty path segment");
}

} // namespace
} // namespace tarvex_core::session::runtime::store
