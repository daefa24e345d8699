#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <utility>

namespace tarvex_platform::files {

/// Holds the process-wide lock of one file path until destroyed or moved from. Every
/// read-modify-write of a file runs under its lock, so two threads never interleave their
/// updates of one file. The lock is not re-entrant: taking it again on the holding thread
/// deadlocks. It orders threads of this process only, not other processes.
class PathLock {
public:
    PathLock(PathLock&& other) noexcept;
    PathLock& operator=(PathLock&& other) noexcept;
    PathLock(const PathLock&) = delete;
    PathLock& operator=(const PathLock&) = delete;
    ~PathLock();

    /// The normalised path the lock is keyed by.
    const std::filesystem::path& path() const { return path_; }

private:
    friend PathLock lock_path(const std::filesystem::path& file);
    friend std::optional<PathLock> try_lock_path(const std::filesystem::path& file);

    explicit PathLock(std::filesystem::path path) : path_(std::move(path)) {}
    void release();

    std::filesystem::path path_; // empty once moved from
};

/// The key two spellings of one path share: absolute (against the current folder) and
/// lexically normal. Symbolic links are not resolved, so a path through a link is another key.
[[nodiscard]] std::filesystem::path normalise_lock_path(const std::filesystem::path& file);

/// Waits for the lock of `file` and returns it held.
[[nodiscard]] PathLock lock_path(const std::filesystem::path& file);

/// The lock of `file` if no one holds it now, else nothing; never waits.
[[nodiscard]] std::optional<PathLock> try_lock_path(const std::filesystem::path& file);

/// Number of paths whose lock is held or waited for. Entries go away with their last user, so
/// this is zero whenever no lock is in use.
[[nodiscard]] std::size_t path_lock_entry_count();

} // namespace tarvex_platform::files
