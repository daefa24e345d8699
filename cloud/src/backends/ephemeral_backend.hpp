#pragma once

#include "backends/map_backend.hpp"

#include <cstddef>
#include <shared_mutex>
#include <unordered_map>

namespace tarvex_cloud::backends {

/// The session tier: the session maps of one session, held in memory only, never written to
/// a file or sent to the cloud, gone with the last holder. It keeps every other default of
/// `MapBackend` (so its atlas operations fail and it reports no ids of its own).
///
/// One blocking read-write lock guards the whole map; every operation does all its work under
/// it without waiting on anything else and completes at once, so tasks on any worker thread
/// may call it together. Copies handed out are deep: later edits do not show in them. Each
/// successful change raises its area's `rev` by one; a failed one leaves the area as it was.
/// Floats that are not finite are refused, so every area stays writable.
class EphemeralBackend final : public MapBackend {
public:
    Task<map::Area> create_area(NewArea request) override;
    Task<std::vector<map::Area>> list_areas() override;
    Task<map::AreaWithDetails> get_area(AreaId area) override;
    /// Refuses to file a session map into an atlas before it renames anything.
    Task<void> update_area(AreaId area, std::optional<std::string> name,
                           AtlasChange atlas) override;
    /// Succeeds whether or not the area is stored.
    Task<void> delete_area(AreaId area) override;
    Task<void> set_area_property(AreaId area, std::string name, std::string value) override;
    Task<void> delete_area_property(AreaId area, std::string name) override;
    Task<map::Room> upsert_room(RoomKey room, RoomUpdate update) override;
    Task<void> delete_room(RoomKey room) override;
    Task<void> set_room_property(RoomKey room, std::string name, std::string value) override;
    Task<void> delete_room_property(RoomKey room, std::string name) override;
    /// Tags are trimmed of Unicode white space and upper-cased (full Unicode mapping).
    Task<void> add_room_tag(RoomKey room, std::string tag) override;
    Task<void> remove_room_tag(RoomKey room, std::string tag) override;
    Task<map::Exit> create_exit(RoomKey from, NewExit exit) override;
    Task<void> update_exit(AreaId area, ExitId exit, ExitChanges changes) override;
    Task<void> delete_exit(AreaId area, ExitId exit) override;
    Task<map::Label> create_label(AreaId area, NewLabel label) override;
    Task<void> update_label(AreaId area, LabelId label, LabelUpdate update) override;
    Task<void> delete_label(AreaId area, LabelId label) override;
    Task<map::Shape> create_shape(AreaId area, NewShape shape) override;
    Task<void> update_shape(AreaId area, ShapeId shape, ShapeUpdate update) override;
    Task<void> delete_shape(AreaId area, ShapeId shape) override;

private:
    struct AreaIdHash {
        std::size_t operator()(const AreaId& id) const;
    };

    // Runs `edit` on the stored area under the exclusive lock, raising `rev` when it succeeds.
    template <typename Edit>
    auto edit_area(const AreaId& area, Edit edit)
        -> decltype(edit(std::declval<map::AreaWithDetails&>()));

    mutable std::shared_mutex mutex_;
    std::unordered_map<AreaId, map::AreaWithDetails, AreaIdHash> areas_;
};

} // namespace tarvex_cloud::backends
