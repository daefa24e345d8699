#pragma once

#include "error/error.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace tarvex_jsrt::web {

/// A Web Storage area kept in one SQLite file. Each runtime opens its own connection (never
/// shared across threads); several runtimes, also on other threads or in other processes, may
/// use one file at once: the database runs in WAL mode, and every call waits for a lock another
/// connection holds, failing only when it is held past a busy timeout of seconds. Keys keep the
/// order in which they were first stored.
class LocalStorage {
public:
    /// Opens (creating) `file`; its folder must exist.
    [[nodiscard]] static tarvex_platform::Result<LocalStorage>
    open(const std::filesystem::path& file);

    LocalStorage(LocalStorage&&) noexcept;
    LocalStorage& operator=(LocalStorage&&) noexcept;
    ~LocalStorage();

    [[nodiscard]] tarvex_platform::Result<std::optional<std::string>> get(std::string_view key);
    [[nodiscard]] tarvex_platform::Result<void> set(std::string_view key, std::string_view value);
    [[nodiscard]] tarvex_platform::Result<void> remove(std::string_view key);
    [[nodiscard]] tarvex_platform::Result<void> clear();
    /// The key at `index` in storage order, or none past the end.
    [[nodiscard]] tarvex_platform::Result<std::optional<std::string>> key(std::uint32_t index);
    [[nodiscard]] tarvex_platform::Result<std::uint32_t> length();
    /// UTF-8 bytes of every key and value but the item under `key`.
    [[nodiscard]] tarvex_platform::Result<std::uint64_t> bytes_except(std::string_view key);

private:
    explicit LocalStorage(sqlite3* db) : db_(db) {}
    sqlite3* db_ = nullptr;
};

/// The file name of the storage database inside a web-storage folder.
inline constexpr std::string_view kLocalStorageFileName = "local_storage.sqlite3";

} // namespace tarvex_jsrt::web
