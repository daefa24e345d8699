#include "json/value.hpp"

#include "json/codec.hpp"
#include "testing/matchers.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

namespace tarvex_platform::json {
namespace {

using tarvex_testing::HasError;
using tarvex_testing::IsOk;

std::string compact(const Value& value) {
    return to_text(value, {.layout = Layout::Compact}).value();
}

TEST(JsonValue, ParseAndWriteKeepMemberOrderAndNumberCategories) {
    const std::string_view cases[] = {
        R"({"z":1,"a":{"y":[1,-2,2.5,"x",true,null],"b":{}},"m":[]})",
        R"([0,-0.0,1.0,18446744073709551615,-9223372036854775808,1e16,"caf\u00e9"])",
        R"("only a string")",
        "null",
    };
    const std::string_view written[] = {
        R"({"z":1,"a":{"y":[1,-2,2.5,"x",true,null],"b":{}},"m":[]})",
        "[0,-0.0,1.0,18446744073709551615,-9223372036854775808,1e16,\"caf\xC3\xA9\"]",
        R"("only a string")",
        "null",
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i]);
        Result<Value> value = parse(cases[i]);
        ASSERT_THAT(value, IsOk());
        EXPECT_EQ(compact(*value), written[i]);
    }
}

TEST(JsonValue, RepeatedKeysAreRefusedOrKeepTheLastValueInTheFirstPlace) {
    constexpr std::string_view kText = R"({"a":1,"b":2,"a":{"c":3}})";
    EXPECT_THAT(parse(kText), HasError("duplicate key `a` at line 1 column 16"));
    Result<Value> last = parse(kText, {.duplicate_keys = DuplicateKeys::KeepLast});
    ASSERT_THAT(last, IsOk());
    EXPECT_EQ(compact(*last), R"({"a":{"c":3},"b":2})");
}

TEST(JsonValue, NumbersCompareByCategoryAndConvertWhereTheyFit) {
    EXPECT_EQ(Value(5), parse("5").value());
    EXPECT_EQ(Value(-5), parse("-5").value());
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_EQ(Value(std::int64_t{7}).number_kind(), NumberKind::Unsigned);
    EXPECT_EQ(Value(-7).number_kind(), NumberKind::Signed);
    EXPECT_EQ(Value(-7).as_u64(), std::nullopt);
    EXPECT_EQ(Value(-7).as_i64(), -7);
    EXPECT_EQ(Value(UINT64_MAX).as_i64(), std::nullopt);
    EXPECT_EQ(Value(UINT64_MAX).as_u64(), UINT64_MAX);
    EXPECT_EQ(Value(2.5).as_i64(), std::nullopt);
    EXPECT_EQ(Value(3).as_f64(), 3.0);
    EXPECT_EQ(Value("3").as_f64(), std::nullopt);
    EXPECT_EQ(Value(true).as_bool(), true);
    EXPECT_EQ(Value().kind(), ValueKind::Null);
}

TEST(JsonValue, LargeObjectsFindReplaceAndEraseMembersInOrder) {
    Object object;
    constexpr int kMembers = 100;
    for (int i = 0; i < kMembers; ++i)
        object.insert_or_assign(fmt::format("room{}", i), i);
    ASSERT_EQ(object.size(), std::size_t{kMembers});
    EXPECT_EQ(*object.find("room73"), Value(73));
    EXPECT_EQ(object.find("room100"), nullptr);

    object.insert_or_assign("room5", "replaced");
    EXPECT_TRUE(object.erase("room0"));
    EXPECT_FALSE(object.erase("room0"));
    for (int i = 1; i < 90; ++i)
        EXPECT_TRUE(object.erase(fmt::format("room{}", i + 10)));
    EXPECT_EQ(object.find("room50"), nullptr);
    EXPECT_EQ(object.find("room99"), nullptr);
    std::string names;
    for (const Member& member : object)
        names += member.name + " ";
    EXPECT_EQ(names, "room1 room2 room3 room4 room5 room6 room7 room8 room9 room10 ");
    EXPECT_EQ(*object.find("room5"), Value("replaced"));
}

TEST(JsonValue, TreeOfAParsedDocumentIsNavigable) {
    Result<Value> value = parse(R"({"rooms":[{"id":1,"name":"Hall"},{"id":2}]})");
    ASSERT_THAT(value, IsOk());
    const Array* rooms = value->as_object()->find("rooms")->as_array();
    ASSERT_NE(rooms, nullptr);
    ASSERT_EQ(rooms->size(), 2u);
    EXPECT_EQ(*(*rooms)[0].as_object()->find("name")->as_string(), "Hall");
    EXPECT_FALSE((*rooms)[1].as_object()->contains("name"));
    EXPECT_EQ(value->as_array(), nullptr);
}

TEST(JsonValue, ReleasesNestingOfAnyDepthWithoutExhaustingTheStack) {
    // Far deeper than the stack could unwind one frame per level.
    constexpr int kDepth = 500'000;
    Value value;
    for (int level = 0; level < kDepth; ++level) {
        if (level % 2 == 0) {
            // Not an initializer list, which would copy the whole tree each time.
            Array elements;
            elements.push_back(std::move(value));
            elements.emplace_back(level);
            value = Value(std::move(elements));
        } else {
            Object members;
            members.insert_or_assign("inner", std::move(value));
            value = Value(std::move(members));
        }
    }
    Value copy_of_top = Value(Array{Value("kept")});
    value = Value();
    EXPECT_TRUE(value.is_null());
    EXPECT_EQ(copy_of_top.as_array()->size(), 1U);
}

} // namespace
} // namespace tarvex_platform::json
