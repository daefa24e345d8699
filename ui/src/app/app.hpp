#pragma once

#include "account/client/account_handle.hpp"
#include "app/app_message.hpp"
#include "app/app_state.hpp"
#include "credentials/credential_store.hpp"
#include "element/element.hpp"
#include "runner/application.hpp"
#include "subscription/subscription.hpp"
#include "task/task.hpp"
#include "window/settings.hpp"
#include "window/style.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

namespace tarvex_ui::app {

using AppTask = tarvex_toolkit::task::Task<AppMessage>;

/// The program's version, as the sign-in banner's dismissal records it.
inline constexpr std::string_view kProgramVersion = "0.4.1";

/// What boot reads from and talks to.
struct BootOptions {
    /// Where the token restore looks first; borrowed for the boot only.
    tarvex_platform::credentials::CredentialStore* credential_store = nullptr;
    /// The home folder, as the program entry found it; none when there is none.
    std::optional<std::filesystem::path> home;
};

/// The first state: reads settings, map preferences and scopes, migrates the shared local map
/// store, restores the cloud session, and returns the tasks that open the first main window
/// and start the cloud calls the restored session allows. Runs on the GUI thread before any
/// window exists; never fails.
/// `secrets` is the credential store that sign-ins and sign-outs use after boot; when given, the
/// token restore uses it too. Without one, tokens live only in the fallback file.
[[nodiscard]] std::pair<AppState, AppTask>
app_boot(BootOptions options,
         std::shared_ptr<tarvex_platform::credentials::CredentialStore> secrets = nullptr);

/// Handles one message: routes window messages to their window, opens and closes windows,
/// and carries session traffic. Pure apart from `state`: effects are returned as tasks.
[[nodiscard]] AppTask app_update(AppState& state, AppMessage message);

/// The elements of the window `id`: its kind's view with every message tagged with the id.
[[nodiscard]] tarvex_toolkit::element::Element<AppMessage> app_view(const AppState& state,
                                                                    WindowId id);

/// Everything that should run in the background for `state`.
[[nodiscard]] tarvex_toolkit::subscription::Subscription<AppMessage>
app_subscription(const AppState& state);

/// The window's title.
[[nodiscard]] std::string app_title(const AppState& state, WindowId id);

/// The window's base colours, so widgets that draw no background of their own sit on the
/// window's theme: the chosen palette's in a main window, the default design's elsewhere.
[[nodiscard]] tarvex_toolkit::window::WindowStyle app_style(const AppState& state, WindowId id);

/// The application as the toolkit's runner drives it.
[[nodiscard]] tarvex_toolkit::runner::Application<AppState, AppMessage>
application(BootOptions options,
            std::shared_ptr<tarvex_platform::credentials::CredentialStore> secrets = nullptr);

} // namespace tarvex_ui::app
