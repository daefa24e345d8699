#include "process/own_executable.hpp"

#include <fmt/format.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <string>
#include <system_error>

namespace tarvex_platform::process {
namespace {

bool is_plain_file_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

#ifdef _WIN32
constexpr DWORD kFirstPathLength = 512;
constexpr DWORD kMaxPathLength = 32768;

Result<std::filesystem::path> read_own_path() {
    std::wstring buffer(kFirstPathLength, L'\0');
    while (buffer.size() <= kMaxPathLength) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::unexpected(os_error(
                std::error_code(static_cast<int>(GetLastError()), std::system_category())));
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
    return std::unexpected(Error("executable path is too long"));
}
#else
Result<std::filesystem::path> read_own_path() {
    std::error_code code;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", code);
    if (code) return std::unexpected(os_error(code));
    return path;
}
#endif

} // namespace

Result<std::filesystem::path> own_executable_path() {
    return with_context(read_own_path(), "cannot find our own executable");
}

Result<std::filesystem::path> executable_beside_own(std::string_view name) {
    if (!is_plain_file_name(name)) {
        return std::unexpected(Error(fmt::format("\"{}\" is not a plain program name", name)));
    }
    auto own = own_executable_path();
    if (!own) return std::unexpected(std::move(own.error()));
    std::filesystem::path program = own->parent_path() / std::filesystem::path(std::string(name));
#ifdef _WIN32
    program += ".exe";
#endif
    return program;
}

} // namespace tarvex_platform::process
