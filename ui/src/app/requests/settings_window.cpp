#include "app/requests/settings_window.hpp"

#include "app/app.hpp"
#include "app/area_prefs.hpp"
#include "app/cloud_results.hpp"
#include "app/persist.hpp"
#include "app/requests/requests.hpp"
#include "cloud_api/account_records.hpp"
#include "looks/window_looks.hpp"
#include "settings/settings.hpp"
#include "variant/overloaded.hpp"
#include "window/operations.hpp"
#include "windows/map_editor/window.hpp"
#include "windows/settings/request.hpp"
#include "windows/settings/window.hpp"

namespace tarvex_ui::app::requests {
namespace {

namespace task = tarvex_toolkit::task;
namespace settings_window = windows::settings;
namespace outcome = settings_window::request;
using AppTask = task::Task<AppMessage>;

AppTask signed_in(AppState& state, outcome::SignedIn in) {
    const cloud_account::CloudAccountHandle& handle = state.cloud.handle;
    handle.slot().publish(cloud_account::CloudCredential{in.session.session_token});
    state.cloud.current_session.reset();
    // The sign-in's answer says whether a nickname is still to be claimed; the profile it
    // carries may not show the verification that implies it.
    tarvex_records::settings::AccountInfo info =
        tarvex_cloud::cloud_api::account_info_from_profile(in.session.user);
    info.needs_nickname = in.session.needs_nickname;
    AppTask profile = persist_account_info(state, info);
    auto snapshot = *handle.account.load();
    snapshot.signed_in = true;
    // The out-of-date flag is about this program, not the account: a sign-in keeps it.
    snapshot.refreshing = false;
    handle.account.publish(std::move(snapshot));
    // The token store reports its own failure, as a warning of the cloud account.
    AppTask token =
        persist_in_background("session token", [tokens = state.cloud.tokens,
                                                token = std::move(in.session.session_token)] {
            tokens.save(token);
            return tarvex_platform::Result<void>();
        });
    notify_mappers_account_changed(state);
    state.missing_areas.clear();
    AppTask fetch = fetch_area_prefs(state);
    return task::batch<AppMessage>({std::move(token), std::move(profile), std::move(fetch)});
}

// Forgets the credential here at once; the service is asked to end the session with the
// credential taken before, and the window hears how that went.
AppTask signed_out(AppState& state, WindowId window, outcome::SignedOut out) {
    const auto credential = state.cloud.handle.slot().credential();
    AppTask remote = start_sign_out_task(state.cloud.handle, credential, out.everywhere,
                                         state.cloud.current_session)
                         .map([window](SignOutReport report) {
                             return AppMessage(message::Window{
                                 window, settings_window::sign_out_finished(report)});
                         });
    AppTask local = sign_out_locally(state, "signed out by the user", /*asked_for=*/true);
    return task::batch<AppMessage>({std::move(remote), std::move(local)});
}

// Without a credential there is no profile to fetch, and nothing says one is being fetched.
AppTask refresh_account_profile(AppState& state) {
    const cloud_account::CloudAccountHandle& handle = state.cloud.handle;
    if (!handle.slot().credential()) return {};
    auto snapshot = *handle.account.load();
    snapshot.refreshing = true;
    handle.account.publish(std::move(snapshot));
    return start_fetch_me_task(handle).map([](CloudAccountEvent event) {
        return AppMessage(message::CloudAccount{std::move(event)});
    });
}

AppTask settings_changed(AppState& state, outcome::SettingsChanged changed) {
    changed.edit(state.settings);
    state.cloud.upgrade_prompt_allowed = state.settings.auto_check_for_updates;
    refresh_upgrade_prompt(state);
    state.looks = looks::window_looks(looks::publish_appearance_prefs(state.settings));
    std::vector<AppTask> tasks;
    tasks.push_back(save_settings(state));
    if (changed.delete_update_check_seed && state.services.home) {
        tasks.push_back(
            persist_in_background("update check seed removal", [home = *state.services.home] {
                tarvex_records::settings::delete_update_check_seed(home);
                return tarvex_platform::Result<void>();
            }));
    }
    tasks.push_back(forward_settings_to_sessions(state, state.settings));
    return task::batch<AppMessage>(std::move(tasks));
}

} // namespace

AppTask handle_request(AppState& state, WindowId window, settings_window::Request result) {
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [&](outcome::SignedIn& in) { return signed_in(state, std::move(in)); },
            [&](outcome::SignedOut& out) { return signed_out(state, window, out); },
            [&](outcome::AccountInfoChanged& changed) {
                return persist_account_info(
                    state, tarvex_cloud::cloud_api::account_info_from_profile(changed.profile));
            },
            [&](outcome::RefreshProfile&) { return refresh_account_profile(state); },
            [&](outcome::SettingsChanged& changed) {
                return settings_changed(state, std::move(changed));
            },
            [&](outcome::SessionRejected&) {
                return sign_out_locally(state, "cloud session rejected; signed out locally",
                                        /*asked_for=*/false);
            },
        },
        result);
}

AppTask forward_settings_to_sessions(const AppState& state,
                                     const tarvex_records::settings::Settings& settings) {
    std::vector<AppTask> tasks;
    tasks.reserve(state.sessions.size());
    for (const auto& [id, record] : state.sessions) {
        tasks.push_back(task::done(AppMessage(message::SessionRecordUpdate{
            record_message::Session{sessions::session_message::SettingsChanged{settings}}, id})));
    }
    return task::batch<AppMessage>(std::move(tasks));
}

void notify_mappers_account_changed(const AppState& state) {
    wake_session_mappers(state.sessions);
    for (const auto& [id, editor] : windows_of<windows::map_editor::State>(state)) {
        if (const auto& mapper = windows::map_editor::editor_mapper(editor)) {
            mapper->account_changed();
        }
    }
}

AppTask save_settings(AppState& state) {
    tarvex_records::settings::Settings& settings = state.settings;
    settings.map_area_prefs.clear();
    settings.disabled_map_areas.clear();
    for (const auto& [area, pref] : state.area_prefs) {
        settings.map_area_prefs.push_back(pref);
        if (pref.disabled) settings.disabled_map_areas.push_back(area);
    }
    if (!state.services.home) return {};
    return persist_in_background("settings", [home = *state.services.home, settings] {
        return tarvex_records::settings::settings_save(home, settings);
    });
}

// One settings window: asking again raises it.
AppTask open_window(AppState& state, settings_window::Open open) {
    if (auto settings = windows_of<settings_window::State>(state); !settings.empty()) {
        return tarvex_toolkit::window::gain_focus((*settings.begin()).first);
    }
    return open_desktop_window(open);
}

AppTask window_opened(AppState&, WindowId, const settings_window::Open&) { return {}; }

} // namespace tarvex_ui::app::requests
