#include "files/write_file_atomic.hpp"

#include "files/file_handle.hpp"
#include "text/utf8.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <random>
#include <string>
#include <system_error>

namespace tarvex_platform::files {
namespace {

constexpr int kMaxTemporaryNameAttempts = 100;
// New files start like any other the program creates; the umask narrows this.
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPermissionBits = 0777;
// Leaves room for the dot and the random suffix within the usual 255-byte name limit.
constexpr std::size_t kMaxTemporaryStemBytes = 200;
// A temporary is ".<name>.tmp-<suffix>", the suffix 16 lower-case hexadecimal digits.
constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::size_t kSuffixDigits = 16;

struct TemporaryFile {
    std::filesystem::path path;
    FileHandle handle;
};

Error write_error(const std::filesystem::path& file, std::error_code error) {
    return Error(fmt::format("write {}", file.string()), os_error(error));
}

std::filesystem::path folder_of(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// An in-place write goes through a link to its file; replacing the link itself with a regular
// file would cut a settings file kept elsewhere off from its link.
std::filesystem::path follow_link(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_symlink(file, error)) return file;
    std::filesystem::path target = std::filesystem::canonical(file, error);
    return error ? file : target;
}

std::optional<mode_t> final_mode(const std::filesystem::path& file, const WriteOptions& options) {
    if (options.mode) return static_cast<mode_t>(*options.mode) & kPermissionBits;
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        return info.st_mode & kPermissionBits;
    }
    return std::nullopt;
}

std::string random_suffix() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    return fmt::format("{:0{}x}", generator(), kSuffixDigits);
}

// Exclusive creation means a name that someone else holds, or planted, is never opened.
std::expected<TemporaryFile, std::error_code>
create_temporary_beside(const std::filesystem::path& file, mode_t mode) {
    const std::string stem(
        text::truncate_utf8_bytes(file.filename().native(), kMaxTemporaryStemBytes));
    const std::filesystem::path folder = folder_of(file);
    for (int attempt = 0; attempt < kMaxTemporaryNameAttempts; ++attempt) {
        std::filesystem::path candidate =
            folder / fmt::format(".{}{}{}", stem, kTemporaryMark, random_suffix());
        const int descriptor =
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (descriptor >= 0) return TemporaryFile{std::move(candidate), FileHandle(descriptor)};
        if (errno != EEXIST) return std::unexpected(last_os_error());
    }
    return std::unexpected(std::make_error_code(std::errc::file_exists));
}

std::error_code fill(TemporaryFile& temporary, std::span<const std::uint8_t> bytes,
                     std::optional<mode_t> mode) {
    // The umask may have narrowed the asked mode; set it exactly before any byte is written.
    if (mode && ::fchmod(temporary.handle.get(), *mode) != 0) return last_os_error();
    if (const std::error_code error = write_all(temporary.handle, bytes)) return error;
    if (::fsync(temporary.handle.get()) != 0) return last_os_error();
    return temporary.handle.close();
}

// Makes the rename itself durable. Some file systems cannot flush a folder and say EINVAL.
std::error_code flush_folder(const std::filesystem::path& folder) {
    FileHandle handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!handle.is_open()) return last_os_error();
    if (::fsync(handle.get()) != 0 && errno != EINVAL) return last_os_error();
    return handle.close();
}

} // namespace

Result<void> write_file_atomic(const std::filesystem::path& file,
                               std::span<const std::uint8_t> bytes, const WriteOptions& options) {
    const std::filesystem::path target = follow_link(file);
    const std::optional<mode_t> mode = final_mode(target, options);
    auto temporary = create_temporary_beside(target, mode.value_or(kNewFileMode));
    if (!temporary) return std::unexpected(write_error(file, temporary.error()));

    std::error_code error = fill(*temporary, bytes, mode);
    if (!error && ::rename(temporary->path.c_str(), target.c_str()) != 0) error = last_os_error();
    if (error) {
        (void)temporary->handle.close();
        ::unlink(temporary->path.c_str());
        return std::unexpected(write_error(file, error));
    }
    if (const std::error_code flush = flush_folder(folder_of(target))) {
        return std::unexpected(write_error(file, flush));
    }
    return {};
}

Result<void> write_file_atomic(const std::filesystem::path& file, std::string_view bytes,
                               const WriteOptions& options) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return write_file_atomic(file, std::span(data, bytes.size()), options);
}

std::optional<std::string_view> atomic_write_target(std::string_view name) {
    const auto is_suffix_digit = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    };
    if (name.size() < 2 + kTemporaryMark.size() + kSuffixDigits || name.front() != '.') {
        return std::nullopt;
    }
    const std::string_view suffix = name.substr(name.size() - kSuffixDigits);
    std::string_view rest = name.substr(1, name.size() - 1 - kSuffixDigits);
    if (!std::ranges::all_of(suffix, is_suffix_digit) || !rest.ends_with(kTemporaryMark)) {
        return std::nullopt;
    }
    rest.remove_suffix(kTemporaryMark.size());
    if (rest.empty()) return std::nullopt;
    return rest;
}

} // namespace tarvex_platform::files
