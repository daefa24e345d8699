#pragma once

#include "app/session_records.hpp"
#include "element/geometry.hpp"
#include "pane_grid/events.hpp"
#include "sessions/open_session.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

namespace tarvex_ui::windows::map_editor {
class MapperHandle;
}

namespace tarvex_ui::windows::main_window {

/// The download page the update card and the out-of-date notice point to.
inline constexpr std::string_view kDownloadPageUrl = "https://tarvex.app/download";

/// What a main window asks of the application, which alone can act on other windows and
/// on the application state as a whole.
namespace request {
struct OpenAutomations {
    app::SharedText server_name;
    app::SessionId session = 0;
};
struct OpenMapEditor {
    std::shared_ptr<map_editor::MapperHandle> mapper;
    app::SharedText server_name;
};
/// A session's location, passed on to every open map editor.
struct MapLocation {
    std::optional<std::int32_t> room_number;
    app::AreaId area;
};
struct CloseSession {
    app::SessionId session = 0;
};
/// The user pressed the button of a session's map notice: the application acts on it and
/// clears the notice.
struct DismissNotice {
    app::SessionId session = 0;
};
struct PaneDragStarted {
    tarvex_toolkit::pane_grid::PaneId grid_pane{};
    app::SessionPaneId pane;
};
struct PaneDropped {};
struct PaneDragCanceled {
    tarvex_toolkit::pane_grid::PaneId grid_pane{};
    /// Where the pane was let go, when the toolkit knows.
    std::optional<tarvex_toolkit::element::Point> screen_position;
};
/// Move the dragged pane of another window here.
struct PaneReceived {
    tarvex_toolkit::pane_grid::Received received;
};
struct OpenSettings {};
struct OpenDownloadPage {};
struct RemindUpgradeLater {};
struct SkipUpgradeVersion {};
/// Open the session whose files were read, with this window's session services; the window
/// hears `SessionOpened`.
struct OpenSession {
    sessions::PreparedSession prepared;
};
} // namespace request

using Request =
    std::variant<request::OpenAutomations, request::OpenMapEditor, request::MapLocation,
                 request::CloseSession, request::DismissNotice, request::PaneDragStarted,
                 request::PaneDropped, request::PaneDragCanceled, request::PaneReceived,
                 request::OpenSettings, request::OpenDownloadPage, request::RemindUpgradeLater,
                 request::SkipUpgradeVersion, request::OpenSession>;

} // namespace tarvex_ui::windows::main_window
