/*
 * Builds the address of the debugger front end around a `ws` value, either from the built-in start
 * page or from a template taken from the environment. Escaping is a step of its own: front_end_url
 * inserts `ws` exactly as given, so a value that needs it must go through encode_ws_value first.
 */
#include "front_end/front_end_url.hpp"

#include "text/utf8.hpp"

#include <fmt/format.h>

#include <cstdlib>

namespace tarvex_inspector::front_end {
namespace {

constexpr char32_t kLastAsciiControl = 0x20; // space counts with the controls before it
constexpr char32_t kDelete = 0x7F;
constexpr char32_t kFirstC1Control = 0x80;
constexpr char32_t kLastC1Control = 0x9F;

// In a query '&' ends the parameter, '#' starts the fragment, '%' starts an escape and '+' can
// read as a space, so these would change the value if left bare.
bool needs_escape(char32_t code_point) {
    switch (code_point) {
    case U'&':
    case U'#':
    case U'%':
    case U'+':
        return true;
    default:
        break;
    }
    return code_point <= kLastAsciiControl || code_point == kDelete ||
           (code_point >= kFirstC1Control && code_point <= kLastC1Control) ||
           tarvex_platform::text::is_white_space(code_point);
}

} // namespace

std::string encode_ws_value(std::string_view ws) {
    std::string encoded;
    encoded.reserve(ws.size());
    for (std::size_t at = 0; at < ws.size();) {
        const auto decoded = tarvex_platform::text::decode_utf8(ws, at);
        const std::string_view bytes = ws.substr(at, decoded.length);
        at += decoded.length;
        // Valid harmless characters are copied whole, non-ASCII ones included; ill-formed bytes
        // are escaped, so the result is always valid UTF-8.
        if (decoded.valid && !needs_escape(decoded.code_point)) {
            encoded += bytes;
            continue;
        }
        // Escapes go byte by byte: a space becomes "%20", and U+0085, two bytes in UTF-8, becomes
        // "%C2%85".
        for (const char byte : bytes) {
            encoded += fmt::format("%{:02X}", static_cast<unsigned char>(byte));
        }
    }
    return encoded;
}

std::string front_end_url(std::string_view ws,
                          const std::optional<std::string>& frontend_template) {
    if (!frontend_template) {
        return fmt::format("{}?ws={}&experiments=true&v8only=true", kEmbeddedStartPage, ws);
    }
    std::string url;
    std::string_view rest = *frontend_template;
    // The search continues only in the template text still to come, so a placeholder inside `ws`
    // is not expanded and cannot make the loop endless.
    for (std::size_t found = rest.find(kWsPlaceholder); found != std::string_view::npos;
         found = rest.find(kWsPlaceholder)) {
        url += rest.substr(0, found);
        url += ws;
        rest.remove_prefix(found + kWsPlaceholder.size());
    }
    url += rest;
    return url;
}

std::optional<std::string> frontend_template_from_environment() {
    // getenv needs a null-terminated name, which a string_view does not promise, hence the
    // temporary string.
    const char* value = std::getenv(std::string(kFrontEndVariable).c_str());
    // The null test must come first. A value that is not UTF-8 counts as unset, which leads
    // front_end_url to the built-in page.
    if (value == nullptr || !tarvex_platform::text::is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

} // namespace tarvex_inspector::front_end
