#pragma once

#include "model/mapper_snapshot.hpp"
#include "uuid/uuid_hash.hpp"

#include <boost/unordered/unordered_flat_map.hpp>

#include <optional>
#include <string>
#include <vector>

// Which areas are copies of one another: linked by an area's copied-from reference, or by a
// family token the cloud gives the copies of one map.
namespace tarvex_ui::windows::map_editor {

using tarvex_cloud::map::AreaId;
using AreaIds =
    boost::unordered_flat_map<AreaId, std::optional<AreaId>, tarvex_platform::uuid::UuidHash>;
/// Areas of the cloud's area list by their family token.
using FamilyTokens =
    boost::unordered_flat_map<AreaId, std::string, tarvex_platform::uuid::UuidHash>;
using CopyLinks =
    boost::unordered_flat_map<AreaId, std::vector<AreaId>, tarvex_platform::uuid::UuidHash>;

/// Each area of the snapshot with the area it was copied from, when that one is loaded too.
[[nodiscard]] AreaIds snapshot_copy_sources(const tarvex_maps::model::MapperSnapshot& snapshot);

/// The links between copies, each both ways: copy sources, and areas sharing a token (texts
/// compared byte for byte).
[[nodiscard]] CopyLinks area_copy_links(const AreaIds& sources, const FamilyTokens& tokens);

/// `area` and every area linked to it directly or through others, each once, ascending.
[[nodiscard]] std::vector<AreaId>
connected_areas(const tarvex_maps::model::MapperSnapshot& snapshot, const FamilyTokens& tokens,
                const AreaId& area);

} // namespace tarvex_ui::windows::map_editor
