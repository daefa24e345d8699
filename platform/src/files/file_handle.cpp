#include "files/file_handle.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <utility>

namespace tarvex_platform::files {
namespace {

constexpr std::size_t kReadChunkBytes = 64 * 1024;

} // namespace

std::error_code last_os_error() { return {errno, std::system_category()}; }

FileHandle::FileHandle(FileHandle&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        // A close failure here has no one to tell; callers who care call close() first.
        (void)close();
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

FileHandle::~FileHandle() { (void)close(); }

std::error_code FileHandle::close() {
    if (!is_open()) return {};
    // Linux frees the descriptor even when close fails, so it is never retried.
    const int result = ::close(std::exchange(descriptor_, -1));
    if (result != 0 && errno != EINTR) return last_os_error();
    return {};
}

std::error_code write_all(const FileHandle& file, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(file.get(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return last_os_error();
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

std::error_code read_all(const FileHandle& file, std::string& out) {
    struct stat info {};
    if (::fstat(file.get(), &info) == 0 && info.st_size > 0) {
        // A chunk past the file, so the read that finds its end needs no larger buffer.
        out.reserve(out.size() + static_cast<std::size_t>(info.st_size) + kReadChunkBytes);
    }
    for (;;) {
        const std::size_t old_size = out.size();
        out.resize(old_size + kReadChunkBytes);
        const ssize_t got = ::read(file.get(), out.data() + old_size, kReadChunkBytes);
        const std::error_code error = got < 0 ? last_os_error() : std::error_code();
        out.resize(old_size + (got > 0 ? static_cast<std::size_t>(got) : 0));
        if (got == 0) return {};
        if (got > 0 || error.value() == EINTR) continue;
        return error;
    }
}

} // namespace tarvex_platform::files
