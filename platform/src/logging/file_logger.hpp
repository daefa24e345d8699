#pragma once

#include "error/error.hpp"
#include "logging/log.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace tarvex_platform::logging {

/// The level name as log lines show it: "ERROR", "WARN", "INFO", "DEBUG", "TRACE" ("OFF").
[[nodiscard]] std::string_view level_name(Level level);

/// One line of the log file for `record`, logged at `unix_seconds` (UTC) by the thread
/// numbered `thread_number`:
///   "HH:MM:SS [LEVEL] " then, for debug and trace, "(<thread>) <target>: " then, for trace,
///   "[<file>:<line>] " ("<unknown>" for a missing line), the message and a line feed.
[[nodiscard]] std::string format_log_line(const Record& record, std::int64_t unix_seconds,
                                          std::uint64_t thread_number);

/// A back end that writes one line per record at `level` or below to a file held open for its
/// whole life. Each line goes out in a single write under one lock, so lines from different
/// threads never interleave, and nothing waits in a user-space buffer when the process dies.
class FileLogger final : public Logger {
public:
    /// Creates `path`, or empties it when it exists, and opens it for writing.
    /// Fails with the operating-system error.
    [[nodiscard]] static Result<std::unique_ptr<FileLogger>>
    create(const std::filesystem::path& path, Level level);
    ~FileLogger() override;
    FileLogger(const FileLogger&) = delete;
    FileLogger& operator=(const FileLogger&) = delete;

    void write(const Record& record) override;
    /// Pushes written lines to the disk.
    void flush() override;
    void write_signal_safe(Level level, std::string_view target,
                           std::string_view message) noexcept override;

private:
    FileLogger(int fd, Level level) : fd_(fd), level_(level) {}
    [[nodiscard]] bool passes(Level level) const;
    void write_all(std::string_view text) noexcept;

    int fd_;
    Level level_;
    std::mutex mutex_;
};

} // namespace tarvex_platform::logging
