/*
 * Builds the path of a connection's raw log and writes the received bytes to it through a memory
 * buffer. `create` opens the file, `write` collects bytes and passes them to `write_out` when they
 * no longer fit, and `close` writes the remainder, so its result has to be checked as well.
 */
#include "session/connection/raw_log.hpp"

#include "files/safe_join.hpp"

#include <fcntl.h>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <span>

namespace tarvex_core::session::connection {

namespace files = tarvex_platform::files;

namespace {

constexpr std::size_t kBufferBytes = 65536;
constexpr mode_t kPrivateFileMode = 0600;

std::string local_time_text(std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    // The remainder within the current second, padded to three digits below: 7 ms gives ".007".
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                            now.time_since_epoch() % std::chrono::seconds(1))
                            .count();
    return fmt::format("{:%Y-%m-%d_%H-%M-%S}.{:03}", local, millis);
}

} // namespace

Result<std::filesystem::path> raw_log_path(const std::filesystem::path& home,
                                           std::string_view server_name,
                                           std::string_view character_name,
                                           std::chrono::system_clock::time_point now) {
    auto server_folder = files::safe_join(home, server_name);
    if (!server_folder) return std::unexpected(std::move(server_folder.error()));
    const std::string file_name =
        fmt::format("{}-{}.raw.log", character_name, local_time_text(now));
    // Joined separately from the server folder, so a separator in the character name is refused
    // instead of adding a folder.
    return files::safe_join(*server_folder / "logs", file_name);
}

RawLog::RawLog(files::FileHandle file) : file_(std::move(file)) { buffer_.reserve(kBufferBytes); }

Result<RawLog> RawLog::create(const std::filesystem::path& path) {
    // Creates the file but no folders, so the "logs" folder must already exist. O_CLOEXEC keeps
    // the descriptor out of programs this process starts.
    files::FileHandle file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kPrivateFileMode));
    if (!file.is_open()) return std::unexpected(tarvex_platform::os_error(files::last_os_error()));
    // The mode given to open only applies to a new file; an older one may be readable by all.
    if (::fchmod(file.get(), kPrivateFileMode) != 0) {
        return std::unexpected(tarvex_platform::os_error(files::last_os_error()));
    }
    return RawLog(std::move(file));
}

Result<void> RawLog::write(std::string_view bytes) {
    if (buffer_.size() + bytes.size() <= kBufferBytes) {
        buffer_ += bytes;
        return {};
    }
    // With 65000 bytes buffered, 600 more would make 65600, over 65536: the 65000 go out and the
    // 600 start the new buffer. The old bytes go first to keep the order received, and are dropped
    // even on failure, since part of them may already be written.
    auto flushed = write_out(buffer_);
    buffer_.clear();
    if (!flushed) return flushed;
    // A piece as large as the buffer gains nothing from being copied into it.
    if (bytes.size() >= kBufferBytes) return write_out(bytes);
    buffer_ += bytes;
    return {};
}

Result<void> RawLog::close() {
    auto flushed = write_out(buffer_);
    buffer_.clear();
    const std::error_code closed = file_.close();
    // The file is closed even when the last write failed, and that earlier error is the one
    // reported.
    if (!flushed) return flushed;
    if (closed) return std::unexpected(tarvex_platform::os_error(closed));
    return {};
}

Result<void> RawLog::write_out(std::string_view bytes) {
    if (!file_.is_open()) return std::unexpected(Error("raw log is closed"));
    const std::error_code error = files::write_all(
        file_, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    if (error) return std::unexpected(tarvex_platform::os_error(error));
    return {};
}

} // namespace tarvex_core::session::connection
