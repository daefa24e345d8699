#pragma once

#include "account/records/account_snapshot.hpp"
#include "element/element.hpp"
#include "sessions/session_message.hpp"
#include "sessions/session_records.hpp"
#include "subscription/subscription.hpp"
#include "window/settings.hpp"
#include "window/window_id.hpp"
#include "windows/app_context.hpp"
#include "windows/box.hpp"
#include "windows/main_window/request.hpp"
#include "windows/window_update.hpp"

#include <memory>
#include <string>
#include <vector>

namespace tarvex_ui::looks {
struct WindowLooks;
}
namespace tarvex_ui::pane_layout {
struct PaneLayout;
}
namespace tarvex_ui::sessions {
struct SessionServices;
}

/// A main window as the application holds it: its state and messages boxed, so that only the
/// window's own sources compile them.
namespace tarvex_ui::windows::main_window {

using tarvex_toolkit::window::WindowId;

struct State;
/// One message of the window, as a type the box can name before it is complete.
struct Envelope;

} // namespace tarvex_ui::windows::main_window

TARVEX_BOXES_COMPILED_APART(tarvex_ui::windows::main_window);

namespace tarvex_ui::windows::main_window {

/// Opening a main window asks for nothing: every one starts alike.
struct Open {};

/// The window's row of the application's window table.
struct Window {
    using StateBox = Box<State>;
    using MessageBox = Box<Envelope>;
    using Request = main_window::Request;
    using Open = main_window::Open;

    /// A frameless window: the view draws its title bar and resize grips.
    [[nodiscard]] static tarvex_toolkit::window::Settings settings();
    [[nodiscard]] static std::string title(const State& state);
    /// The window's resize events and, while its dialog is open, the Escape, Tab and
    /// Shift+Tab keys that no widget used.
    [[nodiscard]] static tarvex_toolkit::subscription::Subscription<MessageBox>
    subscription(const State& state);
    [[nodiscard]] static WindowUpdate<MessageBox, Request>
    update(State& state, MessageBox message, const sessions::SessionRecords& sessions);
    [[nodiscard]] static tarvex_toolkit::element::Element<MessageBox>
    view(const State& state, const sessions::SessionRecords& sessions,
         const looks::WindowLooks& looks);
    /// A window with no panes, in menu mode.
    [[nodiscard]] static StateBox open(const Open& open, const AppContext& context);
};

/// The window's columns of session panes and what its grid shows of them.
[[nodiscard]] pane_layout::PaneLayout& window_layout(State& window);
[[nodiscard]] const pane_layout::PaneLayout& window_layout(const State& window);

/// Every (session, pane) the window's layout holds, column by column.
[[nodiscard]] std::vector<sessions::SessionPaneId> collect_leaves(const State& window);

/// How the window opens sessions: the id counter, settings and credential store all windows
/// share.
[[nodiscard]] sessions::SessionServices& session_services(State& window);

/// A window for a pane dragged out of another: out of menu mode, showing `pane` alone.
[[nodiscard]] Box<State>
detached_window(WindowId id,
                std::shared_ptr<const tarvex_cloud::account::records::CloudAccountSnapshot> account,
                sessions::SessionPaneId pane);

/// The window shows `account` from its next view on: the application tells each main window
/// of every account it publishes, as the view never reads the cell.
void set_window_account(
    State& window,
    std::shared_ptr<const tarvex_cloud::account::records::CloudAccountSnapshot> account);
/// The account the window shows.
[[nodiscard]] const std::shared_ptr<const tarvex_cloud::account::records::CloudAccountSnapshot>&
window_account(const State& window);

/// The message that makes `session` the window's active one.
[[nodiscard]] Box<Envelope> focus_session(sessions::SessionId session);
/// The message that `message` came from `session`'s own views or tasks.
[[nodiscard]] Box<Envelope> from_session(sessions::SessionId session,
                                         sessions::SessionMessage message);
/// The message that the session the window asked for is open.
[[nodiscard]] Box<Envelope> session_opened(sessions::SessionId session);

} // namespace tarvex_ui::windows::main_window
