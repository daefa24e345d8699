#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

namespace tarvex_testing {

/// Counts the files moved into a folder under a name, as an atomic write puts each new
/// version of a file in place: one move per write.
class FileReplacements {
public:
    explicit FileReplacements(const std::filesystem::path& folder)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        // Creations are watched too, though not counted: the kernel folds a move into the one
        // before it when nothing came between, and each write creates its temporary first.
        if (fd_ >= 0) watch_ = ::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CREATE);
    }
    FileReplacements(const FileReplacements&) = delete;
    FileReplacements& operator=(const FileReplacements&) = delete;
    ~FileReplacements() {
        if (fd_ >= 0) ::close(fd_);
    }

    [[nodiscard]] bool watching() const { return fd_ >= 0 && watch_ >= 0; }

    /// The moves onto `name` since the watch began.
    int of(const std::string& name) {
        alignas(inotify_event) std::array<char, 64 * 1024> buffer{};
        for (;;) {
            const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
            if (got <= 0) break;
            for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                if (event->len > 0 && (event->mask & IN_MOVED_TO) != 0) ++moves_[event->name];
                at += sizeof(inotify_event) + event->len;
            }
        }
        const auto found = moves_.find(name);
        return found == moves_.end() ? 0 : found->second;
    }

private:
    int fd_;
    int watch_ = -1;
    std::map<std::string, int> moves_;
};

} // namespace tarvex_testing
