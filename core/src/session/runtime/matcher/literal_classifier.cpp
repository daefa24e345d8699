/*
 * Recognises patterns that are plain text, with or without anchors, and matches the anchored ones
 * by comparing bytes. `anchored_literal_of` strips the outer `^` and `$` and passes the rest to
 * `literal_text_of`, which unescapes it or gives up at the first byte it cannot take literally. No
 * state is kept between calls.
 */
#include "session/runtime/matcher/literal_classifier.hpp"

#include "text/utf8.hpp"

#include <cctype>

namespace tarvex_core::session::runtime::matcher {
namespace {

constexpr unsigned char kFirstNonAscii = 0x80;

// A backslash before ASCII punctuation always means that character itself; before a letter,
// a digit or anything else it may mean something else, so only punctuation is taken.
bool is_escapable(char c) {
    // `std::ispunct` is undefined for negative values other than EOF, which a plain `char` holding
    // a UTF-8 byte can give.
    const auto byte = static_cast<unsigned char>(c);
    return byte < kFirstNonAscii && std::ispunct(byte) != 0;
}

bool ends_with_unescaped_dollar(std::string_view pattern) {
    if (!pattern.ends_with('$')) return false;
    std::size_t backslashes = 0;
    // Backslashes pair off from the left, so an odd run escapes the dollar: `a\$` has one and is
    // not anchored, `a\\$` has two and is.
    for (std::size_t i = pattern.size() - 1; i > 0 && pattern[i - 1] == '\\'; --i) {
        ++backslashes;
    }
    return backslashes % 2 == 0;
}

} // namespace

std::optional<std::string> literal_text_of(std::string_view pattern) {
    if (pattern.empty() || !tarvex_platform::text::is_valid_utf8(pattern)) return std::nullopt;
    std::string text;
    text.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\') {
            if (i + 1 == pattern.size() || !is_escapable(pattern[i + 1])) return std::nullopt;
            // Steps past the escaped character as well, so it never meets the metacharacter test
            // below: `1\+1` gives "1+1".
            text += pattern[++i];
            continue;
        }
        if (is_regex_metacharacter(c)) return std::nullopt;
        text += c;
    }
    return text;
}

std::optional<AnchoredLiteral> anchored_literal_of(std::string_view pattern) {
    const bool at_start = pattern.starts_with('^');
    const bool at_end = ends_with_unescaped_dollar(pattern);
    if (!at_start && !at_end) return std::nullopt;
    std::string_view body = pattern;
    if (at_start) body.remove_prefix(1);
    if (at_end && !body.empty()) body.remove_suffix(1);
    // An anchor left inside the body is a metacharacter and an empty body is refused, so `^a$b$`,
    // `^` and `^$` all give nothing.
    std::optional<std::string> text = literal_text_of(body);
    if (!text) return std::nullopt;
    const LiteralAnchor anchor = at_start && at_end
                                     ? LiteralAnchor::Whole
                                     : (at_start ? LiteralAnchor::Start : LiteralAnchor::End);
    return AnchoredLiteral{.text = std::move(*text), .anchor = anchor};
}

bool anchored_literal_matches(const AnchoredLiteral& literal, std::string_view text) {
    switch (literal.anchor) {
    case LiteralAnchor::Start:
        return text.starts_with(literal.text);
    case LiteralAnchor::End:
        return text.ends_with(literal.text);
    case LiteralAnchor::Whole:
        return text == literal.text;
    }
    return false;
}

} // namespace tarvex_core::session::runtime::matcher
