/*
 * Checks how the area list is ordered and divided up: sorting by name, grouping what others share,
 * walking the session's maps and picking folders by membership. The functions are called directly
 * on small hand-made values, with no editor state around them. The helpers make an id from one
 * number and reduce entries to their names, so that an expected result reads as a plain list.
 */
#include "windows/map_editor/area_list/area_list_groups.hpp"

#include "model/area_index.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tarvex_ui::windows::map_editor::area_list {
namespace {

// Equal numbers give equal ids and different numbers different ones, since n fills the last byte
// and the first is fixed.
Uuid id(std::uint8_t n) {
    Uuid made;
    made.bytes[0] = 0xa0;
    made.bytes[15] = n;
    return made;
}

// Entries made without n share one id, which is enough where names are all that is compared.
AreaListEntry entry(std::string name, std::uint8_t n = 0) {
    return {.name = std::move(name), .id = id(n)};
}

std::vector<std::string> names(const std::vector<AreaListEntry>& entries) {
    std::vector<std::string> found;
    for (const AreaListEntry& e : entries)
        found.push_back(e.name);
    return found;
}

TEST(AreaListGroups, NamesSortByLowerCaseThenByBytes) {
    struct Case {
        std::vector<std::string> given;
        std::vector<std::string> sorted;
    };
    // Names that match in lower case are decided by their bytes: "B" is 0x42 and "b" is 0x62, so
    // "B" goes first. A repeated name is kept. By bytes alone "Beta" would come before "alpha".
    const Case cases[] = {
        {{"maps", "Maps"}, {"Maps", "maps"}},
        {{"Beta", "alpha"}, {"alpha", "Beta"}},
        // Unicode lower case, not ASCII only: "Ärger" lower-cases to "ärger", after "zoo".
        {{"Ärger", "zoo", "Apfel"}, {"Apfel", "zoo", "Ärger"}},
        {{"b", "B", "a", "b"}, {"a", "B", "b", "b"}},
    };
    for (const Case& c : cases) {
        std::vector<AreaListEntry> entries;
        for (const std::string& name : c.given)
            entries.push_back(entry(name));
        sort_entries_by_name(entries);
        EXPECT_EQ(names(entries), c.sorted);
    }
    // Asked both ways, because exactly one of two different names may be the lesser for the order
    // to be fixed.
    EXPECT_TRUE(name_less("Maps", "maps"));
    EXPECT_FALSE(name_less("maps", "Maps"));
}

TEST(AreaListGroups, EachSharerGetsAGroupOfSortedFoldersAndLooseMaps) {
    std::map<Uuid, SharedOwner> owners;
    owners[id(1)] = SharedOwner{
        .nickname = "Ayla",
        .loose = {entry("zeta", 1), entry("Alpha", 2)},
        .folders = {{id(10), {.name = "maps", .entries = {entry("b", 3), entry("A", 4)}}},
                    {id(11), {.name = "Maps", .entries = {}}}},
    };
    owners[id(2)] = SharedOwner{.nickname = "Bo", .loose = {}, .folders = {}};

    const std::vector<SharedAreaGroup> groups = build_area_list_groups(std::move(owners));
    ASSERT_EQ(groups.size(), 2U);
    EXPECT_EQ(groups[0].name, "Shared by Ayla");
    EXPECT_EQ(names(groups[0].loose), (std::vector<std::string>{"Alpha", "zeta"}));
    ASSERT_EQ(groups[0].folders.size(), 2U);
    // Folders go by name and not by id: "Maps" has id 11 and still precedes "maps" with id 10. The
    // key shows that the id moved along with its name, and that the empty folder is kept.
    EXPECT_EQ(groups[0].folders[0].name, "Maps");
    EXPECT_EQ(groups[0].folders[0].key, AreaListSectionKey::folder(id(11)));
    EXPECT_EQ(groups[0].folders[1].name, "maps");
    EXPECT_EQ(names(groups[0].folders[1].entries), (std::vector<std::string>{"A", "b"}));
    EXPECT_FALSE(groups[0].folders[1].listed);
    // An owner who shares nothing still gets a group, with both lists empty.
    EXPECT_EQ(groups[1], (SharedAreaGroup{.name = "Shared by Bo", .folders = {}, .loose = {}}));
}

TEST(AreaListGroups, SessionMapsAreOwnAndActiveUnlessSwitchedOff) {
    tarvex_maps::model::AreaMap areas;
    for (std::uint8_t n = 1; n <= 3; ++n) {
        auto area = std::make_shared<tarvex_maps::model::AreaIndex>();
        area->name = "Area " + std::to_string(n);
        areas.insert_or_assign(id(n), std::shared_ptr<const tarvex_maps::model::AreaIndex>(area));
    }
    // Of three maps, 1 and 3 belong to the session and 3 is switched off. So 2 must be missing,
    // while 3 is listed but inactive.
    const std::set<AreaId> session = {id(1), id(3)};
    const tarvex_maps::model::AreaSet disabled = {id(3)};
    SessionAreaWalk walk = walk_session_areas(areas, session, &disabled);
    std::vector<AreaListEntry> found;
    while (auto next = next_session_area_entry(walk))
        found.push_back(std::move(*next));
    // Sorting fixes the positions checked below, whatever order the walk yields.
    sort_entries_by_name(found);
    ASSERT_EQ(found.size(), 2U);
    const AreaListEntry own{.name = "Area 1",
                            .id = id(1),
                            .own = true,
                            .can_edit = true,
                            .can_admin = true,
                            .active = true};
    EXPECT_EQ(found[0], own);
    EXPECT_EQ(found[1].name, "Area 3");
    EXPECT_FALSE(found[1].active);
    // A finished walk stays finished: asking again gives nothing and doesn't start over.
    EXPECT_FALSE(next_session_area_entry(walk).has_value());
}

TEST(AreaListGroups, FoldersAreKeptByMembership) {
    const std::vector<tarvex_cloud::map::AtlasListItem> folders = {{.id = id(1), .name = "One"},
                                                                   {.id = id(2), .name = "Two"}};
    struct Case {
        std::set<AtlasId> ids;
        Membership membership;
        std::vector<std::string> kept;
    };
    // With no ids, Outside keeps everything and Inside nothing. With id 2, the two memberships
    // split the list between them.
    const Case cases[] = {
        {{}, Membership::Outside, {"One", "Two"}},
        {{}, Membership::Inside, {}},
        {{id(2)}, Membership::Inside, {"Two"}},
        {{id(2)}, Membership::Outside, {"One"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> kept;
        for (const auto& [atlas, name] :
             collect_folders_by_membership(folders, c.ids, c.membership))
            kept.push_back(name);
        EXPECT_EQ(kept, c.kept);
    }
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::area_list
