/*
 * Keeps each package secret in the OS credential store, with a scrambled JSON file in the server's
 * folder as the fallback. Reading, storing and deleting build the same entry from server,
 * specifier and key, and the entry's user name doubles as the member name in the file. A read asks
 * the store first and the file second; a save writes to one place and then tries to clear the
 * other; a delete visits both. File changes run as callbacks of a locked update, which answer the
 * new text, or nothing to leave the file as it is.
 */
#include "script_packages/package_secrets.hpp"

#include "files/folders.hpp"
#include "files/keep_aside.hpp"
#include "files/read_file.hpp"
#include "files/update_file.hpp"
#include "json/codec.hpp"
#include "logging/log.hpp"
#include "server_config/server_folder.hpp"
#include "text/utf8.hpp"

#include <atomic>
#include <system_error>

namespace tarvex_records::script_packages {
namespace {

namespace files = tarvex_platform::files;
namespace json = tarvex_platform::json;
namespace logging = tarvex_platform::logging;
using tarvex_platform::Error;
using tarvex_platform::Result;
using SecretMap = std::map<std::string, std::string>;

constexpr logging::Target kLog{"tarvex_records::script_packages::shared_packages"};

// Cleared at start; the first store read failure of the process sets it and is the only one
// logged, so a missing keyring does not flood the log with one line per parameter.
std::atomic<bool> g_read_failure_reported{false};

// Bad UTF-8 and JSON that is not an object of strings both come back as errors, so each caller
// decides what a malformed file means: reads and removals treat it as empty, while an insertion
// first keeps it aside.
Result<SecretMap> parse_secrets(std::string_view text) {
    if (!tarvex_platform::text::is_valid_utf8(text)) return std::unexpected(Error("not UTF-8"));
    return json::from_text<SecretMap>(text);
}

// Fits only callers that do not write the map back after a failed parse. An empty map saved over
// the malformed text would drop its secrets, which is why put_member parses for itself.
SecretMap parse_or_warn(std::string_view text) {
    auto map = parse_secrets(text);
    if (map) return std::move(*map);
    logging::warn(kLog, "Package secrets fallback file is malformed, ignoring it: {}",
                  map.error().full_text());
    return {};
}

Result<std::filesystem::path> server_folder(const record_files::SecretContext& context,
                                            std::string_view server) {
    if (!context.home) return std::unexpected(context.home.error());
    return tarvex_records::server_config::server_dir(*context.home, server);
}

Error write_error(const std::filesystem::path& file, Error cause) {
    return Error("Failed to write " + file.string(), std::move(cause));
}

// Adds or replaces one member of the fallback file under its lock. A file that does not parse
// is kept aside rather than overwritten, so no other secret in it is lost for good.
Result<void> put_member(const std::filesystem::path& file, const std::string& name,
                        std::string scrambled) {
    auto written = files::update_file_locked(
        file,
        [&](std::optional<std::string> current) -> Result<std::optional<std::string>> {
            SecretMap map;
            if (current) {
                auto parsed = parse_secrets(*current);
                if (parsed) {
                    map = std::move(*parsed);
                } else {
                    logging::warn(kLog,
                                  "Package secrets fallback file is malformed, ignoring it: {}",
                                  parsed.error().full_text());
                    auto kept = files::keep_aside(file);
                    // Giving up here leaves the malformed file where it is; going on would replace
                    // the only copy of its content.
                    if (!kept) return std::unexpected(std::move(kept.error()));
                    logging::warn(kLog, "kept the malformed {} aside as {}", file.string(),
                                  kept->string());
                }
            }
            // The move makes this callback good for a single run, since a second one would store a
            // moved-from string.
            map.insert_or_assign(name, std::move(scrambled));
            return record_files::string_map_to_json(map);
        },
        {.mode = files::kOwnerOnlyMode});
    if (!written) return std::unexpected(write_error(file, std::move(written.error())));
    return {};
}

// Removes one member when the file holds it, saying whether it did; leaves the file alone
// otherwise.
Result<bool> remove_member(const std::filesystem::path& file, const std::string& name) {
    // Set inside the callback and read only after the update succeeded, so a failed rewrite is
    // reported as an error and not as a removal.
    bool removed = false;
    auto written = files::update_file_locked(
        file,
        [&](std::optional<std::string> current) -> Result<std::optional<std::string>> {
            if (!current) return std::nullopt;
            SecretMap map = parse_or_warn(*current);
            // For malformed text the map is empty, so nothing is erased, the file stays untouched
            // and the answer is false.
            removed = map.erase(name) > 0;
            if (!removed) return std::nullopt;
            return record_files::string_map_to_json(map);
        },
        {.mode = files::kOwnerOnlyMode});
    if (!written) return std::unexpected(write_error(file, std::move(written.error())));
    return removed;
}

// After the store took the secret, a copy from an earlier fallback would outlive it.
void remove_stale_member(const record_files::SecretContext& context, std::string_view server,
                         const std::string& name) {
    // Best effort: the secret is already in the store, so a folder that cannot be found is passed
    // over silently and a failed removal is only logged.
    auto folder = server_folder(context, server);
    if (!folder) return;
    if (auto removed = remove_member(*folder / kPackageSecretsFile, name); !removed) {
        logging::warn(kLog, "Failed to remove a stale package secret from the fallback file: {}",
                      removed.error().full_text());
    }
}

} // namespace

SecretMap package_secrets_fallback_load(const std::filesystem::path& server_folder) {
    auto text = files::read_text_file(server_folder / kPackageSecretsFile);
    if (!text) return {};
    return parse_or_warn(*text);
}

std::optional<std::string> package_secret_get(const record_files::SecretContext& context,
                                              std::string_view server, std::string_view specifier,
                                              std::string_view key) {
    const auto entry = record_files::package_secret_entry(server, specifier, key);
    auto stored = context.store.get_password(entry);
    if (stored) return std::move(*stored);
    // Nothing stored is an ordinary answer and is tested first, so it does not use up the one
    // warning. The exchange gives back the earlier flag, so of several threads failing at once
    // only one logs.
    if (!record_files::is_no_entry(stored.error()) && !g_read_failure_reported.exchange(true)) {
        logging::warn(kLog,
                      "Failed to read a package secret from the OS keyring (further occurrences "
                      "suppressed); using the obfuscated-file fallback: {}",
                      stored.error().error.short_text());
    }
    // Reached after every kind of store miss, even a plain answer of nothing stored, because a
    // secret saved while the store was down lives only in the file.
    auto folder = server_folder(context, server);
    if (!folder) return std::nullopt;
    const SecretMap map = package_secrets_fallback_load(*folder);
    const auto member = map.find(entry.user);
    if (member == map.end()) return std::nullopt;
    return record_files::fallback_text_decode(member->second, context.key);
}

Result<SecretPlace> package_secret_store(const record_files::SecretContext& context,
                                         std::string_view server, std::string_view specifier,
                                         std::string_view key, std::string_view value) {
    const auto entry = record_files::package_secret_entry(server, specifier, key);
    auto stored = context.store.set_password(entry, value);
    if (stored) {
        // Done only after the store has accepted the value; done earlier, a failing store could
        // leave no copy anywhere.
        remove_stale_member(context, server, entry.user);
        return SecretPlace::Keyring;
    }
    logging::warn(kLog,
                  "OS keyring unavailable for package secret, falling back to obfuscated file: {}",
                  stored.error().error.short_text());
    auto folder = server_folder(context, server);
    if (!folder) return std::unexpected(std::move(folder.error()));
    if (auto created = files::create_dirs(*folder); !created) {
        return std::unexpected(
            Error("Failed to create server dir " + folder->string(), std::move(created.error())));
    }
    auto put = put_member(*folder / kPackageSecretsFile, entry.user,
                          record_files::fallback_text_encode(value, context.key));
    // Leaving before the delete below keeps the store's older entry when the file could not be
    // written.
    if (!put) return std::unexpected(std::move(put.error()));
    // Reads try the store first: an older value there would hide the one just written.
    (void)context.store.delete_password(entry);
    return SecretPlace::ScrambledFile;
}

Result<void> package_secret_delete(const record_files::SecretContext& context,
                                   std::string_view server, std::string_view specifier,
                                   std::string_view key) {
    const auto entry = record_files::package_secret_entry(server, specifier, key);
    // A store failure is remembered, not returned at once, so the file's copy is still removed
    // when the store fails.
    std::optional<Error> store_failure;
    bool store_unreachable = false;
    auto deleted = context.store.delete_password(entry);
    if (!deleted && !record_files::is_no_entry(deleted.error())) {
        store_failure = Error("Failed to delete package secret from the OS keyring: " +
                              deleted.error().error.short_text());
        store_unreachable = record_files::is_unreachable_store(deleted.error());
    }
    Result<bool> file_result;
    if (auto folder = server_folder(context, server); !folder) {
        file_result = std::unexpected(std::move(folder.error()));
    } else {
        file_result = remove_member(*folder / kPackageSecretsFile, entry.user);
    }
    // With no store answering, a save keeps the secret in the file: once its member is gone
    // there, that store has nothing of it to report.
    const bool gone_from_file = file_result && *file_result;
    // With the store unreachable and the member just removed, the delete succeeds. Unreachable
    // with no member removed is an error, since the secret may still sit in the store; any other
    // store failure is an error even when the member was removed.
    if (store_failure && !(store_unreachable && gone_from_file)) {
        return std::unexpected(std::move(*store_failure));
    }
    if (!file_result) return std::unexpected(std::move(file_result.error()));
    return {};
}

} // namespace tarvex_records::script_packages
