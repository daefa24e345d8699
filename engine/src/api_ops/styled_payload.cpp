/*
 * Turns a packed echo (one string, one word table, one list of callbacks) into styled lines, using
 * the same walk first to check and then to build. The table holds a line count and a send count,
 * then for each line a run count and four words per run, and last one length per send command. The
 * string holds the send commands first and the run texts after them, so both are consumed strictly
 * front to back. `styled_echo_lines` sets the order: validate, check the grant, bind the
 * callbacks, decode.
 */
#include "api_ops/styled_payload.hpp"

#include "ops/op_binding.hpp"
#include "text/utf8.hpp"

#include <v8.h>

#include <cstring>
#include <optional>
#include <utility>

namespace tarvex_engine::api_ops {

using tarvex_core::session::LinkTarget;
using tarvex_core::session::SharedLine;
using tarvex_core::session::styled_line_from_text;
using tarvex_core::session::StyledLine;
using tarvex_core::session::StyleSpan;
using tarvex_core::session::runtime::SharedLines;
using tarvex_records::terminal_text::Color;
using tarvex_records::terminal_text::SharedText;
using tarvex_records::terminal_text::Style;

namespace {

namespace text = tarvex_platform::text;

constexpr std::string_view kTruncated = "truncated styled payload records";

using Failure = std::unexpected<std::string>;

// `Failure` converts to an `expected` of whatever value type, so this one helper serves all the
// return types below.
Failure fail(std::string_view message) { return Failure(std::string(message)); }

// One walk over the records serves both validation and building.
class PackedReader {
public:
    static std::expected<PackedReader, std::string> open(std::string_view text,
                                                         PackedWords records) {
        if (records.size() < 2) return fail(kTruncated);
        const std::uint32_t sends = records[1];
        // The check above keeps `size() - 2` from wrapping. With 10 words and 3 sends the table
        // ends at 7: words 2 to 6 describe lines and runs, words 7 to 9 are the send lengths.
        if (sends > records.size() - 2) return fail(kTruncated);
        return PackedReader(text, records, records.size() - sends);
    }

    [[nodiscard]] std::uint32_t line_count() const { return records_[0]; }
    [[nodiscard]] std::uint32_t send_count() const { return records_[1]; }
    // Unchecked: `index` must be below `send_count()`, for which `open` has proved the words
    // exist.
    [[nodiscard]] std::uint32_t send_length(std::size_t index) const {
        return records_[table_end_ + index];
    }

    std::expected<std::uint32_t, std::string> word() {
        // Stops at `table_end_`, not at the end of the records, so a run count that is too large
        // cannot read send lengths as run words.
        if (cursor_ >= table_end_) return fail(kTruncated);
        return records_[cursor_++];
    }

    // A piece of `units` UTF-16 code units from the front of the text left.
    std::expected<std::string_view, std::string> take_text(std::uint32_t units,
                                                           bool refuse_newline) {
        std::size_t at = 0;
        std::uint64_t left = units;
        while (left > 0) {
            if (at >= text_.size()) return fail("styled payload text shorter than its records");
            const text::DecodedCodePoint decoded =
                text::decode_utf8(text_, at, text::Surrogates::Accepted);
            if (refuse_newline && decoded.code_point == U'\n') {
                return fail("styled run may not contain a newline");
            }
            // A code point from U+10000 up is two UTF-16 units in the script's string, everything
            // else one, including a byte that does not decode. Taking 3 units from "a" and an
            // emoji uses 1 + 2; asking for only 2 leaves 1 unit for the emoji and is refused,
            // since half a pair has no place to cut.
            const std::uint64_t needs = decoded.valid && decoded.code_point >= 0x10000 ? 2 : 1;
            if (left < needs) return fail("styled payload splits a surrogate pair");
            left -= needs;
            at += decoded.length;
        }
        // The piece is a view into the caller's string, not a copy, so it is good only while that
        // string lives. A failed take returns before this and leaves the text where it was.
        const std::string_view piece = text_.substr(0, at);
        text_.remove_prefix(at);
        return piece;
    }

    [[nodiscard]] bool records_used() const { return cursor_ == table_end_; }
    [[nodiscard]] bool text_used() const { return text_.empty(); }

private:
    PackedReader(std::string_view text, PackedWords records, std::size_t table_end)
        : text_(text), records_(records), table_end_(table_end) {}

    // The text not yet taken; it shrinks from the front.
    std::string_view text_;
    PackedWords records_;
    // Index of the first send length, and so the end of the words that `word` may hand out.
    std::size_t table_end_;
    // Starts past the two header words.
    std::size_t cursor_ = 2;
};

// The top byte is a tag and the low 24 bits its value: 0x01FF8000 is tag 1 with red 255, green
// 128, blue 0. Only a word that is wholly zero means no color; 0x00000005 has tag 0 too but is
// refused as an unknown tag.
std::expected<std::optional<Color>, std::string> decode_packed_color(std::uint32_t word) {
    if (word == 0) return std::nullopt;
    const std::uint32_t value = word & 0x00ffffffu;
    switch (word >> 24) {
    case 1:
        return Color(Color::Rgb{static_cast<std::uint8_t>(value >> 16),
                                static_cast<std::uint8_t>(value >> 8),
                                static_cast<std::uint8_t>(value)});
    case 2:
        if (value > 15) return fail("unknown ANSI color index");
        // The low three bits pick the color and bit 3 sets the flag: value 9 gives `{1, true}`,
        // value 1 gives `{1, false}`.
        return Color(Color::Ansi{static_cast<std::uint8_t>(value & 7u), (value & 8u) != 0});
    case 3:
        switch (value) {
        case 0:
            return Color(Color::DefaultForeground{});
        case 1:
            return Color(Color::Echo{});
        case 2:
            return Color(Color::Output{});
        case 3:
            return Color(Color::Warn{});
        default:
            return fail("unknown role color");
        }
    default:
        return fail("unknown color tag");
    }
}

enum class LinkKind : std::uint8_t { None, Send, Callback };
struct PackedLink {
    LinkKind kind = LinkKind::None;
    // Counts into the send commands or the callbacks, depending on `kind`; unused for `None`.
    std::uint32_t index = 0;
};

// The top two bits are the tag and the low 30 the index: 0x40000002 is send 2 and needs at least
// three sends, 0x80000000 is callback 0. Checking the range here is what lets `walk` index its
// lists without a check.
std::expected<PackedLink, std::string> decode_link(std::uint32_t word, std::uint32_t sends,
                                                   std::size_t callbacks) {
    const std::uint32_t index = word & 0x3fffffffu;
    switch (word >> 30) {
    case 0:
        if (word != 0) return fail("unknown link tag");
        return PackedLink{};
    case 1:
        if (index >= sends) return fail("link send index out of range");
        return PackedLink{LinkKind::Send, index};
    case 2:
        if (index >= callbacks) return fail("link callback index out of range");
        return PackedLink{LinkKind::Callback, index};
    default:
        return fail("unknown link tag");
    }
}

struct PackedRun {
    // A view into the payload string, with control characters still in it.
    std::string_view text;
    std::optional<Color> fg;
    std::optional<Color> bg;
    PackedLink link;
};

// Reads one run's four words and its text, in the order the checks are defined.
std::expected<PackedRun, std::string> read_run(PackedReader& reader, std::size_t callbacks) {
    auto length = reader.word();
    if (!length) return Failure(std::move(length.error()));
    auto fg_word = reader.word();
    if (!fg_word) return Failure(std::move(fg_word.error()));
    auto fg = decode_packed_color(*fg_word);
    if (!fg) return Failure(std::move(fg.error()));
    auto bg_word = reader.word();
    if (!bg_word) return Failure(std::move(bg_word.error()));
    auto bg = decode_packed_color(*bg_word);
    if (!bg) return Failure(std::move(bg.error()));
    auto link_word = reader.word();
    if (!link_word) return Failure(std::move(link_word.error()));
    auto link = decode_link(*link_word, reader.send_count(), callbacks);
    if (!link) return Failure(std::move(link.error()));
    // A newline is refused because lines come from the records alone; one inside a run would break
    // a line that the table counts as single. Send commands are taken without this check.
    auto piece = reader.take_text(*length, true);
    if (!piece) return Failure(std::move(piece.error()));
    return PackedRun{*piece, *fg, *bg, *link};
}

// A run without a foreground gets the echo color. A background that is absent, or given as the
// default foreground role (word 0x03000000), becomes the default background.
Style run_style(const PackedRun& run) {
    Style style{.fg = run.fg.value_or(Color::Echo{}), .bg = Color::DefaultBackground{}};
    if (run.bg && !std::holds_alternative<Color::DefaultForeground>(run.bg->value)) {
        style.bg = *run.bg;
    }
    return style;
}

template <typename Span, typename Value>
void extend_or_append(std::vector<Span>& spans, Value value, std::uint64_t start,
                      std::uint64_t end) {
    if (!spans.empty()) {
        Span& last = spans.back();
        // Runs that touch and share a value become one span: "ab" and "cd" in one style give 0 to
        // 4, not 0 to 2 and 2 to 4. For links, an unlinked run between two equal targets leaves a
        // gap, so they stay apart. The `if constexpr` is needed because the two span types name
        // their value differently.
        if (last.end == start && [&] {
                if constexpr (std::is_same_v<Span, StyleSpan>)
                    return last.style == value;
                else
                    return last.target == value;
            }()) {
            last.end = end;
            return;
        }
    }
    spans.push_back(Span{value, start, end});
}

// Walks the whole payload; with `out` set, also builds the lines.
std::expected<void, std::string> walk(std::string_view text, PackedWords records,
                                      std::size_t callbacks, const LinkBinding* binding,
                                      std::vector<SharedLine>* out) {
    // `binding` is read only while building, so it may be null when `out` is, and must be set
    // otherwise.
    auto opened = PackedReader::open(text, records);
    if (!opened) return Failure(std::move(opened.error()));
    PackedReader& reader = *opened;
    std::vector<SharedText> sends;
    // The commands must be taken before the first run, as their text stands at the front of the
    // string. They are taken in the checking pass too, to move the reader past them.
    for (std::uint32_t i = 0; i < reader.send_count(); ++i) {
        auto command = reader.take_text(reader.send_length(i), false);
        if (!command) return Failure(std::move(command.error()));
        if (out != nullptr) sends.emplace_back(*command);
    }
    for (std::uint32_t line_index = 0; line_index < reader.line_count(); ++line_index) {
        auto runs = reader.word();
        if (!runs) return Failure(std::move(runs.error()));
        StyledLine line;
        for (std::uint32_t r = 0; r < *runs; ++r) {
            auto run = read_run(reader, callbacks);
            if (!run) return Failure(std::move(run.error()));
            if (out == nullptr) continue;
            // Run texts are shown: controls go, as in every echo.
            const std::string piece = styled_line_from_text(run->text, Color::Echo{}).text;
            // A run left with no text adds neither span nor link.
            if (piece.empty()) continue;
            // Offsets are measured in the built line, after controls are gone, so they fit the
            // shown text and not the payload's own lengths.
            const std::uint64_t start = line.text.size();
            line.text += piece;
            const std::uint64_t end = line.text.size();
            extend_or_append(line.spans, run_style(*run), start, end);
            if (run->link.kind == LinkKind::Send) {
                extend_or_append(
                    line.links,
                    LinkTarget(LinkTarget::ScriptCommand{sends[run->link.index], binding->isolate}),
                    start, end);
            } else if (run->link.kind == LinkKind::Callback) {
                extend_or_append(line.links,
                                 LinkTarget(LinkTarget::ScriptCallback{
                                     .session_id = binding->session,
                                     .callback_id = binding->link_ids[run->link.index],
                                     .isolate_token = binding->token}),
                                 start, end);
            }
        }
        if (out == nullptr) continue;
        // A line with no runs, or none that left text, still gets one span from 0 to 0, so each
        // built line has at least one.
        if (line.spans.empty()) {
            line.spans.push_back(
                StyleSpan{Style{.fg = Color::Echo{}, .bg = Color::DefaultBackground{}}, 0, 0});
        }
        out->push_back(std::make_shared<const StyledLine>(std::move(line)));
    }
    // Both must be used up exactly; words or text left over mean that the counts and the content
    // disagree.
    if (!reader.records_used()) return fail("styled payload has trailing records");
    if (!reader.text_used()) return fail("styled payload has trailing text");
    return {};
}

} // namespace

std::uint32_t PackedWords::operator[](std::size_t index) const {
    std::uint32_t word = 0;
    // Copied out byte by byte because the table may start at an address not aligned for a 32-bit
    // read. There is no bounds check: `index` must be below `size()`.
    std::memcpy(&word, bytes_.data() + index * sizeof(word), sizeof(word));
    return word;
}

std::uint32_t packed_send_count(PackedWords records) { return records.size() < 2 ? 0 : records[1]; }

std::expected<void, std::string> packed_echo_validate(std::string_view text, PackedWords records,
                                                      std::size_t callback_count) {
    return walk(text, records, callback_count, nullptr, nullptr);
}

std::expected<LinkBinding, std::string>
link_callbacks_bind(OpCall& call, std::span<const v8::Local<v8::Value>> callbacks) {
    OpState& state = op_state(call);
    LinkBinding binding{.link_ids = {},
                        .session = read_slot<OpsSessionId>(state)->value,
                        .token = SharedText(read_slot<LinkIsolateToken>(state)->text),
                        .isolate = clone_isolate_id(state)};
    // The binding is already filled in here, since send links need its `isolate` even when there
    // are no callbacks.
    if (callbacks.empty()) return binding;
    for (const v8::Local<v8::Value>& callback : callbacks) {
        if (!callback->IsFunction()) return fail("link callback must be a function");
    }
    auto links = write_slot<LinkCallbacks>(state);
    binding.link_ids.reserve(callbacks.size());
    for (const v8::Local<v8::Value>& callback : callbacks) {
        // Ids are added in list order, so `link_ids[i]` belongs to `callbacks[i]`, which the
        // callback index in a link word relies on.
        binding.link_ids.push_back(links->ring.push(call.isolate(), callback.As<v8::Function>()));
    }
    return binding;
}

std::expected<std::vector<SharedLine>, std::string>
packed_echo_decode(std::string_view text, PackedWords records, const LinkBinding& binding) {
    std::vector<SharedLine> lines;
    // Each callback got one id, so the number of ids is the same limit that validation used.
    auto walked = walk(text, records, binding.link_ids.size(), &binding, &lines);
    if (!walked) return Failure(std::move(walked.error()));
    return lines;
}

std::optional<std::vector<v8::Local<v8::Value>>>
read_link_callbacks(OpCall& call, v8::Local<v8::Array> callbacks) {
    std::vector<v8::Local<v8::Value>> functions;
    functions.reserve(callbacks->Length());
    // The length is asked for on each pass, since a getter run by `Get` can change the array.
    for (std::uint32_t i = 0; i < callbacks->Length(); ++i) {
        v8::Local<v8::Value> element;
        if (!callbacks->Get(call.context(), i).ToLocal(&element)) return std::nullopt;
        functions.push_back(element);
    }
    return functions;
}

std::expected<SharedLines, StyledEchoError>
styled_echo_lines(OpCall& call, std::string_view text, PackedWords records,
                  std::span<const v8::Local<v8::Value>> callbacks) {
    using Invalid = StyledEchoError::Invalid;
    // Validation and the grant come before binding because keeping callbacks can push older ones
    // out of the registry; a refused echo must not cost earlier links theirs.
    if (auto valid = packed_echo_validate(text, records, callbacks.size()); !valid) {
        return std::unexpected(StyledEchoError{Invalid{std::move(valid.error())}});
    }
    // A send link types a command when clicked: only a package that may send can make one.
    if (packed_send_count(records) > 0) {
        // The count comes from the header, so a payload that lists a command needs the grant even
        // if no run links to it.
        if (auto granted = check_grant(op_state(call), Grant::Send); !granted) {
            return std::unexpected(StyledEchoError{granted.error()});
        }
    }
    auto binding = link_callbacks_bind(call, callbacks);
    if (!binding) return std::unexpected(StyledEchoError{Invalid{std::move(binding.error())}});
    auto lines = packed_echo_decode(text, records, *binding);
    if (!lines) return std::unexpected(StyledEchoError{Invalid{std::move(lines.error())}});
    return std::make_shared<const std::vector<SharedLine>>(std::move(*lines));
}

} // namespace tarvex_engine::api_ops
