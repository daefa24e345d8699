#pragma once

#include "element/element.hpp"
#include "looks/map_editor_look.hpp"
#include "map/area.hpp"
#include "windows/map_editor/message.hpp"
#include "windows/map_editor/state.hpp"
#include "windows/map_editor/sync_counts.hpp"

#include <cstdint>
#include <optional>

namespace tarvex_ui::windows::map_editor {

/// The strip over the canvas: the four tools, the level stepper, at the right edge the badge of
/// an area not used to find the player, the sync chip (a button that syncs at once while
/// nothing waits) and undo and redo.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
map_editor_toolbar_view(const State& state, const looks::MapEditorLook& look);

/// Which actions on the shown map the toolbar offers. They all go through the cloud, so none
/// shows for a map the cloud does not keep.
struct MapActions {
    /// The secrets list, duplicating and transferring: the user's own map.
    bool own = false;
    /// "Share": the owner's, or a user's who may re-share it.
    bool share = false;
    /// "Copy to my maps": a shared map that may be copied.
    bool copy = false;
};
[[nodiscard]] MapActions map_actions(const std::optional<tarvex_cloud::map::AreaAccess>& access,
                                     bool in_cloud);

/// `control` with `tip` shown below it while hovered, as every button of the editor has it.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
with_tooltip(tarvex_toolkit::element::Element<Message> control, std::string tip,
             const looks::MapEditorLook& look);

/// The chip of the sync queue: "syncing {}" while operations are on their way, else
/// "{} failed" or "Sync", pressable to sync at once.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
sync_chip_view(const SyncCounts& counts, const looks::MapEditorLook& look);

} // namespace tarvex_ui::windows::map_editor
