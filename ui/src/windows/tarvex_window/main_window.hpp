#pragma once

#include "cloud_account/account.hpp"
#include "element/element.hpp"
#include "lib/session_records.hpp"
#include "sessions/open_session.hpp"
#include "sessions/session_message.hpp"
#include "subscription/subscription.hpp"
#include "window/window_id.hpp"
#include "windows/window_update.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tarvex_ui::windows::map_editor {
class Mapper;
}

namespace tarvex_ui::windows::tarvex_window {

using tarvex_toolkit::window::WindowId;

/// One main window: its own title bar and the session panes it shows.
struct State {
    WindowId id{};
    cloud_account::CloudAccountHandle cloud;
    /// The session panes the window shows, in layout order.
    std::vector<lib::SessionPaneId> panes;
    /// The session whose input line the window focuses.
    std::optional<lib::SessionId> active_session;
    /// The active session before the last change.
    std::optional<lib::SessionId> previous_session;
    /// How sessions are opened: the id counter, settings and credential store all windows
    /// share.
    std::shared_ptr<sessions::SessionServices> services = sessions::shared_session_services();
    bool maximized = false;
};

struct TitleBarPressed {};
struct MinimizePressed {};
struct MaximizePressed {};
struct ClosePressed {};
struct SettingsPressed {};
/// The window system resized a window; the update asks whether it is now maximized.
struct WindowResized {
    WindowId window{};
};
struct MaximizedChanged {
    bool maximized = false;
};

/// A message of one of the window's sessions, from its pane or its own tasks.
struct Session {
    lib::SessionId session = 0;
    sessions::SessionMessage message;
};
/// Make the session the window's active one, focusing its input line when it is shown here.
struct FocusSession {
    lib::SessionId session = 0;
};
/// The user chose a server and profile to connect to, or to open offline.
struct OpenSession {
    std::string server;
    std::string profile;
    bool connect = false;
};
/// The files of a session to open were read.
struct SessionPrepared {
    sessions::PreparedSession prepared;
};

using Message = std::variant<TitleBarPressed, MinimizePressed, MaximizePressed, ClosePressed,
                             SettingsPressed, WindowResized, MaximizedChanged, Session,
                             FocusSession, OpenSession, SessionPrepared>;

/// What a main window asks of the application.
namespace request {
struct OpenAutomations {
    lib::SharedText server_name;
    lib::SessionId session = 0;
};
struct OpenMapEditor {
    std::shared_ptr<map_editor::Mapper> mapper;
    lib::SharedText server_name;
};
struct ShowLocation {
    std::optional<std::int32_t> room_number;
    lib::AreaId area;
};
struct CloseSession {
    lib::SessionId session = 0;
};
struct StartPaneDrag {
    std::uint64_t source_handle = 0;
    lib::SessionPaneId pane;
};
struct CancelPaneDrag {};
struct DropPane {
    std::uint64_t source_handle = 0;
};
struct OpenSettings {};
struct OpenDownloadPage {};
struct CloseUpgradeBanner {};
struct DismissUpgrade {};
} // namespace request

using MainWindowRequest =
    std::variant<request::OpenAutomations, request::OpenMapEditor, request::ShowLocation,
                 request::CloseSession, request::StartPaneDrag, request::CancelPaneDrag,
                 request::DropPane, request::OpenSettings, request::OpenDownloadPage,
                 request::CloseUpgradeBanner, request::DismissUpgrade>;

using Update = WindowUpdate<Message, MainWindowRequest>;

/// A new main window with no panes.
[[nodiscard]] State make_state(WindowId id, cloud_account::CloudAccountHandle cloud);

[[nodiscard]] Update main_window_update(State& state, Message message, lib::SessionStore& sessions);

[[nodiscard]] tarvex_toolkit::element::Element<Message>
main_window_view(const State& state, const lib::SessionStore& sessions);

/// The window's background sources: its resize events.
[[nodiscard]] tarvex_toolkit::subscription::Subscription<Message>
main_window_subscription(const State& state);

/// Every (session, pane) the window's layout shows, in layout order.
[[nodiscard]] std::vector<lib::SessionPaneId> collect_leaves(const State& state);

} // namespace tarvex_ui::windows::tarvex_window
