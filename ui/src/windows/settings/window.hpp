#pragma once

#include "account/client/account_handle.hpp"
#include "account/records/account_snapshot.hpp"
#include "cloud_api/account_client.hpp"
#include "element/element.hpp"
#include "subscription/subscription.hpp"
#include "window/settings.hpp"
#include "windows/app_context.hpp"
#include "windows/box.hpp"
#include "windows/settings/request.hpp"
#include "windows/window_update.hpp"

#include <memory>
#include <string>

namespace tarvex_ui::looks {
struct WindowLooks;
}

/// The settings window as the application holds it: its state and messages boxed, so that
/// only the window's own sources compile them.
namespace tarvex_ui::windows::settings {

struct State;
/// One message of the window, as a type the box can name before it is complete.
struct Envelope;

} // namespace tarvex_ui::windows::settings

TARVEX_BOXES_COMPILED_APART(tarvex_ui::windows::settings);

namespace tarvex_ui::windows::settings {

/// Opening the settings window asks for nothing: it shows the application's settings.
struct Open {};

/// The window's row of the application's window table.
struct Window {
    using StateBox = Box<State>;
    using MessageBox = Box<Envelope>;
    using Request = settings::Request;
    using Open = settings::Open;

    /// How the window opens: framed by the desktop, no smaller than its pages need.
    [[nodiscard]] static tarvex_toolkit::window::Settings settings();
    [[nodiscard]] static std::string title(const State& state);
    /// The window listens to nothing: every answer it waits for comes from its own tasks.
    [[nodiscard]] static tarvex_toolkit::subscription::Subscription<MessageBox>
    subscription(const State& state);
    [[nodiscard]] static WindowUpdate<MessageBox, Request> update(State& state, MessageBox message);
    [[nodiscard]] static tarvex_toolkit::element::Element<MessageBox>
    view(const State& state, const looks::WindowLooks& looks);
    /// The settings' values in the inputs, the nickname from the account, the Account section.
    [[nodiscard]] static StateBox open(const Open& open, const AppContext& context);
};

/// The window's sections read `account` from the next message on: the application tells each
/// settings window of every account it publishes, as the updates never read the cell.
void set_window_account(
    State& window,
    std::shared_ptr<const tarvex_cloud::account::records::CloudAccountSnapshot> account);
/// The account the window's sections read.
[[nodiscard]] const std::shared_ptr<const tarvex_cloud::account::records::CloudAccountSnapshot>&
window_account(const State& window);

/// The message that shows the Account section.
[[nodiscard]] Box<Envelope> select_account_section();
/// The message that ending the session at the service went as `report` says.
[[nodiscard]] Box<Envelope>
sign_out_finished(tarvex_cloud::cloud_api::SignOutEverywhereReport report);

} // namespace tarvex_ui::windows::settings
