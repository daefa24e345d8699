#include "files/path_lock.hpp"

#include <cassert>
#include <mutex>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace tarvex_platform::files {
namespace {

struct Entry {
    std::mutex mutex;
    // Holders and waiters; the entry is erased when the last one lets go, so the table only
    // holds paths in use.
    std::size_t users = 0;
};

struct Registry {
    std::mutex mutex;
    // Node-based, so an entry stays put while other paths come and go.
    std::unordered_map<std::string, Entry> entries;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

Entry& join(const std::filesystem::path& key) {
    Registry& table = registry();
    const std::lock_guard guard(table.mutex);
    Entry& entry = table.entries[key.native()];
    ++entry.users;
    return entry;
}

void leave(const std::filesystem::path& key) {
    Registry& table = registry();
    const std::lock_guard guard(table.mutex);
    const auto found = table.entries.find(key.native());
    assert(found != table.entries.end() && found->second.users > 0);
    if (--found->second.users == 0) table.entries.erase(found);
}

// Only a held lock's owner calls this, so the entry exists until `leave`.
Entry& held_entry(const std::filesystem::path& key) {
    Registry& table = registry();
    const std::lock_guard guard(table.mutex);
    return table.entries.at(key.native());
}

} // namespace

std::filesystem::path normalise_lock_path(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(file, error);
    // Without a current folder a relative path can only be keyed as it is written.
    if (error) absolute = file;
    std::filesystem::path normal = absolute.lexically_normal();
    // "a/b/" and "a/b" name the same file.
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    return normal;
}

PathLock lock_path(const std::filesystem::path& file) {
    std::filesystem::path key = normalise_lock_path(file);
    join(key).mutex.lock();
    return PathLock(std::move(key));
}

std::optional<PathLock> try_lock_path(const std::filesystem::path& file) {
    std::filesystem::path key = normalise_lock_path(file);
    if (join(key).mutex.try_lock()) return PathLock(std::move(key));
    leave(key);
    return std::nullopt;
}

std::size_t path_lock_entry_count() {
    Registry& table = registry();
    const std::lock_guard guard(table.mutex);
    return table.entries.size();
}

PathLock::PathLock(PathLock&& other) noexcept : path_(std::exchange(other.path_, {})) {}

PathLock& PathLock::operator=(PathLock&& other) noexcept {
    if (this != &other) {
        release();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

PathLock::~PathLock() { release(); }

void PathLock::release() {
    if (path_.empty()) return;
    held_entry(path_).mutex.unlock();
    leave(path_);
    path_.clear();
}

} // namespace tarvex_platform::files
