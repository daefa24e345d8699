/*
 * Names the folders of package isolates, turns "$DATA" grants into concrete paths and records
 * which isolate folders are in use. hold_live_isolate_folders computes two keys for each package
 * isolate and enters them in one process-wide table, guarded by a mutex and split by server
 * folder. The hold it returns takes the same entries out again when its last copy goes.
 * held_live_folder_keys reads that table into sets of the form remove_folders_except takes as
 * `keep`.
 */
#include "isolate_storage.hpp"

#include "crypto/sha256.hpp"
#include "logging/log.hpp"
#include "session/runtime/origin.hpp"
#include "text/hex.hpp"

#include <fmt/format.h>

#include <map>
#include <mutex>
#include <span>
#include <system_error>

namespace tarvex_engine {

using tarvex_core::session::runtime::sanitize_storage_name;

namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_engine"};

constexpr std::size_t kKeyPrefixChars = 80;
constexpr std::size_t kDigestBytes = 16;
constexpr std::string_view kDataPrefix = "$DATA";

// The readable prefix alone can't tell packages apart: owner "a-b" with name "c" and owner "a"
// with name "b-c" both join to "a-b-c". The digest does, because the zero byte marks where one
// part ends. Changing the prefix length, the separator or the order of the parts renames every
// folder.
std::string storage_key(std::string_view joined, std::span<const std::string_view> parts) {
    std::string hashed;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) hashed.push_back('\0');
        hashed.append(parts[i]);
    }
    const auto digest = tarvex_platform::crypto::sha256(hashed);
    return fmt::format("{}-{}", sanitize_storage_name(joined, kKeyPrefixChars),
                       tarvex_platform::text::hex_lower(std::span(digest).first(kDigestBytes)));
}

// The entry in double quotes with backslashes, quotes and control characters escaped.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Returns nullopt so that a caller can log and refuse in one return statement.
std::nullopt_t dropped(std::string_view entry, std::string_view why) {
    logging::warn(kLog, "dropping package permission entry {}: {}", quoted(entry), why);
    return std::nullopt;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

struct LiveTable {
    std::mutex lock;
    // A multiset, because two sessions may hold the same package: the pair is then stored twice,
    // and releasing one hold leaves the other's copy in place.
    std::map<std::filesystem::path, std::multiset<std::pair<std::string, std::string>>> held;
};

LiveTable& live_table() {
    static LiveTable table;
    return table;
}

} // namespace

std::string isolate_storage_key(std::string_view owner, std::string_view name) {
    const std::string_view parts[] = {owner, name};
    return storage_key(fmt::format("{}-{}", owner, name), parts);
}

std::string isolate_storage_key3(std::string_view owner, std::string_view name,
                                 std::string_view version) {
    const std::string_view parts[] = {owner, name, version};
    return storage_key(fmt::format("{}-{}-{}", owner, name, version), parts);
}

// The version is not part of the path, so all versions of a package share one storage folder.
std::filesystem::path package_isolate_storage_dir(const std::filesystem::path& server_folder,
                                                  std::string_view owner, std::string_view name) {
    return server_folder / kIsolateStorageFolder / isolate_storage_key(owner, name);
}

std::optional<std::string> expand_data_grant_path(const std::filesystem::path& data_dir,
                                                  std::string_view entry) {
    if (!entry.starts_with(kDataPrefix)) {
        if (std::filesystem::path(std::string(entry)).is_absolute()) return std::string(entry);
        return dropped(entry, "a grant must be an absolute path or start with $DATA");
    }
    std::string_view rest = entry.substr(kDataPrefix.size());
    if (rest.empty()) return data_dir.string();
    // "$DATABASE" also begins with the prefix; requiring a separator here drops it instead of
    // reading it as a path below the data folder.
    if (!is_separator(rest.front()))
        return dropped(entry, "a grant must be an absolute path or start with $DATA");
    // A leading separator left in place would make the rest a rooted path, and joining a rooted
    // path replaces data_dir instead of extending it.
    while (!rest.empty() && is_separator(rest.front()))
        rest.remove_prefix(1);
    std::filesystem::path relative;
    std::size_t start = 0;
    // With "logs/" the first cut is at 4 and start becomes 5, the length. The `<=` allows one more
    // round, which finds an empty part and breaks. Empty parts, as in "a//b", are skipped.
    while (start <= rest.size()) {
        const std::size_t cut = rest.find_first_of("/\\", start);
        const std::string_view part = rest.substr(
            start, cut == std::string_view::npos ? std::string_view::npos : cut - start);
        // Only a whole part counts: "..cache" is accepted, while "a/../b" is refused even though
        // it would end inside the folder.
        if (part == "..")
            return dropped(entry, "a $DATA grant may not escape the data dir with '..'");
        if (!part.empty()) relative /= std::string(part);
        if (cut == std::string_view::npos) break;
        start = cut + 1;
    }
    // On Windows a part such as "C:" carries a root name, and the join below would then drop
    // data_dir.
    if (relative.has_root_name() || relative.has_root_directory())
        return dropped(entry, "a $DATA grant may not escape the data dir with '..'");
    // Reached by "$DATA/": joining an empty path would add a trailing separator to data_dir.
    if (relative.empty()) return data_dir.string();
    return (data_dir / relative).string();
}

LiveFoldersHold
hold_live_isolate_folders(const std::filesystem::path& server_folder,
                          const std::vector<tarvex_records::automations::IsolateId>& live) {
    std::vector<std::pair<std::string, std::string>> keys;
    for (const tarvex_records::automations::IsolateId& id : live) {
        const auto* package =
            std::get_if<tarvex_records::automations::IsolateId::Package>(&id.value);
        if (!package) continue;
        // The versioned runtime key comes first and the storage key second; held_live_folder_keys
        // unpacks the pair in that order.
        keys.emplace_back(isolate_storage_key3(package->owner.view(), package->name.view(),
                                               package->version.view()),
                          isolate_storage_key(package->owner.view(), package->name.view()));
    }
    {
        LiveTable& table = live_table();
        const std::scoped_lock guard(table.lock);
        for (const auto& key : keys)
            table.held[server_folder].insert(key);
    }
    // Captures copies of the folder and the keys, so the release doesn't depend on the caller's
    // arguments. It erases by iterator to remove one copy of each pair; erasing by value would
    // also remove the copies of other holds.
    auto release = [server_folder, keys](const void*) {
        LiveTable& table = live_table();
        const std::scoped_lock guard(table.lock);
        auto& held = table.held[server_folder];
        for (const auto& key : keys)
            if (auto found = held.find(key); found != held.end()) held.erase(found);
        if (held.empty()) table.held.erase(server_folder);
    };
    // The pointer owns nothing: the table's address only makes the hold non-null, and the custom
    // deleter does the work.
    return LiveFoldersHold(static_cast<const void*>(&live_table()), std::move(release));
}

// The result is a copy made under the lock, so holds taken or released afterwards don't show in
// it.
LiveFolderKeys held_live_folder_keys(const std::filesystem::path& server_folder) {
    LiveFolderKeys keys;
    LiveTable& table = live_table();
    const std::scoped_lock guard(table.lock);
    auto found = table.held.find(server_folder);
    if (found == table.held.end()) return keys;
    for (const auto& [runtime_key, storage] : found->second) {
        keys.runtime_keys.insert(runtime_key);
        keys.storage_keys.insert(storage);
    }
    return keys;
}

void remove_folders_except(const std::filesystem::path& folder, const std::set<std::string>& keep) {
    std::error_code error;
    std::filesystem::directory_iterator listing(folder, error);
    if (error) return;
    for (const std::filesystem::directory_entry& entry : listing) {
        // is_directory follows links, so the link test has to come first to spare a link that
        // points to a folder.
        if (entry.is_symlink(error) || !entry.is_directory(error)) continue;
        if (keep.contains(entry.path().filename().string())) continue;
        std::filesystem::remove_all(entry.path(), error);
    }
}

} // namespace tarvex_engine
