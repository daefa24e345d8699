/*
 * Checks one styled line and aborts at the first broken promise, with the caller's name for the
 * line at the front of the message. The text's encoding is checked first, because the control scan
 * decodes it and the boundary test reads its lead and continuation bytes. The runs follow, and the
 * raw form comes last.
 */
#include "support/line_checks.hpp"

#include "support/check.hpp"
#include "text/utf8.hpp"

#include <cstdint>
#include <source_location>
#include <vector>

namespace tarvex_fuzz {
namespace {

using tarvex_core::session::StyledLine;

constexpr char32_t kFirstPrintable = 0x20;
constexpr char32_t kDelete = 0x7F;
constexpr char32_t kLastC1 = 0x9F;

bool is_control(char32_t c) {
    return (c < kFirstPrintable && c != U'\t') || (c >= kDelete && c <= kLastC1);
}

// Bytes of the form 10xxxxxx continue a character. In a text holding the bytes C3 A9, offsets 0
// and 2 are boundaries and 1 is not; the text's size counts, so a run may reach the end.
bool is_boundary(std::string_view text, std::uint64_t offset) {
    if (offset > text.size()) return false;
    if (offset == text.size()) return true;
    return (static_cast<std::uint8_t>(text[offset]) & 0xC0) != 0x80;
}

template <typename Run>
void require_runs_inside(const std::vector<Run>& runs, std::string_view text, std::string_view kind,
                         std::string_view where) {
    std::uint64_t previous_end = 0;
    for (const Run& run : runs) {
        if (run.start > run.end || !is_boundary(text, run.start) || !is_boundary(text, run.end)) {
            fail(std::source_location::current(),
                 "{}: {} run [{}, {}) is not a range of whole characters of the {}-byte text",
                 where, kind, run.start, run.end, text.size());
        }
        // Runs may touch but not overlap: [2, 5) may follow [0, 2), while [1, 4) may not.
        if (run.start < previous_end) {
            fail(std::source_location::current(),
                 "{}: {} run [{}, {}) overlaps or precedes the run ending at {}", where, kind,
                 run.start, run.end, previous_end);
        }
        previous_end = run.end;
    }
}

} // namespace

void require_well_formed(const StyledLine& line, Controls controls, std::string_view where) {
    namespace text = tarvex_platform::text;
    if (!text::is_valid_utf8(line.text)) {
        fail(std::source_location::current(), "{}: text is not valid UTF-8", where);
    }
    if (controls == Controls::Refused) {
        for (std::size_t at = 0; at < line.text.size();) {
            const text::DecodedCodePoint decoded = text::decode_utf8(line.text, at);
            if (is_control(decoded.code_point)) {
                fail(std::source_location::current(), "{}: text holds control U+{:04X} at byte {}",
                     where, static_cast<std::uint32_t>(decoded.code_point), at);
            }
            // Steps by whole characters, since a C1 control takes two bytes in UTF-8 and its
            // second byte value also occurs inside ordinary characters.
            at += decoded.length;
        }
    }
    require_runs_inside(line.spans, line.text, "colour", where);
    require_runs_inside(line.links, line.text, "link", where);
    if (line.raw && !text::is_valid_utf8(*line.raw)) {
        fail(std::source_location::current(), "{}: raw form is not valid UTF-8", where);
    }
}

} // namespace tarvex_fuzz
