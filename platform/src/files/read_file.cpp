#include "files/read_file.hpp"

#include "files/file_handle.hpp"
#include "text/utf8.hpp"

#include <fcntl.h>
#include <fmt/format.h>

namespace tarvex_platform::files {
namespace {

Error read_error(const std::filesystem::path& file, Error cause) {
    return Error(fmt::format("read {}", file.string()), std::move(cause));
}

Error missing_file_error(const std::filesystem::path& file) {
    return read_error(file, os_error(std::make_error_code(std::errc::no_such_file_or_directory)));
}

Result<std::string> check_utf8(const std::filesystem::path& file, std::string content) {
    const std::optional<std::size_t> invalid = text::first_invalid_utf8(content);
    if (!invalid) return content;
    return std::unexpected(
        read_error(file, Error(fmt::format("invalid UTF-8 at byte {}", *invalid))));
}

} // namespace

Result<std::optional<std::string>> read_file_bytes_if_exists(const std::filesystem::path& file) {
    const FileHandle handle(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!handle.is_open()) {
        const std::error_code error = last_os_error();
        if (error == std::errc::no_such_file_or_directory) return std::nullopt;
        return std::unexpected(read_error(file, os_error(error)));
    }
    std::string content;
    if (const std::error_code error = read_all(handle, content)) {
        return std::unexpected(read_error(file, os_error(error)));
    }
    return content;
}

Result<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& file) {
    auto content = read_file_bytes_if_exists(file);
    if (!content) return std::unexpected(std::move(content.error()));
    if (!*content) return std::unexpected(missing_file_error(file));
    return std::vector<std::uint8_t>((*content)->begin(), (*content)->end());
}

Result<std::optional<std::string>> read_text_file_if_exists(const std::filesystem::path& file) {
    auto content = read_file_bytes_if_exists(file);
    if (!content || !*content) return content;
    auto checked = check_utf8(file, std::move(**content));
    if (!checked) return std::unexpected(std::move(checked.error()));
    return std::move(*checked);
}

Result<std::string> read_text_file(const std::filesystem::path& file) {
    auto content = read_text_file_if_exists(file);
    if (!content) return std::unexpected(std::move(content.error()));
    if (!*content) return std::unexpected(missing_file_error(file));
    return std::move(**content);
}

} // namespace tarvex_platform::files
