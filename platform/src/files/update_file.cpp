/*
 * Carries one file through read, compute and replace while holding its path lock, and a failed
 * read or update returns before any write starts.
 */
#include "files/update_file.hpp"

#include "files/path_lock.hpp"
#include "files/read_file.hpp"

namespace tarvex_platform::files {

Result<void> update_file_locked(const std::filesystem::path& file, const FileUpdate& update,
                                const WriteOptions& options) {
    const PathLock lock = lock_path(file);
    auto current = read_file_bytes_if_exists(file);
    if (!current) return std::unexpected(std::move(current.error()));
    auto next = update(std::move(*current));
    if (!next) return std::unexpected(std::move(next.error()));
    // No value skips the write, while an empty string goes on and leaves a zero-byte file.
    if (!*next) return {};
    return write_file_atomic(file, **next, options);
}

} // namespace tarvex_platform::files
