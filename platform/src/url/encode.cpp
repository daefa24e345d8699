#include "url/encode.hpp"

#include "text/percent_decode.hpp"
#include "text/utf8.hpp"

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

bool in_path_extras(unsigned char byte) {
    return byte == '?' || byte == '`' || byte == '{' || byte == '}';
}

bool in_userinfo_extras(unsigned char byte) {
    return byte == '/' || byte == ':' || byte == ';' || byte == '=' || byte == '@' ||
           (byte >= '[' && byte <= ']') || byte == '|';
}

bool in_component_extras(unsigned char byte) {
    return (byte >= '$' && byte <= '&') || byte == '+' || byte == ',';
}

bool in_form_extras(unsigned char byte) {
    return byte == '!' || (byte >= '\'' && byte <= ')') || byte == '~';
}

bool in_query_set(unsigned char byte) {
    return byte == ' ' || byte == '"' || byte == '#' || byte == '<' || byte == '>';
}

} // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) {
    if (byte < 0x20 || byte > 0x7E) return true;
    switch (set) {
    case EncodeSet::C0Control:
        return false;
    case EncodeSet::Fragment:
        return byte == ' ' || byte == '"' || byte == '<' || byte == '>' || byte == '`';
    case EncodeSet::Query:
        return in_query_set(byte);
    case EncodeSet::SpecialQuery:
        return in_query_set(byte) || byte == '\'';
    case EncodeSet::Path:
        return in_query_set(byte) || in_path_extras(byte);
    case EncodeSet::Userinfo:
        return in_query_set(byte) || in_path_extras(byte) || in_userinfo_extras(byte);
    case EncodeSet::Component:
        return in_query_set(byte) || in_path_extras(byte) || in_userinfo_extras(byte) ||
               in_component_extras(byte);
    case EncodeSet::FormUrlencoded:
        return in_query_set(byte) || in_path_extras(byte) || in_userinfo_extras(byte) ||
               in_component_extras(byte) || in_form_extras(byte);
    }
    return true;
}

void append_percent_encoded(std::string& out, std::string_view text, EncodeSet set) {
    for (const char c : text) {
        if (in_encode_set(static_cast<unsigned char>(c), set)) {
            append_escaped(out, c);
        } else {
            out += c;
        }
    }
}

std::string percent_encode(std::string_view text, EncodeSet set) {
    std::string out;
    out.reserve(text.size());
    append_percent_encoded(out, text, set);
    return out;
}

std::vector<QueryPair> parse_form_urlencoded(std::string_view text) {
    const auto decode = [](std::string_view part) {
        std::string spaced(part);
        std::ranges::replace(spaced, '+', ' ');
        return text::to_valid_utf8_lossy(text::percent_decode(spaced));
    };
    std::vector<QueryPair> pairs;
    while (!text.empty()) {
        const std::size_t end = text.find('&');
        const std::string_view piece = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (piece.empty()) continue;
        const std::size_t equals = piece.find('=');
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1);
        pairs.push_back(QueryPair{decode(piece.substr(0, equals)), decode(value)});
    }
    return pairs;
}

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
