#pragma once

#include "map/area.hpp"
#include "map/atlas.hpp"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_ui::windows::map_editor::area_list {

using tarvex_cloud::map::AreaId;
using tarvex_cloud::map::AtlasId;
using tarvex_cloud::map::Uuid;

/// What the "Servers…" dialog of a row edits: a folder or a map.
struct ScopeTarget {
    enum class Kind : std::uint8_t { Folder = 0, Map = 1 };
    Kind kind = Kind::Map;
    Uuid id{};

    friend bool operator==(const ScopeTarget&, const ScopeTarget&) = default;
};

/// One map row of the area list.
struct AreaListEntry {
    std::string name;
    /// The owner's nickname, for a shared map whose owner is not the sharer.
    std::optional<std::string> owner{};
    /// For a shared map: the sharer's nickname or "a friend".
    std::optional<std::string> sharer{};
    AreaId id{};
    bool has_secrets = false;
    /// The user's own map (or a session map), not a shared one.
    bool own = false;
    bool can_edit = false;
    bool can_admin = false;
    /// Used to find the player's location.
    bool active = false;
    /// One of several copies of the same map.
    bool is_copy = false;
    /// Present when the row offers "Servers…".
    std::optional<ScopeTarget> servers_target{};

    friend bool operator==(const AreaListEntry&, const AreaListEntry&) = default;
};

/// Which section of the list a group is; the window keeps its collapsed sections by it.
struct AreaListSectionKey {
    enum class Kind : std::uint8_t { Folder = 0, Loose = 1, Unassigned = 2 };
    Kind kind = Kind::Loose;
    /// Only for `Folder`; zero otherwise, so that equal sections compare equal.
    AtlasId atlas{};

    static AreaListSectionKey folder(const AtlasId& atlas) {
        return {.kind = Kind::Folder, .atlas = atlas};
    }
    friend auto operator<=>(const AreaListSectionKey&, const AreaListSectionKey&) = default;
};

/// One folder or loose list of the area list.
struct AreaListGroup {
    /// The heading of the folder row.
    std::string name;
    /// In display order.
    std::vector<AreaListEntry> entries;
    /// One of the window's own folders (or the loose maps): it has the folder menu.
    bool listed = false;
    AreaListSectionKey key;

    friend bool operator==(const AreaListGroup&, const AreaListGroup&) = default;
};

} // namespace tarvex_ui::windows::map_editor::area_list
