#include "testing/file_opens.hpp"

#if defined(__linux__)
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace tarvex_testing {

#if defined(__linux__)

FileOpenCounter::FileOpenCounter(const std::filesystem::path& folder, std::string suffix)
    : descriptor_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), suffix_(std::move(suffix)) {
    if (descriptor_ < 0) return;
    // Closes are watched too: the kernel folds a report into the one before it when the two
    // are alike, so two opens of one file in a row would count once without one between.
    if (inotify_add_watch(descriptor_, folder.c_str(), IN_OPEN | IN_CLOSE) < 0) {
        close(descriptor_);
        descriptor_ = -1;
    }
}

FileOpenCounter::~FileOpenCounter() {
    if (descriptor_ >= 0) close(descriptor_);
}

void FileOpenCounter::read_reports() {
    if (descriptor_ < 0) return;
    alignas(inotify_event) std::array<char, 64 * 1024> buffer{};
    for (;;) {
        const ssize_t got = read(descriptor_, buffer.data(), buffer.size());
        if (got <= 0) return;
        for (ssize_t at = 0; at < got;) {
            inotify_event event{};
            std::memcpy(&event, buffer.data() + at, sizeof(event));
            const std::string_view name(buffer.data() + at + sizeof(event),
                                        strnlen(buffer.data() + at + sizeof(event), event.len));
            if ((event.mask & IN_Q_OVERFLOW) != 0) lost_ = true;
            if ((event.mask & IN_OPEN) != 0 && (event.mask & IN_ISDIR) == 0 &&
                name.ends_with(suffix_)) {
                ++opens_;
            }
            at += static_cast<ssize_t>(sizeof(event) + event.len);
        }
    }
}

#else

FileOpenCounter::FileOpenCounter(const std::filesystem::path&, std::string suffix)
    : suffix_(std::move(suffix)) {}
FileOpenCounter::~FileOpenCounter() = default;
void FileOpenCounter::read_reports() {}

#endif

bool FileOpenCounter::counting() {
    read_reports();
    return descriptor_ >= 0 && !lost_;
}

std::uint64_t FileOpenCounter::opens() {
    read_reports();
    return opens_;
}

} // namespace tarvex_testing
