#pragma once

#include "error/error.hpp"
#include "files/file_handle.hpp"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarvex_core::session::connection {

using tarvex_platform::Error;
using tarvex_platform::Result;

/// Where the raw log of a connection made at `now` goes: `home`, the server's folder, "logs",
/// then "<character>-<local time %Y-%m-%d_%H-%M-%S.mmm>.raw.log". The server and character
/// names come from outside, so they become path parts only through the safe join: a name
/// holding a separator, "..", or a control character is refused.
[[nodiscard]] Result<std::filesystem::path> raw_log_path(const std::filesystem::path& home,
                                                         std::string_view server_name,
                                                         std::string_view character_name,
                                                         std::chrono::system_clock::time_point now);

/// A file receiving every byte a connection reads, exactly as read, through a 64 KiB buffer.
/// It may hold what the server echoes of a login, so only its owner may read it (mode 0600).
/// Nothing is written until the buffer fills or `close`.
class RawLog {
public:
    /// Creates the file, or truncates an existing one and makes it private.
    [[nodiscard]] static Result<RawLog> create(const std::filesystem::path& path);

    [[nodiscard]] Result<void> write(std::string_view bytes);
    /// Writes out the buffer and closes the file; further writes fail.
    [[nodiscard]] Result<void> close();

private:
    explicit RawLog(tarvex_platform::files::FileHandle file);
    [[nodiscard]] Result<void> write_out(std::string_view bytes);

    tarvex_platform::files::FileHandle file_;
    std::string buffer_;
};

} // namespace tarvex_core::session::connection
