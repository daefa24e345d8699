/*
 * Pins down what MapBackend does when a tier overrides nothing beyond the operations it must
 * supply. RefusingTier fills in those operations with refusals, and two tiers derived from it
 * replace one method each to show which call a default is built on: a move between atlases goes
 * through update_area, and the cloud-first atlas creation through create_atlas. await_now runs a
 * task to its result, so the tests stay ordinary synchronous code.
 */
#include "backends/map_backend.hpp"

#include "backends/await_now.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_cloud::backends {
namespace {

using testing::await_now;

// A tier that keeps every default and refuses the operations that have none.
class RefusingTier : public MapBackend {
public:
    Task<map::Area> create_area(NewArea) override { co_return refused(); }
    Task<std::vector<map::Area>> list_areas() override { co_return refused(); }
    Task<map::AreaWithDetails> get_area(AreaId) override { co_return refused(); }
    Task<void> update_area(AreaId, std::optional<std::string>, AtlasChange) override {
        co_return refused();
    }
    Task<void> delete_area(AreaId) override { co_return refused(); }
    Task<void> set_area_property(AreaId, std::string, std::string) override { co_return refused(); }
    Task<void> delete_area_property(AreaId, std::string) override { co_return refused(); }
    Task<map::Room> upsert_room(RoomKey, RoomUpdate) override { co_return refused(); }
    Task<void> delete_room(RoomKey) override { co_return refused(); }
    Task<void> set_room_property(RoomKey, std::string, std::string) override {
        co_return refused();
    }
    Task<void> delete_room_property(RoomKey, std::string) override { co_return refused(); }
    Task<void> add_room_tag(RoomKey, std::string) override { co_return refused(); }
    Task<void> remove_room_tag(RoomKey, std::string) override { co_return refused(); }
    Task<map::Exit> create_exit(RoomKey, NewExit) override { co_return refused(); }
    Task<void> update_exit(AreaId, ExitId, ExitChanges) override { co_return refused(); }
    Task<void> delete_exit(AreaId, ExitId) override { co_return refused(); }
    Task<map::Label> create_label(AreaId, NewLabel) override { co_return refused(); }
    Task<void> update_label(AreaId, LabelId, LabelUpdate) override { co_return refused(); }
    Task<void> delete_label(AreaId, LabelId) override { co_return refused(); }
    Task<map::Shape> create_shape(AreaId, NewShape) override { co_return refused(); }
    Task<void> update_shape(AreaId, ShapeId, ShapeUpdate) override { co_return refused(); }
    Task<void> delete_shape(AreaId, ShapeId) override { co_return refused(); }

private:
    // Returns the bare std::unexpected, which names no value type, so the one helper serves tasks
    // of void, areas, rooms and the rest alike.
    static std::unexpected<CloudError> refused() {
        return std::unexpected(CloudError{CloudError::NotFoundOrNoAccess{}});
    }
};

// Records the area updates the defaults make of a move.
class RecordingTier final : public RefusingTier {
public:
    struct AreaUpdate {
        AreaId area;
        std::optional<std::string> name;
        AtlasChange atlas;
    };
    // Filled in call order, which lets the test match an entry to the move that caused it.
    std::vector<AreaUpdate> updates;

    Task<void> update_area(AreaId area, std::optional<std::string> name,
                           AtlasChange atlas) override {
        updates.push_back({area, std::move(name), std::move(atlas)});
        // Fails with a text of its own. When a move reports "Database error: recorded", the
        // default must have passed on the result of this method instead of making up an answer.
        co_return std::unexpected(CloudError{CloudError::Database{"recorded"}});
    }
};

// Creates atlases itself, which the cloud-first default must reach.
class AtlasTier final : public RefusingTier {
public:
    // Overrides just the plain creation. The cloud-first variant stays the inherited default, so
    // the name set here can reach its caller by way of that default alone.
    Task<map::Atlas> create_atlas(std::string name) override {
        map::Atlas atlas;
        atlas.name = std::move(name);
        co_return atlas;
    }
};

// Builds ids that differ in their last byte. The tests pass them as atlas ids too.
AreaId area_ending(std::uint8_t last) {
    AreaId id;
    id.bytes[15] = last;
    return id;
}

// A success becomes the word "succeeded", so comparing with an expected error text fails with a
// readable message and error() is not called on a result that holds a value.
template <typename T> std::string failure_text(const CloudResult<T>& result) {
    return result ? "succeeded" : cloud_error_text(result.error());
}

TEST(MapBackendDefaults, AtlasesAreRefusedButListedEmpty) {
    RecordingTier tier;
    // Listing succeeds with nothing in it, so a caller that merges the lists of several tiers need
    // not treat a tier without atlases as a failure.
    auto listed = await_now(tier.list_atlases());
    ASSERT_TRUE(listed.has_value());
    EXPECT_TRUE(listed->empty());
    constexpr std::string_view kRefusal = "Invalid input: this backend does not support atlases";
    EXPECT_EQ(failure_text(await_now(tier.create_atlas("a"))), kRefusal);
    // Gives the same refusal as the plain creation, because the default goes through create_atlas,
    // which this tier does not override.
    EXPECT_EQ(failure_text(await_now(tier.create_atlas_cloud_first("a", LocalAtlasCopy::Create))),
              kRefusal);
    EXPECT_EQ(failure_text(await_now(tier.rename_atlas(area_ending(1), "b"))), kRefusal);
    EXPECT_EQ(failure_text(await_now(tier.delete_atlas(area_ending(1)))), kRefusal);
    // The import has its own default, reported as an internal error and not as invalid input.
    EXPECT_EQ(failure_text(await_now(tier.import_area({}))),
              "Internal error: this backend does not support local area import");
}

TEST(MapBackendDefaults, MovingAnAreaIsTheTiersOwnAreaUpdate) {
    RecordingTier tier;
    // No target atlas means taking the area out of its atlas; an id, as in the next call, means
    // filing it there.
    EXPECT_EQ(failure_text(await_now(tier.move_area_to_atlas(area_ending(1), std::nullopt))),
              "Database error: recorded");
    EXPECT_EQ(failure_text(await_now(tier.move_area_to_atlas(area_ending(2), area_ending(9)))),
              "Database error: recorded");
    ASSERT_EQ(tier.updates.size(), 2U);
    EXPECT_EQ(tier.updates[0].area, area_ending(1));
    // The empty name leaves the area's name out of the update, so a move does not rename it.
    EXPECT_FALSE(tier.updates[0].name.has_value());
    EXPECT_TRUE(std::holds_alternative<AtlasChange::TakeOut>(tier.updates[0].atlas.change));
    const auto* filed = std::get_if<AtlasChange::FileInto>(&tier.updates[1].atlas.change);
    // Ends the test before the pointer is followed, as get_if gives null when another alternative
    // is held.
    ASSERT_NE(filed, nullptr);
    EXPECT_EQ(filed->atlas_id, area_ending(9));
}

TEST(MapBackendDefaults, CloudFirstAtlasesAreTheTiersOwnCreation) {
    AtlasTier tier;
    // The default hands back the atlas the tier itself made, with its name unchanged.
    auto atlas = await_now(tier.create_atlas_cloud_first("Maps", LocalAtlasCopy::Skip));
    ASSERT_TRUE(atlas.has_value());
    EXPECT_EQ(atlas->name, "Maps");
}

TEST(MapBackendDefaults, PlainAnswersAndListingsSayNothingIsThere) {
    RecordingTier tier;
    auto rows = await_now(tier.sync_rows());
    // There are two layers to check: the call succeeds, and the optional inside it is empty. An
    // empty answer is thus distinct from an error. The same holds for me() below.
    ASSERT_TRUE(rows.has_value());
    EXPECT_FALSE(rows->has_value());
    auto me = await_now(tier.me());
    ASSERT_TRUE(me.has_value());
    EXPECT_FALSE(me->has_value());
    // Evicting and applying a listing yield nothing to compare; the test needs them to complete,
    // and the checks after them show that no area has gained a status.
    await_now(tier.evict_area(area_ending(1)));
    await_now(tier.apply_sync_listing({}));
    EXPECT_FALSE(tier.area_status(area_ending(1)).has_value());
    EXPECT_EQ(tier.cloud_client(), nullptr);
    // Available yet not remote: having no cloud client does not make a tier unusable.
    EXPECT_TRUE(tier.is_available());
    EXPECT_FALSE(tier.is_remote());
    EXPECT_TRUE(tier.cloud_atlas_ids().empty());
    EXPECT_TRUE(tier.cloud_area_ids().empty());
    EXPECT_TRUE(tier.session_area_ids().empty());
    EXPECT_EQ(tier.credential_generation(), 0U);
}

} // namespace
} // namespace tarvex_cloud::backends
