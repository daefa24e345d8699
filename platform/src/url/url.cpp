/*
 * Wraps the general URL parser for callers that need a URL with a special scheme, refusing
 * ambiguous text first and flattening the parsed record into owned fields.
 */
#include "url/url.hpp"

#include "url/url_record.hpp"

#include <algorithm>

namespace tarvex_platform::url {
namespace {

bool is_control_byte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

Url from_record(const UrlRecord& record) {
    // An absent host and an empty one both become "" here.
    return Url{.text = href(record),
               .scheme = record.scheme,
               .host = record.host.value_or(""),
               .port = record.port,
               .path = path_text(record),
               .query = record.query,
               .fragment = record.fragment,
               .has_user_info = !record.username.empty() || !record.password.empty()};
}

} // namespace

Result<Url> parse_url(std::string_view text) {
    // Both checks must see the raw text, because parse_url_record drops tabs and newlines and
    // trims control characters at the ends.
    if (text.find('\\') != std::string_view::npos) {
        return std::unexpected(Error("URL holds a backslash"));
    }
    if (std::ranges::any_of(text, is_control_byte)) {
        return std::unexpected(Error("URL holds a control character"));
    }
    auto record = parse_url_record(text);
    if (!record) return std::unexpected(std::move(record.error()));
    // Other schemes have no host to check, and their opaque paths read differently elsewhere.
    if (!is_special_scheme(record->scheme)) {
        return std::unexpected(
            Error("not a valid URL", Error("the scheme " + record->scheme + ": has no host")));
    }
    return from_record(*record);
}

bool is_loopback_host(std::string_view host) {
    if (host == "localhost" || host == "[::1]") return true;
    if (!host.starts_with("127.")) return false;
    // Refuses domain names such as "127.example"; the numbers themselves are not checked, as the
    // host is expected in serialised form.
    return std::ranges::all_of(host, [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

} // namespace tarvex_platform::url
