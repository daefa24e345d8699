/*
 * Pins how secret entities and mark counts are read from JSON and how the body of a marking
 * request is written. The reading tests compare `value_outcome`, which gives "read" or the error's
 * text, so the exact wording of each error is part of what is kept. The writing test compares
 * compact JSON as text, which fixes the order of the members as well.
 */
#include "shares/records/secret_entity.hpp"

#include "map/reading.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_cloud::shares::records {
namespace {

namespace json = tarvex_platform::json;

TEST(SecretEntity, ReadsEachFormOfTheKindAndEveryRecordShape) {
    struct Case {
        std::string_view text;
        std::string_view expected;
    };
    // The kind may be a plain string or a map with one key whose value is null. In the array form
    // the order is kind, id, room number, name; missing trailing elements are accepted, so two are
    // enough, but none or five are not. 2147483648 is one more than the largest i32, 2147483647.
    const Case cases[] = {
        {R"({"kind":"room","room_number":12})", "read"},
        {R"({"kind":{"room":null},"room_number":12,"created_at":"x"})", "read"},
        {R"({"kind":{"room":1}})", "invalid type: integer `1`, expected unit"},
        {R"({"kind":{}})", "invalid value: map, expected map with a single key"},
        {R"({"kind":{"room":null,"exit":null}})",
         "invalid value: map, expected map with a single key"},
        {R"({"kind":3})", "invalid type: integer `3`, expected string or map"},
        {R"({"kind":"Room"})",
         "unknown variant `Room`, expected one of `room`, `exit`, `label`, `shape`, "
         "`room_property`, `area_property`"},
        {R"({"room_number":1})", "missing field `kind`"},
        {R"({"kind":"room","room_number":2147483648})",
         "invalid value: integer `2147483648`, expected i32"},
        {R"(["exit","67E55044-10B1-426F-9247-BB680E5FE0C8"])", "read"},
        {R"(["area_property",null,null,"colour"])", "read"},
        {"[]", "invalid length 0, expected struct SecretEntity with 4 elements"},
        {R"(["room",null,1,null,5])", "invalid length 5, expected fewer elements in array"},
        {"null", "invalid type: null, expected struct SecretEntity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(map::testing::value_outcome<SecretEntity>(c.text), c.expected);
    }
    // The outcome text says only that reading worked; this looks at the values, with the second
    // array element landing in `id`.
    auto exit = map::map_from_value<SecretEntity>(
        json::parse(R"(["exit","67E55044-10B1-426F-9247-BB680E5FE0C8"])").value());
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->kind, SecretEntityKind::Exit);
    EXPECT_EQ(tarvex_platform::uuid::format_uuid(*exit->id),
              "67e55044-10b1-426f-9247-bb680e5fe0c8");
    EXPECT_FALSE(exit->room_number || exit->name);
    // The kind can also be read on its own, from a bare JSON string.
    EXPECT_EQ(secret_entity_kind_from_json_value(json::Value("room_property")),
              SecretEntityKind::RoomProperty);
}

// Unlike an entity, the result has no optional parts: a missing member and an array of five both
// fail. Zero is a valid count, -1 and 0.5 are not.
TEST(SecretMarksResult, NeedsEveryCountAsANonNegativeInteger) {
    EXPECT_EQ(map::testing::value_outcome<SecretMarksResult>(
                  R"({"rooms":1,"exits":0,"labels":0,"shapes":0,)"
                  R"("room_properties":0,"area_properties":2})"),
              "read");
    EXPECT_EQ(map::testing::value_outcome<SecretMarksResult>(
                  R"({"rooms":1,"exits":0,"labels":0,"shapes":0,"room_properties":0})"),
              "missing field `area_properties`");
    EXPECT_EQ(map::testing::value_outcome<SecretMarksResult>(R"([1,0,0,0,0,-1])"),
              "invalid value: integer `-1`, expected u64");
    EXPECT_EQ(map::testing::value_outcome<SecretMarksResult>(R"([1,0,0,0,0])"),
              "invalid length 5, expected struct SecretMarksResult with 6 elements");
    EXPECT_EQ(map::testing::value_outcome<SecretMarksResult>(R"([1,0,0,0,0,0.5])"),
              "invalid type: floating point `0.5`, expected u64");
}

TEST(SecretMarksBody, WritesEveryListEvenEmptyWithSecretFirst) {
    // Compact layout leaves out blanks, so the expected texts can be compared byte for byte.
    const auto compact = [](const SecretMarksRequest& request) {
        return json::to_text(secret_marks_body(request), {.layout = json::Layout::Compact}).value();
    };
    // Room numbers may be negative: -3 is written as it is.
    EXPECT_EQ(compact({.secret = true, .rooms = {-3}}),
              R"({"secret":true,"rooms":[-3],"exits":[],"labels":[],"shapes":[],)"
              R"("room_properties":[],"area_properties":[]})");
    // The shape's id is given in upper case and must come out in lower case; a room property
    // becomes an object, an area property a bare string.
    EXPECT_EQ(
        compact(
            {.secret = false,
             .shapes = {tarvex_platform::uuid::parse_uuid("67E55044-10B1-426F-9247-BB680E5FE0C8")
                            .value()},
             .room_properties = {{.room_number = 4, .name = "trap"}},
             .area_properties = {"colour"}}),
        R"({"secret":false,"rooms":[],"exits":[],"labels":[],)"
        R"("shapes":["67e55044-10b1-426f-9247-bb680e5fe0c8"],)"
        R"("room_properties":[{"room_number":4,"name":"trap"}],"area_properties":["colour"]})");
}

} // namespace
} // namespace tarvex_cloud::shares::records
