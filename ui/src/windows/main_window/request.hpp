#pragma once

#include "components/mapper_handle/mapper_handle.hpp"
#include "element/geometry.hpp"
#include "pane_grid/events.hpp"
#include "sessions/open_session.hpp"
#include "sessions/session_message.hpp"
#include "sessions/session_records.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

namespace tarvex_ui::windows::main_window {

/// The download page the update card and the out-of-date notice point to.
inline constexpr std::string_view kDownloadPageUrl = "https://tarvex.app/download";

/// What a main window asks of the application, which alone can act on other windows and
/// on the application state as a whole.
namespace request {
struct OpenAutomations {
    sessions::SharedText server_name;
    sessions::SessionId session = 0;
};
struct OpenMapEditor {
    components::SharedMapperHandle mapper;
    sessions::SharedText server_name;
};
/// A session's location, passed on to every open map editor.
struct MapLocation {
    std::optional<std::int32_t> room_number;
    sessions::AreaId area;
};
struct CloseSession {
    sessions::SessionId session = 0;
};
/// A message for one of the window's sessions: the application applies it to the session's
/// record and gives the window what follows (`from_session`).
struct UpdateSession {
    sessions::SessionId session = 0;
    sessions::SessionMessage message;
};
/// The user pressed the button of a session's map notice: the application acts on it and
/// clears the notice.
struct DismissNotice {
    sessions::SessionId session = 0;
};
struct PaneDragStarted {
    tarvex_toolkit::pane_grid::PaneId grid_pane{};
    sessions::SessionPaneId pane;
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
                 request::CloseSession, request::UpdateSession, request::DismissNotice,
                 request::PaneDragStarted, request::PaneDropped, request::PaneDragCanceled,
                 request::PaneReceived, request::OpenSettings, request::OpenDownloadPage,
                 request::RemindUpgradeLater, request::SkipUpgradeVersion, request::OpenSession>;

} // namespace tarvex_ui::windows::main_window
