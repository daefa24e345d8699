#pragma once

#include "error/error.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace tarvex_platform::files {

/// Read and write for the owner only: the mode of files that hold secrets.
inline constexpr std::filesystem::perms kOwnerOnlyMode =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

struct WriteOptions {
    /// Permission bits the file ends with, set from its creation on. Absent: a replaced file
    /// keeps its bits, and a new one gets 0666 less the umask.
    std::optional<std::filesystem::perms> mode;
};

/// Replaces `file` with `bytes` so that readers see the old content or the new, never a part:
/// the bytes go to a new temporary file beside it (unique name, created exclusively), which is
/// flushed to disk and renamed over `file`, and then the folder is flushed. A symbolic link is
/// followed, so the file it points to is replaced and the link stays.
///
/// Fails with "write <file>" and the OS error as cause; the temporary file is removed and the old
/// content is left as it was. The one exception: when only the final flush of the folder fails,
/// the new content is already in place.
/// Not serialised with other writers of the same file: use `lock_path` for read-modify-write.
[[nodiscard]] Result<void> write_file_atomic(const std::filesystem::path& file,
                                             std::span<const std::uint8_t> bytes,
                                             const WriteOptions& options = {});

/// The name of the file a temporary of `write_file_atomic` was made beside (cut to the bytes
/// such a name keeps of it), or none when `name` is no such temporary: what clearing up after
/// writes a crash cut short looks for.
[[nodiscard]] std::optional<std::string_view> atomic_write_target(std::string_view name);

/// Text or other bytes held in a string.
[[nodiscard]] Result<void> write_file_atomic(const std::filesystem::path& file,
                                             std::string_view bytes,
                                             const WriteOptions& options = {});

} // namespace tarvex_platform::files
