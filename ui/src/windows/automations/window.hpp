#pragma once

#include "account/records/account_snapshot.hpp"
#include "element/element.hpp"
#include "sessions/session_records.hpp"
#include "subscription/subscription.hpp"
#include "window/settings.hpp"
#include "windows/app_context.hpp"
#include "windows/automations/request.hpp"
#include "windows/box.hpp"
#include "windows/window_update.hpp"

#include <memory>
#include <string>
#include <vector>

namespace tarvex_ui::looks {
struct AutomationsLook;
}

/// An automations window as the application holds it: its state and messages boxed, so that
/// only the window's own sources compile them.
namespace tarvex_ui::windows::automations {

struct State;
/// One message of the window, as a type the box can name before it is complete.
struct Envelope;

} // namespace tarvex_ui::windows::automations

TARVEX_BOXES_COMPILED_APART(tarvex_ui::windows::automations);

namespace tarvex_ui::windows::automations {

/// What opening an automations window asks: the server whose automations it edits, and the
/// session it runs beside.
struct Open {
    sessions::SharedText server_name;
    sessions::SessionId session = 0;
};

/// The window's row of the application's window table.
struct Window {
    using StateBox = Box<State>;
    using MessageBox = Box<Envelope>;
    using Request = automations::Request;
    using Open = automations::Open;

    /// The window closes only when its update says so: unsaved edits hold the close button
    /// back.
    [[nodiscard]] static tarvex_toolkit::window::Settings settings();
    [[nodiscard]] static std::string title(const State& state);
    /// The window's own keys and close button, the runtime automations of its session, and
    /// the session's store snapshots while the store page is shown.
    [[nodiscard]] static tarvex_toolkit::subscription::Subscription<MessageBox>
    subscription(const State& state);
    [[nodiscard]] static WindowUpdate<MessageBox, Request> update(State& state, MessageBox message);
    /// The overview's dot follows the window's session among `sessions`.
    [[nodiscard]] static tarvex_toolkit::element::Element<MessageBox>
    view(const State& state, const sessions::SessionRecords& sessions);
    /// A window on the overview with nothing loaded yet; the host is the one the session
    /// connects to, when its server's settings could be read.
    [[nodiscard]] static StateBox open(const Open& open, const AppContext& context);
};

/// The server whose automations the window edits.
[[nodiscard]] const std::string& window_server_name(const State& window);
/// Binds the window to `session`, which it then runs beside.
void bind_session(State& window, sessions::SessionId session);

/// The window reads `account` from its next message on: the application tells each window of
/// every account it publishes, as the update never reads the cell.
void set_window_account(
    State& window,
    std::shared_ptr<const tarvex_cloud::account::records::CloudAccountSnapshot> account);
/// The account the window reads.
[[nodiscard]] const std::shared_ptr<const tarvex_cloud::account::records::CloudAccountSnapshot>&
window_account(const State& window);

/// The window draws in `look` from its next view on: its sections read the look from the
/// window's state, so the application tells each window of every look it builds anew.
void set_window_look(State& window, std::shared_ptr<const looks::AutomationsLook> look);
/// The look the window draws in.
[[nodiscard]] const std::shared_ptr<const looks::AutomationsLook>& window_look(const State& window);

/// The messages a window is opened with, in order, boxed.
[[nodiscard]] std::vector<Box<Envelope>> boxed_startup_messages();
/// The message that the browser was asked for a link.
[[nodiscard]] Box<Envelope> link_opened();

} // namespace tarvex_ui::windows::automations
