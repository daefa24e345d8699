/*
 * Accepts a parsed URL as a link only after two checks, scheme first and then host, so a `WebLink`
 * holds the same normalised URL that was checked.
 */
#include "url/web_link.hpp"

namespace tarvex_platform::url {

Result<WebLink> check_web_link(std::string_view text) {
    auto url = parse_url(text);
    if (!url) return std::unexpected(std::move(url.error()));
    if (url->scheme != "http" && url->scheme != "https") {
        return std::unexpected(Error("only http and https links are opened"));
    }
    if (url->host.empty()) return std::unexpected(Error("link has no host"));
    return WebLink(std::move(*url));
}

} // namespace tarvex_platform::url
