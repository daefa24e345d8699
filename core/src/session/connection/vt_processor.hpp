#pragma once

#include "session/connection/limits.hpp"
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

/// Turns the data bytes of one connection into pieces of styled text: SGR colours and OSC 8
/// links are understood, every terminal control other than CR, LF and TAB is ignored. Each piece
/// is the text since the one before, reported at a line feed, a prompt mark and the end of a
/// received chunk; a carriage return followed by text starts the line over. The runtime's
/// receiving side joins the pieces into lines: where a line starts is its to say (it may end one
/// the server goes on with), so TABs are handed on as they are, and the line-length limit is its
/// to apply. Once a line is long enough for the limit to cut it, every run of text ends a piece,
/// so the cut falls after a run wherever the line started. The style and an open link carry over
/// from piece to piece and from line to line.
///
/// One per connection, used on its session's runtime thread; not movable, since its parser
/// calls back into it.
class VtProcessor final : private VtHandler {
public:
    /// `raw_capture` is the session's flag for keeping each line's raw form; it is read after
    /// every line feed and prompt mark.
    VtProcessor(ProtocolEventSink sink, std::shared_ptr<const std::atomic<bool>> raw_capture);
    VtProcessor(const VtProcessor&) = delete;
    VtProcessor& operator=(const VtProcessor&) = delete;

    /// Processes data bytes (telnet commands already removed).
    void feed(std::string_view bytes);
    /// A prompt mark (IAC GA or IAC EOR): the text so far is a complete prompt.
    void send_partial_line();
    /// The end of a received chunk: reports the pending piece, then `FlushOutput`.
    void end_of_chunk();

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
    void add_tab();
    void end_piece(TextPieceEnd end);
    void close_style_run();
    void close_link_run();
    void open_link(const LinkTarget& target);
    void append_raw(std::string_view bytes);
    void append_text(std::string_view text, std::size_t readable);
    void grow_text(std::size_t more);
    [[nodiscard]] SharedLine share_piece();
    void start_next_piece(TextPieceEnd end);
    void shrink_if_large();
    void shrink_buffers();

    ProtocolEventSink sink_;
    std::shared_ptr<const std::atomic<bool>> raw_capture_;
    VtParser parser_{*this};
    LinePool line_pool_;
    // The pool's record of the piece being received: its closed runs are written straight into
    // it, its text when it is shared.
    StyledLine* line_;
    // The piece's text, built here and copied into its record once, when the record is shared.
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
    // The link open when the piece started, if any, goes on from there.
    bool continues_link_ = false;
    bool has_tabs_ = false;
    // The bytes the piece's text may have when it is joined to the rest of its line before the
    // line-length limit may cut it: the limit less what the line's earlier pieces may have, each
    // TAB counted as its widest. Past it, every run ends the piece.
    std::size_t room_ = kMaxLineBytes;
    std::size_t pieces_since_return_ = 0;
};

} // namespace tarvex_core::session::connection
