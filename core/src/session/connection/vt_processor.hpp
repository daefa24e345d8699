#pragma once

#include "session/connection/line_pool.hpp"
#include "session/connection/protocol_event.hpp"
#include "session/connection/vt_parser.hpp"
#include "session/styled_line.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_core::session::connection {

/// Turns the data bytes of one connection into styled lines: SGR colours and OSC 8 links are
/// understood, TAB moves to the next multiple of 8 columns, every other terminal control is
/// ignored. A line is always delivered whole, however the bytes were split into chunks: text
/// without a line end at the end of a chunk is reported at once as the open partial line but
/// kept, and when its line ends the whole line replaces it. A prompt mark ends the line. The
/// style and an open link carry over from line to line.
///
/// One per connection, used on its session's runtime thread; not movable, since its parser
/// calls back into it.
class VtProcessor final : private VtHandler {
public:
    /// `raw_capture` is the session's flag for keeping each line's raw form; it is read at
    /// every line start.
    VtProcessor(ProtocolEventSink sink, std::shared_ptr<const std::atomic<bool>> raw_capture);
    VtProcessor(const VtProcessor&) = delete;
    VtProcessor& operator=(const VtProcessor&) = delete;

    /// Processes data bytes (telnet commands already removed).
    void feed(std::string_view bytes);
    /// A prompt mark (IAC GA or IAC EOR): the text so far is a complete prompt.
    void send_partial_line();
    /// The end of a received chunk: reports pending text as the open partial line, then
    /// `FlushOutput`.
    void end_of_chunk();
    /// The runtime asked for the line received so far to end (a command went out after it):
    /// the text kept for it is dropped, an `EndPartialLine` that keeps its row reported when it
    /// was shown, and what arrives next starts a new line. Called between chunks.
    void drop_held_line();

private:
    // The parser calls the overrides below directly.
    friend class VtParser;

    void print(std::string_view text) override;
    void print(std::string_view text, std::size_t readable);
    void execute(std::uint8_t control) override;
    void csi_dispatch(std::span<const CsiItem> items, Truncation truncation,
                      std::string_view intermediates, std::uint8_t final_byte) override;
    void sgr_dispatch(std::span<const int> values) override;
    void osc_dispatch(std::span<const std::string_view> parts, Truncation truncation) override;
    void link_dispatch(std::string_view target);
    void esc_dispatch(std::string_view intermediates, std::uint8_t final_byte) override;

    void start_over();
    void expand_tab();
    void end_line();
    void close_style_run();
    void close_link_run();
    void open_link(const LinkTarget& target);
    void append_raw(std::string_view bytes);
    void append_text(std::string_view text, std::size_t readable);
    void grow_text(std::size_t more);
    [[nodiscard]] std::string_view text() const { return {text_.get(), text_size_}; }
    [[nodiscard]] SharedLine share_line();
    [[nodiscard]] SharedLine share_partial_line();
    [[nodiscard]] SharedLine take_line();
    [[nodiscard]] std::size_t shown_bytes() const;
    void drop_shown_partial();
    void start_next_line();
    void shrink_buffers();

    ProtocolEventSink sink_;
    std::shared_ptr<const std::atomic<bool>> raw_capture_;
    VtParser parser_{*this};
    LinePool line_pool_;
    // The pool's record of the line being received: its closed runs are written straight into
    // it, its text when it is shared.
    StyledLine* line_;
    // The line's text, built here and copied into its record once, when the record is shared.
    std::unique_ptr<char[]> text_;
    std::size_t text_size_ = 0;
    std::size_t text_capacity_ = 0;
    bool pending_cr_ = false;
    std::size_t cr_raw_pos_ = 0;
    std::string raw_bytes_;
    // The open link, one of `known_links_`: a run copies it only when it closes.
    const LinkTarget* current_link_ = nullptr;
    // The links the last few OSC 8 targets made, with their targets' texts, taken round.
    struct KnownLink {
        std::string target;
        std::optional<LinkTarget> link;
    };
    static constexpr std::size_t kKnownLinks = 8;
    [[nodiscard]] const LinkTarget* known_link(std::string_view target) const;
    std::array<KnownLink, kKnownLinks> known_links_{};
    std::size_t next_known_link_ = 0;
    Style style_;
    std::size_t link_start_ = 0;
    bool keep_raw_ = false;
    // The current text was already reported as the open partial line at a chunk end.
    bool partial_shown_ = false;
    std::size_t shown_partial_bytes_ = 0;
    // The column of the line's text up to `counted_bytes_`, kept so that each TAB counts only the
    // text after the previous one.
    std::size_t column_ = 0;
    std::size_t counted_bytes_ = 0;
};

} // namespace tarvex_core::session::connection
