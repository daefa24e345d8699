#include "app/area_prefs.hpp"
#include "app/map_scope_updates.hpp"
#include "app/requests/requests.hpp"
#include "app/requests/settings_window.hpp"
#include "variant/overloaded.hpp"

#include <cassert>
#include <chrono>

namespace tarvex_ui::app::requests {
namespace {

namespace task = tarvex_toolkit::task;
namespace map_editor = windows::map_editor;
namespace settings_window = windows::settings;

} // namespace

AppTask handle_request(AppState& state, WindowId, map_editor::Request request) {
    namespace request_kind = map_editor::request;
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [&](request_kind::OpenAccountSettings) {
                std::vector<AppTask> tasks;
                auto settings = windows_of<settings_window::State>(state);
                if (!settings.empty()) {
                    tasks.push_back(task::done(AppMessage(message::Window{
                        (*settings.begin()).first,
                        settings_window::SelectSection{settings_window::Section::Account}})));
                }
                tasks.push_back(task::done(AppMessage(message::OpenSettingsWindow{})));
                return task::batch(std::move(tasks));
            },
            [&](request_kind::SetDisabledAreas areas) {
                assert(state.services.now && "the application is given its clock");
                const auto now =
                    std::chrono::time_point_cast<std::chrono::nanoseconds>(state.services.now());
                const auto changes = update_area_prefs(state.area_prefs, areas.areas, now);
                for (const auto& change : changes) {
                    state.missing_areas.erase(change.first);
                }
                state.disabled_areas = std::move(areas.areas);
                AppTask persist = persist_map_area_prefs(state);
                AppTask apply = apply_disabled_areas(state);
                if (!state.cloud.handle.account.load()->signed_in) {
                    return task::batch<AppMessage>({std::move(persist), std::move(apply)});
                }
                return task::batch<AppMessage>(
                    {std::move(persist), std::move(apply), push_area_prefs(state, changes)});
            },
            [&](request_kind::ChangeMapScopes changes) {
                for (const auto& change : changes.changes) {
                    tarvex_records::map_keys::map_scopes_apply_change(state.map_scopes, change);
                }
                return write_map_scopes(state);
            },
            [&](request_kind::DismissSigninBanner) {
                tarvex_records::settings::dismiss_signin_banner(state.settings);
                return save_settings(state);
            },
        },
        std::move(request));
}

} // namespace tarvex_ui::app::requests
