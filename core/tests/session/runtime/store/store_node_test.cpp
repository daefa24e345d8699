#include "session/runtime/store/store_node.hpp"

#include "json/value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tarvex_core::session::runtime::store {
namespace {

namespace json = tarvex_platform::json;

StoreNode parsed(std::string_view text) {
    auto value = json::parse(text, {.duplicate_keys = json::DuplicateKeys::KeepLast});
    EXPECT_TRUE(value.has_value());
    const json::Value null;
    return store_node_from_json_value(value ? *value : null).node;
}

TEST(StoreNode, SetPathBuildsReplacesAndKeepsFootprints) {
    struct Case {
        std::string name;
        std::string before;
        StorePath path;
        std::string value;
        std::string after;
        StoreSize size;
    };
    const Case cases[] = {
        {"empty path replaces the root", "5", {}, R"("text")", R"("text")", {1, 6}},
        {"a chain grows from a null root",
         "null",
         {"a", "b"},
         "true",
         R"({"a":{"b":true}})",
         {3, 21}},
        {"a member that is no object becomes one",
         R"({"a":5})",
         {"a", "b"},
         "1",
         R"({"a":{"b":1}})",
         {3, 17}},
        {"a key matches ignoring ASCII case, keeping place and spelling",
         R"({"a":1,"z":2})",
         {"A"},
         "[1,-22]",
         R"({"a":[1,-22],"z":2})",
         {5, 23}},
        {"a write below a matching member",
         R"({"Key":{"x":1}})",
         {"KEY", "y"},
         "2",
         R"({"Key":{"x":1,"y":2}})",
         {4, 26}},
        {"a string root becomes an object", R"("s")", {"n"}, "null", R"({"n":null})", {2, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreNode root = parsed(c.before);
        store_node_set_path(root, c.path, parsed(c.value));
        EXPECT_EQ(store_node_to_json(root), c.after);
        EXPECT_EQ(store_node_size(root), c.size);
        // The kept footprint equals that of the same tree built afresh.
        EXPECT_EQ(store_node_size(root), store_node_size(parsed(c.after)));
    }
}

TEST(StoreNode, GetPathFoldsOnlyAsciiLetters) {
    const StoreNode root = parsed(R"({"x":{"é":1,"s":"t","n":2,"a":[1]}})");
    struct Case {
        StorePath path;
        std::string found;
    };
    const Case cases[] = {
        {{}, R"({"x":{"é":1,"s":"t","n":2,"a":[1]}})"},
        {{"X"}, R"({"é":1,"s":"t","n":2,"a":[1]})"},
        {{"X", "é"}, "1"},
        {{"x", "É"}, "<none>"},
        {{"x", "s", "t"}, "<none>"},
        {{"x", "n", "t"}, "<none>"},
        {{"x", "a", "0"}, "<none>"},
        {{"y"}, "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.found);
        const StoreNode* node = store_node_get_path(root, c.path);
        EXPECT_EQ(node ? store_node_to_json(*node) : "<none>", c.found);
    }
}

TEST(StoreNode, FootprintsAndTextsOfEachKind) {
    struct Case {
        StoreNode node;
        std::string text;
        StoreSize size;
    };
    const Case cases[] = {
        {StoreNode(), "null", {1, 4}},
        {StoreNode(true), "true", {1, 5}},
        {StoreNode(false), "false", {1, 5}},
        {StoreNode(std::int64_t{-22}), "-22", {1, 3}},
        {StoreNode(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808", {1, 20}},
        {StoreNode(1.0), "1.0", {1, 3}},
        {StoreNode(-0.0), "-0.0", {1, 4}},
        {StoreNode(1e16), "1e16", {1, 4}},
        {StoreNode(0.00000015), "1.5e-7", {1, 6}},
        {StoreNode(std::numeric_limits<double>::infinity()), "null", {1, 4}},
        {StoreNode(std::string("a\"\x01/\x7f")), "\"a\\\"\\u0001/\x7f\"", {1, 7}},
        {StoreNode("text"), R"("text")", {1, 6}},
        {parsed("{}"), "{}", {1, 2}},
        {parsed("[]"), "[]", {1, 2}},
        {parsed(R"([1,-22,"x"])"), R"([1,-22,"x"])", {4, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(store_node_to_json(c.node), c.text);
        EXPECT_EQ(store_node_size(c.node), c.size);
    }
}

TEST(StoreNode, ConversionFromAValueKeepsNumberFormsAndFlagsCaseCollisions) {
    auto value = json::parse(R"({"Key":1,"key":2,"n":[-1,1,1.0,{"a":{"A":3}}]})",
                             {.duplicate_keys = json::DuplicateKeys::KeepLast});
    ASSERT_TRUE(value.has_value());
    const StoreNodeConversion converted = store_node_from_json_value(*value);
    EXPECT_TRUE(converted.duplicate_keys);
    EXPECT_EQ(store_node_to_json(converted.node), R"({"Key":2,"n":[-1,1,1.0,{"a":{"A":3}}]})");
    const json::Value back = store_node_to_json_value(converted.node);
    auto expected = json::parse(R"({"Key":2,"n":[-1,1,1.0,{"a":{"A":3}}]})");
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(back, *expected);
    EXPECT_EQ(store_node_size(converted.node),
              store_node_size(parsed(R"({"Key":2,"n":[-1,1,1.0,{"a":{"A":3}}]})")));
    EXPECT_FALSE(store_node_from_json_value(json::Value(json::Object{})).duplicate_keys);
}

TEST(StoreNode, AWriteLeavesAHeldCopyAsItWas) {
    StoreNode root = parsed(R"({"a":{"b":1},"c":[1]})");
    const StoreNode held = root;
    store_node_set_path(root, StorePath{"a", "b"}, StoreNode(std::uint64_t{2}));
    store_node_set_path(root, StorePath{"d"}, StoreNode(true));
    EXPECT_EQ(store_node_to_json(held), R"({"a":{"b":1},"c":[1]})");
    EXPECT_EQ(store_node_to_json(root), R"({"a":{"b":2},"c":[1],"d":true})");
    // The member the write did not pass through is still shared.
    EXPECT_TRUE(store_node_get_path(root, StorePath{"c"})
                    ->shares_with(*store_node_get_path(held, StorePath{"c"})));
}

TEST(StoreNode, ManyMembersAreFoundIgnoringCaseInInsertionOrder) {
    StoreNode root = store_node_new_object();
    constexpr int kMembers = 2000;
    for (int i = 0; i < kMembers; ++i) {
        store_node_set_path(root, StorePath{"Key" + std::to_string(i)},
                            StoreNode(static_cast<std::int64_t>(i)));
    }
    // Setting every key again in another spelling replaces in place.
    for (int i = 0; i < kMembers; ++i) {
        store_node_set_path(root, StorePath{"kEY" + std::to_string(i)},
                            StoreNode(static_cast<std::int64_t>(-i)));
    }
    const StoreObject& object = *root.as_object();
    ASSERT_EQ(object.entries.size(), static_cast<std::size_t>(kMembers));
    for (int i = 0; i < kMembers; i += 97) {
        SCOPED_TRACE(i);
        EXPECT_EQ(object.entries[static_cast<std::size_t>(i)].first, "Key" + std::to_string(i));
        EXPECT_EQ(store_object_find_member(object, "KEY" + std::to_string(i)),
                  static_cast<std::size_t>(i));
        const StoreNode* node = store_node_get_path(root, StorePath{"key" + std::to_string(i)});
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(store_node_to_json(*node), std::to_string(-i));
    }
    EXPECT_FALSE(store_object_find_member(object, "Key" + std::to_string(kMembers)));
    EXPECT_EQ(store_node_size(root), store_node_size(parsed(store_node_to_json(root))));
}

TEST(StoreNode, TreesOfAnyDepthAreWrittenConvertedAndReleasedWithoutRecursing) {
    // Far deeper than any stack could recurse through.
    constexpr std::size_t kDepth = 300'000;
    const StorePath path(kDepth, "a");
    StoreNode root;
    store_node_set_path(root, path, StoreNode(true));
    EXPECT_EQ(store_node_size(root).entries, kDepth + 1);
    const std::string text = store_node_to_json(root);
    EXPECT_EQ(text.size(), kDepth * std::string_view(R"({"a":})").size() + 4);
    EXPECT_TRUE(text.starts_with(R"({"a":{"a":)"));
    const StoreNode* leaf = store_node_get_path(root, path);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(store_node_to_json(*leaf), "true");

    const json::Value value = store_node_to_json_value(root);
    const StoreNodeConversion back = store_node_from_json_value(value);
    EXPECT_FALSE(back.duplicate_keys);
    EXPECT_EQ(store_node_size(back.node), store_node_size(root));

    // A shared deep tree survives the release of the other copy whole.
    StoreNode held = root;
    root = StoreNode();
    EXPECT_EQ(store_node_to_json(held), text);
}

} // namespace
} // namespace tarvex_core::session::runtime::store
