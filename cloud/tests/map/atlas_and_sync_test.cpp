/*
 * Tests the smaller records: atlases, the atlas listing, sync rows and the viewer. Tables of texts
 * go through expect_readings, and further checks look at the values that defaults leave behind.
 * The last part derives a sync row from an Area and follows how its fingerprint depends on whether
 * access is set.
 */
#include "map/atlas.hpp"
#include "map/reading.hpp"
#include "map/sync_row.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_cloud::map {
namespace {

using testing::ReadingCase;
using testing::reads_alike;

// The quotes are part of the constant, so it can be placed as a JSON value without adding them.
constexpr std::string_view kId = R"("67e55044-10b1-426f-9247-bb680e5fe0c8")";
constexpr std::string_view kAt = R"("2024-05-01T12:00:00Z")";

// `area_count` is raw JSON text, not a number, which lets a case put 1.5 or a quoted "3" in its
// place.
std::string listed_with(std::string_view more, std::string_view area_count = "2") {
    std::string text = "{\"id\":" + std::string(kId) + R"(,"name":"Maps","created_at":)" +
                       std::string(kAt) + R"(,"area_count":)" + std::string(area_count);
    if (!more.empty()) text += "," + std::string(more);
    return text + "}";
}

TEST(AtlasRecords, ReadWithTheirDefaults) {
    // Left without its closing bracket, so that a case can end it with "]" or run one element too
    // long with ",1]".
    const std::string array = "[" + std::string(kId) + R"(,null,"Maps",)" + std::string(kAt);
    const ReadingCase atlases[] = {
        {"no user_id",
         "{\"id\":" + std::string(kId) + R"(,"name":"M","created_at":)" + std::string(kAt) + "}",
         "read"},
        {"four elements", array + "]", "read"},
        {"five elements", array + ",1]", "invalid length 5, expected fewer elements in array",
         "trailing characters"},
        {"three elements", "[" + std::string(kId) + R"(,null,"Maps"])",
         "invalid length 3, expected struct Atlas with 4 elements"},
    };
    testing::expect_readings<Atlas>(atlases);
    Atlas atlas;
    // Reads the array form, but the text below is an object: the form of the input does not carry
    // over to the output.
    ASSERT_TRUE(reads_alike<Atlas>(array + "]", &atlas));
    EXPECT_EQ(map_to_text(atlas, MapTextForm::Pretty), R"({
  "id": "67e55044-10b1-426f-9247-bb680e5fe0c8",
  "user_id": null,
  "name": "Maps",
  "created_at": "2024-05-01T12:00:00Z"
})");

    const ReadingCase listed[] = {
        {"defaults", listed_with(""), "read"},
        {"owner nickname null", listed_with(R"("owner_nickname":null)"), "read"},
        {"area count 1.5", listed_with("", "1.5"),
         "invalid type: floating point `1.5`, expected i64"},
        {"area count as text", listed_with("", R"("3")"),
         "invalid type: string \"3\", expected i64"},
        {"four elements", "[" + std::string(kId) + R"(,"Maps",)" + std::string(kAt) + ",-1]",
         "read"},
    };
    testing::expect_readings<AtlasListItem>(listed);
    // Checks the values behind the defaults row above. The two flags default in opposite ways,
    // is_owner to true and can_admin to false.
    auto item = map_from_value<AtlasListItem>(*parse_answer(listed_with("")));
    ASSERT_TRUE(item.has_value());
    EXPECT_TRUE(item->is_owner);
    EXPECT_FALSE(item->can_admin);
    EXPECT_FALSE(item->owner_nickname.has_value());
    // The outer brackets are the list and the inner ones an item in array form. Both flags are the
    // reverse of their defaults, so a default cannot pass for a value that was read.
    auto negative = map_from_value<std::vector<AtlasListItem>>(*parse_answer(
        "[[" + std::string(kId) + R"(,"Maps",)" + std::string(kAt) + ",-1,false,true,\"n\"]]"));
    ASSERT_TRUE(negative.has_value());
    EXPECT_EQ((*negative)[0].area_count, -1);
    EXPECT_FALSE((*negative)[0].is_owner);
    EXPECT_EQ((*negative)[0].owner_nickname, "n");
}

TEST(SyncRecords, RowsAndTheViewerRead) {
    const ReadingCase rows[] = {
        {"a row", "{\"area_id\":" + std::string(kId) + R"(,"rev":4,"access_fingerprint":"legacy"})",
         "read"},
        {"no fingerprint", "{\"area_id\":" + std::string(kId) + R"(,"rev":4})",
         "missing field `access_fingerprint`"},
    };
    testing::expect_readings<SyncRow>(rows);
    const ReadingCase viewers[] = {
        {"extra members", "{\"id\":" + std::string(kId) + R"(,"nickname":"n","email_ok":true})",
         "read"},
        {"an empty object", "{}", "missing field `id`"},
        {"an empty array", "[]", "invalid length 0, expected struct Me with 1 element"},
    };
    testing::expect_readings<Me>(viewers);

    // Follows one Area through both states. Without access the row says "legacy", while access
    // with all flags false gives a digest, so the two stay distinguishable in a sync row.
    Area area;
    area.rev = 9;
    EXPECT_EQ(sync_row_of(area).access_fingerprint, "legacy");
    area.access = AreaAccess{};
    EXPECT_EQ(sync_row_of(area).access_fingerprint, "d8489af5f0f738b2");
    EXPECT_EQ(sync_row_of(area).rev, 9);
}

} // namespace
} // namespace tarvex_cloud::map
