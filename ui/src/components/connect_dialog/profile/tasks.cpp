#include "components/connect_dialog/profile/tasks.hpp"

#include "components/connect_dialog/profile/password.hpp"
#include "files/safe_join.hpp"
#include "files/write_file_atomic.hpp"
#include "logging/log.hpp"
#include "record_files/quoted_text.hpp"
#include "server_config/profile.hpp"
#include "server_config/server_folder.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <system_error>

namespace tarvex_ui::components::connect_dialog::profile {
namespace {

namespace fs = std::filesystem;
namespace logging = tarvex_platform::logging;
namespace records = tarvex_records;
using records::record_files::quoted_path;
using tarvex_platform::Error;
using tarvex_platform::Result;

constexpr logging::Target kProfileRecordLog{"tarvex_records::server_config::profile"};

/// A name no profile can have (server names cannot hold "/"), so the probe finds nothing.
constexpr std::string_view kProbeServer = "probe/";
constexpr std::string_view kProbeProfile = "probe";

/// H/server/profiles/name, each name passing the safe join.
Result<fs::path> profile_dir(const fs::path& home, const std::string& server,
                             const std::string& name) {
    auto dir = tarvex_records::server_config::server_dir(home, server);
    if (!dir) return std::unexpected(std::move(dir.error()));
    return tarvex_platform::files::safe_join(*dir / "profiles", name);
}

bool is_folder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

fs::file_status status_of(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error);
}

Result<void> write_profile_json(const fs::path& file, const ProfileConfig& config,
                                std::string failure) {
    auto written = tarvex_platform::files::write_file_atomic(
        file, records::server_config::profile_config_to_json(config));
    if (!written) return std::unexpected(std::move(written.error()).context(std::move(failure)));
    return {};
}

void print_info(const std::string& line) { std::fputs((line + "\n").c_str(), stdout); }

} // namespace

Result<ProfileEntry> create_profile(const fs::path& home, const std::string& server,
                                    const std::string& name, ProfileConfig config) {
    if (!is_valid_record_name(name)) {
        return std::unexpected(Error(fmt::format(
            "Invalid profile name: '{}'. Use only alphanumeric, underscore, or hyphen.", name)));
    }
    auto server_folder = tarvex_records::server_config::server_dir(home, server);
    if (!server_folder || !is_folder(*server_folder)) {
        return std::unexpected(Error(fmt::format(
            "Server directory not found or not a directory: {}", quoted_path(home / server))));
    }
    const fs::path profiles = *server_folder / "profiles";
    if (!is_folder(profiles)) {
        return std::unexpected(Error(fmt::format(
            "Profiles directory not found within server '{}': {}", server, quoted_path(profiles))));
    }
    const fs::path dir = profiles / name;
    if (fs::exists(status_of(dir))) {
        return std::unexpected(Error(fmt::format("Profile '{}' already exists in server '{}' at {}",
                                                 name, server, quoted_path(dir))));
    }
    std::error_code error;
    if (!fs::create_directory(dir, error)) {
        return std::unexpected(
            Error(fmt::format("Failed to create directory for profile '{}' in server '{}' at {}",
                              name, server, dir.string()),
                  tarvex_platform::os_error(error)));
    }
    const fs::path file = dir / "profile.json";
    if (auto written = write_profile_json(
            file, config,
            fmt::format("Failed to write profile.json for profile '{}' in server '{}' at {}", name,
                        server, file.string()));
        !written) {
        return std::unexpected(std::move(written.error()));
    }
    return ProfileEntry{.name = name, .path = dir, .config = std::move(config)};
}

Result<ProfileEntry> update_profile(const fs::path& home, const std::string& server,
                                    const std::string& name, ProfileConfig config) {
    auto dir = profile_dir(home, server, name);
    if (!dir) return std::unexpected(std::move(dir.error()));
    const fs::file_status status = status_of(*dir);
    if (!fs::exists(status)) {
        return std::unexpected(
            Error(fmt::format("Profile '{}' not found in server '{}' for update", name, server))
                .context(fmt::format("Looked for directory: {}", dir->string())));
    }
    if (!fs::is_directory(status)) {
        return std::unexpected(Error(
            fmt::format("Path for profile '{}' in server '{}' exists but is not a directory: {}",
                        name, server, quoted_path(*dir))));
    }
    const fs::path file = *dir / "profile.json";
    if (auto written = write_profile_json(
            file, config,
            fmt::format(
                "Failed to write updated profile.json for profile '{}' in server '{}' at {}", name,
                server, file.string()));
        !written) {
        return std::unexpected(std::move(written.error()));
    }
    return ProfileEntry{.name = name, .path = std::move(*dir), .config = std::move(config)};
}

Result<ProfileRef> delete_profile(const records::record_files::SecretContext& context,
                                  const std::string& server, const std::string& name) {
    if (!context.home) return std::unexpected(context.home.error());
    auto dir = profile_dir(*context.home, server, name);
    if (!dir) return std::unexpected(std::move(dir.error()));
    const fs::file_status status = status_of(*dir);
    if (!fs::exists(status)) {
        print_info(
            fmt::format("Info: Profile '{}' not found in server '{}' for deletion.", name, server));
    } else if (!fs::is_directory(status)) {
        return std::unexpected(Error(fmt::format(
            "Cannot delete profile '{}' in server '{}': Path exists but is not a directory: {}",
            name, server, quoted_path(*dir))));
    } else {
        std::error_code error;
        fs::remove_all(*dir, error);
        if (error) {
            return std::unexpected(Error(
                fmt::format("Failed to delete directory for profile '{}' in server '{}' at {}",
                            name, server, dir->string()),
                tarvex_platform::os_error(error)));
        }
    }
    if (auto cleared = records::server_config::profile_password_delete(context, server, name);
        !cleared) {
        logging::warn(kProfileRecordLog,
                      "Failed to clear stored password for deleted profile '{}/{}': {}", server,
                      name, cleared.error().short_text());
    }
    return ProfileRef{.server = server, .profile = name};
}

Task task_load_server_profiles(ConnectServices services, std::string server) {
    return task_in_home<std::vector<ProfileEntry>>(
        "task_load_server_profiles", std::move(services),
        [server](const fs::path& home) {
            return records::server_config::list_server_profiles(home, server);
        },
        [server](Result<std::vector<ProfileEntry>> profiles) {
            return ProfilesLoaded{.server = server, .profiles = std::move(profiles)};
        });
}

Task task_create_profile(ConnectServices services, std::string server, std::string name,
                         ProfileConfig config) {
    return task_in_home<ProfileEntry>(
        "task_create_profile", std::move(services),
        [server = std::move(server), name = std::move(name), config = std::move(config)](
            const fs::path& home) { return create_profile(home, server, name, config); },
        [](Result<ProfileEntry> profile) { return ProfileCreated{std::move(profile)}; });
}

Task task_update_profile(ConnectServices services, std::string server, std::string name,
                         ProfileConfig config) {
    return task_in_home<ProfileEntry>(
        "task_update_profile", std::move(services),
        [server = std::move(server), name = std::move(name), config = std::move(config)](
            const fs::path& home) { return update_profile(home, server, name, config); },
        [](Result<ProfileEntry> profile) { return ProfileUpdated{std::move(profile)}; });
}

Task task_delete_profile(ConnectServices services, std::string server, std::string name) {
    return tarvex_toolkit::task::perform(
        "task_delete_profile",
        [services = std::move(services), server = std::move(server),
         name = std::move(name)]() -> Result<ProfileRef> {
            return delete_profile(secret_context(services), server, name);
        },
        [](Result<ProfileRef> result) -> connect_dialog::Message {
            return ProfileDeleted{std::move(result)};
        },
        tarvex_toolkit::task::Pool::Blocking);
}

Task task_store_profile_password(ConnectServices services, ProfileRef profile, std::string password,
                                 std::string send_on_connect) {
    return tarvex_toolkit::task::perform(
        "store_profile_password",
        [services = std::move(services), profile = std::move(profile),
         password = std::move(password), send_on_connect = std::move(send_on_connect)] {
            return store_profile_password(secret_context(services), profile.server, profile.profile,
                                          password, send_on_connect);
        },
        [](std::optional<PasswordStorage> storage) -> connect_dialog::Message {
            return PasswordStored{storage};
        },
        tarvex_toolkit::task::Pool::Blocking);
}

Task task_check_saved_password(ConnectServices services, ProfileRef profile) {
    return tarvex_toolkit::task::perform(
        "check_saved_password",
        [services = std::move(services), profile]() {
            return saved_password_storage(secret_context(services), profile.server,
                                          profile.profile);
        },
        [profile](std::optional<PasswordStorage> storage) -> connect_dialog::Message {
            return SavedPasswordChecked{.profile = profile, .storage = storage};
        },
        tarvex_toolkit::task::Pool::Blocking);
}

Task task_clear_stored_password(ConnectServices services, ProfileRef profile) {
    return tarvex_toolkit::task::perform(
        "clear_stored_password",
        [services = std::move(services), profile = std::move(profile)]() {
            return records::server_config::profile_password_delete(secret_context(services),
                                                                   profile.server, profile.profile);
        },
        [](const tarvex_platform::Result<void>& cleared) -> connect_dialog::Message {
            if (cleared) return StoredPasswordCleared{};
            return StoredPasswordCleared{cleared.error().short_text()};
        },
        tarvex_toolkit::task::Pool::Blocking);
}

Task task_probe_credential_store(ConnectServices services) {
    return tarvex_toolkit::task::perform(
        "probe_credential_store",
        [services = std::move(services)]() {
            // No store at all is as unusable as one that refuses.
            if (!services.store) return false;
            auto found = services.store->get_password(
                records::record_files::profile_password_entry(kProbeServer, kProbeProfile));
            return found || records::record_files::is_no_entry(found.error());
        },
        [](bool usable) -> connect_dialog::Message { return CredentialStoreProbed{usable}; },
        tarvex_toolkit::task::Pool::Blocking);
}

} // namespace tarvex_ui::components::connect_dialog::profile
