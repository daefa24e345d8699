#pragma once

#include "map/map_changes.hpp"
#include "map_keys/map_scopes.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace tarvex_maps::mapper {
class Mapper;
} // namespace tarvex_maps::mapper

namespace tarvex_ui::windows::map_editor {

using tarvex_records::map_keys::AtlasId;
using tarvex_records::settings::AreaId;
using RoomNumber = std::int32_t;
using MapObjectId = tarvex_platform::uuid::Uuid;
namespace maps = tarvex_maps;

/// The GUI's handle on a session's mapper: what the application and the map editor tell it,
/// the user's map choices and the edits made on the canvas. The mapper service implements it;
/// calls must not block, except the creations (see below). A mapper that keeps no maps shows
/// nothing and has nothing to edit: its edits do nothing.
class MapperHandle {
public:
    virtual ~MapperHandle() = default;
    virtual void set_disabled_areas(std::set<AreaId> areas) = 0;
    /// The areas and atlases the map scopes tie to other servers only: hidden from this
    /// server's sessions.
    virtual void set_hidden_maps(std::set<AreaId> areas, std::set<AtlasId> atlases) = 0;
    /// The user signed in or out: cloud-backed maps are to be fetched again under the new
    /// credential. A mapper that keeps nothing of the account has nothing to do.
    virtual void account_changed() {}

    /// The maps the editor's canvas draws: their snapshot is read at every draw.
    [[nodiscard]] virtual std::shared_ptr<tarvex_maps::mapper::Mapper> maps() const {
        return nullptr;
    }

    // Edits of one area's rooms, labels and shapes: the next snapshot shows them and storage
    // follows.
    virtual void update_rooms(const AreaId&,
                              std::vector<std::pair<RoomNumber, tarvex_cloud::map::RoomUpdate>>) {}
    /// A room numbered one above the area's highest; none when no room was made.
    virtual std::optional<RoomNumber> create_room(const AreaId&, tarvex_cloud::map::RoomUpdate) {
        return std::nullopt;
    }
    virtual void update_label(const AreaId&, const MapObjectId&, tarvex_cloud::map::LabelUpdate) {}
    virtual void update_shape(const AreaId&, const MapObjectId&, tarvex_cloud::map::ShapeUpdate) {}

    // Creations take their id from storage: they block until it answers, so they run on a
    // worker, never on the GUI thread. None when storage refused (logged).
    virtual std::optional<MapObjectId> create_exit(const AreaId&, RoomNumber,
                                                   tarvex_cloud::map::NewExit) {
        return std::nullopt;
    }
    virtual std::optional<MapObjectId> create_label(const AreaId&, tarvex_cloud::map::NewLabel) {
        return std::nullopt;
    }
    virtual std::optional<MapObjectId> create_shape(const AreaId&, tarvex_cloud::map::NewShape) {
        return std::nullopt;
    }
};

using SharedMapperHandle = std::shared_ptr<MapperHandle>;

} // namespace tarvex_ui::windows::map_editor
