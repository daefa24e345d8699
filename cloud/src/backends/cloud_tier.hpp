/*
 * Declares a map backend that holds no map data of its own: its one field is a shared pointer to
 * the cloud client that its operations go through. Callers use it through the `MapBackend`
 * interface and get each operation's result from the returned task. As nothing is kept between
 * calls, reading the same area twice makes two requests, and an edit leaves no local copy to bring
 * up to date.
 */
#pragma once

#include "backends/cloud_backend.hpp"
#include "backends/map_backend.hpp"

#include <memory>

namespace tarvex_cloud::backends {

/// The cloud tier without a cache: every operation is the matching request of the cloud map
/// client. Available while a credential is set; remote; its credential generation is the
/// slot's. Evicting and pruning have nothing to do.
class CloudTier final : public MapBackend {
public:
    // Takes a share in the client, so dropping the tier does not end a client that others still
    // hold.
    explicit CloudTier(std::shared_ptr<CloudBackend> client);

    Task<map::Area> create_area(NewArea request) override;
    Task<std::vector<map::Area>> list_areas() override;
    Task<map::AreaWithDetails> get_area(AreaId area) override;
    /// The service's sync listing, always a list.
    Task<std::optional<std::vector<map::SyncRow>>> sync_rows() override;
    Task<std::optional<map::Me>> me() override;
    [[nodiscard]] std::shared_ptr<CloudBackend> cloud_client() const override;
    [[nodiscard]] bool is_available() const override;
    [[nodiscard]] bool is_remote() const override;
    Task<void> update_area(AreaId area, std::optional<std::string> name,
                           AtlasChange atlas) override;
    Task<void> delete_area(AreaId area) override;
    Task<std::vector<map::AtlasListItem>> list_atlases() override;
    Task<map::Atlas> create_atlas(std::string name) override;
    Task<map::Atlas> rename_atlas(AtlasId atlas, std::string name) override;
    Task<void> delete_atlas(AtlasId atlas) override;
    // Names and values come by value, so a task that runs on after the caller's statement does not
    // refer to strings already gone.
    Task<void> set_area_property(AreaId area, std::string name, std::string value) override;
    Task<void> delete_area_property(AreaId area, std::string name) override;
    Task<map::Room> upsert_room(RoomKey room, RoomUpdate update) override;
    Task<void> delete_room(RoomKey room) override;
    Task<void> set_room_property(RoomKey room, std::string name, std::string value) override;
    Task<void> delete_room_property(RoomKey room, std::string name) override;
    Task<void> add_room_tag(RoomKey room, std::string tag) override;
    Task<void> remove_room_tag(RoomKey room, std::string tag) override;
    Task<map::Exit> create_exit(RoomKey from, NewExit exit) override;
    // Creating an exit takes the room it leaves from, but changing or deleting it takes the area
    // and exit ids alone, so callers need not know that room.
    Task<void> update_exit(AreaId area, ExitId exit, ExitChanges changes) override;
    Task<void> delete_exit(AreaId area, ExitId exit) override;
    Task<map::Label> create_label(AreaId area, NewLabel label) override;
    Task<void> update_label(AreaId area, LabelId label, LabelUpdate update) override;
    Task<void> delete_label(AreaId area, LabelId label) override;
    Task<map::Shape> create_shape(AreaId area, NewShape shape) override;
    Task<void> update_shape(AreaId area, ShapeId shape, ShapeUpdate update) override;
    Task<void> delete_shape(AreaId area, ShapeId shape) override;
    [[nodiscard]] std::uint64_t credential_generation() const override;

private:
    std::shared_ptr<CloudBackend> client_;
};

} // namespace tarvex_cloud::backends
