#pragma once

#include "error/error.hpp"
#include "files/write_file_atomic.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tarvex_platform::files {

/// Computes a file's new content from its current bytes (nothing when the file does not exist).
/// Returns the new content, nothing to leave the file as it is, or an error to give up.
using FileUpdate =
    std::function<Result<std::optional<std::string>>(std::optional<std::string> current)>;

/// Reads `file`, hands its bytes to `update` and writes the result with `write_file_atomic`, all
/// under `lock_path(file)`, so concurrent updates of one file in this process never lose each
/// other's changes. `update` runs on the calling thread with the lock held: it must not lock the
/// same path, and it may call `keep_aside` on the file.
///
/// Fails with the read error, the error `update` returned, or the write error; the file is then
/// left as it was.
[[nodiscard]] Result<void> update_file_locked(const std::filesystem::path& file,
                                              const FileUpdate& update,
                                              const WriteOptions& options = {});

} // namespace tarvex_platform::files
