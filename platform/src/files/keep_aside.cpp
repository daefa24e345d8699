#include "files/keep_aside.hpp"

#include "files/file_handle.hpp"

#include <fcntl.h>
#include <fmt/chrono.h>
#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

namespace tarvex_platform::files {
namespace {

// Far more files kept aside within one second than anyone makes; a bound keeps a broken
// folder from looping forever.
constexpr int kMaxNameAttempts = 1000;

std::string utc_stamp(std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    return fmt::format("{:%Y%m%dT%H%M%SZ}", utc);
}

std::filesystem::path candidate_name(const std::filesystem::path& file, const std::string& stamp,
                                     int attempt) {
    std::string name = fmt::format("{}.invalid-{}", file.filename().string(), stamp);
    if (attempt > 1) name += fmt::format("-{}", attempt);
    return file.parent_path() / name;
}

// Renames only if `to` does not exist, without a window between the check and the rename.
std::error_code rename_no_replace(const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    const std::error_code error = last_os_error();
    // File systems without the flag say EINVAL; check first there, accepting the small window.
    if (error.value() != EINVAL) return error;
    std::error_code exists_error;
    if (std::filesystem::exists(std::filesystem::symlink_status(to, exists_error))) {
        return std::make_error_code(std::errc::file_exists);
    }
    if (std::rename(from.c_str(), to.c_str()) != 0) return last_os_error();
    return {};
}

} // namespace

Result<std::filesystem::path> keep_aside(const std::filesystem::path& file,
                                         std::chrono::system_clock::time_point now) {
    const std::string stamp = utc_stamp(now);
    std::filesystem::path candidate;
    std::error_code error;
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        candidate = candidate_name(file, stamp, attempt);
        error = rename_no_replace(file, candidate);
        if (error != std::errc::file_exists) break;
    }
    if (!error) return candidate;
    return std::unexpected(
        Error(fmt::format("rename {} -> {}", file.string(), candidate.string()), os_error(error)));
}

Result<std::filesystem::path> keep_aside(const std::filesystem::path& file) {
    return keep_aside(file, std::chrono::system_clock::now());
}

} // namespace tarvex_platform::files
