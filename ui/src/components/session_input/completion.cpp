#include "components/session_input/completion.hpp"

#include "script_packages/package_names.hpp"
#include "text/utf8.hpp"

#include <unicode/uchar.h>

#include <array>
#include <ranges>

namespace tarvex_ui::components::session_input {
namespace {

using tarvex_platform::text::decode_utf8;

/// Dashes and the right single quote count as part of a word, as in "north-east" or "it’s".
constexpr std::array<char32_t, 9> kExtraWordCharacters = {
    U'\'', U'-', U'_', U'\u2010', U'\u2011', U'\u2012', U'\u2013', U'\u2014', U'\u2019'};
constexpr std::array<std::string_view, 4> kPossessives = {"'s", "'S", "\u2019s", "\u2019S"};

bool is_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

bool is_alphanumeric(char32_t c) {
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

std::vector<CharAt> characters_of(std::string_view text) {
    std::vector<CharAt> characters;
    for (std::size_t offset = 0; offset < text.size();) {
        const auto decoded = decode_utf8(text, offset);
        characters.push_back({decoded.code_point, offset, offset + decoded.length});
        offset += decoded.length;
    }
    return characters;
}

/// `token` cut down to the span from its first to its last letter or digit; empty without.
std::string_view trim_to_alphanumeric(std::string_view token) {
    const std::vector<CharAt> characters = characters_of(token);
    auto first =
        std::ranges::find_if(characters, [](const CharAt& at) { return is_alphanumeric(at.c); });
    if (first == characters.end()) return {};
    auto last = std::ranges::find_if(characters | std::views::reverse,
                                     [](const CharAt& at) { return is_alphanumeric(at.c); });
    return token.substr(first->begin, last->end - first->begin);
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
    std::string found(candidate);
    if (offered.contains(found)) return std::nullopt;
    if (!tarvex_records::script_packages::to_unicode_lowercase(found).starts_with(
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
    for (const CharAt& at : characters_of(text)) {
        if (keep(at.c)) {
            if (!run_start) run_start = at.begin;
            continue;
        }
        if (run_start) {
            if (auto found = f(text.substr(*run_start, at.begin - *run_start))) return found;
            run_start.reset();
        }
    }
    if (run_start) return f(text.substr(*run_start));
    return {};
}

} // namespace

std::size_t last_word_start(std::string_view text) {
    std::size_t start = 0;
    for (const CharAt& at : characters_of(text)) {
        if (is_white_space(at.c)) start = at.end;
    }
    return start;
}

CompletionQuery completion_query(std::string_view stem) {
    CompletionQuery query{.lower_stem =
                              tarvex_records::script_packages::to_unicode_lowercase(stem)};
    for (const CharAt& at : characters_of(stem)) {
        if (!is_word_character(at.c)) query.whole_tokens = true;
        if (at.c == U'\'' || at.c == U'\u2019') query.has_apostrophe = true;
    }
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
