/*
 * Checks what a storage tier gets from MapBackend when it overrides nothing beyond the operations
 * it has to supply. RefusingTier answers those operations with an error, and two subclasses each
 * replace one operation, so a test can see which call a default forwards to. The backend's calls
 * are coroutines, and await_now turns each into a plain result that the tests compare directly or
 * as text through failure_text.
 */
#include "storage/map_backend.hpp"

#include "cloud_api/await_now.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_maps::storage {

namespace cloud_api = tarvex_cloud::cloud_api;
namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudError;
using tarvex_cloud::cloud_api::CloudResult;
namespace {

using tarvex_cloud::cloud_api::testing::await_now;

// A tier that keeps every default and refuses the operations that have none.
class RefusingTier : public MapBackend {
public:
    // The error converts into the task's result type, so one helper serves operations that return
    // a value and operations that return nothing.
    Task<map::Area> create_area(map::NewArea) override { co_return refused(); }
    Task<std::vector<map::Area>> list_areas() override { co_return refused(); }
    Task<map::AreaWithDetails> get_area(map::AreaId) override { co_return refused(); }
    Task<void> update_area(map::AreaId, std::optional<std::string>, map::AtlasChange) override {
        co_return refused();
    }
    Task<void> delete_area(map::AreaId) override { co_return refused(); }
    Task<void> set_area_property(map::AreaId, std::string, std::string) override {
        co_return refused();
    }
    Task<void> delete_area_property(map::AreaId, std::string) override { co_return refused(); }
    Task<map::Room> upsert_room(map::RoomKey, map::RoomUpdate) override { co_return refused(); }
    Task<void> delete_room(map::RoomKey) override { co_return refused(); }
    Task<void> set_room_property(map::RoomKey, std::string, std::string) override {
        co_return refused();
    }
    Task<void> delete_room_property(map::RoomKey, std::string) override { co_return refused(); }
    Task<void> add_room_tag(map::RoomKey, std::string) override { co_return refused(); }
    Task<void> remove_room_tag(map::RoomKey, std::string) override { co_return refused(); }
    Task<map::Exit> create_exit(map::RoomKey, map::NewExit) override { co_return refused(); }
    Task<void> update_exit(map::AreaId, map::ExitId, map::ExitChanges) override {
        co_return refused();
    }
    Task<void> delete_exit(map::AreaId, map::ExitId) override { co_return refused(); }
    Task<map::Label> create_label(map::AreaId, map::NewLabel) override { co_return refused(); }
    Task<void> update_label(map::AreaId, map::LabelId, map::LabelUpdate) override {
        co_return refused();
    }
    Task<void> delete_label(map::AreaId, map::LabelId) override { co_return refused(); }
    Task<map::Shape> create_shape(map::AreaId, map::NewShape) override { co_return refused(); }
    Task<void> update_shape(map::AreaId, map::ShapeId, map::ShapeUpdate) override {
        co_return refused();
    }
    Task<void> delete_shape(map::AreaId, map::ShapeId) override { co_return refused(); }

private:
    static std::unexpected<CloudError> refused() {
        // The tests expect other errors than this one, so a default that wrongly fell through to a
        // refused operation would show up as a different failure.
        return std::unexpected(CloudError{CloudError::NotFoundOrNoAccess{}});
    }
};

// Records the area updates the defaults make of a move.
class RecordingTier final : public RefusingTier {
public:
    struct AreaUpdate {
        map::AreaId area;
        std::optional<std::string> name;
        map::AtlasChange atlas;
    };
    std::vector<AreaUpdate> updates;

    Task<void> update_area(map::AreaId area, std::optional<std::string> name,
                           map::AtlasChange atlas) override {
        // The arguments arrive by value in the coroutine, so the name and the atlas change can be
        // moved into the record.
        updates.push_back({area, std::move(name), std::move(atlas)});
        // The call is recorded and then failed on purpose. The distinctive text lets a test tell
        // that the caller handed back this very result: "recorded" comes out as "Database error:
        // recorded".
        co_return std::unexpected(CloudError{CloudError::Database{"recorded"}});
    }
};

// Creates atlases itself, which the cloud-first default must reach.
class AtlasTier final : public RefusingTier {
public:
    // Returns an atlas carrying the requested name, so a caller can check that the name passed
    // through unchanged.
    Task<map::Atlas> create_atlas(std::string name) override {
        map::Atlas atlas;
        atlas.name = std::move(name);
        co_return atlas;
    }
};

// Sets only byte 15, so area_ending(1) and area_ending(9) differ in that byte alone.
map::AreaId area_ending(std::uint8_t last) {
    map::AreaId id;
    id.bytes[15] = last;
    return id;
}

// Gives a success a text of its own, so a call that should have failed shows as a readable
// mismatch, and error() is read only when there is an error.
template <typename T> std::string failure_text(const CloudResult<T>& result) {
    return result ? "succeeded" : cloud_api::cloud_error_text(result.error());
}

// Listing succeeds with nothing in it, so callers can list atlases on any such tier, while
// changing atlases is an error.
TEST(MapBackendDefaults, AtlasesAreRefusedButListedEmpty) {
    RecordingTier tier;
    auto listed = await_now(tier.list_atlases());
    ASSERT_TRUE(listed.has_value());
    EXPECT_TRUE(listed->empty());
    constexpr std::string_view kRefusal = "Invalid input: this backend does not support atlases";
    EXPECT_EQ(failure_text(await_now(tier.create_atlas("a"))), kRefusal);
    // RecordingTier has no create_atlas of its own, so the cloud-first call ends in the same
    // refusal as the plain one.
    EXPECT_EQ(failure_text(await_now(tier.create_atlas_cloud_first("a", LocalAtlasCopy::Create))),
              kRefusal);
    EXPECT_EQ(failure_text(await_now(tier.rename_atlas(area_ending(1), "b"))), kRefusal);
    EXPECT_EQ(failure_text(await_now(tier.delete_atlas(area_ending(1)))), kRefusal);
    // Import has a refusal of its own, reported as an internal error and not as invalid input.
    EXPECT_EQ(failure_text(await_now(tier.import_area({}))),
              "Internal error: this backend does not support local area import");
}

TEST(MapBackendDefaults, MovingAnAreaIsTheTiersOwnAreaUpdate) {
    RecordingTier tier;
    // No target atlas means the area is taken out of its atlas; an id means it is filed into that
    // atlas.
    EXPECT_EQ(failure_text(await_now(tier.move_area_to_atlas(area_ending(1), std::nullopt))),
              "Database error: recorded");
    EXPECT_EQ(failure_text(await_now(tier.move_area_to_atlas(area_ending(2), area_ending(9)))),
              "Database error: recorded");
    ASSERT_EQ(tier.updates.size(), 2U);
    EXPECT_EQ(tier.updates[0].area, area_ending(1));
    // An absent name shows that a move does not touch the area's name.
    EXPECT_FALSE(tier.updates[0].name.has_value());
    EXPECT_TRUE(std::holds_alternative<map::AtlasChange::TakeOut>(tier.updates[0].atlas.change));
    // get_if gives null when the change holds another alternative, so the assertion must come
    // before the dereference.
    const auto* filed = std::get_if<map::AtlasChange::FileInto>(&tier.updates[1].atlas.change);
    ASSERT_NE(filed, nullptr);
    EXPECT_EQ(filed->atlas_id, area_ending(9));
}

TEST(MapBackendDefaults, CloudFirstAtlasesAreTheTiersOwnCreation) {
    AtlasTier tier;
    // Only create_atlas is overridden here, so a success proves that the cloud-first default calls
    // it. The name in the result shows the argument was forwarded.
    auto atlas = await_now(tier.create_atlas_cloud_first("Maps", LocalAtlasCopy::Skip));
    ASSERT_TRUE(atlas.has_value());
    EXPECT_EQ(atlas->name, "Maps");
}

TEST(MapBackendDefaults, PlainAnswersAndListingsSayNothingIsThere) {
    RecordingTier tier;
    auto rows = await_now(tier.sync_rows());
    ASSERT_TRUE(rows.has_value());
    // Two layers are checked: the outer value says the call succeeded, the inner one whether there
    // was an answer to give.
    EXPECT_FALSE(rows->has_value());
    auto me = await_now(tier.me());
    ASSERT_TRUE(me.has_value());
    EXPECT_FALSE(me->has_value());
    // These two have no result to check; the test only needs them to run to completion with the
    // defaults.
    await_now(tier.evict_area(area_ending(1)));
    await_now(tier.apply_sync_listing({}));
    EXPECT_FALSE(tier.area_status(area_ending(1)).has_value());
    EXPECT_EQ(tier.cloud_client(), nullptr);
    EXPECT_TRUE(tier.is_available());
    EXPECT_FALSE(tier.is_remote());
    EXPECT_TRUE(tier.cloud_atlas_ids().empty());
    EXPECT_TRUE(tier.cloud_area_ids().empty());
    EXPECT_TRUE(tier.session_area_ids().empty());
    EXPECT_EQ(tier.credential_generation(), 0U);
}

} // namespace
} // namespace tarvex_maps::storage
