#pragma once

#include "models/map_scopes.hpp"

#include <memory>
#include <set>

namespace tarvex_ui::windows::map_editor {

using tarvex_core::models::AreaId;
using tarvex_core::models::AtlasId;

/// What the shell tells a session's mapper of the user's map choices. The mapper service
/// implements it; calls come from the GUI thread and must not block.
class Mapper {
public:
    virtual ~Mapper() = default;
    virtual void set_disabled_areas(std::set<AreaId> areas) = 0;
    /// The areas and atlases the map scopes tie to other servers only: hidden from this
    /// server's sessions.
    virtual void set_hidden_maps(std::set<AreaId> areas, std::set<AtlasId> atlases) = 0;
    /// The user signed in or out: cloud-backed maps are to be fetched again under the new
    /// credential. A mapper that keeps nothing of the account has nothing to do.
    virtual void account_changed() {}
};

using SharedMapper = std::shared_ptr<Mapper>;

} // namespace tarvex_ui::windows::map_editor
