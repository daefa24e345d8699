#pragma once

#include "map_keys/map_scopes.hpp"
#include "pane_grid/state.hpp"
#include "windows/map_editor/mapper_handle.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace tarvex_ui::windows::map_editor {

struct SignInPressed {};
struct DismissSigninBanner {};
struct CloseDialog {};
struct PaneResized {
    tarvex_toolkit::pane_grid::SplitId split{};
    double ratio = 0.5;
};
/// The current map location of a session.
struct CurrentLocation {
    std::optional<std::int32_t> room_number;
    AreaId area;
};

struct MapCanvasMessage;
/// A message of the map canvas (shared: messages are copied into every handler).
struct MapView {
    std::shared_ptr<const MapCanvasMessage> message;
};
/// A label or shape made on the canvas in `area` has its id; none when storage refused it.
struct ItemCreated {
    AreaId area;
    std::optional<MapObjectId> id;
    bool shape = false;
};

using Message = std::variant<SignInPressed, DismissSigninBanner, CloseDialog, PaneResized,
                             CurrentLocation, MapView, ItemCreated>;

namespace request {
struct OpenAccountSettings {};
struct SetDisabledAreas {
    std::set<AreaId> areas;
};
struct ChangeMapScopes {
    std::vector<tarvex_records::map_keys::MapScopeChange> changes;
};
/// The user closed the sign-in banner; the settings remember it.
struct DismissSigninBanner {};
} // namespace request

using Request = std::variant<request::OpenAccountSettings, request::SetDisabledAreas,
                             request::ChangeMapScopes, request::DismissSigninBanner>;

} // namespace tarvex_ui::windows::map_editor
