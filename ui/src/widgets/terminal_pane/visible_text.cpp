#include "widgets/terminal_pane/visible_text.hpp"

#include "text/utf8.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <utility>

namespace tarvex_ui::widgets::terminal_pane {
namespace {

namespace text = tarvex_platform::text;

constexpr char32_t kDelete = 0x7F;
constexpr char32_t kFirstControlPicture = 0x2400;
constexpr char32_t kDeletePicture = 0x2421;
constexpr std::string_view kVisibleSpace = "\u2423";

/// The bidi and zero-width controls, named here as well as found by their category, so a
/// character table that files one elsewhere cannot let it through.
constexpr std::array<std::pair<char32_t, char32_t>, 6> kAlwaysShown{{
    {0x061C, 0x061C}, // Arabic letter mark
    {0x200B, 0x200F}, // zero-width space, non-joiner and joiner; direction marks
    {0x202A, 0x202E}, // embeddings and overrides
    {0x2060, 0x2064}, // word joiner and the invisible operators
    {0x2066, 0x2069}, // isolates
    {0xFEFF, 0xFEFF}, // zero-width no-break space
}};

constexpr std::array<UCharCategory, 4> kShownCategories{U_CONTROL_CHAR, U_FORMAT_CHAR,
                                                        U_LINE_SEPARATOR, U_PARAGRAPH_SEPARATOR};

bool draws_unseen(char32_t code_point) {
    if (std::ranges::any_of(kAlwaysShown, [&](const auto& range) {
            return code_point >= range.first && code_point <= range.second;
        })) {
        return true;
    }
    const auto c = static_cast<UChar32>(code_point);
    const auto category = static_cast<UCharCategory>(u_charType(c));
    if (std::ranges::find(kShownCategories, category) != kShownCategories.end()) return true;
    // Catches ignorable characters filed under other categories, such as U+3164, a letter.
    // Variation selectors are ignorable too but pass, so U+FE0F stays attached to its emoji.
    return u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) &&
           !u_hasBinaryProperty(c, UCHAR_VARIATION_SELECTOR);
}

} // namespace

std::string with_visible_controls(std::string_view input) {
    std::string shown;
    shown.reserve(input.size());
    for (std::size_t offset = 0; offset < input.size();) {
        const text::DecodedCodePoint decoded = text::decode_utf8(input, offset);
        const char32_t c = decoded.code_point;
        if (!decoded.valid) {
            // The step at the loop's end needs a length of at least 1 for malformed input too, or
            // the loop would not finish.
            text::append_utf8(shown, text::kReplacementCharacter);
        } else if (c < 0x20 || c == kDelete) {
            // Tested before the categories, which would match these as well and spell them out.
            // Escape, 0x1B, becomes U+241B; delete lies outside that run and needs its own
            // picture. Tabs and newlines are replaced too.
            text::append_utf8(shown, c == kDelete ? kDeletePicture : kFirstControlPicture + c);
        } else if (draws_unseen(c)) {
            shown += fmt::format("<U+{:04X}>", static_cast<std::uint32_t>(c));
        } else {
            shown.append(input.substr(offset, decoded.length));
        }
        offset += decoded.length;
    }
    return shown;
}

// Marks each space of a leading, trailing or repeated run; a single space between other characters
// stays plain. " a b  c" becomes "␣a b␣␣c".
std::string with_visible_spaces(std::string_view input) {
    const std::size_t first = input.find_first_not_of(' ');
    const std::size_t last = input.find_last_not_of(' ');
    std::string shown;
    shown.reserve(input.size());
    for (std::size_t offset = 0; offset < input.size();) {
        // A run that reaches the end finds nothing, and the minimum turns npos into the input's
        // size.
        const std::size_t run_end = std::min(input.find_first_not_of(' ', offset), input.size());
        const std::size_t run = run_end - offset;
        if (run == 0) {
            // Copying single bytes keeps multi-byte characters whole, since none of their bytes
            // equals a space.
            shown += input[offset++];
            continue;
        }
        const bool at_an_edge = first == std::string_view::npos || offset < first || offset > last;
        if (run == 1 && !at_an_edge) {
            shown += ' ';
        } else {
            for (std::size_t i = 0; i < run; ++i)
                shown += kVisibleSpace;
        }
        offset = run_end;
    }
    return shown;
}

} // namespace tarvex_ui::widgets::terminal_pane
