#include "server_config/profile.hpp"

#include "files/read_file.hpp"
#include "files/safe_join.hpp"
#include "logging/log.hpp"
#include "server_config/server_folder.hpp"
#include "text/utf8.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <system_error>

namespace tarvex_records::server_config {
namespace {

namespace files = tarvex_platform::files;
namespace json = tarvex_platform::json;
namespace logging = tarvex_platform::logging;
using tarvex_platform::Error;
using tarvex_platform::Result;

constexpr logging::Target kLog{"tarvex_records::server_config::profile"};
constexpr std::string_view kProfilesFolder = "profiles";
constexpr std::string_view kConfigFile = "profile.json";
constexpr std::string_view kPasswordFile = ".password";

Result<std::filesystem::path> profiles_dir(const std::filesystem::path& home,
                                           std::string_view server) {
    auto folder = tarvex_records::server_config::server_dir(home, server);
    if (!folder) return folder;
    return *folder / kProfilesFolder;
}

Result<std::filesystem::path> profile_dir(const std::filesystem::path& home,
                                          std::string_view server, std::string_view profile) {
    auto profiles = profiles_dir(home, server);
    if (!profiles) return profiles;
    return tarvex_platform::with_context(files::safe_join(*profiles, profile),
                                         fmt::format("Invalid profile name '{}'", profile));
}

void warn_on_stderr(std::string_view text) { fmt::print(stderr, "Warning: {}\n", text); }

// One entry of a server's profiles folder, or nothing when it is skipped (with any warning
// already written).
std::optional<Profile> listed_profile(const std::filesystem::directory_entry& entry,
                                      std::string_view server) {
    std::error_code failure;
    if (!entry.is_directory(failure) || failure) return std::nullopt;
    const std::string name = entry.path().filename().string();
    if (!tarvex_platform::text::is_valid_utf8(name)) {
        warn_on_stderr(
            fmt::format("Skipping profile directory with non-UTF8 name in server '{}': {}", server,
                        tarvex_platform::text::to_valid_utf8_lossy(entry.path().string())));
        return std::nullopt;
    }
    auto config = profile_config_read(entry.path() / kConfigFile);
    if (!config) {
        warn_on_stderr(
            fmt::format("Skipping profile '{}' in server '{}'. Failed to load config: {}", name,
                        server, config.error().short_text()));
        return std::nullopt;
    }
    return Profile{.name = name, .path = entry.path(), .config = std::move(*config)};
}

std::string store_description(const tarvex_platform::credentials::StoreError& error) {
    return error.error.short_text();
}

} // namespace

Result<ProfileConfig> profile_config_read(const std::filesystem::path& file) {
    auto text = files::read_text_file(file);
    if (!text) {
        return std::unexpected(
            Error("Failed to read profile config file: " + file.string(), std::move(text.error())));
    }
    auto config = json::from_text<ProfileConfig>(*text);
    if (!config) {
        return std::unexpected(Error("Failed to parse profile config file: " + file.string(),
                                     std::move(config.error())));
    }
    return config;
}

Result<Profile> profile_load(const std::filesystem::path& home, std::string_view server,
                             std::string_view profile) {
    auto folder = profile_dir(home, server, profile);
    if (!folder) return std::unexpected(std::move(folder.error()));
    std::error_code failure;
    const auto status = std::filesystem::status(*folder, failure);
    if (failure || !std::filesystem::exists(status)) {
        return std::unexpected(
            Error("Looked in directory: " + folder->string(),
                  Error(fmt::format("Profile '{}' not found in server '{}'", profile, server))));
    }
    if (!std::filesystem::is_directory(status)) {
        return std::unexpected(
            Error(fmt::format("Path for profile '{}' in server '{}' exists but is not a "
                              "directory: {}",
                              profile, server, folder->string())));
    }
    auto config = profile_config_read(*folder / kConfigFile);
    if (!config) {
        return std::unexpected(Error(
            fmt::format("Failed to load config for profile '{}' in server '{}'", profile, server),
            std::move(config.error())));
    }
    return Profile{.name = std::string(profile), .path = *folder, .config = std::move(*config)};
}

Result<std::vector<Profile>> list_server_profiles(const std::filesystem::path& home,
                                                  std::string_view server) {
    auto folder = profiles_dir(home, server);
    if (!folder) return std::unexpected(std::move(folder.error()));
    std::error_code failure;
    std::filesystem::directory_iterator entries(*folder, failure);
    if (failure == std::errc::no_such_file_or_directory) return std::vector<Profile>{};
    if (failure) {
        return std::unexpected(
            Error(fmt::format("Failed to read profiles directory for server '{}' at {}", server,
                              folder->string()),
                  tarvex_platform::os_error(failure)));
    }
    std::vector<Profile> profiles;
    for (; entries != std::filesystem::directory_iterator(); entries.increment(failure)) {
        if (failure) {
            warn_on_stderr(fmt::format("Failed to read profile directory entry in server '{}': {}",
                                       server, tarvex_platform::os_error(failure).short_text()));
            break;
        }
        if (auto profile = listed_profile(*entries, server))
            profiles.push_back(std::move(*profile));
    }
    return profiles;
}

std::string profile_config_to_json(const ProfileConfig& config) {
    // Only a non-finite float can fail a writer, and a profile holds none.
    return json::to_text(config).value();
}

Result<std::filesystem::path> profile_password_file_path(const record_files::SecretContext& context,
                                                         std::string_view server,
                                                         std::string_view profile) {
    if (!context.home) return std::unexpected(context.home.error());
    auto folder = profile_dir(*context.home, server, profile);
    if (!folder) return folder;
    return *folder / kPasswordFile;
}

std::optional<std::string> profile_password_load(const record_files::SecretContext& context,
                                                 std::string_view server,
                                                 std::string_view profile) {
    auto stored = context.store.get_password(record_files::profile_password_entry(server, profile));
    if (stored) return std::move(*stored);
    if (!record_files::is_no_entry(stored.error())) {
        logging::warn(kLog, "Failed to read profile password from the OS keyring: {}",
                      store_description(stored.error()));
    }
    auto path = profile_password_file_path(context, server, profile);
    if (!path) return std::nullopt;
    auto text = files::read_text_file(*path);
    if (!text) return std::nullopt;
    return record_files::fallback_text_decode(tarvex_platform::text::trim_white_space(*text),
                                              context.key);
}

bool profile_password_exists(const record_files::SecretContext& context, std::string_view server,
                             std::string_view profile) {
    return profile_password_load(context, server, profile).has_value();
}

Result<void> profile_password_store(const record_files::SecretContext& context,
                                    std::string_view server, std::string_view profile,
                                    std::string_view password) {
    const auto entry = record_files::profile_password_entry(server, profile);
    auto stored = context.store.set_password(entry, password);
    if (stored) {
        // A copy left by an earlier fallback would outlive the password it holds.
        if (auto path = profile_password_file_path(context, server, profile)) {
            std::error_code ignored;
            std::filesystem::remove(*path, ignored);
        }
        return {};
    }
    logging::warn(kLog,
                  "OS keyring unavailable for profile password, falling back to obfuscated "
                  "file: {}",
                  store_description(stored.error()));
    auto path = profile_password_file_path(context, server, profile);
    if (!path) return std::unexpected(std::move(path.error()));
    if (auto written = record_files::write_fallback_file(*path, password, context.key); !written) {
        return std::unexpected(Error("Failed to write password fallback file " + path->string(),
                                     std::move(written.error())));
    }
    // Reads try the store first: an older password there would hide the one just written.
    (void)context.store.delete_password(entry);
    return {};
}

Result<void> profile_password_delete(const record_files::SecretContext& context,
                                     std::string_view server, std::string_view profile) {
    std::optional<Error> store_failure;
    bool store_unreachable = false;
    auto deleted =
        context.store.delete_password(record_files::profile_password_entry(server, profile));
    if (!deleted && !record_files::is_no_entry(deleted.error())) {
        store_failure = Error("Failed to delete profile password from the OS keyring: " +
                              store_description(deleted.error()));
        store_unreachable = record_files::is_unreachable_store(deleted.error());
    }
    bool gone_from_file = false;
    if (auto path = profile_password_file_path(context, server, profile)) {
        std::error_code failure;
        gone_from_file = std::filesystem::remove(*path, failure);
        if (failure) {
            logging::warn(kLog, "Failed to delete password fallback file {}: {}", path->string(),
                          tarvex_platform::os_error(failure).short_text());
        }
    }
    // With no store answering, a save kept the password in the file alone: once that is gone,
    // the store has nothing of it to report.
    if (store_failure && !(store_unreachable && gone_from_file)) {
        return std::unexpected(std::move(*store_failure));
    }
    return {};
}

std::optional<AutoLogin> auto_login_text(const record_files::SecretContext& context,
                                         std::string_view server, std::string_view profile,
                                         std::string_view send_on_connect) {
    if (send_on_connect.empty()) return std::nullopt;
    if (send_on_connect.find(kPasswordPlaceholder) == std::string_view::npos) {
        return AutoLogin{.text = std::string(send_on_connect), .secrets = {}};
    }
    std::optional<std::string> password = profile_password_load(context, server, profile);
    if (!password) {
        logging::warn(kLog,
                      "Auto-login for '{}/{}' uses {} but no password is stored; sending an "
                      "empty value",
                      server, profile, kPasswordPlaceholder);
        password.emplace();
    }
    AutoLogin login;
    std::size_t start = 0;
    for (std::size_t found = send_on_connect.find(kPasswordPlaceholder);
         found != std::string_view::npos;
         found = send_on_connect.find(kPasswordPlaceholder, start)) {
        login.text.append(send_on_connect.substr(start, found - start));
        login.text.append(*password);
        start = found + kPasswordPlaceholder.size();
    }
    login.text.append(send_on_connect.substr(start));
    if (!password->empty()) login.secrets.push_back(std::move(*password));
    return login;
}

} // namespace tarvex_records::server_config
