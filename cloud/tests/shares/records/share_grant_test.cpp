/*
 * Pins the JSON forms of grants, tree nodes and list rows, and the bodies that create and update a
 * grant. Two helpers build the input: one gives an object's members without braces, the other a
 * whole array, and both let a case append more. Failures are compared by their full text, bodies
 * by compact JSON, so wording and member order are both fixed.
 */
#include "shares/records/share_grant.hpp"

#include "map/reading.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_cloud::shares::records {
namespace {

namespace json = tarvex_platform::json;

constexpr std::string_view kIdA = "67e55044-10b1-426f-9247-bb680e5fe0c8";

Uuid uuid(std::string_view text) { return tarvex_platform::uuid::parse_uuid(text).value(); }

// Keeps the member order of `value`, which the body tests below rely on.
std::string compact(const json::Value& value) {
    return json::to_text(value, {.layout = json::Layout::Compact}).value();
}

// A grant's members; `extra` goes after them.
std::string grant_members(std::string_view extra = "") {
    // Each of the four ids is in another notation: upper case with hyphens, in braces, as a URN,
    // and as 32 digits without hyphens. `updated_at` has a fraction and an offset, for the change
    // to UTC.
    std::string text =
        R"("id":"67E55044-10B1-426F-9247-BB680E5FE0C8",)"
        R"("owner_id":"{0f4a2b3c-0000-4000-8000-00000000abcd}",)"
        R"("grantor_id":"urn:uuid:0f4a2b3c-0000-4000-8000-00000000abcd",)"
        R"("grantee_id":"0f4a2b3c000040008000000000001234",)"
        R"("can_edit":true,"can_reshare":false,"can_copy":true,"include_secrets":false,)"
        R"("created_at":"2026-01-02T03:04:05Z","updated_at":"2026-01-02T03:04:05.5+01:00")";
    // The comma is added only with `extra`, as a trailing one would make the object invalid JSON.
    if (!extra.empty()) text += "," + std::string(extra);
    return text;
}

// The 14 required values of a grant's array form, then `more`.
std::string grant_array(std::string_view more = "") {
    std::string text =
        R"(["67e55044-10b1-426f-9247-bb680e5fe0c8","67e55044-10b1-426f-9247-bb680e5fe0c8",)"
        R"("67e55044-10b1-426f-9247-bb680e5fe0c8","67e55044-10b1-426f-9247-bb680e5fe0c8",)"
        R"(null,null,true,true,true,true,false,null,"2026-01-02T03:04:05Z",)"
        R"("2026-01-02T03:04:05Z")";
    // `more` has to bring its own leading comma, since it is put straight before the closing
    // bracket.
    return text + std::string(more) + "]";
}

TEST(ShareGrant, ReadsIdsInEveryFormAndTimesToUtc) {
    // A null `area_id` reads as not set, and the unknown member `x-new` is ignored.
    auto value = json::parse("{" + grant_members(R"("area_id":null,"x-new":[1])") + "}");
    ASSERT_TRUE(value);
    auto grant = map::map_from_value<ShareGrant>(*value);
    ASSERT_TRUE(grant) << grant.error().message();
    EXPECT_EQ(grant->id, uuid(kIdA));
    // The two ids differ only in notation, braces against URN, so they must be equal once read.
    EXPECT_EQ(grant->owner_id, grant->grantor_id);
    EXPECT_EQ(tarvex_platform::uuid::format_uuid(grant->grantee_id),
              "0f4a2b3c-0000-4000-8000-000000001234");
    EXPECT_FALSE(grant->area_id || grant->atlas_id || grant->can_admin || grant->host_hints);
    // 03:04:05.5 at an offset of +01:00 is 02:04:05.500 in UTC.
    EXPECT_EQ(tarvex_platform::date_time::format_rfc3339(grant->updated_at),
              "2026-01-02T02:04:05.500Z");
}

TEST(ShareGrant, FormsAndFailuresOfEveryShape) {
    struct Case {
        const char* name;
        // Worked out while the table is built, because the cases read different types; the loop
        // then only compares text.
        std::string outcome;
        std::string_view expected;
    };
    // Cases that append `id` or `created_at` give the object that member twice, and the expected
    // error shows that the later value counts. The array of 13 is the one of 14 cut at its last
    // comma and closed again; three more values make 17, the full length, and a fourth is refused.
    // A null is accepted for `host_hints` but not for `can_admin`. A tree node has no array form,
    // and a row ignores a nickname even of the wrong type.
    const Case cases[] = {
        {"can_admin absent", map::testing::value_outcome<ShareGrant>("{" + grant_members() + "}"),
         "read"},
        {"can_admin null",
         map::testing::value_outcome<ShareGrant>("{" + grant_members(R"("can_admin":null)") + "}"),
         "invalid type: null, expected a boolean"},
        {"a flag missing",
         map::testing::value_outcome<ShareGrant>(
             R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8"})"),
         "missing field `owner_id`"},
        {"host hints null",
         map::testing::value_outcome<ShareGrant>("{" + grant_members(R"("host_hints":null)") + "}"),
         "read"},
        {"id a number",
         map::testing::value_outcome<ShareGrant>("{" + grant_members(R"("id":5)") + "}"),
         "invalid type: integer `5`, expected a UUID string"},
        {"time a number",
         map::testing::value_outcome<ShareGrant>("{" + grant_members(R"("created_at":5)") + "}"),
         "invalid type: integer `5`, expected an RFC 3339 formatted date and time string"},
        {"array of 14", map::testing::value_outcome<ShareGrant>(grant_array()), "read"},
        {"array of 17", map::testing::value_outcome<ShareGrant>(grant_array(R"(,"a","b",["h"])")),
         "read"},
        {"array of 13",
         map::testing::value_outcome<ShareGrant>(grant_array().substr(0, grant_array().rfind(',')) +
                                                 "]"),
         "invalid length 13, expected struct ShareGrant with 17 elements"},
        {"array of 18", map::testing::value_outcome<ShareGrant>(grant_array(R"(,"a","b",["h"],1)")),
         "invalid length 18, expected fewer elements in array"},
        {"a string", map::testing::value_outcome<ShareGrant>(R"("grant")"),
         R"(invalid type: string "grant", expected struct ShareGrant)"},
        {"node",
         map::testing::value_outcome<GrantTreeNode>(
             "{" + grant_members(R"("depth":2,"grantee_nickname":null)") + "}"),
         "read"},
        {"node without depth",
         map::testing::value_outcome<GrantTreeNode>("{" + grant_members() + "}"),
         "missing field `depth`"},
        {"node depth past 32 bits",
         map::testing::value_outcome<GrantTreeNode>("{" + grant_members(R"("depth":2147483648)") +
                                                    "}"),
         "invalid value: integer `2147483648`, expected i32"},
        {"node as array", map::testing::value_outcome<GrantTreeNode>(grant_array()),
         "invalid type: sequence, expected struct GrantTreeNode"},
        {"row",
         map::testing::value_outcome<ShareGrantRow>("{" + grant_members(R"("depth":0)") + "}"),
         "read"},
        {"row nickname ignored",
         map::testing::value_outcome<ShareGrantRow>(
             "{" + grant_members(R"("depth":0,"grantee_nickname":7)") + "}"),
         "read"},
        {"row list an object", map::testing::value_outcome<std::vector<ShareGrantRow>>("{}"),
         "invalid type: map, expected a sequence"},
        {"empty row list", map::testing::value_outcome<std::vector<ShareGrantRow>>("[]"), "read"},
    };
    for (const Case& c : cases) {
        // Puts the case's name into a failure message, which would otherwise show only the two
        // texts.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.outcome, c.expected);
    }
}

TEST(ShareBodies, WriteTheMembersInOrderLeavingOutWhatIsNotSet) {
    // `host_hints` is not set, so it must be missing from the body, while the flags that are not
    // set are written as false.
    ShareGrantRequest area{.grantee_id = uuid("0F4A2B3C-0000-4000-8000-00000000ABCD"),
                           .scope = AreaScope{uuid(kIdA)},
                           .can_copy = true};
    EXPECT_EQ(compact(share_grant_request_body(area)),
              R"({"grantee_id":"0f4a2b3c-0000-4000-8000-00000000abcd",)"
              R"("scope":{"area_id":"67e55044-10b1-426f-9247-bb680e5fe0c8"},"can_edit":false,)"
              R"("can_reshare":false,"can_copy":true,"include_secrets":false,"can_admin":false})");
    // Starts as a copy, so only the scope and the hints can make the two bodies differ.
    ShareGrantRequest atlas = area;
    atlas.scope = AtlasScope{uuid(kIdA)};
    // An empty list is set all the same, and is written as `[]` rather than left out.
    atlas.host_hints = std::vector<std::string>{};
    EXPECT_EQ(compact(share_grant_request_body(atlas)),
              R"({"grantee_id":"0f4a2b3c-0000-4000-8000-00000000abcd",)"
              R"("scope":{"atlas_id":"67e55044-10b1-426f-9247-bb680e5fe0c8"},"can_edit":false,)"
              R"("can_reshare":false,"can_copy":true,"include_secrets":false,"can_admin":false,)"
              R"("host_hints":[]})");
    // In an update, false and not set are different things: false is written, and an update with
    // nothing set gives an empty object.
    EXPECT_EQ(compact(share_grant_update_body({.can_reshare = false})), R"({"can_reshare":false})");
    EXPECT_EQ(compact(share_grant_update_body({})), "{}");
    EXPECT_EQ(compact(share_grant_update_body({.can_edit = true, .can_admin = false})),
              R"({"can_edit":true,"can_admin":false})");
}

} // namespace
} // namespace tarvex_cloud::shares::records
