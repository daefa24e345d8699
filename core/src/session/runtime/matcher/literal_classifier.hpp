#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex_core::session::runtime::matcher {

/// Whether `c` has a meaning of its own in an expression outside a class. `]` and `}` alone
/// stand for themselves, but `{` may start a repetition. A table, since a set's worth of
/// patterns is scanned byte by byte.
[[nodiscard]] inline bool is_regex_metacharacter(char c) {
    static constexpr std::array<bool, 256> kTable = [] {
        std::array<bool, 256> table{};
        for (const char meta : std::string_view("\\^$.[|()?*+{"))
            table[static_cast<unsigned char>(meta)] = true;
        return table;
    }();
    return kTable[static_cast<unsigned char>(c)];
}

/// The text a pattern stands for when it is plain literal text, or nothing when it is a
/// regular expression. Only plain characters and metacharacters escaped with a backslash
/// (`a\.b` stands for "a.b") make a literal; everything else, the empty pattern and invalid
/// UTF-8 included, is an expression. Doubtful spellings count as expressions, which changes
/// only how a pattern is searched, never whether it matches.
[[nodiscard]] std::optional<std::string> literal_text_of(std::string_view pattern);

/// Where an anchored literal must sit in a text.
enum class LiteralAnchor { Start, End, Whole };

/// A pattern that is a literal tied to the start, the end or both ends of the text, such as
/// `^You are hungry`, `tells you$` or `^Ok$`.
struct AnchoredLiteral {
    std::string text;
    LiteralAnchor anchor;

    bool operator==(const AnchoredLiteral&) const = default;
};

/// The anchored literal a pattern is, or nothing when it is anything else (a plain literal
/// included). Both anchors are the expression's own `^` and `$`; `$` matches only at the
/// very end of a text.
[[nodiscard]] std::optional<AnchoredLiteral> anchored_literal_of(std::string_view pattern);

/// Whether an anchored literal matches `text`.
[[nodiscard]] bool anchored_literal_matches(const AnchoredLiteral& literal, std::string_view text);

} // namespace tarvex_core::session::runtime::matcher
