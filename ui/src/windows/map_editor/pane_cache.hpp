#pragma once

#include "element/element.hpp"
#include "looks/map_editor_look.hpp"
#include "mapper/published_snapshot.hpp"
#include "model/mapper_snapshot.hpp"
#include "windows/map_editor/message.hpp"

#include <cstdint>
#include <memory>
#include <optional>

namespace tarvex_ui::windows::map_editor {

/// What the side panes were last built from: the window's messages, the maps (with the areas
/// switched off) and their stores, the account and the look.
struct PaneInputs {
    std::uint64_t revision = 0;
    std::uint64_t inspector_revision = 0;
    tarvex_maps::model::SharedSnapshot snapshot;
    tarvex_maps::mapper::SharedMapStores stores;
    bool signed_in = false;
    /// Held, so that a look built later never takes its place in memory and passes for it.
    std::shared_ptr<const looks::MapEditorLook> look;

    friend bool operator==(const PaneInputs&, const PaneInputs&) = default;
};

/// The area list and the inspector as last built: a frame whose inputs are the same hands back
/// the same elements, which the reconciler then passes over. The area list does not follow
/// `inspector_revision`.
struct PaneCache {
    PaneInputs inputs;
    std::optional<tarvex_toolkit::element::Element<Message>> area_list;
    std::optional<tarvex_toolkit::element::Element<Message>> inspector;
};

} // namespace tarvex_ui::windows::map_editor
