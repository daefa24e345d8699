#pragma once

#include "cloud_api/credential_slot.hpp"
#include "credentials/credential_store.hpp"
#include "server_config/server_config.hpp"
#include "sessions/session_records.hpp"
#include "settings/settings.hpp"
#include "task/task.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace tarvex_ui::sessions {

/// Whether a session connects once its runtime is ready, or opens its server offline.
enum class SessionStart { Connect, Offline };

/// What opening a session reads from disk, read off the GUI thread before it opens.
struct PreparedSession {
    std::string server;
    std::string profile;
    /// The profile's caption; empty when the profile could not be read.
    std::string caption;
    /// The server's configuration; the defaults when it could not be read.
    tarvex_records::server_config::ServerConfig server_config;
    /// The folder the session's map cache lives in, made already.
    std::filesystem::path map_cache_dir;
    /// The server's local map store: "local" in the server's folder, or in the private
    /// temporary folder without a home folder.
    std::filesystem::path local_store_dir{};
    /// The atlases and areas that `map-scopes.json` ties to other servers only.
    std::set<tarvex_records::map_keys::AtlasId> hidden_atlases{};
    std::set<tarvex_records::settings::AreaId> hidden_areas{};
    /// The home folder the session works below; none when the program has none.
    std::optional<std::filesystem::path> home;
    /// Whether the user asked to connect or to open the server offline.
    SessionStart start = SessionStart::Offline;
};

/// Reads the profile's caption, the server's configuration and the map scopes, and makes the
/// map cache folder: "maps" in the home folder, or, without a home folder, a new private
/// (0700) temporary folder, which then holds the local map store too. Leftover ".json" files
/// of the old cache layout are removed. Blocking: run it off the GUI thread.
[[nodiscard]] PreparedSession prepare_session(std::optional<std::filesystem::path> home,
                                              std::string server, std::string profile,
                                              SessionStart start);

/// What every main window opens sessions with; one instance shared by all of them.
struct SessionServices {
    SessionId next_session_id = 1;
    /// The application's settings as they are now; none for the defaults.
    std::shared_ptr<const tarvex_records::settings::Settings> settings;
    /// Where profile passwords are read from; none: auto-login without "$PASSWORD" only.
    std::shared_ptr<tarvex_platform::credentials::CredentialStore> credentials;
    /// The home folder sessions work below, set at start; none when the program has none.
    std::optional<std::filesystem::path> home;
    /// The cloud service's address and the application's credential for the sessions' cloud
    /// maps, set at start; without a credential sessions never sign in.
    std::string api_base_url;
    std::optional<tarvex_cloud::cloud_api::CredentialSlot> cloud_credential;
    std::optional<tarvex_cloud::cloud_api::UpgradeNoticeCell> upgrade_notice;
};

/// The process's one `SessionServices`.
[[nodiscard]] std::shared_ptr<SessionServices> shared_session_services();

/// The application's part in opening a session.
struct SessionOpening {
    SessionRecords& sessions;
    /// The next id to hand out; advanced, wrapping.
    SessionId& next_session_id;
    /// The application's settings as they are now.
    std::shared_ptr<const tarvex_records::settings::Settings> settings;
    std::shared_ptr<tarvex_platform::credentials::CredentialStore> credentials;
    /// As `SessionServices`: where the session's cloud maps come from.
    std::string api_base_url{};
    std::optional<tarvex_cloud::cloud_api::CredentialSlot> cloud_credential{};
    std::optional<tarvex_cloud::cloud_api::UpgradeNoticeCell> upgrade_notice{};
};

/// A session just opened: its id and the task focusing its input line.
struct OpenedSession {
    SessionId id = 0;
    tarvex_toolkit::task::Command focus;
};

/// Adds the session's record: an empty main buffer sized by the scrollback setting, an
/// empty input line, the session's mapper (its sync with the cloud started) and the
/// parameters whose subscription starts the session's runtime. Reads no file. The record asks for a
/// connection when `prepared.start` asks for one; it is made once the runtime is ready.
[[nodiscard]] OpenedSession open_session(SessionOpening app, PreparedSession prepared);

} // namespace tarvex_ui::sessions
