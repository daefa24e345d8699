#pragma once

#include "element/color.hpp"

#include <cstddef>
#include <string_view>
#include <vector>

namespace tarvex_toolkit::editor {

enum class Language { Plain, JavaScript };

/// The language for a highlighter token ("txt", "js", "ts") or file extension ("mjs",
/// ".tsx"); plain text for anything else.
Language language_of(std::string_view token);

enum class TokenKind { Keyword, String, Comment, Number };

/// A highlighted run: UTF-8 byte offsets within the line.
struct Token {
    std::size_t start = 0;
    std::size_t length = 0;
    TokenKind kind = TokenKind::Keyword;
    bool operator==(const Token&) const = default;
};

/// What a line leaves open for the next one.
enum class Carry { Nothing, BlockComment, TemplateString };

/// The highlighted runs of one line, given what the previous line left open; `carry` is
/// updated for the next line. Unhighlighted text is plain.
std::vector<Token> tokenize(std::string_view line, Language language, Carry& carry);

struct TokenLook {
    element::Color color;
    bool bold = false;
    bool italic = false;
};

/// The "Solarized (dark)" colours.
struct HighlightTheme {
    TokenLook plain{element::Color::from_hex(0x839496)};
    TokenLook keyword{element::Color::from_hex(0x859900)};
    TokenLook string{element::Color::from_hex(0x2aa198)};
    TokenLook comment{element::Color::from_hex(0x586e75), false, true};
    TokenLook number{element::Color::from_hex(0xd33682)};

    const TokenLook& look(TokenKind kind) const;
};

} // namespace tarvex_toolkit::editor
