#include "logging/file_logger.hpp"

#include "threads/signal_safe_text.hpp"
#include "threads/thread_identity.hpp"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <system_error>

namespace tarvex_platform::logging {
namespace {

constexpr std::int64_t kSecondsPerDay = 24 * 60 * 60;
constexpr std::int64_t kSecondsPerHour = 60 * 60;
constexpr std::int64_t kSecondsPerMinute = 60;
constexpr std::size_t kSignalPrefixBytes = 512;
constexpr mode_t kLogFileMode = 0644;

struct LineParts {
    Level level;
    std::string_view target;
    std::string_view message;
    std::string_view file;
    std::uint_least32_t line;
    std::int64_t unix_seconds;
    std::uint64_t thread_number;
};

template <typename Sink> void append_time_of_day(Sink& sink, std::int64_t unix_seconds) {
    std::int64_t of_day = unix_seconds % kSecondsPerDay;
    if (of_day < 0) of_day += kSecondsPerDay;
    const auto part = [](std::int64_t value) { return static_cast<std::uint64_t>(value); };
    threads::append_decimal(sink, part(of_day / kSecondsPerHour), 2);
    sink.append(std::string_view(":"));
    threads::append_decimal(sink, part(of_day % kSecondsPerHour / kSecondsPerMinute), 2);
    sink.append(std::string_view(":"));
    threads::append_decimal(sink, part(of_day % kSecondsPerMinute), 2);
}

// Shared by the ordinary path (a std::string) and the signal path (a fixed buffer).
template <typename Sink> void append_line(Sink& sink, const LineParts& parts) {
    append_time_of_day(sink, parts.unix_seconds);
    sink.append(std::string_view(" ["));
    sink.append(level_name(parts.level));
    sink.append(std::string_view("] "));
    if (parts.level == Level::Debug || parts.level == Level::Trace) {
        sink.append(std::string_view("("));
        threads::append_decimal(sink, parts.thread_number);
        sink.append(std::string_view(") "));
        sink.append(parts.target);
        sink.append(std::string_view(": "));
    }
    if (parts.level == Level::Trace) {
        sink.append(std::string_view("["));
        sink.append(parts.file);
        sink.append(std::string_view(":"));
        if (parts.line == 0) {
            sink.append(std::string_view("<unknown>"));
        } else {
            threads::append_decimal(sink, parts.line);
        }
        sink.append(std::string_view("] "));
    }
    sink.append(parts.message);
    sink.append(std::string_view("\n"));
}

std::int64_t unix_seconds_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

std::string_view level_name(Level level) {
    switch (level) {
    case Level::Off:
        return "OFF";
    case Level::Error:
        return "ERROR";
    case Level::Warn:
        return "WARN";
    case Level::Info:
        return "INFO";
    case Level::Debug:
        return "DEBUG";
    case Level::Trace:
        return "TRACE";
    }
    return "OFF";
}

std::string format_log_line(const Record& record, std::int64_t unix_seconds,
                            std::uint64_t thread_number) {
    std::string line;
    append_line(line, LineParts{.level = record.level,
                                .target = record.target,
                                .message = record.message,
                                .file = record.location.file_name(),
                                .line = record.location.line(),
                                .unix_seconds = unix_seconds,
                                .thread_number = thread_number});
    return line;
}

Result<std::unique_ptr<FileLogger>> FileLogger::create(const std::filesystem::path& path,
                                                       Level level) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kLogFileMode);
    if (fd < 0) return std::unexpected(os_error(std::error_code(errno, std::system_category())));
    return std::unique_ptr<FileLogger>(new FileLogger(fd, level));
}

FileLogger::~FileLogger() { ::close(fd_); }

bool FileLogger::passes(Level level) const {
    return level != Level::Off && static_cast<int>(level) <= static_cast<int>(level_);
}

void FileLogger::write(const Record& record) {
    if (!passes(record.level)) return;
    const std::string line =
        format_log_line(record, unix_seconds_now(), threads::current_thread_number());
    std::lock_guard lock(mutex_);
    write_all(line);
}

void FileLogger::flush() { (void)::fdatasync(fd_); }

void FileLogger::write_signal_safe(Level level, std::string_view target,
                                   std::string_view message) noexcept {
    if (!passes(level)) return;
    timespec now{};
    (void)clock_gettime(CLOCK_REALTIME, &now);
    // Signal stacks are small, so the message is not copied: the line is built around it,
    // with only the prefix in a buffer of its own.
    std::array<char, kSignalPrefixBytes> storage;
    threads::SignalSafeText prefix(storage);
    append_line(prefix, LineParts{.level = level,
                                  .target = target,
                                  .message = {},
                                  .file = "<unknown>",
                                  .line = 0,
                                  .unix_seconds = now.tv_sec,
                                  .thread_number = threads::current_thread_number()});
    std::string_view head = prefix.view();
    head.remove_suffix(head.ends_with('\n') ? 1 : 0);
    // The lock is not taken: the failing thread may hold it. One write keeps the line whole.
    std::array<iovec, 3> parts = {{
        {const_cast<char*>(head.data()), head.size()},
        {const_cast<char*>(message.data()), message.size()},
        {const_cast<char*>("\n"), 1},
    }};
    (void)::writev(fd_, parts.data(), static_cast<int>(parts.size()));
}

void FileLogger::write_all(std::string_view text) noexcept {
    while (!text.empty()) {
        const ssize_t written = ::write(fd_, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        // A log that cannot be written has nowhere to report that; the line is lost.
        if (written <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace tarvex_platform::logging
