#pragma once

#include "app/session_records.hpp"
#include "cloud_account/account.hpp"
#include "element/geometry.hpp"
#include "models/map_scopes.hpp"
#include "models/settings.hpp"
#include "window/window_id.hpp"
#include "windows/automations/window.hpp"
#include "windows/main_window/window.hpp"
#include "windows/map_editor/window.hpp"
#include "windows/settings_window/settings_window.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace tarvex_ui::app {

using tarvex_toolkit::element::Point;
using tarvex_toolkit::element::Size;
using tarvex_toolkit::window::WindowId;

/// What the application last learnt of one window.
struct WindowGeometry {
    std::optional<Point> position;
    std::optional<Point> cursor;
    Size size{0, 0};
    float scale_factor = 1;
};

enum class PaneDragPhase { AwaitingCursor, CursorKnown, None };

/// A pane being dragged between main windows.
struct PaneDrag {
    WindowId source_window{};
    std::uint64_t source_handle = 0;
    SessionPaneId pane;
    PaneDragPhase phase = PaneDragPhase::None;
    Point cursor{0, 0};
};

/// What the update needs of the world beyond the state, passed in so it stays testable.
struct AppServices {
    /// The home folder for files the update writes; none when it could not be found.
    std::optional<std::filesystem::path> home;
    /// The UTC clock, for the change times of map preferences.
    std::function<std::chrono::system_clock::time_point()> now;
};

/// Everything the application keeps between messages.
struct AppState {
    cloud_account::CloudAccountState cloud;
    SessionRecords sessions;
    /// Window ids, the most recently focused first.
    std::vector<WindowId> window_order;
    std::unordered_map<WindowId, WindowGeometry> window_geometry;
    PaneDrag pane_drag;
    std::set<AreaId> disabled_areas;
    std::map<AreaId, tarvex_core::models::MapAreaPref> area_prefs;
    std::set<AreaId> missing_areas;
    tarvex_core::models::MapScopes map_scopes;
    /// The user's settings as last applied; the one in-memory copy, which every change goes
    /// through before it is saved in the background.
    tarvex_core::models::Settings settings;
    /// Main windows the pane layout synchronisation keeps for itself.
    std::set<WindowId> layout_windows;
    std::map<WindowId, windows::main_window::State> main_windows;
    std::map<WindowId, windows::automations::State> automations_windows;
    std::map<WindowId, windows::map_editor::State> map_editor_windows;
    std::map<WindowId, windows::settings_window::State> settings_windows;
    AppServices services;
};

} // namespace tarvex_ui::app
