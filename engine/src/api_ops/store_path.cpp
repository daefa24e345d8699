/*
 * Parses the paths scripts use to address store state, such as hp.max or room["exit list"], into
 * lists of key segments, and quotes text for error messages. A path is trimmed, then walked once
 * from left to right by a parser that collects segments and stops at the first error. Joining to a
 * root's prefix parses the subpath first and then applies the depth limit again to the combined
 * length. Errors are complete messages that show the path in escaped form, so control characters
 * in script input do not reach the output raw.
 */
#include "api_ops/store_path.hpp"

#include "session/runtime/store/store_path.hpp"
#include "text/unicode_properties.hpp"
#include "text/utf8.hpp"

#include <fmt/format.h>

#include <optional>

namespace tarvex_engine::api_ops {

namespace store = tarvex_core::session::runtime::store;

namespace {

namespace text = tarvex_platform::text;

constexpr std::string_view kInvalid = "tarvex: invalid store path: ";

bool is_identifier_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

bool is_identifier_char(char c) { return is_identifier_start(c) || (c >= '0' && c <= '9'); }

// Appends one code point so that it is visible and unambiguous between the given quotes. Only the
// quote in use is escaped, so an apostrophe stays as it is inside double quotes.
void append_quoted_code_point(std::string& out, char32_t code_point, char quote) {
    if (code_point == static_cast<unsigned char>(quote) || code_point == U'\\') {
        out += '\\';
        text::append_utf8(out, code_point);
        return;
    }
    switch (code_point) {
    case U'\0':
        out += "\\0";
        return;
    case U'\t':
        out += "\\t";
        return;
    case U'\r':
        out += "\\r";
        return;
    case U'\n':
        out += "\\n";
        return;
    default:
        break;
    }
    if (!text::is_printable(code_point) || text::is_grapheme_extend(code_point)) {
        out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(code_point));
        return;
    }
    text::append_utf8(out, code_point);
}

// Four hex digits at `at`, or nothing.
std::optional<char32_t> hex4(std::string_view key, std::size_t at) {
    if (at + 4 > key.size()) return std::nullopt;
    char32_t value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = key[i];
        // Each digit shifts the earlier ones up by four bits: "00e9" goes 0, 0, 0xe, 0xe9.
        value <<= 4;
        if (c >= '0' && c <= '9')
            value |= static_cast<char32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value |= static_cast<char32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value |= static_cast<char32_t>(c - 'A' + 10);
        else
            return std::nullopt;
    }
    return value;
}

// The key between double quotes with its JSON escapes resolved; nothing for a bad escape or a
// lone surrogate. Raw characters stand for themselves.
std::optional<std::string> unescape_json_key(std::string_view key) {
    std::string out;
    out.reserve(key.size());
    for (std::size_t at = 0; at < key.size(); ++at) {
        if (key[at] != '\\') {
            out += key[at];
            continue;
        }
        // Steps onto the character after the backslash; a backslash at the very end has nothing to
        // escape and makes the key invalid.
        if (++at == key.size()) return std::nullopt;
        switch (key[at]) {
        case '"':
            out += '"';
            continue;
        case '\\':
            out += '\\';
            continue;
        case '/':
            out += '/';
            continue;
        case 'b':
            out += '\b';
            continue;
        case 'f':
            out += '\f';
            continue;
        case 'n':
            out += '\n';
            continue;
        case 'r':
            out += '\r';
            continue;
        case 't':
            out += '\t';
            continue;
        case 'u':
            break;
        default:
            return std::nullopt;
        }
        std::optional<char32_t> unit = hex4(key, at + 1);
        if (!unit) return std::nullopt;
        // Leaves `at` on the last hex digit, because the loop's own increment moves past it.
        at += 4;
        char32_t code_point = *unit;
        // A low surrogate is valid only after a high one, and that case is consumed together with
        // the high one below.
        if (code_point >= 0xDC00 && code_point <= 0xDFFF) return std::nullopt;
        if (code_point >= 0xD800 && code_point <= 0xDBFF) {
            if (at + 2 >= key.size() || key[at + 1] != '\\' || key[at + 2] != 'u') {
                return std::nullopt;
            }
            std::optional<char32_t> low = hex4(key, at + 3);
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
            at += 6;
            code_point = 0x10000 + ((code_point - 0xD800) << 10) + (*low - 0xDC00);
        }
        text::append_utf8(out, code_point);
    }
    return out;
}

// Where the double-quoted key that starts at `open` (its quote) ends: the next quote that no
// backslash escapes.
std::size_t closing_double_quote(std::string_view path, std::size_t open) {
    for (std::size_t at = open + 1; at < path.size(); ++at) {
        if (path[at] == '\\') {
            ++at;
            continue;
        }
        if (path[at] == '"') return at;
    }
    return std::string_view::npos;
}

// Parses one path once: `parse` moves the collected segments out, so an instance is not reusable.
// It keeps only a view, so the path text must outlive it.
class PathParser {
public:
    explicit PathParser(std::string_view path) : path_(path) {}

    std::expected<store::StorePath, std::string> parse() {
        // True at the start and after a dot, when a segment has to follow. It stays true for an
        // empty path, which is valid and yields no segments, meaning the root.
        bool expecting = true;
        while (at_ < path_.size()) {
            // Tested only while input remains, so exactly 64 segments pass and anything after the
            // 64th fails. It also bounds the work done on a very long path.
            if (segments_.size() >= kMaxStorePathDepth) {
                return fail("path exceeds the 64-segment depth limit in " + quoted());
            }
            const char c = path_[at_];
            // Tested before `expecting`, so a bracket may open a path, follow a segment directly
            // or follow a dot.
            if (c == '[') {
                if (auto failed = bracket(); !failed.empty()) return fail(std::move(failed));
                expecting = false;
            } else if (expecting) {
                if (!is_identifier_start(c)) {
                    return fail(fmt::format("expected an identifier segment at byte {} in {}", at_,
                                            quoted()));
                }
                const std::size_t start = at_;
                while (at_ < path_.size() && is_identifier_char(path_[at_]))
                    ++at_;
                segments_.emplace_back(path_.substr(start, at_ - start));
                expecting = false;
            } else if (c == '.') {
                ++at_;
                expecting = true;
            } else {
                // The byte is shown as the code point of the same value, as it may be just one
                // part of a multi-byte character. The cast avoids a negative value where char is
                // signed.
                const char32_t latin1 = static_cast<unsigned char>(c);
                std::string shown = "'";
                append_quoted_code_point(shown, latin1, '\'');
                shown += '\'';
                return fail(fmt::format("expected '.' or '[' after a segment, found {} in {}",
                                        shown, quoted()));
            }
        }
        if (expecting && !segments_.empty()) return fail("trailing '.' in " + quoted());
        return std::move(segments_);
    }

private:
    // Reads the bracket segment at `at_`; the error detail, or empty on success.
    std::string bracket() {
        const std::size_t open = at_ + 1;
        if (open >= path_.size() || (path_[open] != '"' && path_[open] != '\'')) {
            return "brackets take a quoted key (e.g. [\"key\"]) in " + quoted();
        }
        const char quote = path_[open];
        // Only double-quoted keys have escapes. A single-quoted key ends at the next apostrophe,
        // and backslashes in it are ordinary characters.
        const std::size_t close =
            quote == '"' ? closing_double_quote(path_, open) : path_.find('\'', open + 1);
        if (close == std::string_view::npos) return "unterminated quoted key in " + quoted();
        if (close + 1 >= path_.size() || path_[close + 1] != ']') {
            return "expected ']' after the quoted key in " + quoted();
        }
        // For a["b"] the bracket is at 1, `open` is 2 and `close` is 4, so the raw key is the one
        // byte at 3 and parsing resumes at 6, past the closing bracket.
        const std::string_view raw = path_.substr(open + 1, close - open - 1);
        std::string key(raw);
        if (quote == '"') {
            std::optional<std::string> unescaped = unescape_json_key(raw);
            if (!unescaped) return "invalid escape in quoted key in " + quoted();
            key = std::move(*unescaped);
        }
        // Checked after unescaping, on the key that would really be stored.
        if (key.empty()) return "empty key in " + quoted();
        segments_.push_back(std::move(key));
        at_ = close + 2;
        return {};
    }

    [[nodiscard]] std::string quoted() const { return quote_store_text(path_); }

    static std::unexpected<std::string> fail(std::string detail) {
        return std::unexpected(std::string(kInvalid) + detail);
    }

    std::string_view path_;
    std::size_t at_ = 0;
    store::StorePath segments_;
};

} // namespace

// Used for messages, not for storage. Bytes that are not valid UTF-8 are shown one at a time, so a
// stray 0xff becomes \xff; stepping a single byte lets decoding pick up again at the next valid
// character.
std::string quote_store_text(std::string_view value, char quote) {
    std::string out(1, quote);
    std::size_t offset = 0;
    while (offset < value.size()) {
        const text::DecodedCodePoint decoded = text::decode_utf8(value, offset);
        if (!decoded.valid) {
            out += fmt::format("\\x{:02x}", static_cast<unsigned char>(value[offset]));
            offset += 1;
            continue;
        }
        append_quoted_code_point(out, decoded.code_point, quote);
        offset += decoded.length;
    }
    out += quote;
    return out;
}

// White space is removed only at the ends. Inside the path it is an error outside quotes: "a. b"
// fails at byte 2, counted in the trimmed text.
std::expected<store::StorePath, std::string> parse_store_key_path(std::string_view path) {
    return PathParser(text::trim_white_space(path)).parse();
}

std::expected<store::StorePath, std::string> join_root_path(std::span<const std::string> prefix,
                                                            std::string_view subpath) {
    auto segments = parse_store_key_path(subpath);
    // A parse error is passed on unchanged, and with no prefix the parsed path is already the full
    // one.
    if (!segments || prefix.empty()) return segments;
    // Both parts can be within the limit while their sum is not: a prefix of 60 and a subpath of 5
    // make 65 and are refused.
    if (prefix.size() + segments->size() > kMaxStorePathDepth) {
        return std::unexpected(fmt::format("{}path exceeds the 64-segment depth limit in {}.{}",
                                           kInvalid, store::store_path_display(prefix),
                                           store::store_path_display(*segments)));
    }
    // The prefix is copied because it belongs to the caller, while the freshly parsed segments can
    // be moved.
    store::StorePath joined(prefix.begin(), prefix.end());
    joined.insert(joined.end(), std::make_move_iterator(segments->begin()),
                  std::make_move_iterator(segments->end()));
    return joined;
}

} // namespace tarvex_engine::api_ops
