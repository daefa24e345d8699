#pragma once

#include "app/cloud_account_state.hpp"
#include "app/window_table.hpp"
#include "element/geometry.hpp"
#include "looks/window_looks.hpp"
#include "map_keys/map_scopes.hpp"
#include "sessions/session_records.hpp"
#include "settings/settings.hpp"
#include "window/window_id.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ranges>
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
    /// The UTC clock, for the change times of map preferences; boot gives the real one, tests
    /// their own. Never empty once the application runs.
    std::function<std::chrono::system_clock::time_point()> now;
};

/// Everything the application keeps between messages.
struct AppState {
    CloudAccountState cloud;
    SessionRecords sessions;
    /// Window ids, the most recently focused first.
    std::vector<WindowId> window_order;
    std::unordered_map<WindowId, WindowGeometry> window_geometry;
    PaneDrag pane_drag;
    std::set<AreaId> disabled_areas;
    std::map<AreaId, tarvex_records::settings::MapAreaPref> area_prefs;
    std::set<AreaId> missing_areas;
    tarvex_records::map_keys::MapScopes map_scopes;
    /// What a copy in any map editor put there, for a paste in any other.
    std::shared_ptr<windows::map_editor::commands::ClipboardCell> map_clipboard =
        windows::map_editor::shared_clipboard();
    /// The user's settings as last applied; the one in-memory copy, which every change goes
    /// through before it is saved in the background.
    tarvex_records::settings::Settings settings;
    /// What the windows are drawn with: the settings' appearance, built again whenever it is
    /// published.
    looks::WindowLooks looks = looks::default_window_looks();
    /// Main windows the pane layout synchronisation keeps for itself.
    std::set<WindowId> layout_windows;
    /// Every open window, of every kind in the window table.
    AppWindows::Windows windows;
    AppServices services;
};

/// The state of window `id` when it is a window of kind `S`; none otherwise. `S` is the
/// window's own state type, which the window's `window.hpp` functions take.
template <typename S> [[nodiscard]] S* window_state(AppState& state, WindowId id) {
    const auto found = state.windows.find(id);
    if (found == state.windows.end()) return nullptr;
    auto* box = std::get_if<windows::Box<S>>(&found->second);
    return box ? &box->get() : nullptr;
}
template <typename S> [[nodiscard]] const S* window_state(const AppState& state, WindowId id) {
    const auto found = state.windows.find(id);
    if (found == state.windows.end()) return nullptr;
    const auto* box = std::get_if<windows::Box<S>>(&found->second);
    return box ? &box->get() : nullptr;
}

/// The windows of kind `S` in id order, as (id, state) pairs; a view into `state.windows`.
template <typename S> [[nodiscard]] auto windows_of(AppState& state) {
    return state.windows | std::views::filter([](const auto& entry) {
               return std::holds_alternative<windows::Box<S>>(entry.second);
           }) |
           std::views::transform([](auto& entry) {
               return std::pair<WindowId, S&>(entry.first,
                                              std::get<windows::Box<S>>(entry.second).get());
           });
}
template <typename S> [[nodiscard]] auto windows_of(const AppState& state) {
    return state.windows | std::views::filter([](const auto& entry) {
               return std::holds_alternative<windows::Box<S>>(entry.second);
           }) |
           std::views::transform([](const auto& entry) {
               return std::pair<WindowId, const S&>(entry.first,
                                                    std::get<windows::Box<S>>(entry.second).get());
           });
}

} // namespace tarvex_ui::app
