#pragma once

#include "app/cloud_account_tasks.hpp"
#include "app/window_table.hpp"
#include "element/geometry.hpp"
#include "sessions/session_records.hpp"
#include "window/window_id.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_ui::app {

using tarvex_toolkit::element::Point;
using tarvex_toolkit::element::Size;
using tarvex_toolkit::window::WindowId;

/// What the toolkit observed of one window, or what a window query answered.
namespace window_event {
struct Position {
    std::optional<Point> position;
};
struct Opened {
    std::optional<Point> position;
    Size size;
};
struct Moved {
    Point position;
};
struct Resized {
    Size size;
};
struct Rescaled {
    float scale_factor = 1;
};
struct Focused {};
struct CursorMoved {
    Point position;
};
} // namespace window_event

using WindowEventKind =
    std::variant<window_event::Position, window_event::Opened, window_event::Moved,
                 window_event::Resized, window_event::Rescaled, window_event::Focused,
                 window_event::CursorMoved>;

/// The application's messages.
namespace message {
struct WindowClosed {
    WindowId id;
};
struct CloudAccount {
    CloudAccountEvent event;
};
struct RefreshSessionTick {};
/// A message of the window `id`, of the window's own kind.
struct Window {
    WindowId id;
    WindowMessage message;
};
struct HealthCheckTick {};
struct Session {
    SessionEvent event;
    SessionId session = 0;
};
struct SessionRecordUpdate {
    SessionRecordMessage message;
    SessionId session = 0;
};
/// Opens a window of the kind `open` is for; what the kind does when one is open already is
/// its own (`requests::open_window`).
struct OpenWindow {
    WindowOpen open;
};
/// The desktop opened window `id`, as `open` asked.
struct WindowOpened {
    WindowId id;
    WindowOpen open;
};
/// A main window exists on the desktop; its process-exit hook can be attached.
struct WindowHandleReady {
    WindowId id;
};
struct CurrentLocation {
    std::optional<std::int32_t> room_number;
    AreaId area;
};
struct FetchAreaPrefs {};
struct AreaPrefsFetched {
    cloud_account::CloudResult<std::vector<tarvex_records::settings::MapAreaPref>> result;
};
struct AreaPrefPushed {
    cloud_account::CloudResult<tarvex_cloud::cloud_api::AreaPref> result;
    AreaId area;
};
struct WindowEvent {
    WindowId id;
    WindowEventKind kind;
};
/// A file the update had written in the background; `error` when the write failed.
struct Persisted {
    std::string what;
    std::optional<std::string> error;
};
/// The browser was asked for the download page; `error` when it could not be started.
struct DownloadPageOpened {
    std::optional<std::string> error;
};
} // namespace message

using AppMessage =
    std::variant<message::WindowClosed, message::CloudAccount, message::RefreshSessionTick,
                 message::HealthCheckTick, message::Window, message::Session,
                 message::SessionRecordUpdate, message::OpenWindow, message::WindowOpened,
                 message::WindowHandleReady, message::CurrentLocation, message::FetchAreaPrefs,
                 message::AreaPrefsFetched, message::AreaPrefPushed, message::WindowEvent,
                 message::Persisted, message::DownloadPageOpened>;

/// Window `id`'s message as the application's.
[[nodiscard]] inline AppMessage window_message(WindowId id, WindowMessage message) {
    return AppMessage(message::Window{id, std::move(message)});
}

} // namespace tarvex_ui::app
