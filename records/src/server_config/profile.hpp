#pragma once

#include "error/error.hpp"
#include "json/record.hpp"
#include "record_files/credential_entries.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_records::server_config {

/// The placeholder of an auto-login text that the profile's password replaces.
inline constexpr std::string_view kPasswordPlaceholder = "$PASSWORD";

/// The content of a profile's `profile.json`.
struct ProfileConfig {
    std::string caption;
    /// Sent after connecting; each "$PASSWORD" in it becomes the stored password.
    std::string send_on_connect;

    bool operator==(const ProfileConfig&) const = default;
};

constexpr auto json_fields(tarvex_platform::json::Tag<ProfileConfig>) {
    namespace json = tarvex_platform::json;
    return json::record("ProfileConfig", json::field("caption", &ProfileConfig::caption),
                        json::field("send_on_connect", &ProfileConfig::send_on_connect));
}

/// A login profile of a server: a folder `<home>/<server>/profiles/<name>`.
struct Profile {
    std::string name;
    std::filesystem::path path;
    ProfileConfig config;

    bool operator==(const Profile&) const = default;
};

/// What to send after connecting, and the secrets in it that must not be shown or logged.
struct AutoLogin {
    std::string text;
    /// The substituted password when it is not empty.
    std::vector<std::string> secrets;

    bool operator==(const AutoLogin&) const = default;
};

/// Reads a `profile.json`: an object with the string members "caption" and "send_on_connect"
/// (others ignored), or an array of the two. Fails with "Failed to read profile config file:
/// <path>" or "Failed to parse profile config file: <path>", the cause naming the fault.
[[nodiscard]] tarvex_platform::Result<ProfileConfig>
profile_config_read(const std::filesystem::path& file);

/// The profile `profile` of `server` below `home`. Fails with "Looked in directory: <folder>"
/// (cause "Profile '<profile>' not found in server '<server>'"), "Path for profile '<profile>'
/// in server '<server>' exists but is not a directory: <path>", "Failed to load config for
/// profile '<profile>' in server '<server>'" (cause: the config error), or a refused server
/// or profile name.
[[nodiscard]] tarvex_platform::Result<Profile>
profile_load(const std::filesystem::path& home, std::string_view server, std::string_view profile);

/// The loadable profiles of `server`, in the order the folder lists them; empty when the server
/// has no "profiles" folder. A profile that does not load is left out with a "Warning: ..." line
/// on standard error. Fails only with a refused server name or "Failed to read profiles
/// directory for server '<server>' at <folder>".
[[nodiscard]] tarvex_platform::Result<std::vector<Profile>>
list_server_profiles(const std::filesystem::path& home, std::string_view server);

/// The text of a `profile.json`: four lines, no line break after the closing brace.
[[nodiscard]] std::string profile_config_to_json(const ProfileConfig& config);

/// The profile's ".password" fallback file, or why there is none: the home folder's error or a
/// refused name.
[[nodiscard]] tarvex_platform::Result<std::filesystem::path>
profile_password_file_path(const record_files::SecretContext& context, std::string_view server,
                           std::string_view profile);

/// The stored password: the credential store's entry, else the fallback file. Never fails: a
/// store failure other than "no entry" is a warning in the log, a fallback file that is missing
/// or does not unscramble gives none silently.
[[nodiscard]] std::optional<std::string>
profile_password_load(const record_files::SecretContext& context, std::string_view server,
                      std::string_view profile);

/// Whether `profile_password_load` finds a password (warnings included).
[[nodiscard]] bool profile_password_exists(const record_files::SecretContext& context,
                                           std::string_view server, std::string_view profile);

/// Stores the password in the credential store and removes any fallback file. When the store
/// fails: a warning, then the scrambled password replaces the fallback file (mode 0600), and
/// the store's old entry is deleted if it can be, so it cannot shadow the new password. Fails
/// with "Failed to write password fallback file <path>" and the cause, or the home folder's
/// error.
[[nodiscard]] tarvex_platform::Result<void>
profile_password_store(const record_files::SecretContext& context, std::string_view server,
                       std::string_view profile, std::string_view password);

/// Deletes the password from the store and the fallback file. Fails with "Failed to delete
/// profile password from the OS keyring: <reason>" only, and not when no store answered and the
/// fallback file held the password and is gone; the file's removal failing is a warning in the
/// log.
[[nodiscard]] tarvex_platform::Result<void>
profile_password_delete(const record_files::SecretContext& context, std::string_view server,
                        std::string_view profile);

/// The auto-login of a profile: none for an empty `send_on_connect`; the text as it stands
/// without the placeholder; else each "$PASSWORD" replaced by the stored password (the empty
/// text, with a warning, when none is stored).
[[nodiscard]] std::optional<AutoLogin> auto_login_text(const record_files::SecretContext& context,
                                                       std::string_view server,
                                                       std::string_view profile,
                                                       std::string_view send_on_connect);

} // namespace tarvex_records::server_config
