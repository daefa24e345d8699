/*
 * Runs an `EphemeralBackend` through its asynchronous calls, with `await_now` giving each result
 * at once and `outcome` turning it into text that can be compared. Most tests start from
 * `new_area`, make edits through the fixture's one backend, then read the area back with
 * `get_area` or `rev_of`. The revision is the main witness: a successful edit raises it by one and
 * a refused edit leaves it alone. The last test edits from several threads at once and uses the
 * same count to show that no edit was lost.
 */
#include "storage/ephemeral_backend.hpp"

#include "cloud_api/await_now.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace tarvex_maps::storage {

namespace map = tarvex_cloud::map;
namespace {

using tarvex_cloud::cloud_api::testing::await_now;

using tarvex_cloud::cloud_api::testing::outcome;

class EphemeralBackendTest : public ::testing::Test {
protected:
    // A stored area with one room, numbered 1.
    map::Area new_area(std::string name = "Shire") {
        // Creation leaves the area at rev 1 and the room raises it to 2, so tests count from 2.
        // The returned value is the answer to the creation, taken before the room existed; its own
        // `rev` is therefore behind the store, and tests ask `rev_of` instead.
        auto area = await_now(tier_.create_area({.name = std::move(name)}));
        EXPECT_TRUE(area.has_value());
        EXPECT_TRUE(await_now(tier_.upsert_room({area->id, 1}, {.title = "Hall"})).has_value());
        return *area;
    }

    // An area that cannot be read gives -1, which no stored area in these tests has, so a
    // comparison with an expected revision fails instead of passing by chance.
    std::int64_t rev_of(const map::AreaId& area) {
        auto stored = await_now(tier_.get_area(area));
        return stored ? stored->area.rev : -1;
    }

    EphemeralBackend tier_;
};

TEST_F(EphemeralBackendTest, NewAreasAreOwnedSessionMapsOutsideAnyAtlas) {
    // Taken before the first creation, so it is a lower bound for `created_at` that needs no fixed
    // clock.
    const auto before = std::chrono::system_clock::now();
    // An atlas named at creation is dropped without an error, which is why `atlas_id` is empty
    // below. Filing an existing area into an atlas is refused instead, as the next test shows.
    auto first = await_now(tier_.create_area({.name = "Shire", .atlas_id = map::AtlasId{}}));
    // The same name a second time is no conflict: ids tell areas apart, names do not.
    auto second = await_now(tier_.create_area({.name = "Shire"}));
    ASSERT_TRUE(first.has_value() && second.has_value());
    EXPECT_NE(first->id, second->id);
    EXPECT_EQ(first->name, "Shire");
    EXPECT_EQ(first->rev, 1);
    EXPECT_FALSE(first->atlas_id.has_value());
    EXPECT_EQ(first->access, (map::AreaAccess{true, true, true, true, true, true}));
    EXPECT_GE(first->created_at, before);
    EXPECT_FALSE(first->user_id || first->copied_from_area_id || first->family_token);

    auto listed = await_now(tier_.list_areas());
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(listed->size(), 2U);
    auto stored = await_now(tier_.get_area(first->id));
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->rooms.empty() && stored->labels.empty() && stored->properties.empty());
    EXPECT_FALSE(stored->content_hash.has_value());
    EXPECT_TRUE(tier_.session_area_ids().empty()) << "only the composite reports session ids";
}

TEST_F(EphemeralBackendTest, AreaUpdatesRenameAndLeaveAtlasesAlone) {
    const map::Area area = new_area();
    const std::int64_t rev = rev_of(area.id);
    // The rename and the taking out travel in one call and count as one edit, so rev goes up by 1,
    // not 2.
    ASSERT_TRUE(await_now(tier_.update_area(area.id, "Bree", {map::AtlasChange::TakeOut{}})));
    EXPECT_EQ(rev_of(area.id), rev + 1);
    // The area is in no atlas already, yet a move to none is accepted and still counts as an edit.
    ASSERT_TRUE(await_now(tier_.move_area_to_atlas(area.id, std::nullopt)));
    EXPECT_EQ(rev_of(area.id), rev + 2);

    EXPECT_EQ(outcome(await_now(tier_.move_area_to_atlas(area.id, map::AtlasId{}))),
              "Invalid input: session maps can't be filed into folders");
    EXPECT_EQ(outcome(await_now(tier_.update_area(area.id, "Moria",
                                                  {map::AtlasChange::FileInto{map::AtlasId{}}}))),
              "Invalid input: session maps can't be filed into folders");
    // Two refusals came after the two good edits, so both the name and the revision must still be
    // those from before the refusals.
    auto stored = await_now(tier_.get_area(area.id));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->area.name, "Bree") << "the refusal comes before the rename";
    EXPECT_EQ(stored->area.rev, rev + 2);
}

TEST_F(EphemeralBackendTest, ADeletedAreaIsGoneForEveryOperation) {
    const map::Area area = new_area();
    const map::RoomKey room{area.id, 1};
    ASSERT_TRUE(await_now(tier_.delete_area(area.id)));
    ASSERT_TRUE(await_now(tier_.delete_area(area.id))) << "a second delete succeeds";
    // The lookup of the area comes before any look at its rooms, exits or shapes. Deleting an
    // unknown exit succeeds while the area exists, but here it must report the area as gone.
    constexpr std::string_view kGone = "Not found or no access";
    EXPECT_EQ(outcome(await_now(tier_.get_area(area.id))), kGone);
    EXPECT_EQ(outcome(await_now(tier_.update_area(area.id, "x", {}))), kGone);
    EXPECT_EQ(outcome(await_now(tier_.set_area_property(area.id, "k", "v"))), kGone);
    EXPECT_EQ(outcome(await_now(tier_.upsert_room(room, {}))), kGone);
    EXPECT_EQ(outcome(await_now(tier_.add_room_tag(room, "t"))), kGone);
    EXPECT_EQ(outcome(await_now(tier_.create_exit(room, {}))), kGone);
    EXPECT_EQ(outcome(await_now(tier_.delete_exit(area.id, map::ExitId{}))), kGone);
    EXPECT_EQ(outcome(await_now(tier_.create_label(area.id, {}))), kGone);
    EXPECT_EQ(outcome(await_now(tier_.delete_shape(area.id, map::ShapeId{}))), kGone);
}

TEST_F(EphemeralBackendTest, EditsRaiseTheRevisionOnlyWhenTheySucceed) {
    const map::Area area = new_area();
    const map::AreaId id = area.id;
    // One edit, the text its outcome must have, and by how much it must move the revision: 1 when
    // it takes, 0 when it is refused.
    struct Step {
        std::string name;
        std::function<std::string()> run;
        std::string outcome;
        int rev_change;
    };
    // The steps run in this order on one area: the second removes the tag the first added, and the
    // checks after the loop rely on both. Deleting something absent succeeds and counts as an
    // edit, while updating something absent is an error and does not.
    const std::vector<Step> steps = {
        {"tag added trimmed and upper-cased",
         [&] {
             return outcome(await_now(tier_.add_room_tag({id, 1}, "  forest\t")));
         },
         "ok", 1},
        {"tag removed in another case",
         [&] {
             return outcome(await_now(tier_.remove_room_tag({id, 1}, "forest")));
         },
         "ok", 1},
        {"an absent exit deleted",
         [&] { return outcome(await_now(tier_.delete_exit(id, map::ExitId{}))); }, "ok", 1},
        {"an absent exit updated",
         [&] { return outcome(await_now(tier_.update_exit(id, map::ExitId{}, {}))); },
         "Exit not found: 00000000-0000-0000-0000-000000000000", 0},
        {"a property of an absent room",
         [&] {
             return outcome(await_now(tier_.set_room_property({id, 9}, "k", "v")));
         },
         "Room 9 not found in area " + tarvex_platform::uuid::format_uuid(id), 0},
        {"an exit from an absent room",
         [&] {
             return outcome(await_now(tier_.create_exit({id, 9}, {})));
         },
         "Room 9 not found in area " + tarvex_platform::uuid::format_uuid(id), 0},
        {"an absent label updated",
         [&] { return outcome(await_now(tier_.update_label(id, map::LabelId{}, {}))); },
         "Label not found: 00000000-0000-0000-0000-000000000000", 0},
        {"an absent shape updated",
         [&] { return outcome(await_now(tier_.update_shape(id, map::ShapeId{}, {}))); },
         "Shape not found: 00000000-0000-0000-0000-000000000000", 0},
        {"an infinite coordinate",
         [&] {
             return outcome(await_now(
                 tier_.upsert_room({id, 1}, {.x = std::numeric_limits<float>::infinity()})));
         },
         "Invalid input: map coordinates, sizes and weights must be finite numbers", 0},
        {"a weight that is no number",
         [&] {
             return outcome(await_now(tier_.create_exit({id, 1}, {.weight = NAN})));
         },
         "Invalid input: map coordinates, sizes and weights must be finite numbers", 0},
        {"an area property",
         [&] { return outcome(await_now(tier_.set_area_property(id, "k", "v"))); }, "ok", 1},
        {"an absent area property removed",
         [&] { return outcome(await_now(tier_.delete_area_property(id, "none"))); }, "ok", 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Read anew for each step, so a step is judged by its own change and a failure in one does
        // not carry over to the next.
        const std::int64_t before = rev_of(id);
        EXPECT_EQ(step.run(), step.outcome);
        EXPECT_EQ(rev_of(id), before + step.rev_change);
    }
    auto stored = await_now(tier_.get_area(id));
    ASSERT_TRUE(stored.has_value());
    // The tag was stored as FOREST and removed as "forest", so removal must normalise its text as
    // adding does. The one property left is "k".
    EXPECT_TRUE(stored->rooms[0].tags.empty());
    ASSERT_EQ(stored->properties.size(), 1U);
}

TEST_F(EphemeralBackendTest, TagsFollowTheUnicodeMapping) {
    const map::Area area = new_area();
    // The leading character is a no-break space, which must be trimmed like a plain one, and ß
    // becomes SS in upper case. Both calls thus end as STRASSE, and the set holds it once.
    ASSERT_TRUE(await_now(tier_.add_room_tag({area.id, 1}, "\u00a0straße ")));
    ASSERT_TRUE(await_now(tier_.add_room_tag({area.id, 1}, "STRASSE")));
    auto stored = await_now(tier_.get_area(area.id));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->rooms[0].tags, (std::set<std::string>{"STRASSE"}));
}

TEST_F(EphemeralBackendTest, CreatedRecordsTakeTheirDefaultsAndCopiesAreDeep) {
    const map::Area area = new_area();
    auto label = await_now(tier_.create_label(area.id, {.text = "Bree", .font_size = 12}));
    ASSERT_TRUE(label.has_value());
    EXPECT_EQ(label->background_color, "");
    EXPECT_FALSE(label->is_secret);
    auto shape = await_now(tier_.create_shape(area.id, {.width = 4}));
    ASSERT_TRUE(shape.has_value());
    EXPECT_EQ(shape->stroke_width, 1.0F);
    EXPECT_FALSE(shape->background_color.has_value());
    EXPECT_FALSE(shape->is_secret);
    // The exit leads back to room 1, so the one room of the area is enough.
    auto exit = await_now(tier_.create_exit({area.id, 1}, {.to_room_number = 1, .weight = 2}));
    ASSERT_TRUE(exit.has_value());
    // Each update sets a single field, and the copy read below must show it on the record that the
    // create call returned.
    ASSERT_TRUE(await_now(tier_.update_exit(area.id, exit->id, {.command = "climb"})));
    ASSERT_TRUE(await_now(tier_.update_label(area.id, label->id, {.text = "Bree-hill"})));
    ASSERT_TRUE(await_now(tier_.update_shape(area.id, shape->id, {.stroke_color = "red"})));

    auto copy = await_now(tier_.get_area(area.id));
    ASSERT_TRUE(copy.has_value());
    ASSERT_EQ(copy->rooms[0].exits.size(), 1U);
    EXPECT_EQ(copy->rooms[0].exits[0].command, "climb");
    EXPECT_EQ(copy->labels[0].text, "Bree-hill");
    EXPECT_EQ(copy->shapes[0].stroke_color, "red");
    // Copies are checked in both directions: the copy is emptied here and the store is changed
    // next, and neither may show in the other.
    copy->rooms.clear();
    ASSERT_TRUE(await_now(tier_.delete_label(area.id, label->id)));
    auto again = await_now(tier_.get_area(area.id));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->rooms.size(), 1U) << "changing a copy leaves the store alone";
    EXPECT_TRUE(again->labels.empty());
    EXPECT_EQ(copy->labels.size(), 1U) << "a later edit does not show in an earlier copy";
}

TEST_F(EphemeralBackendTest, KeepsTheDefaultsOfEveryOtherOperation) {
    EXPECT_EQ(outcome(await_now(tier_.import_area({}))),
              "Internal error: this backend does not support local area import");
    EXPECT_EQ(outcome(await_now(tier_.create_atlas("a"))),
              "Invalid input: this backend does not support atlases");
    auto atlases = await_now(tier_.list_atlases());
    ASSERT_TRUE(atlases.has_value());
    EXPECT_TRUE(atlases->empty());
    EXPECT_FALSE(tier_.is_remote());
    EXPECT_FALSE(tier_.area_status(map::AreaId{}).has_value());
}

TEST_F(EphemeralBackendTest, WritersOnSeveralThreadsLoseNoEdit) {
    const map::Area area = new_area();
    constexpr int kThreads = 4;
    constexpr int kEditsEach = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < kEditsEach; ++i) {
                // Each thread gets its own block of numbers, starting after room 1: thread 0
                // writes 2 to 201 and thread 3 writes 602 to 801. As no number repeats, a lost
                // edit shows as an absent room.
                const std::int32_t room = t * kEditsEach + i + 2;
                EXPECT_TRUE(await_now(tier_.upsert_room({area.id, room}, {.level = t})));
            }
        });
    }
    // The threads use `area` and the backend by reference, so they must end before the result is
    // read and before the test returns.
    for (std::thread& writer : writers)
        writer.join();
    auto stored = await_now(tier_.get_area(area.id));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->rooms.size(), static_cast<std::size_t>(kThreads * kEditsEach + 1));
    // Setup left rev 2, and 4 times 200 edits raise it to 802, beside 801 rooms. An update lost
    // between threads would leave one of the two short.
    EXPECT_EQ(stored->area.rev, 2 + kThreads * kEditsEach);
}

} // namespace
} // namespace tarvex_maps::storage
