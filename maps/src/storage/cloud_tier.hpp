/*
 * Lets storage code reach the cloud map service through the same interface as the other tiers, so
 * that a router can hold it as a plain MapBackend. The overrides that send requests return
 * coroutine tasks, and their outcome is known only once the task has been awaited. Operations not
 * overridden here, such as eviction and the applying of a sync listing, keep the behaviour
 * MapBackend gives them.
 */
#pragma once

#include "map/client/cloud_backend.hpp"
#include "storage/map_backend.hpp"

#include <memory>

namespace tarvex_maps::storage {

namespace map = tarvex_cloud::map;

/// The cloud tier without a cache: every operation is the matching request of the cloud map
/// client. Available while a credential is set; remote; its credential generation is the
/// slot's. Evicting and pruning have nothing to do.
class CloudTier final : public MapBackend {
public:
    // Shares ownership of the client, which must not be null: calls such as `is_available` go
    // through the pointer unchecked.
    explicit CloudTier(std::shared_ptr<map::client::CloudBackend> client);

    Task<map::Area> create_area(map::NewArea request) override;
    Task<std::vector<map::Area>> list_areas() override;
    Task<map::AreaWithDetails> get_area(map::AreaId area) override;
    /// The service's sync listing, always a list.
    Task<std::optional<std::vector<map::SyncRow>>> sync_rows() override;
    // Set on success; a failed request is an error and not an empty optional.
    Task<std::optional<map::Me>> me() override;
    // The very client this tier sends its requests through, so a credential change made on it
    // shows in `is_available` too.
    [[nodiscard]] std::shared_ptr<map::client::CloudBackend> cloud_client() const override;
    // Can change while a request is under way, so a caller that has awaited something should ask
    // again.
    [[nodiscard]] bool is_available() const override;
    [[nodiscard]] bool is_remote() const override;
    Task<void> update_area(map::AreaId area, std::optional<std::string> name,
                           map::AtlasChange atlas) override;
    Task<void> delete_area(map::AreaId area) override;
    Task<std::vector<map::AtlasListItem>> list_atlases() override;
    Task<map::Atlas> create_atlas(std::string name) override;
    Task<map::Atlas> rename_atlas(map::AtlasId atlas, std::string name) override;
    Task<void> delete_atlas(map::AtlasId atlas) override;
    Task<void> set_area_property(map::AreaId area, std::string name, std::string value) override;
    Task<void> delete_area_property(map::AreaId area, std::string name) override;
    Task<map::Room> upsert_room(map::RoomKey room, map::RoomUpdate update) override;
    Task<void> delete_room(map::RoomKey room) override;
    Task<void> set_room_property(map::RoomKey room, std::string name, std::string value) override;
    Task<void> delete_room_property(map::RoomKey room, std::string name) override;
    Task<void> add_room_tag(map::RoomKey room, std::string tag) override;
    Task<void> remove_room_tag(map::RoomKey room, std::string tag) override;
    Task<map::Exit> create_exit(map::RoomKey from, map::NewExit exit) override;
    Task<void> update_exit(map::AreaId area, map::ExitId exit, map::ExitChanges changes) override;
    Task<void> delete_exit(map::AreaId area, map::ExitId exit) override;
    Task<map::Label> create_label(map::AreaId area, map::NewLabel label) override;
    Task<void> update_label(map::AreaId area, map::LabelId label, map::LabelUpdate update) override;
    Task<void> delete_label(map::AreaId area, map::LabelId label) override;
    Task<map::Shape> create_shape(map::AreaId area, map::NewShape shape) override;
    Task<void> update_shape(map::AreaId area, map::ShapeId shape, map::ShapeUpdate update) override;
    Task<void> delete_shape(map::AreaId area, map::ShapeId shape) override;
    [[nodiscard]] std::uint64_t credential_generation() const override;

private:
    // Set by the constructor and not replaced afterwards, so concurrent calls read the pointer
    // without a lock.
    std::shared_ptr<map::client::CloudBackend> client_;
};

} // namespace tarvex_maps::storage
