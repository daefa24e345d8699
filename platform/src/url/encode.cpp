#include "url/encode.hpp"

#include <algorithm>

namespace tarvex_platform::url {
namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

bool is_unreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// The form encoding keeps "*" and drops "~" from the bytes left as they are.
bool is_form_safe(char c) { return c == '*' || (c != '~' && is_unreserved(c)); }

void append_escaped(std::string& out, char c) {
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}

void append_form_encoded(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (c == ' ') {
            out += '+';
        } else if (is_form_safe(c)) {
            out += c;
        } else {
            append_escaped(out, c);
        }
    }
}

} // namespace

std::string encode_path_segment(std::string_view text) {
    // A literal "." or ".." segment would be removed as a dot segment, moving the request up
    // the path; escaped, it stays data.
    if (text == "." || text == "..") return text.size() == 1 ? "%2E" : "%2E%2E";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (is_unreserved(c)) {
            out += c;
        } else {
            append_escaped(out, c);
        }
    }
    return out;
}

std::string encode_non_ascii(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x80) {
            out += c;
        } else {
            append_escaped(out, c);
        }
    }
    return out;
}

std::string encode_query(std::span<const QueryPair> pairs) {
    std::string out;
    for (const QueryPair& pair : pairs) {
        if (!out.empty()) out += '&';
        append_form_encoded(out, pair.name);
        out += '=';
        append_form_encoded(out, pair.value);
    }
    return out;
}

std::string append_query(std::string_view url, std::span<const QueryPair> pairs) {
    if (pairs.empty()) return std::string(url);
    const std::size_t fragment_start = std::min(url.find('#'), url.size());
    const std::string_view before = url.substr(0, fragment_start);
    std::string out(before);
    if (before.find('?') == std::string_view::npos) {
        out += '?';
    } else if (!before.ends_with('?') && !before.ends_with('&')) {
        out += '&';
    }
    out += encode_query(pairs);
    out += url.substr(fragment_start);
    return out;
}

} // namespace tarvex_platform::url
