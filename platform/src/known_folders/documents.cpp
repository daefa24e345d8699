#include "known_folders/documents.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#ifdef _WIN32
// windows.h must come first; shlobj.h brings SHGetKnownFolderPath and the folder ids.
// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on
#endif

namespace tarvex_platform::known_folders {
namespace {

constexpr std::string_view kFailure = "Failed to get user document directory";
constexpr std::string_view kDocumentsKey = "XDG_DOCUMENTS_DIR";
constexpr std::string_view kHomePrefix = "$HOME";

std::string_view trim_leading_blanks(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t");
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

// The text between the double quotes that open `value`, with backslash escapes undone;
// nothing when the quotes are not closed.
std::optional<std::string> unquote(std::string_view value) {
    if (!value.starts_with('"')) return std::nullopt;
    std::string text;
    for (std::size_t i = 1; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '"') return text;
        if (c == '\\' && i + 1 < value.size()) {
            text += value[++i];
            continue;
        }
        text += c;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> resolve_value(const std::string& value,
                                                   const std::filesystem::path& home) {
    if (value == kHomePrefix) return home;
    if (value.starts_with(std::string(kHomePrefix) + "/")) {
        return home / std::string_view(value).substr(kHomePrefix.size() + 1);
    }
    if (value.starts_with('/')) return std::filesystem::path(value);
    return std::nullopt;
}

// The value of one "XDG_DOCUMENTS_DIR=..." line, or nothing for any other line.
std::optional<std::filesystem::path> documents_line_value(std::string_view line,
                                                          const std::filesystem::path& home) {
    line = trim_leading_blanks(line);
    if (!line.starts_with(kDocumentsKey)) return std::nullopt;
    line = trim_leading_blanks(line.substr(kDocumentsKey.size()));
    if (!line.starts_with('=')) return std::nullopt;
    const std::optional<std::string> value = unquote(trim_leading_blanks(line.substr(1)));
    if (!value) return std::nullopt;
    return resolve_value(*value, home);
}

#ifndef _WIN32
std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

std::filesystem::path user_dirs_file(const std::filesystem::path& home) {
    // XDG base directories must be absolute: a relative XDG_CONFIG_HOME is ignored.
    if (const std::optional<std::string> config = environment("XDG_CONFIG_HOME")) {
        const std::filesystem::path config_home(*config);
        if (config_home.is_absolute()) return config_home / "user-dirs.dirs";
    }
    return home / ".config" / "user-dirs.dirs";
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return std::move(text).str();
}
#endif

} // namespace

std::optional<std::filesystem::path> xdg_documents_dir(std::string_view user_dirs,
                                                       const std::filesystem::path& home) {
    std::optional<std::filesystem::path> found;
    while (!user_dirs.empty()) {
        const std::size_t end = user_dirs.find('\n');
        const std::string_view line = user_dirs.substr(0, end);
        user_dirs.remove_prefix(end == std::string_view::npos ? user_dirs.size() : end + 1);
        if (std::optional<std::filesystem::path> value = documents_line_value(line, home)) {
            found = std::move(value);
        }
    }
    return found;
}

#ifdef _WIN32

Result<std::filesystem::path> documents_dir() {
    PWSTR raw = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &raw);
    // The shell allocates the buffer even on some failures; it must be freed either way.
    std::filesystem::path path;
    if (SUCCEEDED(result)) path = std::filesystem::path(raw);
    CoTaskMemFree(raw);
    if (FAILED(result)) return std::unexpected(Error(std::string(kFailure)));
    return path;
}

#else

Result<std::filesystem::path> documents_dir() {
    const std::optional<std::string> home_text = environment("HOME");
    if (!home_text) return std::unexpected(Error(std::string(kFailure)));
    const std::filesystem::path home(*home_text);
    if (const std::optional<std::string> user_dirs = read_whole_file(user_dirs_file(home))) {
        if (std::optional<std::filesystem::path> documents = xdg_documents_dir(*user_dirs, home)) {
            return std::move(*documents);
        }
    }
    return home / "Documents";
}

#endif

} // namespace tarvex_platform::known_folders
