/*
 * Serves modules from local files. A load reads the whole file before it returns, so this loader
 * answers at once and does not use a DeferredLoad. load_file_module needs no loader object, only a
 * `file:` URL.
 */
#include "modules/file_loader.hpp"

#include "modules/specifier.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace tarvex_jsrt::modules {
namespace {

std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path) {
    std::error_code error;
    // Opening a directory can succeed on some platforms and fail only at the read, so it is ruled
    // out first with a clear message. With the error_code overload a failed check does not throw
    // but counts as "not a directory".
    if (std::filesystem::is_directory(path, error)) return std::unexpected("is a directory");
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(std::string(std::strerror(errno)));
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::unexpected(std::string("read failed"));
    return std::move(text).str();
}

} // namespace

LoadResult load_file_module(const std::string& url) {
    auto path = path_from_file_url(url);
    if (!path) return std::unexpected(std::move(path.error()));
    auto text = read_whole_file(*path);
    if (!text) {
        return std::unexpected(
            LoaderError{ops::ErrorClass::Error,
                        fmt::format("failed to load module {}: {}", url, text.error())});
    }
    // The comparison is case-sensitive: "data.JSON" loads as JavaScript.
    const ModuleType type =
        path->extension() == ".json" ? ModuleType::Json : ModuleType::JavaScript;
    return ModuleSource{
        .code = std::move(*text), .type = type, .requested_url = url, .found_url = std::nullopt};
}

// Joining with an empty path appends a separator: /srv/app becomes /srv/app/, so relative
// specifiers resolve inside the folder, not beside it.
FileModuleLoader::FileModuleLoader(const std::filesystem::path& base_dir)
    : base_url_(file_url_from_path(base_dir / "")) {}

ResolveResult FileModuleLoader::resolve(std::string_view specifier, std::string_view referrer,
                                        ResolutionKind) {
    return resolve_relative(specifier, referrer, base_url_);
}

LoadResponse FileModuleLoader::load(const std::string& url, const std::optional<std::string>&,
                                    bool) {
    if (url_scheme(url) != "file") return LoadResult(std::unexpected(unsupported_scheme(url)));
    return load_file_module(url);
}

} // namespace tarvex_jsrt::modules
