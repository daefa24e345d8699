/*
 * Splits single lines of script into comment, string, number and keyword tokens in one pass from
 * left to right, without parsing the grammar. What runs on past a line's end goes through carry,
 * so lines must be tokenized in order, each with the carry the line before left. Tokens come out
 * in text order without overlapping, as byte ranges, and text between them has none.
 * HighlightTheme turns a token's kind into its look.
 */
#include "editor/highlight.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace tarvex_toolkit::editor {

namespace {

// Searched from front to back, so the order is free. The size must follow the list: too small does
// not compile, and too large leaves empty entries at the end.
constexpr std::array<std::string_view, 56> kKeywords{
    "abstract", "as",         "async",     "await",     "break",   "case",       "catch",
    "class",    "const",      "continue",  "debugger",  "declare", "default",    "delete",
    "do",       "else",       "enum",      "export",    "extends", "false",      "finally",
    "for",      "from",       "function",  "get",       "if",      "implements", "import",
    "in",       "instanceof", "interface", "keyof",     "let",     "namespace",  "new",
    "null",     "of",         "private",   "protected", "public",  "readonly",   "return",
    "set",      "static",     "super",     "switch",    "this",    "throw",      "true",
    "try",      "type",       "typeof",    "undefined", "var",     "void",       "while"};

// '$' belongs to script names, and bytes from 0x80 up keep multi-byte characters whole inside a
// word.
bool is_word(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return std::isalnum(byte) || c == '_' || c == '$' || byte >= 0x80;
}

// The end of a string opened at `from` by `quote` (just past its closing quote, or the
// line's end); escapes skip the next byte.
std::size_t string_end(std::string_view line, std::size_t from, char quote, bool& closed) {
    std::size_t at = from;
    closed = false;
    while (at < line.size()) {
        if (line[at] == '\\') {
            // A backslash as the last byte takes this past the end, which is why the unclosed case
            // returns line.size() and not `at`.
            at += 2;
            continue;
        }
        if (line[at] == quote) {
            closed = true;
            return at + 1;
        }
        ++at;
    }
    return line.size();
}

} // namespace

// Accepts a name or a file extension, with or without its dot, so ".ts" and "ts" match alike. Case
// counts: "JS" is Plain.
Language language_of(std::string_view token) {
    if (token.starts_with('.')) token.remove_prefix(1);
    constexpr std::string_view kScript[] = {"js",  "ts",  "mjs", "cjs",        "mts",
                                            "cts", "jsx", "tsx", "javascript", "typescript"};
    for (std::string_view script : kScript) {
        if (token == script) return Language::JavaScript;
    }
    return Language::Plain;
}

std::vector<Token> tokenize(std::string_view line, Language language, Carry& carry) {
    std::vector<Token> tokens;
    if (language == Language::Plain) return tokens;
    std::size_t at = 0;
    if (carry == Carry::BlockComment) {
        const std::size_t end = line.find("*/");
        const std::size_t stop = end == std::string_view::npos ? line.size() : end + 2;
        tokens.push_back({0, stop, TokenKind::Comment});
        // Carry is left as it is, so the next line begins inside the comment too.
        if (end == std::string_view::npos) return tokens;
        carry = Carry::Nothing;
        at = stop;
    } else if (carry == Carry::TemplateString) {
        bool closed = false;
        // Starts at 0 because the opening backtick is on an earlier line. Nothing treats "${"
        // specially, so embedded expressions get the string colour.
        const std::size_t stop = string_end(line, 0, '`', closed);
        tokens.push_back({0, stop, TokenKind::String});
        if (!closed) return tokens;
        carry = Carry::Nothing;
        at = stop;
    }
    while (at < line.size()) {
        const char c = line[at];
        if (c == '/' && at + 1 < line.size() && line[at + 1] == '/') {
            tokens.push_back({at, line.size() - at, TokenKind::Comment});
            return tokens;
        }
        if (c == '/' && at + 1 < line.size() && line[at + 1] == '*') {
            const std::size_t end = line.find("*/", at + 2);
            const std::size_t stop = end == std::string_view::npos ? line.size() : end + 2;
            tokens.push_back({at, stop - at, TokenKind::Comment});
            if (end == std::string_view::npos) {
                carry = Carry::BlockComment;
                return tokens;
            }
            at = stop;
            continue;
        }
        if (c == '"' || c == '\'' || c == '`') {
            bool closed = false;
            const std::size_t stop = string_end(line, at + 1, c, closed);
            tokens.push_back({at, stop - at, TokenKind::String});
            // Just the backtick string runs over lines; an unclosed single or double quote ends
            // with its line, so it can't colour the rest of the text.
            if (c == '`' && !closed) carry = Carry::TemplateString;
            at = stop;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) && (at == 0 || !is_word(line[at - 1]))) {
            std::size_t stop = at;
            // Letters and dots belong to the number, which keeps "0xff", "1.5" and "10n" whole. A
            // sign ends it: "1e-3" gives "1e" and "3".
            while (stop < line.size() && (is_word(line[stop]) || line[stop] == '.'))
                ++stop;
            tokens.push_back({at, stop - at, TokenKind::Number});
            at = stop;
            continue;
        }
        if (is_word(c)) {
            std::size_t stop = at;
            while (stop < line.size() && is_word(line[stop]))
                ++stop;
            const std::string_view word = line.substr(at, stop - at);
            // After a dot a keyword is a property name, as in "map.delete", and stays plain.
            const bool member = at > 0 && line[at - 1] == '.';
            if (!member && std::find(kKeywords.begin(), kKeywords.end(), word) != kKeywords.end()) {
                tokens.push_back({at, stop - at, TokenKind::Keyword});
            }
            // Skips the whole word even without a token, so the "new" in "renew" is not found on a
            // later step.
            at = stop;
            continue;
        }
        ++at;
    }
    return tokens;
}

// A kind without a case of its own falls through to the plain look.
const TokenLook& HighlightTheme::look(TokenKind kind) const {
    switch (kind) {
    case TokenKind::Keyword:
        return keyword;
    case TokenKind::String:
        return string;
    case TokenKind::Comment:
        return comment;
    case TokenKind::Number:
        return number;
    }
    return plain;
}

} // namespace tarvex_toolkit::editor
