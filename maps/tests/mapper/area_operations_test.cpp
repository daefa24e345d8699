/*
 * Each test puts areas straight into the harness's snapshot, calls the mapper's operations and
 * checks both what the snapshot then holds and how many operations were queued. The writes that
 * return nothing show in the snapshot at once, so no test here drains the queue. Creations are
 * awaited instead and answer with a value or an error. Revisions are compared with one read
 * beforehand, and equal snapshot pointers mean that nothing was published.
 */
#include "mapper/mapper.hpp"
#include "mapper/mapper_harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvex_maps::mapper {

namespace map = tarvex_cloud::map;
namespace {

using tarvex_cloud::cloud_api::testing::await_now;
using testing::area_id;
using testing::area_of;
using testing::exit_to;
using testing::MapperHarness;
using testing::room;

using testing::kArea;
// Atlas ids are made like area ids; 100 keeps this one apart from the areas used below.
const map::AtlasId kAtlas = area_id(100);

TEST(MapperAreaWrites, ChangeLoadedAreasAndQueueEveryWrite) {
    MapperHarness harness;
    harness.put(area_of(kArea, {room(1)}));
    const std::int64_t rev = harness.area(kArea).rev;
    mapper_rename_area(harness.mapper(), kArea, "  spaced ");
    EXPECT_EQ(harness.area(kArea).name, "  spaced ");
    mapper_move_area_to_atlas(harness.mapper(), kArea, kAtlas);
    EXPECT_EQ(harness.area(kArea).atlas_id, kAtlas);
    mapper_move_area_to_atlas(harness.mapper(), kArea, std::nullopt);
    // The rename, the move into the atlas and the move out of it each raise the revision by one.
    EXPECT_EQ(harness.area(kArea).rev, rev + 3);

    const model::SharedSnapshot before = harness.snapshot();
    mapper_delete_area(harness.mapper(), area_id(9));
    // The area is not loaded, so the very same snapshot stays in place.
    EXPECT_EQ(harness.snapshot(), before);
    mapper_delete_area(harness.mapper(), kArea);
    EXPECT_FALSE(harness.snapshot()->areas.contains(kArea));
    // Rename, two moves and two deletions: the deletion of the unloaded area is queued too, since
    // storage may hold an area the snapshot lacks.
    EXPECT_EQ(harness.queued(), 5U);
}

TEST(MapperAreaWrites, CreateStoresTheAreaAndLoadsItEmpty) {
    MapperHarness harness;
    auto created = await_now(mapper_create_area(harness.shared(), {.name = "New"}));
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(harness.area(*created).name, "New");
    EXPECT_TRUE(mapper_is_area_ephemeral(harness.mapper(), *created));
    mapper_delete_area(harness.mapper(), *created);
    // The answer must outlast the area's place in the snapshot; the tier keeps the id in its set
    // after a deletion.
    EXPECT_TRUE(mapper_is_area_ephemeral(harness.mapper(), *created));
    EXPECT_FALSE(mapper_is_area_ephemeral(harness.mapper(), kArea));
    // The creation was awaited and not queued, so the deletion alone is counted.
    EXPECT_EQ(harness.queued(), 1U);
}

TEST(MapperAreaWrites, CreateNeverReplacesALoadedArea) {
    MapperHarness harness;
    harness.put(area_of(kArea, {room(1, {}, "Hall")}));
    // The tier will answer with an id that is already loaded, which the creation has to refuse.
    harness.backend().create_next_as(kArea);
    auto created = await_now(mapper_create_area(harness.shared(), {.name = "New"}));
    ASSERT_FALSE(created.has_value());
    EXPECT_NE(tarvex_cloud::cloud_api::cloud_error_text(created.error()).find("loaded map"),
              std::string::npos);
    // Had the new area been put in place, the name would be "New" and the room would be gone.
    EXPECT_EQ(harness.area(kArea).name, "Area");
    EXPECT_EQ(harness.area(kArea).rooms.size(), 1U) << "the loaded content stays";
}

TEST(MapperAreaWrites, CreateAnswersWithTheNewMapASyncLoadedMeanwhile) {
    MapperHarness harness;
    // The callback runs before the tier answers, so the area is in the snapshot by the time the
    // mapper gets its id. Unlike the case above, it was not loaded when the creation began, and
    // this must count as success.
    harness.backend().on_next_create([&](const map::Area& made) {
        harness.put(map::AreaWithDetails{.area = made, .rooms = {room(7, {}, "Loaded")}});
    });
    auto created = await_now(mapper_create_area(harness.shared(), {.name = "New"}));
    ASSERT_TRUE(created.has_value()) << tarvex_cloud::cloud_api::cloud_error_text(created.error());
    EXPECT_EQ(harness.area(*created).name, "New");
    // Laying the new, empty area over the loaded one would leave no rooms.
    EXPECT_EQ(harness.area(*created).rooms.size(), 1U) << "what the sync loaded stays";
}

TEST(MapperSessionSets, ReplaceOneSetAndKeepTheOthers) {
    MapperHarness harness;
    map::AreaWithDetails filed = area_of(kArea, {room(1, {}, "Hall")});
    // The area needs an atlas for the scopes further down to reach it.
    filed.area.atlas_id = kAtlas;
    harness.put(filed);
    Mapper& mapper = harness.mapper();

    mapper_set_area_active(mapper, kArea, false);
    const model::SharedSnapshot off = harness.snapshot();
    mapper_set_area_active(mapper, kArea, false);
    // Switching off an area that is off already publishes nothing.
    EXPECT_EQ(harness.snapshot(), off);
    // An inactive area's rooms leave the title lookup, though the area itself stays loaded.
    EXPECT_FALSE(off->rooms_by_title.contains("Hall"));
    mapper_set_area_active(mapper, kArea, true);
    // This replaces the whole set of disabled areas with one that lacks `kArea`, so `kArea` stays
    // active.
    mapper_set_disabled_areas(mapper, {area_id(7)});
    EXPECT_TRUE(mapper_is_area_active(mapper, kArea));

    mapper_set_map_scopes(mapper, {kAtlas}, {});
    // The area is disabled through its atlas now, while the set of disabled areas still names just
    // area 7.
    EXPECT_TRUE(model::snapshot_area_disabled(*harness.snapshot(), kArea));
    EXPECT_TRUE(harness.snapshot()->disabled_areas->contains(area_id(7)));
    mapper_move_area_to_atlas(mapper, kArea, std::nullopt);
    // Whether a scope covers the area follows its present atlas, so moving it out enables it with
    // no change to the scopes.
    EXPECT_FALSE(model::snapshot_area_disabled(*harness.snapshot(), kArea));
    mapper_set_disabled_areas(mapper, {});
    EXPECT_TRUE(harness.snapshot()->scoped_out_atlases->contains(kAtlas));
}

TEST(MapperLabels, UpdatesMoveTheLabelLastAndMissingOnesStillQueue) {
    MapperHarness harness;
    map::AreaWithDetails area = area_of(kArea, {});
    for (std::uint8_t n = 1; n <= 3; ++n) {
        map::Label label;
        // Labels borrow `exit_id` for their ids.
        label.id = testing::exit_id(n);
        label.text = "L";
        area.labels.push_back(label);
    }
    harness.put(area);
    const std::int64_t rev = harness.area(kArea).rev;
    mapper_set_label(harness.mapper(), kArea, testing::exit_id(1), {.text = "moved"});
    // This refers into the current snapshot's index, so it is read before the next write replaces
    // that index.
    const auto& labels = harness.area(kArea).labels;
    // An updated label is taken out and put at the end: 1, 2, 3 becomes 2, 3, 1.
    EXPECT_EQ(labels.back().text, "moved");
    EXPECT_EQ(labels.front().id, testing::exit_id(2));

    const model::SharedSnapshot before = harness.snapshot();
    mapper_set_label(harness.mapper(), kArea, testing::exit_id(9), {.text = "none"});
    EXPECT_EQ(harness.snapshot(), before);
    mapper_delete_label(harness.mapper(), kArea, testing::exit_id(9));
    // The update of label 1 and the deletion of the missing label 9 raise the revision by one
    // each; the update of the missing label does not. Updates and deletions of missing labels
    // differ in this.
    EXPECT_EQ(harness.area(kArea).rev, rev + 2);
    mapper_delete_label(harness.mapper(), kArea, testing::exit_id(2));
    EXPECT_EQ(harness.area(kArea).labels.size(), 2U);
    // All four calls are queued, also the two that name label 9.
    EXPECT_EQ(harness.queued(), 4U);
}

TEST(MapperLabels, CreateForAnUnloadedAreaReturnsTheStoredLabel) {
    MapperHarness harness;
    // Created through the tier and not the mapper, so it is stored without being loaded.
    auto stored = await_now(harness.backend().create_area({.name = "Stored"}));
    ASSERT_TRUE(stored.has_value());
    auto label = await_now(mapper_create_label(harness.shared(), stored->id, {.text = "Gate"}));
    ASSERT_TRUE(label.has_value());
    EXPECT_EQ(label->text, "Gate");
    // Creating the label must not pull its area into the snapshot.
    EXPECT_TRUE(harness.snapshot()->areas.empty());
    auto shape = await_now(mapper_create_shape(harness.shared(), stored->id,
                                               {.width = std::numeric_limits<float>::infinity()}));
    // A size that is not finite makes the creation fail.
    EXPECT_FALSE(shape.has_value());
}

TEST(MapperAreaProperty, KeepsSecrecyAndStoresEmptyValues) {
    MapperHarness harness;
    map::AreaWithDetails area = area_of(kArea, {});
    area.properties = {{"hidden", "x", true}};
    harness.put(area);
    mapper_set_area_property(harness.mapper(), kArea, "hidden", "y");
    mapper_set_area_property(harness.mapper(), kArea, "open", "");
    const model::Properties& properties = harness.area(kArea).properties;
    // Setting a value leaves the secret mark of an existing property as it was; a new property
    // starts without one.
    EXPECT_EQ(*find_property(properties, "hidden"), (model::PropertyValue{"y", true}));
    EXPECT_EQ(*find_property(properties, "open"), (model::PropertyValue{"", false}));
}

TEST(MapperSetSecretMarks, MarksTheSelectionInOneWriteAndQueuesNothing) {
    MapperHarness harness;
    map::AreaWithDetails area =
        area_of(kArea, {room(1), room(2, {exit_to(5, map::Direction::North, kArea, 1)})});
    map::Label label;
    label.id = testing::exit_id(40);
    area.labels.push_back(label);
    harness.put(area);
    EXPECT_FALSE(harness.area(kArea).has_secrets);
    const std::int64_t rev = harness.area(kArea).rev;

    mapper_set_secret_marks(harness.mapper(),
                            {.area_id = kArea, .secret = true, .exits = {testing::exit_id(5)}});
    EXPECT_TRUE(harness.room_of(kArea, 2).exits[0].is_secret);
    // The area's flag covers marks on exits, not just on rooms, and goes out again with the last
    // mark.
    EXPECT_TRUE(harness.area(kArea).has_secrets);
    mapper_set_secret_marks(harness.mapper(),
                            {.area_id = kArea, .secret = false, .exits = {testing::exit_id(5)}});
    EXPECT_FALSE(harness.area(kArea).has_secrets);

    // Room 99 does not exist; the selection's unknown part is passed over and the label is still
    // marked.
    mapper_set_secret_marks(harness.mapper(), {.area_id = kArea,
                                               .secret = true,
                                               .labels = {testing::exit_id(40)},
                                               .room_properties = {{99, "none"}}});
    EXPECT_TRUE(harness.area(kArea).labels[0].is_secret);
    EXPECT_FALSE(harness.room_of(kArea, 1).is_secret);
    // Each of the three calls raises the revision once, however many things it names.
    EXPECT_EQ(harness.area(kArea).rev, rev + 3);
    EXPECT_EQ(harness.queued(), 0U);

    // Marking a room and its exit in one write changes that room twice; the room of the
    // shared number and its exit line keep up.
    mapper_set_secret_marks(
        harness.mapper(),
        {.area_id = kArea, .secret = true, .rooms = {2}, .exits = {testing::exit_id(5)}});
    EXPECT_TRUE(harness.room_of(kArea, 2).is_secret);
    EXPECT_TRUE(harness.room_of(kArea, 2).exits[0].is_secret);
    EXPECT_FALSE(harness.room_of(kArea, 1).is_secret);
    EXPECT_EQ(harness.area(kArea).rooms.size(), 2U);
    const model::AreaIndex& marked = harness.area(kArea);
    // `rooms` owns the rooms and `rooms_by_number` points at them. A room replaced in one but not
    // the other would leave the lookup pointing at an old copy.
    EXPECT_TRUE(std::ranges::any_of(marked.rooms, [&marked](const model::SharedRoom& held) {
        return held.get() == marked.rooms_by_number.at(2);
    }));
    // The exit's line is changed in place: a second line would mean that the old one was left
    // behind.
    ASSERT_EQ(harness.area(kArea).exit_entries.size(), 1U);
    EXPECT_TRUE(harness.area(kArea).exit_entries[0].secret);
}

// A few marks on an area many times their size are written room by room: the lines, the
// rooms' places and the area's flag follow, and unmarking one of two marks keeps the flag.
TEST(MapperSetSecretMarks, SmallMarkingOfABigAreaKeepsTheIndexWhole) {
    MapperHarness harness;
    std::vector<map::RoomWithDetails> rooms;
    for (model::RoomNumber n = 1; n <= 40; ++n)
        rooms.push_back(room(n));
    // Numbers start at 1, so room 2 stands at index 1. Rooms 2 and 3 lead to each other through
    // exits 5 and 6.
    rooms[1] = room(2, {exit_to(5, map::Direction::North, kArea, 3)});
    rooms[2] = room(3, {exit_to(6, map::Direction::South, kArea, 2)});
    harness.put(area_of(kArea, std::move(rooms)));
    const std::int64_t rev = harness.area(kArea).rev;

    // Room 7 is named twice and room 99 does not exist; the call must still come to one revision
    // and mark room 7 once.
    mapper_set_secret_marks(
        harness.mapper(),
        {.area_id = kArea, .secret = true, .rooms = {7, 7, 99}, .exits = {testing::exit_id(6)}});
    const model::AreaIndex& marked = harness.area(kArea);
    EXPECT_EQ(marked.rev, rev + 1);
    EXPECT_TRUE(marked.has_secrets);
    EXPECT_TRUE(harness.room_of(kArea, 7).is_secret);
    EXPECT_TRUE(harness.room_of(kArea, 3).exits[0].is_secret);
    // Marking exit 6 leaves exit 5, which leads the other way, unmarked.
    EXPECT_FALSE(harness.room_of(kArea, 2).exits[0].is_secret);
    // No room was added for 99 and none was lost when rooms were replaced.
    EXPECT_EQ(marked.rooms_by_number.size(), 40U);
    EXPECT_EQ(std::ranges::count_if(marked.exit_entries, &model::ExitEntry::secret), 1);
    // Both ways of finding room 7 must give the same object, the one with the mark.
    EXPECT_EQ(model::area_find_room(marked, 7).get(), marked.rooms_by_number.at(7));

    // Exit 6 still carries its mark after this, so the flag may go out only with the next call.
    mapper_set_secret_marks(harness.mapper(), {.area_id = kArea, .secret = false, .rooms = {7}});
    EXPECT_TRUE(harness.area(kArea).has_secrets);
    mapper_set_secret_marks(harness.mapper(),
                            {.area_id = kArea, .secret = false, .exits = {testing::exit_id(6)}});
    EXPECT_FALSE(harness.area(kArea).has_secrets);
    EXPECT_EQ(std::ranges::count_if(harness.area(kArea).exit_entries, &model::ExitEntry::secret),
              0);
}

} // namespace
} // namespace tarvex_maps::mapper
