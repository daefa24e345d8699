#pragma once

#include "error/error.hpp"
#include "files/file_handle.hpp"
#include "session/runtime/buffer_update.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvex_core::session::runtime {

using tarvex_platform::Error;
using tarvex_platform::Result;

/// The plain-text log of what a session showed: one line per completed main-pane line and per
/// line delivered to another pane. While output flows the file is written at most every 2
/// seconds; once it stops, what was logged is due in the file a moment later (`flush_due`). The
/// main pane's open line is written provisionally then and replaced by its final form once it
/// ends. Written through a 64 KiB buffer; the file is private to its owner (mode 0600), as it
/// may hold what the server echoed of a login. A full buffer is written on a thread of the log's
/// own, so a flood's text does not wait for the disk; every other write is done before the call
/// returns.
class SessionLog {
public:
    using Clock = std::chrono::steady_clock;

    /// Creates "<home>/<server>/logs/<character>-<local start time>.log"; both names go through
    /// the safe join. A log opened within the same second gets "-1", "-2", ... before ".log"
    /// rather than replacing the earlier one.
    [[nodiscard]] static Result<SessionLog> open(const std::filesystem::path& home,
                                                 std::string_view server_name,
                                                 std::string_view character_name,
                                                 std::chrono::system_clock::time_point start,
                                                 Clock::time_point now);

    SessionLog(SessionLog&&) noexcept;
    SessionLog& operator=(SessionLog&&) noexcept;
    /// Writes out the buffer; an open line never written stays unwritten.
    ~SessionLog();

    /// Logs a flushed batch in order. Clearing the main pane ends its open line; ending a line
    /// that shows nothing of this log (one open before the log was) writes nothing. An error leaves
    /// the log usable; the caller keeps the batch and hands it over again.
    [[nodiscard]] Result<void> write_updates(std::span<const BufferUpdate> updates,
                                             Clock::time_point now);
    /// Makes the open line final text without a line end, so text completing it later continues
    /// the same file line; on disconnect, before a reload and when logging is switched off.
    /// Failures are logged as warnings.
    void write_open_line(Clock::time_point now);
    /// The main pane's open line, shown before this log was opened, reads `shown`: the line the
    /// log writes when it ends begins with it.
    void continue_open_line(std::string_view shown);

    /// When logged text the file lacks, the open line's included, is due there; none when the
    /// file holds everything. Due a moment after the output that left it unwritten.
    [[nodiscard]] std::optional<Clock::time_point> flush_due() const { return flush_due_; }
    /// Writes all logged text to the file, the open line provisionally. After an error the log
    /// is due again only a while later.
    [[nodiscard]] Result<void> flush(Clock::time_point now);

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    SessionLog(tarvex_platform::files::FileHandle file, std::filesystem::path path,
               Clock::time_point now);
    [[nodiscard]] Result<void> append(std::string_view text);
    [[nodiscard]] Result<void> append_final_line(std::string_view text);
    [[nodiscard]] Result<void> end_open_line();
    enum class Wait { Written, Queued };
    [[nodiscard]] Result<void> flush_buffer(Wait wait = Wait::Written);
    [[nodiscard]] Result<void> cut_provisional_line();
    [[nodiscard]] bool holds_unwritten_text() const;

    class Writer;
    // Owns the file; none once moved from.
    std::unique_ptr<Writer> writer_;
    std::filesystem::path path_;
    std::string buffer_;
    std::string open_line_;
    // The main pane's open line holds text seen by this log (in `open_line_` or already in the
    // file). An open line without any, such as a prompt shown before a reload opened this log,
    // is no line of the log.
    bool open_line_seen_ = false;
    std::uint64_t committed_len_ = 0;
    // How much of the open line the file holds after its last final line, to be cut off before
    // the next final one.
    std::size_t provisional_bytes_ = 0;
    Clock::time_point last_flush_;
    std::optional<Clock::time_point> flush_due_;
};

} // namespace tarvex_core::session::runtime
