#include "map_keys/room_key.hpp"

#include "fixtures/compact_json.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tarvex_records::map_keys {
namespace {

settings::AreaId area(std::string_view text) {
    return tarvex_platform::uuid::parse_uuid(text).value();
}

TEST(RoomKeyForm, AreaIdsAreBigEndianHalves) {
    EXPECT_EQ(
        fixtures::compact(area_id_to_script_form(area("00000000-0000-0001-0000-000000000002"))),
        "[1,2]");
    EXPECT_EQ(
        fixtures::compact(area_id_to_script_form(area("00200000-0000-0000-ffff-ffffffffffff"))),
        "[9007199254740992,18446744073709551615]");
    EXPECT_EQ(
        fixtures::compact(area_id_to_script_form(area("01234567-89ab-cdef-fedc-ba9876543210"))),
        "[81985529216486895,18364758544493064720]");
}

TEST(RoomKeyForm, ListsKeepTheirOrder) {
    const settings::AreaId a = area("00000000-0000-0001-0000-000000000002");
    const settings::AreaId b = area("00000000-0000-0003-0000-000000000004");
    const std::vector<RoomKey> path = {{a, 7}, {b, -1}, {a, 2147483647}};
    EXPECT_EQ(fixtures::compact(room_keys_to_script_form(path)),
              "[[[1,2],7],[[3,4],-1],[[1,2],2147483647]]");
    EXPECT_EQ(fixtures::compact(room_keys_to_script_form({})), "[]");
    const std::vector<settings::AreaId> areas = {b, a};
    EXPECT_EQ(fixtures::compact(area_ids_to_script_form(areas)), "[[3,4],[1,2]]");
}

} // namespace
} // namespace tarvex_records::map_keys
