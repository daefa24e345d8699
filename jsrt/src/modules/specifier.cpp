#include "modules/specifier.hpp"

#include "url/url_record.hpp"

#include <fmt/format.h>

#include <cctype>

namespace tarvex_jsrt::modules {
namespace {

namespace url = tarvex_platform::url;

bool is_scheme_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

bool is_relative_specifier(std::string_view specifier) {
    return specifier.starts_with('/') || specifier.starts_with("./") ||
           specifier.starts_with("../");
}

} // namespace

std::string_view url_scheme(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return {};
    for (std::size_t i = 1; i < colon; ++i) {
        if (!is_scheme_char(text[i])) return {};
    }
    return text.substr(0, colon);
}

ResolveResult resolve_relative(std::string_view specifier, std::string_view referrer,
                               std::string_view base) {
    if (!url_scheme(specifier).empty()) {
        auto absolute = url::parse_url_record(specifier);
        if (!absolute) {
            return std::unexpected(LoaderError{
                ops::ErrorClass::URIError, fmt::format("invalid module URL \"{}\": {}", specifier,
                                                       absolute.error().full_text())});
        }
        return url::href(*absolute);
    }
    if (referrer.empty() || referrer == ".") referrer = base;
    if (!is_relative_specifier(specifier)) {
        return std::unexpected(LoaderError{
            ops::ErrorClass::URIError,
            fmt::format("module specifier \"{}\" is neither a URL nor a path starting with \"/\", "
                        "\"./\" or \"../\" (imported from \"{}\")",
                        specifier, referrer)});
    }
    auto parent = url::parse_url_record(referrer);
    std::optional<url::UrlRecord> joined;
    if (parent && !parent->has_opaque_path) {
        if (auto resolved = url::parse_url_record(specifier, &*parent))
            joined = std::move(*resolved);
    }
    if (!joined) {
        return std::unexpected(
            LoaderError{ops::ErrorClass::URIError,
                        fmt::format("cannot resolve \"{}\" against \"{}\": not a hierarchical URL",
                                    specifier, referrer)});
    }
    return url::href(*joined);
}

LoaderError unsupported_scheme(std::string_view url) {
    return {ops::ErrorClass::Error,
            fmt::format("unsupported module scheme {}: {}", url_scheme(url), url)};
}

std::string file_url_from_path(const std::filesystem::path& path) {
    return url::file_url_from_path(path);
}

std::expected<std::filesystem::path, LoaderError> path_from_file_url(std::string_view text) {
    if (url_scheme(text) != "file") return std::unexpected(unsupported_scheme(text));
    auto parsed = url::parse_url_record(text);
    if (!parsed) {
        return std::unexpected(
            LoaderError{ops::ErrorClass::Error, fmt::format("invalid file URL: {}", text)});
    }
    if (parsed->host && !parsed->host->empty()) {
        return std::unexpected(LoaderError{ops::ErrorClass::Error,
                                           fmt::format("file URL with a remote host: {}", text)});
    }
    auto path = url::path_from_file_url(*parsed);
    if (!path) {
        return std::unexpected(
            LoaderError{ops::ErrorClass::Error,
                        fmt::format("invalid file URL: {}: {}", text, path.error().full_text())});
    }
    return std::move(*path);
}

} // namespace tarvex_jsrt::modules
