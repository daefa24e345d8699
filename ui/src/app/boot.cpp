#include "app/app.hpp"
#include "app/requests/requests.hpp"
#include "build/build_info.hpp"
#include "looks/window_looks.hpp"
#include "map_element/map_view_surface.hpp"
#include "map_keys/map_scopes.hpp"
#include "packages/client/package_api_client.hpp"
#include "program_engine.hpp"
#include "record_files/credential_entries.hpp"
#include "record_files/home_dir.hpp"
#include "sessions/local_map_migration.hpp"
#include "sessions/open_session.hpp"
#include "settings/account.hpp"
#include "settings/settings.hpp"
#include "window/operations.hpp"

#include <chrono>

namespace tarvex_ui::app {
namespace {

namespace records = tarvex_records;

namespace task = tarvex_toolkit::task;
namespace window = tarvex_toolkit::window;
using records::settings::MapAreaPref;

// How long a session's package request may go without a byte from the registry: the registry
// answers in well under a second, and a session waiting on it loads no packages meanwhile.
constexpr std::chrono::seconds kRegistryStall{8};

std::map<AreaId, MapAreaPref> area_prefs_of(const records::settings::Settings& settings) {
    std::map<AreaId, MapAreaPref> prefs;
    if (!settings.map_area_prefs.empty()) {
        for (const MapAreaPref& pref : settings.map_area_prefs) {
            prefs.insert_or_assign(pref.area_id, pref);
        }
        return prefs;
    }
    // Older settings kept only the disabled areas; they count as disabled since the epoch.
    for (const AreaId& area : settings.disabled_map_areas) {
        prefs.insert_or_assign(area,
                               MapAreaPref{area, true, tarvex_platform::date_time::UtcTime{}});
    }
    return prefs;
}

std::optional<std::string> restore_token(const BootOptions& options,
                                         tarvex_platform::credentials::CredentialStore* secrets,
                                         const std::optional<std::filesystem::path>& home,
                                         const records::settings::Settings& settings) {
    tarvex_platform::credentials::CredentialStore* store =
        secrets ? secrets : options.credential_store;
    if (!store) return std::nullopt;
    const records::record_files::SecretContext context{.store = *store,
                                                       .home =
                                                           records::record_files::held_home(home),
                                                       .key = settings.secret_fallback_key};
    return records::settings::cloud_session_token_read(context);
}

AppTask cloud_event(Task<CloudAccountEvent> task) {
    return std::move(task).map([](CloudAccountEvent event) {
        return AppMessage(message::CloudAccount{std::move(event)});
    });
}

} // namespace

std::pair<AppState, AppTask>
app_boot(BootOptions options,
         std::shared_ptr<tarvex_platform::credentials::CredentialStore> secrets) {
    AppTask open_first = requests::open_desktop_window(windows::main_window::Open{});

    const std::optional<std::filesystem::path> home = options.home;
    const records::settings::Settings settings =
        home ? records::settings::settings_load(*home) : records::settings::settings_default();
    looks::WindowLooks looks = looks::window_looks(looks::publish_appearance_prefs(settings));

    AppState state{
        .cloud = {},
        .sessions = {},
        .window_order = {},
        .window_geometry = {},
        .pane_drag = {},
        .disabled_areas = {},
        .area_prefs = area_prefs_of(settings),
        .missing_areas = {},
        .map_scopes =
            home ? records::map_keys::map_scopes_load(*home) : records::map_keys::MapScopes{},
        .settings = settings,
        .looks = std::move(looks),
        .layout_windows = {},
        .windows = {},
        .services = {.home = home, .now = [] { return std::chrono::system_clock::now(); }}};
    for (const auto& [area, pref] : state.area_prefs) {
        if (pref.disabled) state.disabled_areas.insert(area);
    }
    if (home) sessions::migrate_local_map_store(*home);

    // The migration may have changed nothing the settings hold, but boot reads the cloud
    // address afresh in case the file changed while it ran.
    const records::settings::Settings current =
        home ? records::settings::settings_load(*home) : settings;
    state.settings = current;
    const std::string base_url =
        current.api_base_url.value_or(std::string(cloud_account::kDefaultApiBaseUrl));
    const std::optional<std::string> token = restore_token(options, secrets.get(), home, current);
    cloud_account::CredentialSlot slot(token ? std::optional(cloud_account::CloudCredential{*token})
                                             : std::nullopt);
    cloud_account::CloudApiClient window_client =
        tarvex_cloud::cloud_api::cloud_api_client_new(base_url, slot);
    window_client.http = tarvex_cloud::cloud_api::build_http_client(
        {.stall_timeout = std::chrono::seconds(current.cloud_stall_seconds)});
    auto client = std::make_shared<const cloud_account::CloudApiClient>(std::move(window_client));
    // Sessions resolve their packages with the account's credential, and a registry answer
    // announcing a newer program reaches the same upgrade banner.
    tarvex_cloud::packages::client::PackageApiClient packages =
        tarvex_cloud::packages::client::package_api_client_new(base_url, slot);
    packages.upgrade_notice = client->upgrade_notice;
    // A session loads its packages after the registry's answers: one that stops answering is
    // given up on soon, and the packages come from this device's copies.
    packages.http = tarvex_cloud::cloud_api::build_http_client({.stall_timeout = kRegistryStall});
    tarvex_engine::set_program_package_client(
        std::make_shared<const tarvex_cloud::packages::client::PackageApiClient>(
            std::move(packages)));
    const std::optional<records::settings::AccountInfo> stored =
        home ? records::settings::account_info_load(*home) : std::nullopt;
    state.cloud = CloudAccountState{
        .handle = {.client = std::move(client),
                   .account = cloud_records::AccountCell(
                       cloud_records::initial_snapshot(token.has_value(), stored))},
        .dismissed_upgrade_version = settings.dismissed_upgrade_version,
        .upgrade_banner_closed = false,
        .upgrade_prompt_allowed = settings.auto_check_for_updates,
        .tokens = {.store = secrets, .home = home, .key = current.secret_fallback_key},
        .current_session = std::nullopt};

    // Main windows open sessions and the connect dialog with these services: without the
    // store they have no keychain to keep auto-login passwords in, and without the home
    // nowhere to read servers and profiles from.
    sessions::shared_session_services()->credentials = secrets;
    // Scripts read their packages' secret parameters through the same store.
    tarvex_engine::set_program_secret_store(secrets);
    // Script widgets' MapView elements draw the session's map.
    tarvex_widgets::map_element::install_plain_map_view_surface();
    sessions::shared_session_services()->home = home;
    sessions::shared_session_services()->api_base_url = base_url;
    sessions::shared_session_services()->cloud_credential = slot;
    sessions::shared_session_services()->upgrade_notice = state.cloud.handle.upgrade_notice();

    std::vector<AppTask> tasks;
    tasks.push_back(std::move(open_first));
    if (token) {
        tasks.push_back(cloud_event(start_session_refresh_task(state.cloud.handle)));
        tasks.push_back(cloud_event(start_fetch_me_task(state.cloud.handle)));
    }
    tasks.push_back(start_area_prefs_fetch(state.cloud.handle)
                        .map([](cloud_account::CloudResult<std::vector<MapAreaPref>> result) {
                            return AppMessage(message::AreaPrefsFetched{std::move(result)});
                        }));
    if (settings.auto_check_for_updates) {
        tasks.push_back(cloud_event(start_health_check_task(state.cloud.handle)));
    }
    return {std::move(state), task::batch(std::move(tasks))};
}

} // namespace tarvex_ui::app
