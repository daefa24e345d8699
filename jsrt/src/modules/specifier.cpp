#include "modules/specifier.hpp"

#include "text/percent_decode.hpp"

#include <fmt/format.h>

#include <cctype>
#include <vector>

namespace tarvex_jsrt::modules {
namespace {

struct HierarchicalUrl {
    std::string_view prefix; ///< scheme ":" plus "//" authority when present
    std::string_view path;   ///< starts with "/"
};

bool is_scheme_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

std::optional<HierarchicalUrl> split_hierarchical(std::string_view url) {
    const std::string_view scheme = url_scheme(url);
    if (scheme.empty()) return std::nullopt;
    std::size_t path_start = scheme.size() + 1;
    std::string_view rest = url.substr(path_start);
    if (rest.starts_with("//")) {
        const std::size_t authority_end = rest.find_first_of("/?#", 2);
        path_start += authority_end == std::string_view::npos ? rest.size() : authority_end;
    }
    std::string_view path = url.substr(path_start);
    path = path.substr(0, path.find_first_of("?#"));
    if (!path.starts_with('/')) return std::nullopt;
    return HierarchicalUrl{url.substr(0, path_start), path};
}

// RFC 3986 section 5.2.4, on a path that starts with "/".
std::string remove_dot_segments(std::string_view path) {
    std::vector<std::string_view> segments;
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view segment = path.substr(start, end - start);
        const bool last = end == path.size();
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
            if (last) segments.emplace_back();
        } else if (segment == ".") {
            if (last) segments.emplace_back();
        } else {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string out;
    for (std::string_view segment : segments) {
        out += '/';
        out += segment;
    }
    return out.empty() ? "/" : out;
}

bool needs_encoding(unsigned char c) {
    return c <= 0x20 || c >= 0x7f || c == '"' || c == '<' || c == '>' || c == '`' || c == '{' ||
           c == '}';
}

std::string percent_encode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (needs_encoding(byte)) {
            out += fmt::format("%{:02X}", byte);
        } else {
            out += c;
        }
    }
    return out;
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
    if (!url_scheme(specifier).empty()) return std::string(specifier);
    if (referrer.empty() || referrer == ".") referrer = base;
    if (!is_relative_specifier(specifier)) {
        return std::unexpected(LoaderError{
            ops::ErrorClass::URIError,
            fmt::format("module specifier \"{}\" is neither a URL nor a path starting with \"/\", "
                        "\"./\" or \"../\" (imported from \"{}\")",
                        specifier, referrer)});
    }
    const std::optional<HierarchicalUrl> parent = split_hierarchical(referrer);
    if (!parent) {
        return std::unexpected(
            LoaderError{ops::ErrorClass::URIError,
                        fmt::format("cannot resolve \"{}\" against \"{}\": not a hierarchical URL",
                                    specifier, referrer)});
    }
    const std::size_t suffix_start = specifier.find_first_of("?#");
    const std::string_view relative_path = specifier.substr(0, suffix_start);
    const std::string_view suffix = suffix_start == std::string_view::npos
                                        ? std::string_view()
                                        : specifier.substr(suffix_start);
    std::string merged;
    if (relative_path.starts_with('/')) {
        merged = relative_path;
    } else {
        merged = parent->path.substr(0, parent->path.rfind('/') + 1);
        merged += relative_path;
    }
    return std::string(parent->prefix) + percent_encode(remove_dot_segments(merged)) +
           std::string(suffix);
}

LoaderError unsupported_scheme(std::string_view url) {
    return {ops::ErrorClass::Error,
            fmt::format("unsupported module scheme {}: {}", url_scheme(url), url)};
}

std::string file_url_from_path(const std::filesystem::path& path) {
    return "file://" + percent_encode(path.generic_string());
}

std::expected<std::filesystem::path, LoaderError> path_from_file_url(std::string_view url) {
    if (url_scheme(url) != "file") return std::unexpected(unsupported_scheme(url));
    std::string_view rest = url.substr(5);
    if (rest.starts_with("//")) {
        const std::size_t path_start = rest.find('/', 2);
        const std::string_view host = rest.substr(2, path_start - 2);
        if (!host.empty() && host != "localhost") {
            return std::unexpected(LoaderError{
                ops::ErrorClass::Error, fmt::format("file URL with a remote host: {}", url)});
        }
        rest =
            path_start == std::string_view::npos ? std::string_view("/") : rest.substr(path_start);
    }
    rest = rest.substr(0, rest.find_first_of("?#"));
    const std::string decoded = tarvex_platform::text::percent_decode(rest);
    if (!decoded.starts_with('/') || decoded.find('\0') != std::string::npos) {
        return std::unexpected(
            LoaderError{ops::ErrorClass::Error, fmt::format("invalid file URL: {}", url)});
    }
    return std::filesystem::path(decoded);
}

} // namespace tarvex_jsrt::modules
