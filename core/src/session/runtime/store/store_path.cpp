/*
 * Turns store paths into the text scripts write and compares paths by their leading segments. Each
 * segment gets either the dotted or the bracketed form, and only the bracketed one is escaped.
 * Comparisons ignore ASCII case, while the text keeps each segment's own spelling.
 */
#include "session/runtime/store/store_path.hpp"

#include "text/ascii.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace tarvex_core::session::runtime::store {

namespace {

bool is_identifier_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

bool is_identifier_char(char c) { return is_identifier_start(c) || (c >= '0' && c <= '9'); }

bool is_identifier(std::string_view segment) {
    // The emptiness test comes first because front() and begin() + 1 need at least one character.
    // A digit may follow but not lead: hp2 is an identifier, 2hp is not.
    return !segment.empty() && is_identifier_start(segment.front()) &&
           std::all_of(segment.begin() + 1, segment.end(), is_identifier_char);
}

// The escapes of a JSON string, so the path parser reads the key back unchanged.
void append_json_escaped(std::string& out, std::string_view segment) {
    for (const char c : segment) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            // Without the cast, a UTF-8 byte such as 0xC3 would be negative where char is signed
            // and be escaped instead of copied.
            if (static_cast<unsigned char>(c) < 0x20) {
                out += fmt::format("\\u{:04x}", static_cast<unsigned char>(c));
            } else {
                out += c;
            }
        }
    }
}

} // namespace

std::string store_path_display(std::span<const std::string> path) {
    std::string text;
    for (const std::string& segment : path) {
        if (is_identifier(segment)) {
            // The dot depends on the text so far, not on the previous segment's form: the segments
            // 2hp and max give ["2hp"].max.
            if (!text.empty()) text += '.';
            text += segment;
            continue;
        }
        text += "[\"";
        append_json_escaped(text, segment);
        text += "\"]";
    }
    return text;
}

std::expected<StorePath, std::string>
store_path_from_three_segments(std::string_view a, std::string_view b, std::string_view c) {
    if (a.empty() || b.empty() || c.empty()) return std::unexpected("empty path segment");
    return StorePath{std::string(a), std::string(b), std::string(c)};
}

bool store_path_starts_with(std::span<const std::string> path,
                            std::span<const std::string> prefix) {
    // The comparison below gets no end for path, so a longer prefix would make it read past the
    // last segment.
    if (prefix.size() > path.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), path.begin(),
                      [](const std::string& a, const std::string& b) {
                          return tarvex_platform::text::equals_ignoring_ascii_case(a, b);
                      });
}

// Siblings such as a.b and a.c are unrelated; the empty path is related to every path.
bool store_paths_related(std::span<const std::string> a, std::span<const std::string> b) {
    return store_path_starts_with(a, b) || store_path_starts_with(b, a);
}

} // namespace tarvex_core::session::runtime::store
