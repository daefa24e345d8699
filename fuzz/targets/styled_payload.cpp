// The packed styled payload of styled echoes, pane echoes and splices: one text, a table of
// 32-bit words and a count of callbacks. Validation and building agree with a plain reference
// decoder written from the layout (the same verdict, the same message, the same lines), and
// neither reads a word or a byte outside what it was given: the words sit in a buffer of their
// exact size, unaligned when the input asks.
#include "api_ops/styled_payload.hpp"

#include "support/check.hpp"
#include "support/input_reader.hpp"
#include "text/utf8.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

namespace api_ops = tarvex_engine::api_ops;
using tarvex_core::session::LinkTarget;
using tarvex_core::session::Style;
using tarvex_core::session::StyledLine;
using tarvex_fuzz::require;
using tarvex_records::terminal_text::Color;
using tarvex_records::terminal_text::SharedText;

// The session and the first callback id appear both in the reference's links and in the binding
// given to the decoder. They must agree or equal lines would compare unequal: callback index 2 is
// id 102 on both sides.
constexpr std::uint32_t kSession = 7;
constexpr std::uint64_t kFirstLinkId = 100;

// Words a byte of the compact form stands for, so short inputs reach every tag and link kind.
constexpr std::array<std::uint32_t, 16> kSpecialWords = {
    0x01ff8000, 0x02000009, 0x0200000f, 0x02000010, 0x03000000, 0x03000003, 0x03000004, 0x04000000,
    0x40000000, 0x40000001, 0x80000000, 0x80000001, 0xc0000000, 0x00000100, 0x3fffffff, 0xffffffff};

// ---------------------------------------------------------------------------------------------
// The reference: a direct reading of the layout, one step at a time.

struct Failure {
    // The exact message, compared word for word with the validator's error. Changing a text here
    // means changing it there.
    std::string message;
};

// Holds one pass over one payload. Reading consumes the text and may leave a failure behind, so an
// object serves for a single `run`. When a payload has several faults, the order of the checks
// decides which message is reported, and the validator must report the same one.
class Reference {
public:
    // The text view and the word vector are borrowed, so both must outlive the object.
    Reference(std::string_view text, const std::vector<std::uint32_t>& words, std::size_t callbacks)
        : text_(text), words_(words), callbacks_(callbacks) {}

    // The lines, or the first failure.
    std::variant<std::vector<StyledLine>, Failure> run() {
        // The size test comes first because the subtraction would wrap with fewer than two words.
        // With five words, three sends fit behind the two header words; four are refused.
        if (words_.size() < 2 || words_[1] > words_.size() - 2) return fail_truncated();
        const std::uint32_t lines = words_[0];
        const std::uint32_t sends = words_[1];
        // The lengths of the send commands are the last `sends` words. With eight words and two
        // sends the table ends at 6, so line records occupy words 2 to 5.
        table_end_ = words_.size() - sends;
        std::vector<std::string> commands;
        // The commands' texts stand at the front of the text, before any line, so they have to be
        // taken first. Unlike runs, they may contain newlines.
        for (std::uint32_t i = 0; i < sends; ++i) {
            auto command = take(words_[table_end_ + i], false);
            if (!command) return *failure_;
            commands.push_back(*command);
        }
        std::vector<StyledLine> out;
        std::size_t cursor = 2;
        // Stops at the end of the line records, so a record cut short cannot take a send length
        // for one of its own words.
        const auto next = [&]() -> std::optional<std::uint32_t> {
            if (cursor >= table_end_) return std::nullopt;
            return words_[cursor++];
        };
        // The line count is not checked up front. Every line needs at least its run count word, so
        // an exaggerated count ends as truncated once the words are used up.
        for (std::uint32_t l = 0; l < lines; ++l) {
            const auto runs = next();
            if (!runs) return fail_truncated();
            StyledLine line;
            for (std::uint32_t r = 0; r < *runs; ++r) {
                // The length is read first but its text is taken last, after both colours and the
                // link. A run with an unknown colour and too little text therefore reports the
                // colour.
                const auto length = next();
                if (!length) return fail_truncated();
                const auto fg_word = next();
                if (!fg_word) return fail_truncated();
                const auto fg = color(*fg_word);
                // An empty result from `color` also stands for an unset colour, so the failure has
                // to be looked at separately; the same goes for `link`.
                if (failure_) return *failure_;
                const auto bg_word = next();
                if (!bg_word) return fail_truncated();
                const auto bg = color(*bg_word);
                if (failure_) return *failure_;
                const auto link_word = next();
                if (!link_word) return fail_truncated();
                const auto link = this->link(*link_word, sends, commands);
                if (failure_) return *failure_;
                auto piece = take(*length, true);
                if (!piece) return *failure_;
                append(line, shown(*piece), fg, bg, link);
            }
            // A line without visible text still carries one empty span from 0 to 0 in the default
            // style. This covers lines with no runs and lines whose runs showed nothing.
            if (line.spans.empty()) {
                line.spans.push_back({Style{Color::Echo{}, Color::DefaultBackground{}}, 0, 0});
            }
            out.push_back(std::move(line));
        }
        // Leftover words are reported ahead of leftover text when a payload has both.
        if (cursor != table_end_) return Failure{"styled payload has trailing records"};
        if (!text_.empty()) return Failure{"styled payload has trailing text"};
        return out;
    }

private:
    Failure fail_truncated() { return Failure{"truncated styled payload records"}; }

    // `units` UTF-16 code units from the front of the text.
    std::optional<std::string> take(std::uint32_t units, bool refuse_newline) {
        std::size_t at = 0;
        // Lengths count UTF-16 units while the text is UTF-8, so the walk tracks units and bytes
        // separately. Two units over "é😀" fail, since é uses one and the emoji needs two; three
        // units take all six bytes.
        std::uint64_t left = units;
        while (left > 0) {
            if (at >= text_.size()) {
                failure_ = Failure{"styled payload text shorter than its records"};
                return std::nullopt;
            }
            const auto lead = static_cast<unsigned char>(text_[at]);
            // The lead byte alone gives the length of a character, which holds because the text
            // was made valid UTF-8 beforehand.
            const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
            // Checked character by character, so a newline beyond the requested units does not
            // refuse this run.
            if (refuse_newline && lead == '\n') {
                failure_ = Failure{"styled run may not contain a newline"};
                return std::nullopt;
            }
            const std::uint64_t needs = bytes == 4 ? 2 : 1;
            if (left < needs) {
                failure_ = Failure{"styled payload splits a surrogate pair"};
                return std::nullopt;
            }
            left -= needs;
            at += bytes;
        }
        std::string piece(text_.substr(0, at));
        // Removed only on success; after a failure the run stops and the remaining text no longer
        // matters.
        text_.remove_prefix(at);
        return piece;
    }

    // The top byte is the tag and the low 24 bits the value: 0x01102030 is Rgb 16, 32, 48. A word
    // of 0 means unset and returns nothing without a failure.
    std::optional<Color> color(std::uint32_t word) {
        if (word == 0) return std::nullopt;
        const std::uint32_t value = word & 0xffffff;
        const std::uint32_t tag = word >> 24;
        if (tag == 1) {
            return Color::Rgb{static_cast<std::uint8_t>(value >> 16),
                              static_cast<std::uint8_t>((value >> 8) & 0xff),
                              static_cast<std::uint8_t>(value & 0xff)};
        }
        // Values 8 to 15 are the bold forms of 0 to 7, so 9 becomes index 1 in bold.
        if (tag == 2 && value <= 15)
            return Color::Ansi{static_cast<std::uint8_t>(value % 8), value >= 8};
        if (tag == 2) failure_ = Failure{"unknown ANSI color index"};
        if (tag == 3 && value == 0) return Color::DefaultForeground{};
        if (tag == 3 && value == 1) return Color::Echo{};
        if (tag == 3 && value == 2) return Color::Output{};
        if (tag == 3 && value == 3) return Color::Warn{};
        if (tag == 3) failure_ = Failure{"unknown role color"};
        // Also catches tag 0 with a value other than 0, since the all-zero word returned earlier.
        if (tag != 2 && tag != 3) failure_ = Failure{"unknown color tag"};
        return std::nullopt;
    }

    std::optional<LinkTarget> link(std::uint32_t word, std::uint32_t sends,
                                   const std::vector<std::string>& commands) {
        // The top two bits are the kind and the low 30 the index: 0x40000001 is send command 1,
        // which needs at least two sends. Kind 0 means no link only if the whole word is 0; with
        // any index it is an unknown tag, like kind 3.
        const std::uint32_t kind = word >> 30;
        const std::uint32_t index = word & 0x3fffffff;
        if (kind == 0 && word == 0) return std::nullopt;
        if (kind == 1 && index < sends)
            return LinkTarget::ScriptCommand{SharedText(commands[index])};
        if (kind == 1) {
            failure_ = Failure{"link send index out of range"};
        } else if (kind == 2 && index < callbacks_) {
            return LinkTarget::ScriptCallback{.session_id = kSession,
                                              .callback_id = kFirstLinkId + index,
                                              .isolate_token = SharedText("token")};
        } else if (kind == 2) {
            failure_ = Failure{"link callback index out of range"};
        } else {
            failure_ = Failure{"unknown link tag"};
        }
        return std::nullopt;
    }

    // What a run shows: no C0 control but tab, no DEL, no C1 control.
    static std::string shown(std::string_view piece) {
        std::string out;
        for (std::size_t at = 0; at < piece.size();) {
            const auto lead = static_cast<unsigned char>(piece[at]);
            const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
            const bool c0 = lead < 0x20 && lead != '\t';
            const bool del = lead == 0x7f;
            // C1 controls are the two-byte characters from C2 80 to C2 9F. Reading the second byte
            // is in bounds because pieces hold whole characters.
            const bool c1 = lead == 0xc2 && static_cast<unsigned char>(piece[at + 1]) < 0xa0;
            if (!c0 && !del && !c1) out.append(piece.substr(at, bytes));
            at += bytes;
        }
        return out;
    }

    static void append(StyledLine& line, const std::string& piece, std::optional<Color> fg,
                       std::optional<Color> bg, const std::optional<LinkTarget>& link) {
        // A run whose text was filtered away adds neither span nor link, so the runs around it can
        // still join up.
        if (piece.empty()) return;
        Style style{fg.value_or(Color::Echo{}), Color::DefaultBackground{}};
        // The default foreground is not kept as a background; the line's default background stands
        // in its place.
        if (bg && !std::holds_alternative<Color::DefaultForeground>(bg->value)) style.bg = *bg;
        const std::uint64_t start = line.text.size();
        line.text += piece;
        const std::uint64_t end = line.text.size();
        // Touching runs of equal style become one span: "ab" then "cd" gives a single span from 0
        // to 4. Without this the lines would differ from ones whose spans are merged.
        if (!line.spans.empty() && line.spans.back().end == start &&
            line.spans.back().style == style) {
            line.spans.back().end = end;
        } else {
            line.spans.push_back({style, start, end});
        }
        if (!link) return;
        // Links merge on their own target, independent of style, so one link can cover several
        // spans.
        if (!line.links.empty() && line.links.back().end == start &&
            line.links.back().target == *link) {
            line.links.back().end = end;
        } else {
            line.links.push_back({*link, start, end});
        }
    }

    // The text not yet taken; it shrinks from the front and must be empty at the end of a good
    // payload.
    std::string_view text_;
    const std::vector<std::uint32_t>& words_;
    std::size_t callbacks_;
    std::size_t table_end_ = 0;
    // Set by the helpers that return an optional, to tell an error from a value that is merely
    // absent.
    std::optional<Failure> failure_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvex_fuzz::InputReader input(data, size);
    const std::size_t callbacks = input.byte() % 16;
    // Bit 0 selects the compact word form, bit 1 the unaligned buffer.
    const std::uint8_t flags = input.byte();
    // Script strings are always well formed: what the op receives is.
    const std::string text = tarvex_platform::text::to_valid_utf8_lossy(input.text(input.u16()));
    std::vector<std::uint32_t> words;
    if ((flags & 1) != 0) {
        // The compact form: one byte a word, the top sixteen standing for special words.
        for (const char byte : input.rest()) {
            const auto value = static_cast<std::uint8_t>(byte);
            // Byte 0x05 is the word 5, while 0xf3 picks entry 3 of the special words.
            words.push_back(value >= 0xf0 ? kSpecialWords[value - 0xf0] : value);
        }
    } else {
        const std::string_view raw = input.rest();
        // One to three bytes left at the end do not make a word and are dropped.
        for (std::size_t at = 0; at + 4 <= raw.size(); at += 4) {
            std::uint32_t word = 0;
            std::memcpy(&word, raw.data() + at, 4);
            words.push_back(word);
        }
    }

    // The words in a buffer of exactly their size, at an odd address when asked.
    const std::size_t shift = (flags & 2) != 0 ? 1 : 0;
    // Nothing is allocated past the last word, so a memory checker can catch a read beyond it. The
    // shift adds one byte in front, which puts the words off their 4-byte alignment.
    const std::size_t bytes = words.size() * sizeof(std::uint32_t);
    auto buffer = std::make_unique<std::byte[]>(bytes + shift);
    // An empty vector may have a null data pointer, which `memcpy` must not be given even for zero
    // bytes.
    if (bytes > 0) std::memcpy(buffer.get() + shift, words.data(), bytes);
    const api_ops::PackedWords records(std::span<const std::byte>(buffer.get() + shift, bytes));
    require(records.size() == words.size(), "the records hold every word");
    // With fewer than two words there is no count word to read, and the answer must be 0.
    require(api_ops::packed_send_count(records) == (words.size() < 2 ? 0 : words[1]),
            "the send count is word 1");

    auto expected = Reference(text, words, callbacks).run();
    auto valid = api_ops::packed_echo_validate(text, records, callbacks);
    if (const auto* failure = std::get_if<Failure>(&expected)) {
        // Both the verdict and the message must match; nothing is built from a refused payload.
        require(!valid && valid.error() == failure->message,
                "validation refuses as the reference does, with its message");
        return 0;
    }
    require(valid.has_value(), "validation accepts what the reference accepts");
    // One id per callback, numbered as the reference numbers them, with the same session and
    // token, so that links can be compared by value.
    api_ops::LinkBinding binding{.link_ids = {}, .session = kSession, .token = SharedText("token")};
    for (std::size_t i = 0; i < callbacks; ++i)
        binding.link_ids.push_back(kFirstLinkId + i);
    auto built = api_ops::packed_echo_decode(text, records, binding);
    require(built.has_value(), "an accepted payload builds");
    const auto& lines = std::get<std::vector<StyledLine>>(expected);
    // Must hold before the loop, which indexes both lists by the same position.
    require(built->size() == lines.size(), "one line per payload line");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        require(*(*built)[i] == lines[i], "each line is the reference's line");
        require(tarvex_platform::text::is_valid_utf8((*built)[i]->text), "lines are UTF-8");
    }
    return 0;
}
