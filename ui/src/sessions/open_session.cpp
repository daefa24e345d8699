/*
 * Opens a session in two steps, split so that the blocking work stays apart from the GUI state.
 * `prepare_session` does the disk work and returns plain values, falling back to defaults or empty
 * paths instead of failing. `open_session` consumes those values: it takes an id, builds the
 * mapper, the widget root, the parameters and the main buffer, and stores them as one record under
 * that id. The parameters, the buffer and the widget handles are shared between the record's data
 * and its stream, so the order in which they are copied and then moved matters.
 */
#include "sessions/open_session.hpp"

#include "extension/widget_ops.hpp"
#include "extension/widgets_extension.hpp"
#include "logging/log.hpp"
#include "map_keys/map_scopes.hpp"
#include "record_files/home_folders.hpp"
#include "server_config/profile.hpp"
#include "sessions/session_maps.hpp"
#include "sessions/session_stream.hpp"
#include "storage/local_store.hpp"

#include <cstdlib>
#include <string>
#include <system_error>

namespace tarvex_ui::sessions {
namespace {

namespace fs = std::filesystem;
namespace logging = tarvex_platform::logging;
namespace records = tarvex_records;
namespace config = tarvex_records::server_config;
namespace tb = terminal_buffer;

// A new folder only this user can enter, so no one else can plant or read cache files.
std::optional<fs::path> private_temp_folder() {
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    if (error) return std::nullopt;
    // `mkdtemp` replaces the six X characters in place, so after the call `pattern` holds the name
    // of the folder actually made.
    std::string pattern = (base / "tarvex-maps-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
    return fs::path(pattern);
}

// The server's map store below `root`; a server name that would lead out of it gets a
// private folder instead, so nothing is written outside.
fs::path local_store_below(const fs::path& root, const std::string& server) {
    auto store = tarvex_maps::storage::local_store_dir(root, server);
    if (store) return std::move(*store);
    logging::warn(logging::Target{"tarvex_ui::sessions"}, "No local map store for server '{}': {}",
                  server, store.error().full_text());
    if (auto temp = private_temp_folder()) return *temp / tarvex_maps::storage::kLocalStoreFolder;
    // Reached when the name was refused and no temporary folder could be made either; the caller
    // then gets an empty path.
    return {};
}

// Session 3 gets "session-input-3". The id must differ between sessions, as `open_session` focuses
// the new input line by it.
std::string input_id_of(SessionId id) { return "session-input-" + std::to_string(id); }

} // namespace

std::shared_ptr<SessionServices> shared_session_services() {
    // Built on the first call, which the language makes safe across threads; later calls return
    // the same instance. The instance's fields have no lock of their own.
    static const auto services = std::make_shared<SessionServices>();
    return services;
}

PreparedSession prepare_session(std::optional<fs::path> home, std::string server,
                                std::string profile, SessionStart start) {
    PreparedSession prepared{.server = std::move(server),
                             .profile = std::move(profile),
                             .caption = {},
                             .server_config = {},
                             .map_cache_dir = {},
                             .home = std::move(home),
                             .start = start};
    // Shadows the parameter on purpose of use: the parameter was moved from above, and a
    // moved-from optional still tests as engaged, so only `prepared.home` may be read here.
    if (const std::optional<fs::path>& home = prepared.home) {
        if (auto loaded =
                records::server_config::profile_load(*home, prepared.server, prepared.profile)) {
            prepared.caption = loaded->config.caption;
        }
        if (auto entry = config::load_server_config(*home, prepared.server)) {
            prepared.server_config = entry->config;
        } else {
            // The session still opens; connecting to port 1 of no host then fails visibly.
            logging::warn(logging::Target{"tarvex_ui::sessions"},
                          "Failed to load server config for '{}': {}", prepared.server,
                          entry.error().full_text());
            prepared.server_config.port = 1;
        }
        const records::map_keys::MapScopes scopes = records::map_keys::map_scopes_load(*home);
        prepared.hidden_atlases = records::map_keys::hidden_atlas_ids(scopes, prepared.server);
        prepared.hidden_areas = records::map_keys::hidden_area_ids(scopes, prepared.server);
        prepared.local_store_dir = local_store_below(*home, prepared.server);
        prepared.map_cache_dir = *home / records::record_files::kMapCacheFolder;
        std::error_code error;
        fs::create_directories(prepared.map_cache_dir, error);
        // A folder that already exists is no error. After a real failure the path stays set and
        // the session is still prepared.
        if (error) {
            logging::warn(logging::Target{"tarvex_maps::mapper"},
                          "Failed to create mapper cache directory {}: {}",
                          prepared.map_cache_dir.string(), error.message());
        }
    } else if (auto temp = private_temp_folder()) {
        // The temporary folder itself is the cache folder here, and the local store goes below it.
        // If making it fails, both paths stay empty.
        prepared.map_cache_dir = *temp;
        prepared.local_store_dir = local_store_below(*temp, prepared.server);
    } else {
        logging::warn(logging::Target{"tarvex_maps::mapper"},
                      "Failed to create a private mapper cache directory");
    }
    return prepared;
}

OpenedSession open_session(SessionOpening app, PreparedSession prepared) {
    // `app` is passed by value, but its counter and its session records are references, so the
    // caller sees both change. With the counter at 7, this session gets 7 and the next one 8.
    const SessionId id = app.next_session_id;
    app.next_session_id = id + 1;
    const records::settings::Settings defaults{};
    // May refer to the local `defaults`, so it must not be kept beyond this call; the record gets
    // its own shared settings further down.
    const records::settings::Settings& settings = app.settings ? *app.settings : defaults;

    // Takes the hidden sets and the cloud values out of `prepared` and `app` by move; they must
    // not be read after this call.
    SharedMapper mapper = open_session_mapper(SessionMapsOptions{
        .local_store_dir = prepared.local_store_dir,
        .cache_dir = prepared.map_cache_dir,
        .api_base_url = std::move(app.api_base_url),
        .credential = std::move(app.cloud_credential),
        .upgrade_notice = std::move(app.upgrade_notice),
        .disabled_areas = {settings.disabled_map_areas.begin(), settings.disabled_map_areas.end()},
        .hidden_atlases = std::move(prepared.hidden_atlases),
        .hidden_areas = std::move(prepared.hidden_areas),
    });
    WidgetVersion widget_version = make_widget_version();
    // The root is built over the same version handle that the stream below watches; with a
    // separate one, widget changes would not reach that stream.
    tarvex_widgets::widget::WidgetRoot widget_root(widget_version);
    // Shared as const by the record and its stream. The names and paths are copied from
    // `prepared`, and the lambda holds its own copy of the widget root, which is why the original
    // can be moved into the record later.
    auto params = std::make_shared<const SessionParams>(SessionParams{
        .server_name = SharedText(prepared.server),
        .profile_name = SharedText(prepared.profile),
        .profile_caption = SharedText(prepared.caption),
        .home = prepared.home,
        .map_cache_dir = prepared.map_cache_dir,
        .mapper = mapper,
        .clear_widgets =
            [root = widget_root](const tarvex_engine::PackageLoaded& loaded) mutable {
                tarvex_widgets::extension::remove_unloaded_package_widgets(root, loaded);
            },
        .widget_extensions =
            tarvex_widgets::extension::widgets_extension_factory(widget_root, mapper),
        .id = id,
    });
    auto main_buffer = std::make_shared<TerminalBuffer>(
        tb::terminal_buffer_new(tb::scrollback_row_limit(settings.scrollback_length)));

    SessionRecord record{
        .id = id,
        .server_name = params->server_name,
        .runtime_tx = std::nullopt,
        // The runtime's events, and a redraw whenever the scripts' widgets change.
        .stream =
            [params, widget_version](SessionId session) {
                auto events = session_subscription(params);
                events.append(
                    script_widget_subscription(session, widget_version).map([](SessionId) {
                        // A widget change carries no data of its own, so it is passed on as a
                        // `StoreChanged` event and takes the same path as the runtime's events.
                        return SessionEvent(tarvex_core::session::runtime::event::StoreChanged{});
                    }));
                return events;
            },
        .data = {},
    };
    SessionData& data = record.data;
    data.profile_name = params->profile_name;
    data.params = params;
    // Without application settings a fresh default object is allocated, since `defaults` ends with
    // this function.
    data.settings =
        app.settings ? app.settings : std::make_shared<const records::settings::Settings>();
    data.credentials = std::move(app.credentials);
    data.main_buffer = main_buffer;
    // Moved only now, after the stream and the parameters have captured their copies.
    data.widget_version = std::move(widget_version);
    data.widget_root = std::move(widget_root);
    data.input = components::session_input::make_session_input(input_id_of(id), main_buffer);
    data.server_config = std::make_shared<config::ServerConfig>(std::move(prepared.server_config));
    // Just notes the wish; no connection is made here.
    data.wants_connection = prepared.start == SessionStart::Connect;

    // Copied out before the record is moved into the map: `data` refers into `record`, so nothing
    // may be read or written through it afterwards.
    std::string focus_id = data.input.input_id;
    // A record left under a reused id is replaced without a close: its runtime is long gone.
    app.sessions.insert_or_assign(id, std::move(record));
    return OpenedSession{.id = id, .focus = tarvex_toolkit::task::focus(std::move(focus_id))};
}

} // namespace tarvex_ui::sessions
