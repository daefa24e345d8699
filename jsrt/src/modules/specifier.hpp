#pragma once

#include "modules/module_loader.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvex_jsrt::modules {

/// The scheme of an absolute URL without its colon, or empty when `text` has none.
[[nodiscard]] std::string_view url_scheme(std::string_view text);

/// The host's resolution of ordinary specifiers: an absolute URL stands for itself; "/", "./"
/// and "../" join onto `referrer` (dot segments removed); anything else is refused as a
/// URIError. An empty or "." referrer means `base` (a URL ending in "/").
[[nodiscard]] ResolveResult resolve_relative(std::string_view specifier, std::string_view referrer,
                                             std::string_view base);

/// "unsupported module scheme <scheme>: <url>", the loader's refusal of a scheme.
[[nodiscard]] LoaderError unsupported_scheme(std::string_view url);

/// `path` (absolute) as a `file:` URL, with reserved characters percent-encoded.
[[nodiscard]] std::string file_url_from_path(const std::filesystem::path& path);
/// The local path of a `file:` URL (host empty or "localhost"), percent-decoded.
[[nodiscard]] std::expected<std::filesystem::path, LoaderError>
path_from_file_url(std::string_view url);

} // namespace tarvex_jsrt::modules
