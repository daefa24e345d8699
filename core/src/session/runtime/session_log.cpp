#include "session/runtime/session_log.hpp"

#include "files/safe_join.hpp"
#include "logging/log.hpp"
#include "threads/thread_identity.hpp"

#include <fcntl.h>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tarvex_core::session::runtime {

namespace {

namespace files = tarvex_platform::files;
namespace logging = tarvex_platform::logging;
namespace threads = tarvex_platform::threads;
constexpr logging::Target kLog{"tarvex_core::session::runtime"};

constexpr std::size_t kBufferBytes = 64 * 1024;
// Buffers waiting for a slow disk beyond this many hold the runtime back instead of its memory.
constexpr std::size_t kMostQueuedBuffers = 4;
constexpr mode_t kPrivateFileMode = 0600;
constexpr std::chrono::seconds kProvisionalInterval{2};
// How long logged text may wait for the file once output stops: a kill or a crash then loses
// only this much of what was shown, while output that keeps coming is still written in large
// pieces every `kProvisionalInterval`.
constexpr std::chrono::milliseconds kQuietFlushDelay{250};
// Logs opened in one second beyond this many are refused rather than searched for forever.
constexpr int kMaxSameSecondLogs = 100;

std::string local_start_text(std::chrono::system_clock::time_point start) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(start);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return fmt::format("{:%Y-%m-%d_%H-%M-%S}", local);
}

Error os_error_now() { return tarvex_platform::os_error(files::last_os_error()); }

} // namespace

// Writes queued buffers to the file in order on a thread of its own, and hands their room back.
class SessionLog::Writer {
public:
    explicit Writer(files::FileHandle file)
        : file_(std::move(file)),
          thread_(threads::spawn_named_thread(threads::helper_thread_name("session-log"),
                                              [this] { run(); })) {}
    ~Writer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        work_.notify_one();
        thread_.join();
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    /// Valid for the calling thread's own use only after `sync`.
    [[nodiscard]] const files::FileHandle& file() const { return file_; }

    /// Queues `bytes` to be written; an emptied buffer to fill next, with room when one came back.
    [[nodiscard]] std::string submit(std::string bytes) {
        std::string next;
        {
            std::unique_lock lock(mutex_);
            room_.wait(lock, [&] { return queued_.size() < kMostQueuedBuffers; });
            queued_.push_back(std::move(bytes));
            if (!spare_.empty()) {
                next = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        work_.notify_one();
        return next;
    }

    /// Waits until everything queued is written; the first write error since the last call.
    [[nodiscard]] std::error_code sync() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return queued_.empty() && !writing_; });
        return std::exchange(error_, {});
    }

    /// The first write error since the last call, without waiting.
    [[nodiscard]] std::error_code take_error() {
        std::lock_guard lock(mutex_);
        return std::exchange(error_, {});
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        while (true) {
            work_.wait(lock, [&] { return stopping_ || !queued_.empty(); });
            if (queued_.empty()) return;
            std::string bytes = std::move(queued_.front());
            queued_.erase(queued_.begin());
            room_.notify_one();
            writing_ = true;
            lock.unlock();
            const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
            const std::error_code written = files::write_all(file_, {data, bytes.size()});
            bytes.clear();
            lock.lock();
            writing_ = false;
            if (written && !error_) error_ = written;
            // One buffer fills while the other is written.
            if (spare_.empty()) spare_.push_back(std::move(bytes));
            if (queued_.empty()) done_.notify_all();
        }
    }

    files::FileHandle file_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::condition_variable room_;
    std::vector<std::string> queued_;
    std::vector<std::string> spare_;
    bool writing_ = false;
    bool stopping_ = false;
    std::error_code error_;
    // Last: started once everything it uses is made.
    std::thread thread_;
};

Result<SessionLog> SessionLog::open(const std::filesystem::path& home, std::string_view server_name,
                                    std::string_view character_name,
                                    std::chrono::system_clock::time_point start,
                                    Clock::time_point now) {
    auto server_folder = files::safe_join(home, server_name);
    if (!server_folder) return std::unexpected(std::move(server_folder.error()));
    const std::filesystem::path logs = *server_folder / "logs";
    const std::string stem = fmt::format("{}-{}", character_name, local_start_text(start));
    for (int attempt = 0; attempt < kMaxSameSecondLogs; ++attempt) {
        const std::string name =
            attempt == 0 ? stem + ".log" : fmt::format("{}-{}.log", stem, attempt);
        auto path = files::safe_join(logs, name);
        if (!path) return std::unexpected(std::move(path.error()));
        files::FileHandle file(
            ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFileMode));
        if (file.is_open()) return SessionLog(std::move(file), std::move(*path), now);
        if (errno != EEXIST) {
            return std::unexpected(os_error_now().context(path->string()));
        }
    }
    return std::unexpected(
        Error(fmt::format("too many session logs named {} in one second", stem)));
}

SessionLog::SessionLog(files::FileHandle file, std::filesystem::path path, Clock::time_point now)
    : writer_(std::make_unique<Writer>(std::move(file))), path_(std::move(path)), last_flush_(now) {
    buffer_.reserve(kBufferBytes);
}

SessionLog::SessionLog(SessionLog&&) noexcept = default;
SessionLog& SessionLog::operator=(SessionLog&&) noexcept = default;

SessionLog::~SessionLog() {
    if (!writer_) return;
    // Nobody is left to report to; the file is closed either way.
    (void)flush_buffer();
}

Result<void> SessionLog::flush_buffer(Wait wait) {
    // A queued buffer's failure shows at the next flush.
    std::error_code failed = writer_->take_error();
    if (!buffer_.empty()) {
        std::string next = writer_->submit(std::exchange(buffer_, {}));
        buffer_ = std::move(next);
        if (buffer_.capacity() < kBufferBytes) buffer_.reserve(kBufferBytes);
    }
    if (wait == Wait::Written) {
        if (const std::error_code written = writer_->sync(); written && !failed) failed = written;
    }
    if (failed) return std::unexpected(tarvex_platform::os_error(failed));
    return {};
}

Result<void> SessionLog::append(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() < kBufferBytes) return {};
    return flush_buffer(Wait::Queued);
}

Result<void> SessionLog::append_final_line(std::string_view text) {
    if (auto cut = cut_provisional_line(); !cut) return cut;
    // The usual case, a line that fits the buffer, in one step.
    if (buffer_.size() + text.size() + 1 < kBufferBytes) {
        buffer_.append(text);
        buffer_.push_back('\n');
        committed_len_ += text.size() + 1;
        return {};
    }
    if (auto written = append(text); !written) return written;
    if (auto written = append("\n"); !written) return written;
    committed_len_ += text.size() + 1;
    return {};
}

Result<void> SessionLog::end_open_line() {
    if (!open_line_seen_) return {};
    open_line_seen_ = false;
    Result<void> written = append_final_line(open_line_);
    open_line_.clear();
    return written;
}

Result<void> SessionLog::cut_provisional_line() {
    if (provisional_bytes_ == 0) return {};
    provisional_bytes_ = 0;
    if (auto flushed = flush_buffer(); !flushed) return flushed;
    const auto length = static_cast<off_t>(committed_len_);
    // The writer is idle after the flush: the file is this thread's until the next one.
    if (::ftruncate(writer_->file().get(), length) != 0) return std::unexpected(os_error_now());
    if (::lseek(writer_->file().get(), length, SEEK_SET) < 0)
        return std::unexpected(os_error_now());
    return {};
}

Result<void> SessionLog::write_updates(std::span<const BufferUpdate> updates,
                                       Clock::time_point now) {
    for (std::size_t at = 0; at < updates.size(); ++at) {
        const BufferUpdate& update = updates[at];
        if (update.log == SessionLogEntry::Left) continue;
        Result<void> step;
        switch (update.kind) {
        case BufferUpdateKind::Append:
            // A line shown whole at once, the usual case, goes to the buffer without a copy
            // through the open line.
            if (open_line_.empty() && at + 1 < updates.size() &&
                updates[at + 1].kind == BufferUpdateKind::EndLine) {
                open_line_seen_ = false;
                step = append_final_line(update.line ? std::string_view(update.line->text)
                                                     : std::string_view());
                ++at;
                break;
            }
            if (update.line) open_line_ += update.line->text;
            open_line_seen_ = true;
            break;
        case BufferUpdateKind::EndLine:
            step = end_open_line();
            break;
        case BufferUpdateKind::AppendTo:
            step = append_final_line(update.line ? update.line->text : std::string());
            break;
        case BufferUpdateKind::DropOpenLine:
            step = cut_provisional_line();
            open_line_.clear();
            open_line_seen_ = false;
            break;
        case BufferUpdateKind::Clear:
            // The pane's open line was shown and is gone now: it is finished as it stands.
            if (update.pane_id == kMainPaneId) step = end_open_line();
            break;
        }
        if (!step) return step;
    }
    if (now - last_flush_ >= kProvisionalInterval) return flush(now);
    if (!flush_due_ && holds_unwritten_text()) flush_due_ = now + kQuietFlushDelay;
    return {};
}

bool SessionLog::holds_unwritten_text() const {
    return !buffer_.empty() || open_line_.size() > provisional_bytes_;
}

Result<void> SessionLog::flush(Clock::time_point now) {
    // A failing disk is tried again at the pace of flowing output, not at every wake-up.
    flush_due_ = now + kProvisionalInterval;
    // The open line only grows until it ends, so the file's provisional text is its start.
    if (open_line_.size() > provisional_bytes_) {
        const std::string_view unwritten = std::string_view(open_line_).substr(provisional_bytes_);
        // In the buffer even when handing a full one over fails: it is to be cut off in any case.
        provisional_bytes_ = open_line_.size();
        if (auto written = append(unwritten); !written) return written;
    }
    if (auto flushed = flush_buffer(); !flushed) return flushed;
    last_flush_ = now;
    flush_due_.reset();
    return {};
}

void SessionLog::continue_open_line(std::string_view shown) {
    open_line_ = shown;
    open_line_seen_ = true;
}

void SessionLog::write_open_line(Clock::time_point now) {
    if (auto cut = cut_provisional_line(); !cut) {
        logging::warn(kLog, "Failed to rewind the provisional log line: {}",
                      cut.error().full_text());
    }
    if (!open_line_.empty()) {
        if (auto written = append(open_line_); written) {
            committed_len_ += open_line_.size();
        } else {
            logging::warn(kLog, "Failed to write the open line to the session log: {}",
                          written.error().full_text());
        }
        open_line_.clear();
    }
    if (auto flushed = flush_buffer(); !flushed) {
        logging::warn(kLog, "Failed to flush session log: {}", flushed.error().full_text());
    }
    last_flush_ = now;
    flush_due_.reset();
}

} // namespace tarvex_core::session::runtime
