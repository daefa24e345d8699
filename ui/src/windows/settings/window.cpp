/*
 * Adapts the settings window to the boxed form in which the application holds its windows. A boxed
 * message is opened in update, its inner message goes to settings_window_update, and the resulting
 * update is boxed again; view boxes the messages of its elements in the same way. The account
 * snapshot is shared state of three sections and is replaced in all of them together.
 */
#include "windows/settings/window.hpp"

#include "looks/window_looks.hpp"
#include "windows/box_impl.hpp"
#include "windows/settings/message.hpp"
#include "windows/settings/state.hpp"
#include "windows/settings/update.hpp"
#include "windows/settings/view.hpp"

namespace tarvex_ui::windows {
// Instantiated here because State and Envelope are complete at this point, while window.hpp only
// forward-declares them.
template class Box<settings::State>;
template class Box<settings::Envelope>;
} // namespace tarvex_ui::windows

namespace tarvex_ui::windows::settings {

tarvex_toolkit::window::Settings Window::settings() {
    tarvex_toolkit::window::Settings settings;
    settings.size = {1024, 768};
    settings.min_size = tarvex_toolkit::element::Size{640, 480};
    settings.decorations = tarvex_toolkit::window::Decorations::System;
    return settings;
}

std::string Window::title(const State&) { return "tarvex settings"; }

tarvex_toolkit::subscription::Subscription<Box<Envelope>> Window::subscription(const State&) {
    return tarvex_toolkit::subscription::none<Box<Envelope>>();
}

WindowUpdate<Box<Envelope>, Request> Window::update(State& state, Box<Envelope> message) {
    return boxed_update<Envelope>(settings_window_update(state, std::move(message->message)));
}

tarvex_toolkit::element::Element<Box<Envelope>> Window::view(const State& state,
                                                             const looks::WindowLooks& looks) {
    // The look is dereferenced unchecked, so looks.settings must be set before the window is
    // drawn.
    return settings_window_view(state, *looks.settings).map(boxing<Envelope>());
}

Box<State> Window::open(const Open&, const AppContext& context) {
    return make_state(context.id, context.cloud, context.settings);
}

Box<Envelope> boxed(Message message) { return Envelope{std::move(message)}; }

void set_window_account(
    State& window,
    std::shared_ptr<const tarvex_cloud::account::records::CloudAccountSnapshot> account) {
    // The first two sections copy the pointer and the last takes it by move; moving earlier would
    // hand the later sections a null account.
    window.account.account = account;
    window.security.account = account;
    window.social.account = std::move(account);
}

const std::shared_ptr<const tarvex_cloud::account::records::CloudAccountSnapshot>&
window_account(const State& window) {
    return window.account.account;
}

Box<Envelope> select_account_section() { return boxed(SelectSection{Section::Account}); }

Box<Envelope> sign_out_finished(tarvex_cloud::cloud_api::SignOutEverywhereReport report) {
    return boxed(Account{account::SignOutFinished{report}});
}

} // namespace tarvex_ui::windows::settings
