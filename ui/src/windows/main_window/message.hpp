#pragma once

#include "components/connect_dialog/message.hpp"
#include "element/geometry.hpp"
#include "pane_grid/events.hpp"
#include "sessions/open_session.hpp"
#include "sessions/session_message.hpp"
#include "sessions/session_records.hpp"
#include "window/settings.hpp"
#include "window/window_id.hpp"
#include "windows/box.hpp"
#include "windows/main_window/request.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace tarvex_ui::windows::main_window {

using tarvex_toolkit::window::WindowId;

namespace connect = components::connect_dialog;

/// The buttons and drag area of the title bar.
enum class TitleBarMessage : std::uint8_t {
    ConnectPressed,
    SettingsPressed,
    AutomationsPressed,
    MapEditorPressed,
    MenuPressed,
    MoveWindow,
    Minimize,
    ToggleMaximize,
    CloseWindow,
};

/// How the connect dialog finished; none: it stays open.
using ConnectOutcome = std::optional<connect::Request>;

struct TitleBar {
    TitleBarMessage message{};
};
struct ConnectDialogMessage {
    connect::Message message;
};
struct ConnectDialogDone {
    ConnectOutcome outcome;
};
/// A press on the backdrop around the connect dialog.
struct CloseConnectDialog {};
/// Escape, Tab and Shift+Tab in a main window while its dialog is open.
struct CancelDialog {
    WindowId window{};
};
struct FocusNext {
    WindowId window{};
};
struct FocusPrevious {
    WindowId window{};
};
/// A window edge or corner, in the order of the toolkit's resize directions.
using ResizeEdge = std::uint8_t;
inline constexpr ResizeEdge kResizeTop = 0;
inline constexpr ResizeEdge kResizeBottom = 1;
inline constexpr ResizeEdge kResizeRight = 2;
inline constexpr ResizeEdge kResizeLeft = 3;
inline constexpr ResizeEdge kResizeTopRight = 4;
inline constexpr ResizeEdge kResizeTopLeft = 5;
inline constexpr ResizeEdge kResizeBottomRight = 6;
inline constexpr ResizeEdge kResizeBottomLeft = 7;

/// A resize handle along the window's edges was pressed.
struct ResizeHandlePressed {
    ResizeEdge edge = kResizeTop;
};
/// The window system resized a window; the update asks whether it is now maximized.
struct WindowResized {
    WindowId window{};
};
struct MaximizedChanged {
    bool maximized = false;
};
/// Make the session the window's active one, focusing its input line when it is shown here.
struct FocusSession {
    sessions::SessionId session = 0;
};
/// A message of one of the window's sessions, from its pane or its own tasks.
struct Session {
    sessions::SessionId session = 0;
    sessions::SessionMessage message;
};
/// Whether the panes of the window show their title bars, as the view drew them.
enum class PaneHeaders { Shown, Hidden };
/// The pane grid's area was laid out at a new size.
struct GridResized {
    tarvex_toolkit::element::Size size;
};
struct PaneClicked {
    tarvex_toolkit::pane_grid::PaneId pane{};
    PaneHeaders headers = PaneHeaders::Shown;
};
struct PaneDragged {
    tarvex_toolkit::pane_grid::DragEvent event;
};
struct PaneResized {
    tarvex_toolkit::pane_grid::ResizeEvent event;
};
/// The grid took a pane dragged out of another window's grid.
struct PaneReceived {
    tarvex_toolkit::pane_grid::Received received;
};
struct TogglePaneHidden {
    sessions::SessionPaneId pane;
};
struct OpenSettings {};
struct OpenDownloadPage {};
struct RemindUpgradeLater {};
struct SkipUpgradeVersion {};
/// The files of a session to open were read off the GUI thread.
struct SessionPrepared {
    sessions::PreparedSession prepared;
};
/// The application opened the session this window asked for.
struct SessionOpened {
    sessions::SessionId session = 0;
};

using Message =
    std::variant<TitleBar, ConnectDialogMessage, ConnectDialogDone, CloseConnectDialog,
                 CancelDialog, FocusNext, FocusPrevious, ResizeHandlePressed, WindowResized,
                 MaximizedChanged, FocusSession, Session, GridResized, PaneClicked, PaneDragged,
                 PaneResized, TogglePaneHidden, PaneReceived, OpenSettings, OpenDownloadPage,
                 RemindUpgradeLater, SkipUpgradeVersion, SessionPrepared, SessionOpened>;

/// The window's message under a name of its own, which the application's box of it declares
/// ahead.
struct Envelope {
    Message message;
};

/// `message` boxed, for a send from outside the window.
[[nodiscard]] Box<Envelope> boxed(Message message);

} // namespace tarvex_ui::windows::main_window
