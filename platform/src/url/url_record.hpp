#pragma once

#include "error/error.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_platform::url {

/// A URL as the WHATWG URL standard reads it, for every scheme: the special ones (http,
/// https, ws, wss, ftp, file) with their hosts and dot segments, and any other scheme with an
/// opaque path ("mailto:x") or a path after "//" ("tarvex-pkg:///a/b"). Fields hold the
/// serialised, percent-encoded forms, so `href` only joins them.
struct UrlRecord {
    /// Lower case, without the ":".
    std::string scheme;
    std::string username;
    std::string password;
    /// Serialised host; absent when the URL has no authority, empty for "file:///" and
    /// "x://". IPv6 addresses keep their brackets.
    std::optional<std::string> host;
    /// Absent when none is written or it is the scheme's default.
    std::optional<std::uint16_t> port;
    /// When set, the path is `opaque` ("mailto:a@b" has the opaque path "a@b"); otherwise it
    /// is `segments`, each written after a "/".
    bool has_opaque_path = false;
    std::string opaque;
    std::vector<std::string> segments;
    /// Without the "?".
    std::optional<std::string> query;
    /// Without the "#".
    std::optional<std::string> fragment;
};

/// The parts a URL's setters change, as the URL API names them.
enum class UrlPart { Protocol, Username, Password, Host, Hostname, Port, Pathname, Search, Hash };

/// Reads `input` as an absolute URL, or relative to `base` when given. Leading and trailing
/// C0 controls and spaces are dropped, tabs and newlines removed, invalid UTF-8 read as U+FFFD.
/// Fails with "not a valid URL" (and the reason as its cause) where the standard fails.
[[nodiscard]] Result<UrlRecord> parse_url_record(std::string_view input,
                                                 const UrlRecord* base = nullptr);

/// The URL's text; without the fragment when `with_fragment` says so.
enum class Fragment { Included, Excluded };
[[nodiscard]] std::string href(const UrlRecord& url, Fragment fragment = Fragment::Included);

/// The path as written: the opaque path, or "/" before each segment.
[[nodiscard]] std::string path_text(const UrlRecord& url);

/// `scheme "://" host [":" port]` for http, https, ws, wss and ftp; "null" for the rest.
[[nodiscard]] std::string origin(const UrlRecord& url);

/// A part as the URL API's getters give it: "https:", "h:99", "?q", "#f", "" when absent.
[[nodiscard]] std::string url_part(const UrlRecord& url, UrlPart part);

/// Sets a part as the URL API's setters do: a value the URL cannot take is ignored and
/// leaves `url` as it was.
void set_url_part(UrlRecord& url, UrlPart part, std::string_view value);

/// Whether the scheme is one of the six with a host and dot segments.
[[nodiscard]] bool is_special_scheme(std::string_view scheme);

/// `segment` appended as one more path segment, escaped so that "/", "?", "#" and "%" stay
/// data. Fails on "." and ".." (which no escape keeps from being dot segments) and on a URL
/// with an opaque path.
[[nodiscard]] Result<void> append_path_segment(UrlRecord& url, std::string_view segment);

/// `path` (absolute, POSIX) as a file URL, with "%", "?", "#" and what the path set needs
/// percent-encoded, as Node's `url.pathToFileURL` gives it.
[[nodiscard]] std::string file_url_from_path(const std::filesystem::path& path);

/// The POSIX path of a file URL: host empty (or "localhost", which parsing drops), segments
/// percent-decoded. Fails on another scheme, a remote host, and an escaped "/" or NUL.
[[nodiscard]] Result<std::filesystem::path> path_from_file_url(const UrlRecord& url);

} // namespace tarvex_platform::url
