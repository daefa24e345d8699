#include "components/session_input/completion.hpp"

#include "script_packages/package_names.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"

#include <unicode/uchar.h>

#include <array>
#include <ranges>

namespace tarvex_ui::components::session_input {
namespace {

using tarvex_platform::text::decode_utf8;

// The character at `offset`, with ASCII taken straight from the byte.
tarvex_platform::text::DecodedCodePoint character_at(std::string_view text, std::size_t offset) {
    const auto byte = static_cast<unsigned char>(text[offset]);
    if (byte < 0x80) return {.code_point = byte, .length = 1, .valid = true};
    return decode_utf8(text, offset);
}

/// Dashes and the right single quote count as part of a word, as in "north-east" or "it’s".
constexpr std::array<char32_t, 9> kExtraWordCharacters = {
    U'\'', U'-', U'_', U'\u2010', U'\u2011', U'\u2012', U'\u2013', U'\u2014', U'\u2019'};
constexpr std::array<std::string_view, 4> kPossessives = {"'s", "'S", "\u2019s", "\u2019S"};

// ASCII answers without ICU: the lines a game sends are nearly all ASCII.
bool is_white_space(char32_t c) {
    if (c < 0x80) return c == U' ' || (c >= U'\t' && c <= U'\r');
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool is_alphanumeric(char32_t c) {
    if (c < 0x80) {
        return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    }
    const auto code_point = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(code_point, UCHAR_ALPHABETIC)) return true;
    const auto category = static_cast<UCharCategory>(u_charType(code_point));
    return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER ||
           category == U_OTHER_NUMBER;
}

bool is_word_character(char32_t c) {
    return is_alphanumeric(c) ||
           std::ranges::find(kExtraWordCharacters, c) != kExtraWordCharacters.end();
}

/// One decoded character and its byte range.
struct CharAt {
    char32_t c;
    std::size_t begin;
    std::size_t end;
};

/// Calls `f` with each decoded character of `text` in order; no list is built, since every
/// row of the buffer may be searched on a keystroke.
template <typename F> void for_each_character(std::string_view text, F f) {
    for (std::size_t offset = 0; offset < text.size();) {
        const auto decoded = character_at(text, offset);
        f(CharAt{decoded.code_point, offset, offset + decoded.length});
        offset += decoded.length;
    }
}

/// `token` cut down to the span from its first to its last letter or digit; empty without.
std::string_view trim_to_alphanumeric(std::string_view token) {
    std::optional<std::size_t> first;
    std::size_t last_end = 0;
    for_each_character(token, [&](const CharAt& at) {
        if (!is_alphanumeric(at.c)) return;
        if (!first) first = at.begin;
        last_end = at.end;
    });
    if (!first) return {};
    return token.substr(*first, last_end - *first);
}

/// Whether `candidate` lower-cased starts with `lower_stem`, told from the bytes while both
/// are ASCII (an ASCII letter lower-cases to one ASCII letter); none when a character the
/// answer depends on is not ASCII, which needs the full rules.
std::optional<bool> ascii_lower_starts_with(std::string_view candidate,
                                            std::string_view lower_stem) {
    const auto is_ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    for (std::size_t i = 0; i < lower_stem.size(); ++i) {
        if (!is_ascii(lower_stem[i])) return std::nullopt;
        // Every byte before was ASCII, so the lower-cased text is no longer than this.
        if (i >= candidate.size()) return false;
        if (!is_ascii(candidate[i])) return std::nullopt;
        if (tarvex_platform::text::to_ascii_lowercase(candidate[i]) != lower_stem[i]) return false;
    }
    return true;
}

std::optional<std::string> accept(std::string_view candidate, const CompletionQuery& query,
                                  const std::unordered_set<std::string>& offered) {
    if (!query.has_apostrophe) {
        for (std::string_view possessive : kPossessives) {
            if (candidate.ends_with(possessive)) {
                candidate.remove_suffix(possessive.size());
                if (candidate.empty()) return std::nullopt;
                break;
            }
        }
    }
    const std::optional<bool> starts = ascii_lower_starts_with(candidate, query.lower_stem);
    if (starts == false) return std::nullopt;
    std::string found(candidate);
    if (offered.contains(found)) return std::nullopt;
    if (!starts && !tarvex_records::script_packages::to_unicode_lowercase(found).starts_with(
                       query.lower_stem)) {
        return std::nullopt;
    }
    return found;
}

/// Calls `f` with each maximal run of characters for which `keep` holds, in order, until
/// `f` answers something.
template <typename Keep, typename F>
auto first_in_runs(std::string_view text, Keep keep, F f)
    -> std::invoke_result_t<F, std::string_view> {
    std::optional<std::size_t> run_start;
    for (std::size_t offset = 0; offset < text.size();) {
        const auto decoded = character_at(text, offset);
        if (keep(decoded.code_point)) {
            if (!run_start) run_start = offset;
        } else if (run_start) {
            if (auto found = f(text.substr(*run_start, offset - *run_start))) return found;
            run_start.reset();
        }
        offset += decoded.length;
    }
    if (run_start) return f(text.substr(*run_start));
    return {};
}

} // namespace

std::size_t last_word_start(std::string_view text) {
    std::size_t start = 0;
    for_each_character(text, [&](const CharAt& at) {
        if (is_white_space(at.c)) start = at.end;
    });
    return start;
}

CompletionQuery completion_query(std::string_view stem) {
    CompletionQuery query{.lower_stem =
                              tarvex_records::script_packages::to_unicode_lowercase(stem)};
    for_each_character(stem, [&](const CharAt& at) {
        if (!is_word_character(at.c)) query.whole_tokens = true;
        if (at.c == U'\'' || at.c == U'\u2019') query.has_apostrophe = true;
    });
    return query;
}

std::optional<std::string>
completion_candidate_in_line(std::string_view line, const CompletionQuery& query,
                             const std::unordered_set<std::string>& offered) {
    auto not_white_space = [](char32_t c) { return !is_white_space(c); };
    return first_in_runs(
        line, not_white_space, [&](std::string_view token) -> std::optional<std::string> {
            const std::string_view trimmed = trim_to_alphanumeric(token);
            if (trimmed.empty()) return std::nullopt;
            if (query.whole_tokens) return accept(trimmed, query, offered);
            return first_in_runs(trimmed, is_word_character,
                                 [&](std::string_view run) { return accept(run, query, offered); });
        });
}

std::optional<std::string> find_completion(const terminal_buffer::TerminalBuffer& buffer,
                                           const CompletionQuery& query,
                                           const std::unordered_set<std::string>& offered) {
    for (const terminal_buffer::TerminalRow& row :
         buffer.rows | std::views::reverse | std::views::take(kCompletionRowLimit)) {
        if (!row.line) continue;
        if (auto found = completion_candidate_in_line(row.line->text, query, offered)) return found;
    }
    return std::nullopt;
}

} // namespace tarvex_ui::components::session_input
