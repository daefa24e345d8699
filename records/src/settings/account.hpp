#pragma once

#include "error/error.hpp"
#include "json/record.hpp"
#include "record_files/credential_entries.hpp"
#include "uuid/uuid.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex_records::settings {

/// The signed-in user's account at the cloud service, kept in `account.json` in the home
/// folder. Plain data; the session token is kept apart, as a secret.
struct AccountInfo {
    std::optional<tarvex_platform::uuid::Uuid> user_id{};
    std::string email{};
    std::optional<std::string> nickname{};
    bool email_verified = false;
    /// True while the user still has to choose a nickname.
    bool needs_nickname = false;

    bool operator==(const AccountInfo&) const = default;
};

/// Every member may be missing (or null where optional); unknown members are skipped. Written
/// with every member, `user_id` and `nickname` as null when absent.
constexpr auto json_fields(tarvex_platform::json::Tag<AccountInfo>) {
    namespace json = tarvex_platform::json;
    return json::record("AccountInfo", json::field("user_id", &AccountInfo::user_id).or_default(),
                        json::field("email", &AccountInfo::email).or_default(),
                        json::field("nickname", &AccountInfo::nickname).or_default(),
                        json::field("email_verified", &AccountInfo::email_verified).or_default(),
                        json::field("needs_nickname", &AccountInfo::needs_nickname).or_default());
}

/// The account in `account.json` of `home`, or none: a missing file silently, an unreadable
/// or invalid one with a warning in the log ("Failed to read <path>, ignoring it: ..." or
/// "Failed to parse <path>, ignoring it: ...").
[[nodiscard]] std::optional<AccountInfo> account_info_load(const std::filesystem::path& home);

/// Writes `account.json` in `home` atomically, pretty-printed; a file there that would not load
/// is kept aside first. Fails with "Failed to write <path>" and the cause.
[[nodiscard]] tarvex_platform::Result<void> account_info_save(const std::filesystem::path& home,
                                                              const AccountInfo& account);

/// The stored session token: the credential store's entry, else the ".cloud-session" fallback
/// file in the home folder. Never fails; every problem but "nothing stored" is a warning in the
/// log.
[[nodiscard]] std::optional<std::string>
cloud_session_token_read(const record_files::SecretContext& context);

/// Stores the token in the credential store and removes the fallback file. When the store
/// fails: a warning, the scrambled token replaces ".cloud-session" (mode 0600), and the store's
/// old entry is deleted if it can be, so it cannot shadow the new token. Fails with the home
/// folder's error or "Failed to write <path>" and the cause.
[[nodiscard]] tarvex_platform::Result<void>
cloud_session_token_store(const record_files::SecretContext& context, std::string_view token);

/// Deletes the token's entry and its fallback file. Fails with "Failed to delete session token
/// from the OS keyring: <reason>" (which wins over a file failure; none when no store answered
/// and the fallback file held the token and is gone), the home folder's error, or the fallback
/// file's removal error.
[[nodiscard]] tarvex_platform::Result<void>
cloud_session_token_delete(const record_files::SecretContext& context);

/// Removes ".cloud-session" from `home`; a missing file is fine. Fails with "Failed to delete
/// <path>" and the cause.
[[nodiscard]] tarvex_platform::Result<void>
cloud_session_fallback_remove(const std::filesystem::path& home);

} // namespace tarvex_records::settings
