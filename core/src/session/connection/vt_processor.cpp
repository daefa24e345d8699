#include "session/connection/vt_processor.hpp"

#include "session/connection/limits.hpp"
#include "session/connection/sgr.hpp"
#include "terminal_text/utf8_text.hpp"
#include "text/ascii.hpp"
#include "text/percent_decode.hpp"
#include "text/utf8.hpp"

#include <algorithm>
#include <cstring>

namespace tarvex_core::session::connection {

using tarvex_platform::text::is_valid_utf8;
using tarvex_platform::text::to_valid_utf8_lossy;
using tarvex_records::terminal_text::SharedText;
using tarvex_records::terminal_text::Style;
namespace {

constexpr std::size_t kLineBufferCapacity = 1024;
// A line buffer that grew past this for one long line is given back afterwards.
constexpr std::size_t kLargeLineCapacity = 64 * 1024;
constexpr std::uint8_t kLineFeed = '\n';
constexpr std::uint8_t kCarriageReturn = '\r';
constexpr std::uint8_t kTab = '\t';
constexpr std::size_t kTabStopColumns = 8;
constexpr std::uint8_t kSgrFinal = 'm';
constexpr std::string_view kOscHyperlink = "8";
constexpr std::string_view kSendScheme = "send:";

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    return tarvex_platform::text::equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

std::string join_target(std::span<const std::string_view> parts) {
    std::string target;
    for (std::size_t i = 2; i < parts.size(); ++i) {
        if (i > 2) target += ';';
        target += parts[i];
    }
    return target;
}

// The link an OSC 8 target makes: http and https URLs open in the browser, "send:" targets
// are commands for the server. Any other scheme (javascript:, file:, ...) makes none.
std::optional<LinkTarget> link_for(std::string_view target) {
    constexpr std::size_t kShortestHttp = 8;
    constexpr std::size_t kShortestHttps = 9;
    constexpr std::size_t kShortestSend = 6;
    if ((target.size() >= kShortestHttp && starts_with_ignoring_case(target, "http://")) ||
        (target.size() >= kShortestHttps && starts_with_ignoring_case(target, "https://"))) {
        return LinkTarget::Url{SharedText(target)};
    }
    if (target.size() >= kShortestSend && starts_with_ignoring_case(target, kSendScheme)) {
        const std::string command = to_valid_utf8_lossy(
            tarvex_platform::text::percent_decode(target.substr(kSendScheme.size())));
        return LinkTarget::ServerCommand{SharedText(command)};
    }
    return std::nullopt;
}

// Gives back the room of a buffer grown past `keep` items, keeping what it holds.
template <typename Buffer> void give_back_capacity(Buffer& buffer, std::size_t keep) {
    if (buffer.capacity() <= keep) return;
    Buffer fresh;
    fresh.reserve(std::max(keep, buffer.size()));
    fresh.insert(fresh.end(), buffer.begin(), buffer.end());
    buffer.swap(fresh);
}

// Text runs are copied in whole blocks of this size, reading and writing past their ends,
// where the input and the line's buffer have the room.
constexpr std::size_t kTextCopyBlock = 128;

} // namespace

VtProcessor::VtProcessor(ProtocolEventSink sink,
                         std::shared_ptr<const std::atomic<bool>> raw_capture)
    : sink_(std::move(sink)), raw_capture_(std::move(raw_capture)), line_(&line_pool_.start()),
      text_(std::make_unique_for_overwrite<char[]>(kLineBufferCapacity)),
      text_capacity_(kLineBufferCapacity) {
    raw_bytes_.reserve(kLineBufferCapacity);
    keep_raw_ = raw_capture_ && raw_capture_->load(std::memory_order_relaxed);
}

void VtProcessor::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        if (!keep_raw_) {
            // The flag changes only on this thread, never while a feed runs: with raw capture
            // off, everything goes to the parser at once.
            if (!raw_capture_ || !raw_capture_->load(std::memory_order_relaxed)) {
                parser_.feed_direct(*this, bytes);
                return;
            }
            // Raw capture came on during this line; it starts with the next one, so
            // everything up to the next line feed goes to the parser at once.
            const std::size_t line_feed = bytes.find(static_cast<char>(kLineFeed));
            const std::size_t length =
                line_feed == std::string_view::npos ? bytes.size() : line_feed + 1;
            parser_.feed_direct(*this, bytes.substr(0, length));
            bytes.remove_prefix(length);
            continue;
        }
        // The raw form leaves out CR and LF; the CR's position in it must be known when
        // the parser reports that CR.
        const std::size_t control = bytes.find_first_of("\r\n");
        const std::size_t length = control == std::string_view::npos ? bytes.size() : control;
        append_raw(bytes.substr(0, length));
        parser_.feed_direct(*this, bytes.substr(0, length == 0 ? 1 : length));
        bytes.remove_prefix(length == 0 ? 1 : length);
    }
}

void VtProcessor::send_partial_line() {
    pending_cr_ = false;
    // Reported even without text of its own: the line it ends may hold text already.
    end_piece(TextPieceEnd::PromptMark);
    shrink_buffers();
}

void VtProcessor::end_of_chunk() {
    // Reported even without text: the line may have grown by pieces ended at runs, and what the
    // piece holds (runs, raw bytes) goes with the line if the runtime ends it before the next read.
    end_piece(TextPieceEnd::ChunkEnd);
    sink_(FlushOutput{});
}

// Called for every run of text: inlined into the parser's loop.
[[gnu::always_inline]] inline void VtProcessor::print(std::string_view text) {
    print(text, text.size());
}

[[gnu::always_inline]] inline void VtProcessor::print(std::string_view text, std::size_t readable) {
    if (pending_cr_) [[unlikely]]
        start_over();
    append_text(text, readable);
    if (text_size_ >= room_) [[unlikely]]
        end_piece(TextPieceEnd::RunEnd);
}

[[gnu::always_inline]] inline void VtProcessor::append_text(std::string_view text,
                                                            std::size_t readable) {
    if (text.size() + kTextCopyBlock > text_capacity_ - text_size_) [[unlikely]]
        grow_text(text.size() + kTextCopyBlock);
    char* to = text_.get() + text_size_;
    if (text.size() <= kTextCopyBlock && readable >= kTextCopyBlock) {
        // One fixed-size copy, whatever the run's length: no call and no branch on it.
        std::memcpy(to, text.data(), kTextCopyBlock);
    } else {
        std::memcpy(to, text.data(), text.size());
    }
    text_size_ += text.size();
}

void VtProcessor::grow_text(std::size_t more) {
    const std::size_t capacity = std::max(2 * text_capacity_, text_size_ + more);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    std::memcpy(grown.get(), text_.get(), text_size_);
    text_ = std::move(grown);
    text_capacity_ = capacity;
}

[[gnu::always_inline]] inline void VtProcessor::execute(std::uint8_t control) {
    switch (control) {
    case kLineFeed:
        pending_cr_ = false;
        end_piece(TextPieceEnd::LineFeed);
        return;
    case kCarriageReturn:
        pending_cr_ = true;
        cr_raw_pos_ = raw_bytes_.size();
        pieces_since_return_ = 0;
        return;
    case kTab:
        add_tab();
        return;
    default:
        // BS, BEL and the rest add nothing to the text.
        return;
    }
}

void VtProcessor::csi_dispatch(std::span<const CsiItem> items, Truncation /*truncation*/,
                               std::string_view intermediates, std::uint8_t final_byte) {
    if (final_byte != kSgrFinal || !intermediates.empty()) return;
    const std::optional<Style> folded = apply_sgr(style_, items);
    close_style_run();
    if (folded) style_ = *folded;
}

[[gnu::always_inline]] inline void VtProcessor::sgr_dispatch(std::span<const int> values) {
    close_style_run();
    apply_sgr_values(style_, values);
}

void VtProcessor::osc_dispatch(std::span<const std::string_view> parts, Truncation truncation) {
    constexpr std::size_t kTargetPart = 2;
    if (parts.empty() || parts[0] != kOscHyperlink) return;
    if (parts.size() <= kTargetPart || truncation == Truncation::Truncated) {
        close_link_run();
        return;
    }
    if (parts.size() == kTargetPart + 1) {
        link_dispatch(parts[kTargetPart]);
        return;
    }
    // A target with ";" in it was cut at each one; it is joined again.
    link_dispatch(join_target(parts));
}

void VtProcessor::link_dispatch(std::string_view target) {
    // The usual end of a link: an empty target.
    if (target.empty()) {
        close_link_run();
        return;
    }
    // Servers repeat a few links over and over: the ones made lately are used again, their
    // texts shared, not copied. A kept target passed every check below, so an equal one does too.
    if (const LinkTarget* known = known_link(target)) {
        open_link(*known);
        return;
    }
    std::string valid;
    if (!is_valid_utf8(target)) {
        valid = to_valid_utf8_lossy(target);
        target = valid;
    }
    if (target.empty() || target.size() > kMaxLinkTargetBytes) {
        close_link_run();
        return;
    }
    if (const LinkTarget* known = known_link(target)) {
        open_link(*known);
        return;
    }
    std::optional<LinkTarget> link = link_for(target);
    if (!link) {
        close_link_run();
        return;
    }
    // The slot taken may hold the open link: its run is closed before the slot changes.
    close_link_run();
    KnownLink& kept = known_links_[next_known_link_];
    next_known_link_ = (next_known_link_ + 1) % kKnownLinks;
    kept.target.assign(target);
    kept.link = std::move(link);
    open_link(*kept.link);
}

const LinkTarget* VtProcessor::known_link(std::string_view target) const {
    for (const KnownLink& known : known_links_) {
        if (known.link && known.target == target) return &*known.link;
    }
    return nullptr;
}

void VtProcessor::esc_dispatch(std::string_view /*intermediates*/, std::uint8_t /*final_byte*/) {
    // Character sets, keypad modes and the like change nothing in a line.
}

void VtProcessor::start_over() {
    pending_cr_ = false;
    text_size_ = 0;
    line_->spans.clear();
    line_->links.clear();
    link_start_ = 0;
    raw_bytes_.erase(0, std::min(cr_raw_pos_, raw_bytes_.size()));
    cr_raw_pos_ = 0;
    has_tabs_ = false;
    continues_link_ = false;
    room_ = kMaxLineBytes;
    sink_(LineStartsOver{.pieces_since_return = pieces_since_return_});
}

// The TAB stays in the text: its columns count from the line's start, which the joiner knows.
void VtProcessor::add_tab() {
    if (pending_cr_) start_over();
    if (1 + kTextCopyBlock > text_capacity_ - text_size_) grow_text(1 + kTextCopyBlock);
    text_.get()[text_size_++] = static_cast<char>(kTab);
    has_tabs_ = true;
    // Joined, it becomes up to a tab stop's worth of spaces.
    room_ -= std::min(room_, kTabStopColumns - 1);
    if (text_size_ >= room_) end_piece(TextPieceEnd::RunEnd);
}

void VtProcessor::end_piece(TextPieceEnd end) {
    const std::size_t size = text_size_;
    // The open link's run goes on in the next piece when it reaches this one's end, or when this
    // piece has no text and the run went on into it.
    const bool link_goes_on =
        current_link_ != nullptr && (link_start_ < size || (continues_link_ && size == 0));
    const bool continues_link = continues_link_;
    const bool has_tabs = has_tabs_;
    // After a carriage return the raw bytes so far belong to what follows: to the line that
    // starts over at the next text, or to this one at a line feed.
    std::string after_cr;
    if (pending_cr_ && cr_raw_pos_ < raw_bytes_.size()) {
        after_cr = raw_bytes_.substr(cr_raw_pos_);
        raw_bytes_.resize(cr_raw_pos_);
    }
    SharedLine piece = share_piece();
    sink_(ReceivedText{.piece = std::move(piece),
                       .end = end,
                       .continues_link = continues_link,
                       .has_tabs = has_tabs,
                       .returned = pending_cr_});
    if (end == TextPieceEnd::ChunkEnd || end == TextPieceEnd::RunEnd) {
        room_ -= std::min(room_, size);
    } else {
        room_ = kMaxLineBytes;
    }
    start_next_piece(end);
    ++pieces_since_return_;
    if (!after_cr.empty()) raw_bytes_.assign(after_cr);
    continues_link_ = link_goes_on;
    shrink_if_large();
}
[[gnu::always_inline]] inline void VtProcessor::close_style_run() {
    std::vector<StyleSpan>& spans = line_->spans;
    const std::size_t start = spans.empty() ? 0 : spans.back().end;
    // Filled in place: a span built aside and copied in stalls on the style's small stores.
    StyleSpan& span = spans.emplace_back();
    span.style = style_;
    span.start = start;
    span.end = text_size_;
}

void VtProcessor::close_link_run() {
    const std::size_t end = text_size_;
    // Closed before any text of this piece, the link that went on into it has no run here.
    if (end == 0) continues_link_ = false;
    if (current_link_ != nullptr && link_start_ < end) {
        // Made in place: the target is copied once, not moved in after.
        line_->links.emplace_back(*current_link_, link_start_, end);
    }
    current_link_ = nullptr;
    link_start_ = end;
}

void VtProcessor::open_link(const LinkTarget& target) {
    close_link_run();
    current_link_ = &target;
    link_start_ = text_size_;
}

void VtProcessor::append_raw(std::string_view bytes) {
    const std::size_t room = kMaxRawLineBytes - std::min(kMaxRawLineBytes, raw_bytes_.size());
    raw_bytes_.append(bytes.substr(0, room));
}

// Closes the open style and link runs of the record at the end of its text (they stay open
// in this processor) and shares the record; the next piece's record is taken at once.
SharedLine VtProcessor::share_piece() {
    StyledLine& line = *line_;
    const std::size_t end = text_size_;
    // The record's text is empty here: appended, it takes a shorter way than assigned.
    line.text.clear();
    line.text.append(text_.get(), end);
    const std::size_t start = line.spans.empty() ? 0 : line.spans.back().end;
    StyleSpan& span = line.spans.emplace_back();
    span.style = style_;
    span.start = start;
    span.end = end;
    if (current_link_ != nullptr && link_start_ < end) {
        line.links.emplace_back(*current_link_, link_start_, end);
    }
    // Checked as UTF-8 once joined: a character may go on in the next piece.
    if (keep_raw_) line.raw = raw_bytes_;
    SharedLine shared = line_pool_.share();
    line_ = &line_pool_.start();
    return shared;
}

// The record is a fresh one from the pool, or is started over by the caller. A line's end reads
// the raw capture flag again.
void VtProcessor::start_next_piece(TextPieceEnd end) {
    text_size_ = 0;
    link_start_ = 0;
    raw_bytes_.clear();
    cr_raw_pos_ = 0;
    has_tabs_ = false;
    continues_link_ = false;
    if (end == TextPieceEnd::LineFeed || end == TextPieceEnd::PromptMark)
        keep_raw_ = raw_capture_ && raw_capture_->load(std::memory_order_relaxed);
}

void VtProcessor::shrink_if_large() {
    if (raw_bytes_.capacity() > kLargeLineCapacity || text_capacity_ > kLargeLineCapacity)
        shrink_buffers();
}

// Called with the line's record empty: a record that grew for a long line held back is
// trimmed as the pool trims the records it hands out.
void VtProcessor::shrink_buffers() {
    give_back_capacity(raw_bytes_, kLineBufferCapacity);
    if (text_capacity_ > kLineBufferCapacity) {
        text_ = std::make_unique_for_overwrite<char[]>(kLineBufferCapacity);
        text_capacity_ = kLineBufferCapacity;
    }
    line_ = &line_pool_.start();
}

} // namespace tarvex_core::session::connection
