// The styled-line operations scripts drive at any byte offsets: join, replace, restyle and
// every `LineOperation`. The input is a first line's text and a list of operations, each a
// kind byte, two 16-bit offsets, a colour byte and a text. After each step the line keeps the
// `StyledLine` promises (runs inside the text, on character boundaries, sorted, apart), and the
// text is what the step says it is.
#include "session/styled_line.hpp"

#include "session/line_operation.hpp"
#include "support/check.hpp"
#include "support/input_reader.hpp"
#include "support/line_checks.hpp"
#include "terminal_text/utf8_text.hpp"

#include <cstdint>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace session = tarvex_core::session;
using session::LineOperation;
using session::SharedLine;
using session::StyledLine;
using tarvex_fuzz::fail;
using tarvex_fuzz::require;
using tarvex_records::terminal_text::Color;

// Upper bound on the segments of one splice; the count byte is reduced to 1 to 4.
constexpr std::size_t kMaxSegments = 4;

// The remainder by 4 picks the kind of colour and the same byte supplies its details. Byte 101
// leaves 1 and gives Rgb with r 101, g 47 (303 wrapped to 8 bits) and b 7; byte 130 leaves 2 and
// gives a bold default foreground.
Color colour_of(std::uint8_t byte) {
    switch (byte % 4) {
    case 0:
        return Color::Ansi{.index = static_cast<std::uint8_t>(byte % 8), .bold = byte >= 128};
    case 1:
        return Color::Rgb{.r = byte, .g = static_cast<std::uint8_t>(byte * 3), .b = 7};
    case 2:
        return Color::DefaultForeground{.bold = byte >= 128};
    default:
        return Color::DefaultBackground{};
    }
}

// Script texts are JavaScript strings, so always valid UTF-8.
std::string script_text(tarvex_fuzz::InputReader& input) {
    // One length byte, then at most 31 bytes of text. The cut may fall inside a character, which
    // the conversion repairs.
    return tarvex_platform::text::to_valid_utf8_lossy(input.text(input.byte() % 32));
}

// [start, end) as the operations treat offsets: clamped, moved back onto a character
// boundary, a reversed range made empty.
std::pair<std::size_t, std::size_t> clamped(std::string_view text, std::uint64_t start,
                                            std::uint64_t end) {
    // In "aéb", four bytes long, offsets 2 and 9 become 1 and 4, since byte 2 lies inside the é.
    // Offsets 3 and 1 give 3 and 3: the start wins and nothing is selected.
    const std::size_t from = tarvex_records::terminal_text::floor_char_boundary(text, start);
    return {from, std::max(from, tarvex_records::terminal_text::floor_char_boundary(text, end))};
}

// The plain-string model that edits are measured against. Replacing 2 to 3 of "aéb" with "X" gives
// "aXb", because the start moves back to 1; an empty range makes it a pure insertion.
std::string spliced(std::string_view text, std::uint64_t start, std::uint64_t end,
                    std::string_view middle) {
    const auto [from, to] = clamped(text, start, end);
    return std::string(text.substr(0, from)) + std::string(middle) + std::string(text.substr(to));
}

// Compares the text alone. The runs are checked after the step, by `require_well_formed` in the
// entry point.
void require_text(const StyledLine& line, const std::string& expected, std::string_view step) {
    if (line.text != expected) {
        fail(std::source_location::current(), "{} gives {:?}, not {:?}", step, line.text, expected);
    }
}

// One step on `line`; the expected text is checked, the line kept for the next step.
SharedLine step(tarvex_fuzz::InputReader& input, const SharedLine& line) {
    // Kinds 0 to 6 have a case of their own; 7 and 8 both land in the default case, the splice.
    const std::uint8_t kind = input.byte() % 9;
    // Offsets reach 65535, far past most lines, so clamping is exercised as well as ordinary
    // ranges.
    const std::uint64_t start = input.u16();
    const std::uint64_t end = input.u16();
    // Braced initialisers are evaluated left to right, so the foreground byte is read before the
    // background byte. These fields are read for every kind, used or not, which keeps the front of
    // a step's input the same shape.
    const tarvex_records::terminal_text::Style style{.fg = colour_of(input.byte()),
                                                     .bg = colour_of(input.byte())};
    const std::string text = script_text(input);
    // A reference into the old line, not a copy. It stays valid because the caller replaces its
    // line only after this function returns.
    const std::string& before = line->text;
    std::shared_ptr<const StyledLine> next;
    switch (kind) {
    case 0: {
        // The expected text is built from `other.text`, not `text`, so whatever
        // `styled_line_from_text` leaves out of the text is left out of the expectation too.
        const StyledLine other = session::styled_line_from_text(text, style.fg);
        next = std::make_shared<const StyledLine>(session::styled_line_concat(*line, other));
        require_text(*next, before + other.text, "joining");
        break;
    }
    case 1:
        // Here the script text must arrive unchanged, control characters included, so edited lines
        // are later checked with controls allowed.
        next = std::make_shared<const StyledLine>(
            session::styled_line_replace_range(*line, start, end, text, style));
        require_text(*next, spliced(before, start, end, text), "replacing a range");
        break;
    case 2:
        next = std::make_shared<const StyledLine>(
            session::styled_line_restyle(*line, start, end, style));
        require_text(*next, before, "restyling");
        break;
    case 3:
        next = session::line_operation_apply(
            LineOperation::Insert{.style = style,
                                  .text = tarvex_records::terminal_text::SharedText(text),
                                  .start = start,
                                  .end = end},
            line);
        require_text(*next, spliced(before, start, end, text), "an insert");
        break;
    case 4:
        next = session::line_operation_apply(
            LineOperation::Replace{.text = tarvex_records::terminal_text::SharedText(text),
                                   .start = start,
                                   .end = end},
            line);
        require_text(*next, spliced(before, start, end, text), "a replace");
        break;
    case 5:
        next = session::line_operation_apply(
            LineOperation::Highlight{.style = style, .start = start, .end = end}, line);
        require_text(*next, before, "a highlight");
        break;
    case 6:
        next =
            session::line_operation_apply(LineOperation::Remove{.start = start, .end = end}, line);
        require_text(*next, spliced(before, start, end, ""), "a removal");
        break;
    default: {
        // The segments are built in a shared vector, which the operation takes by pointer.
        auto segments = std::make_shared<std::vector<session::SpliceSegment>>();
        std::string joined;
        const std::size_t count = 1 + input.byte() % kMaxSegments;
        for (std::size_t i = 0; i < count; ++i) {
            // The low three bits of the shape switch on foreground, background and link
            // separately. Shape 5 sets a foreground of Rgb 5, 15, 7 and a link, and leaves the
            // background unset.
            const std::uint8_t shape = input.byte();
            session::SpliceSegment segment{.text = script_text(input)};
            if (shape & 1) segment.fg = colour_of(shape);
            if (shape & 2) segment.bg = colour_of(shape >> 2);
            if (shape & 4) {
                segment.link = session::LinkTarget::ScriptCommand{
                    tarvex_records::terminal_text::SharedText(text)};
            }
            // The text must be added before the segment is moved into the vector, since the move
            // may empty it.
            joined += segment.text;
            segments->push_back(std::move(segment));
        }
        next = session::line_operation_apply(
            LineOperation::Splice{.segments = segments, .start = start, .end = end}, line);
        // However many segments there are, the range is replaced once, by their texts in order.
        require_text(*next, spliced(before, start, end, joined), "a splice");
        break;
    }
    }
    require(next != nullptr, "every step makes a line");
    return next;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvex_fuzz::InputReader input(data, size);
    const Color first_colour = colour_of(input.byte());
    SharedLine line = std::make_shared<const StyledLine>(
        session::styled_line_from_text(input.text(input.byte()), first_colour));
    // Text turned into a line must hold no control characters, a stricter demand than the one on
    // edited lines below.
    tarvex_fuzz::require_well_formed(*line, tarvex_fuzz::Controls::Refused, "line from text");
    // Each step reads at least its kind byte, so the input runs out and the loop ends.
    while (!input.empty()) {
        // `previous` shares the line object while `before` is a copy of its value. Comparing them
        // after the step shows any change made through the shared pointer.
        const SharedLine previous = line;
        const StyledLine before = *line;
        line = step(input, line);
        require(*previous == before, "an operation leaves the line it was given alone");
        tarvex_fuzz::require_well_formed(*line, tarvex_fuzz::Controls::Allowed, "edited line");
    }
    return 0;
}
