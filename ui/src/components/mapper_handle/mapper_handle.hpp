#pragma once

#include "map_keys/map_scopes.hpp"

#include <memory>
#include <set>

namespace tarvex_maps::mapper {
class Mapper;
} // namespace tarvex_maps::mapper

namespace tarvex_ui::components {

/// The GUI's handle on a session's mapper: what the application tells it of the user's map
/// choices, and the maps the editor shows and edits. The mapper service implements it; calls
/// must not block. A handle that keeps no maps shows nothing and has nothing to edit.
class MapperHandle {
public:
    virtual ~MapperHandle() = default;
    virtual void set_disabled_areas(std::set<tarvex_records::settings::AreaId> areas) = 0;
    /// The areas and atlases the map scopes tie to other servers only: hidden from this
    /// server's sessions.
    virtual void set_hidden_maps(std::set<tarvex_records::settings::AreaId> areas,
                                 std::set<tarvex_records::map_keys::AtlasId> atlases) = 0;
    /// The user signed in or out: cloud-backed maps are to be fetched again under the new
    /// credential. A mapper that keeps nothing of the account has nothing to do.
    virtual void account_changed() {}

    /// The maps the editor draws and edits: every command runs on this mapper.
    [[nodiscard]] virtual std::shared_ptr<tarvex_maps::mapper::Mapper> maps() const {
        return nullptr;
    }
};

using SharedMapperHandle = std::shared_ptr<MapperHandle>;

} // namespace tarvex_ui::components
