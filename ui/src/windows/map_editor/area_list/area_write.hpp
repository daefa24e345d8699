#pragma once

#include "mapper/published_snapshot.hpp"
#include "windows/map_editor/area_list/area_list_records.hpp"

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// What the area list changes of the maps themselves: a task makes the change on the mapper as
// it is by then, and answers with what it did.
namespace tarvex_ui::windows::map_editor::area_list {

namespace area_write {
/// Each map switched on or off for finding the player.
struct SetActive {
    std::vector<std::pair<AreaId, bool>> areas;
};
/// An own or administered map renamed.
struct Rename {
    AreaId area;
    std::string name;
};
/// An own or administered map deleted.
struct Delete {
    AreaId area;
};
/// An own map into the folder, or out of any folder for none.
struct Move {
    AreaId area;
    std::optional<AtlasId> atlas;
};
} // namespace area_write

using AreaWrite =
    std::variant<area_write::SetActive, area_write::Rename, area_write::Delete, area_write::Move>;

/// Why a write was not made: the map went, or is no longer the user's to change so.
enum class AreaWriteRefusal { Gone, NotYours };

/// The answer to a write of the area list: whether it was refused, and the maps after it.
struct AreasWritten {
    AreaWrite write;
    std::optional<AreaWriteRefusal> refused;
    tarvex_maps::mapper::PublishedSnapshot after;
    /// After a deletion: the map the editor shows instead (an own map first, never a session
    /// map); none when no map is left.
    std::optional<AreaId> shown_next;
};

} // namespace tarvex_ui::windows::map_editor::area_list
