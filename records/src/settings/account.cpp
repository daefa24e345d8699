#include "settings/account.hpp"

#include "files/read_file.hpp"
#include "logging/log.hpp"
#include "record_files/record_file.hpp"

#include <system_error>

namespace tarvex_records::settings {
namespace {

namespace files = tarvex_platform::files;
namespace json = tarvex_platform::json;
namespace logging = tarvex_platform::logging;
using tarvex_platform::Error;
using tarvex_platform::Result;

constexpr logging::Target kLog{"tarvex_records::settings::auth"};
constexpr std::string_view kAccountFile = "account.json";
constexpr std::string_view kSessionFallbackFile = ".cloud-session";

// Removes the token's fallback file, saying whether there was one.
Result<bool> remove_token_fallback(const std::filesystem::path& home) {
    const std::filesystem::path path = home / kSessionFallbackFile;
    std::error_code failure;
    const bool removed = std::filesystem::remove(path, failure);
    if (!failure) return removed;
    return std::unexpected(
        Error("Failed to delete " + path.string(), tarvex_platform::os_error(failure)));
}

std::optional<std::string> read_token_fallback(const record_files::SecretContext& context) {
    if (!context.home) return std::nullopt;
    auto text = files::read_text_file_if_exists(*context.home / kSessionFallbackFile);
    if (!text) {
        logging::warn(kLog, "Failed to read session token fallback file: {}",
                      text.error().full_text());
        return std::nullopt;
    }
    if (!*text) return std::nullopt;
    auto token = record_files::fallback_text_unscramble(
        tarvex_platform::text::trim_white_space(**text), context.key);
    if (token) return std::move(*token);
    switch (token.error()) {
    case record_files::UnscrambleFailure::NotHex:
        logging::warn(kLog, "Session token fallback file is malformed, ignoring it");
        break;
    case record_files::UnscrambleFailure::NotUtf8:
        logging::warn(kLog, "Session token fallback file did not decode cleanly, ignoring it");
        break;
    }
    return std::nullopt;
}

} // namespace

std::optional<AccountInfo> account_info_load(const std::filesystem::path& home) {
    const std::filesystem::path path = home / kAccountFile;
    auto text = files::read_text_file_if_exists(path);
    if (!text) {
        logging::warn(kLog, "Failed to read {}, ignoring it: {}", path.string(),
                      text.error().full_text());
        return std::nullopt;
    }
    if (!*text) return std::nullopt;
    auto account = json::from_text<AccountInfo>(**text);
    if (!account) {
        logging::warn(kLog, "Failed to parse {}, ignoring it: {}", path.string(),
                      account.error().full_text());
        return std::nullopt;
    }
    return std::move(*account);
}

Result<void> account_info_save(const std::filesystem::path& home, const AccountInfo& account) {
    const std::filesystem::path path = home / kAccountFile;
    // Only a non-finite float can fail a writer, and an account holds none.
    return tarvex_platform::with_context(
        record_files::replace_record_file(
            path, json::to_text(account).value(),
            [](std::string_view current) {
                return json::from_text<AccountInfo>(current).has_value();
            }),
        "Failed to write " + path.string());
}

std::optional<std::string> cloud_session_token_read(const record_files::SecretContext& context) {
    auto stored = context.store.get_password(record_files::cloud_session_entry());
    if (stored) return std::move(*stored);
    if (!record_files::is_no_entry(stored.error())) {
        logging::warn(kLog, "Failed to read session token from the OS keyring: {}",
                      stored.error().error.short_text());
    }
    return read_token_fallback(context);
}

Result<void> cloud_session_token_store(const record_files::SecretContext& context,
                                       std::string_view token) {
    const auto entry = record_files::cloud_session_entry();
    auto stored = context.store.set_password(entry, token);
    if (stored) {
        Result<void> removed = context.home ? cloud_session_fallback_remove(*context.home)
                                            : Result<void>(std::unexpected(context.home.error()));
        if (!removed) {
            logging::warn(kLog, "Failed to remove stale session token fallback file: {}",
                          removed.error().full_text());
        }
        return {};
    }
    logging::warn(kLog,
                  "OS keyring unavailable for session token storage, falling back to obfuscated "
                  "file: {}",
                  stored.error().error.short_text());
    if (!context.home) return std::unexpected(context.home.error());
    const std::filesystem::path path = *context.home / kSessionFallbackFile;
    if (auto written = record_files::write_fallback_file(path, token, context.key); !written) {
        return std::unexpected(
            Error("Failed to write " + path.string(), std::move(written.error())));
    }
    // Reads try the store first: an older token there would hide the one just written.
    (void)context.store.delete_password(entry);
    return {};
}

Result<void> cloud_session_token_delete(const record_files::SecretContext& context) {
    std::optional<Error> store_failure;
    bool store_unreachable = false;
    auto deleted = context.store.delete_password(record_files::cloud_session_entry());
    if (!deleted && !record_files::is_no_entry(deleted.error())) {
        store_failure = Error("Failed to delete session token from the OS keyring: " +
                              deleted.error().error.short_text());
        store_unreachable = record_files::is_unreachable_store(deleted.error());
    }
    if (!context.home) return std::unexpected(context.home.error());
    auto removed = remove_token_fallback(*context.home);
    // With no store answering, a save kept the token in the file alone: once that is gone, the
    // store has nothing of it to report.
    if (store_failure && !(store_unreachable && removed && *removed)) {
        return std::unexpected(std::move(*store_failure));
    }
    if (!removed) return std::unexpected(std::move(removed.error()));
    return {};
}

Result<void> cloud_session_fallback_remove(const std::filesystem::path& home) {
    auto removed = remove_token_fallback(home);
    if (!removed) return std::unexpected(std::move(removed.error()));
    return {};
}

} // namespace tarvex_records::settings
