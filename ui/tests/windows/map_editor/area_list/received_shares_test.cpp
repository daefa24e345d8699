/*
 * Checks how the line naming a map's sharer is put together from two sources: the map's own owner
 * fields and an index built from the grants the user received. Each case hands a map and an index,
 * or no index at all, to `shared_by`, and `shared_by_text` turns the result into words. The
 * indexes differ in whether a grant names the map, its folder or both, because that decides which
 * maps a grant speaks for.
 */
#include "windows/map_editor/area_list/received_shares.hpp"

#include "windows/map_editor/editor_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_ui::windows::map_editor::received_shares_test {
namespace {

namespace records = tarvex_cloud::shares::records;
using tarvex_maps::model::AreaIndex;

const AreaId kArea = testing::area_id(1);
const AtlasId kFolder = testing::area_id(0x11);
const records::Uuid kOwner = testing::area_id(0x21);
const records::Uuid kFriend = testing::area_id(0x22);
const records::Uuid kLater = testing::area_id(0x23);

// The owner's nickname is the same fixed text in every grant, so a result that shows it can only
// have taken it from the grant and not from the map.
records::ShareGrantRow received(const records::Uuid& grantor, std::optional<std::string> nickname,
                                std::optional<AreaId> area, std::optional<AtlasId> atlas,
                                std::int64_t made_at) {
    records::ShareGrantRow row;
    row.grant.grantor_id = grantor;
    row.grant.grantor_nickname = std::move(nickname);
    row.grant.owner_nickname = "owner-from-grant";
    row.grant.area_id = area;
    row.grant.atlas_id = atlas;
    row.grant.created_at = records::UtcTime{std::chrono::seconds(made_at)};
    return row;
}

AreaIndex shared_area(std::optional<records::Uuid> owner, std::optional<std::string> nickname,
                      std::optional<AtlasId> folder) {
    AreaIndex area;
    area.id = kArea;
    area.user_id = owner;
    area.owner_nickname = std::move(nickname);
    area.atlas_id = folder;
    return area;
}

TEST(MapEditorReceivedShares, TheSharerAndAnOwnerWhoDiffersNameTheMap) {
    // The later grant comes first in the list: with times 20 and 10 the folder must go to "fern",
    // which a plain "first one wins" would get wrong.
    const ReceivedShareIndex by_folder =
        received_share_index({received(kLater, "late", std::nullopt, kFolder, 20),
                              received(kFriend, "fern", std::nullopt, kFolder, 10)});
    const ReceivedShareIndex by_map =
        received_share_index({received(kOwner, std::nullopt, kArea, std::nullopt, 5)});
    // The earliest grant names the map and its folder: it is the map's alone.
    const ReceivedShareIndex by_map_in_folder =
        received_share_index({received(kOwner, "olga", kArea, kFolder, 1),
                              received(kFriend, "fern", std::nullopt, kFolder, 10)});
    struct Case {
        const char* what;
        const ReceivedShareIndex* index;
        AreaIndex area;
        const char* text;
    };
    // An owner is named only beside a sharer with another id, and only when the map has an owner
    // id: with the nickname "olga" but no id the text stops at "Shared by fern". In the `by_map`
    // case sharer and owner are the same, and the grant's missing nickname gives "a friend"
    // although the map knows "olga".
    const Case cases[] = {
        {"no grant: the owner", nullptr, shared_area(kOwner, "olga", std::nullopt),
         "Shared by olga"},
        {"no grant, no nickname", nullptr, shared_area(std::nullopt, std::nullopt, std::nullopt),
         "Shared by a friend"},
        {"shared by its owner", &by_map, shared_area(kOwner, "olga", std::nullopt),
         "Shared by a friend"},
        {"a folder re-shared by a friend, the earliest grant", &by_folder,
         shared_area(kOwner, "olga", kFolder), "Shared by fern \u00b7 owned by olga"},
        {"the owner's nickname from the grant", &by_folder,
         shared_area(kOwner, std::nullopt, kFolder),
         "Shared by fern \u00b7 owned by owner-from-grant"},
        {"no owner known", &by_folder, shared_area(std::nullopt, "olga", kFolder),
         "Shared by fern"},
        {"the folder's grant does not reach a loose map", &by_folder,
         shared_area(kOwner, "olga", std::nullopt), "Shared by olga"},
        {"a grant of a map in a folder stands for the map", &by_map_in_folder,
         shared_area(kOwner, "olga", kFolder), "Shared by olga"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shared_by_text(shared_by(c.index, c.area)), c.text) << c.what;
    }
    const SharedBy by = shared_by(&by_folder, shared_area(kOwner, "olga", kFolder));
    EXPECT_EQ(by.key, kFriend) << "grouped under the sharer";
    // The grant made at second 1 names this folder too, but it must not become the folder's entry,
    // or fern's other maps would be credited to olga.
    ASSERT_TRUE(by_map_in_folder.by_atlas.contains(kFolder));
    EXPECT_EQ(by_map_in_folder.by_atlas.at(kFolder).grantor_id, kFriend)
        << "the folder's other maps come through the folder's own grant";
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::received_shares_test
