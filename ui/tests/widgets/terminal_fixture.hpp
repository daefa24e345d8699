/*
 * Builds the inputs that tests of the terminal widgets draw from, and reads back what they drew.
 * Lines are made first, as shared values that can no longer change, and then go into a buffer as
 * finished rows; the look supplies the font, the row height and the colours. Once something has
 * been drawn into a recording frame, its commands are turned into pairs of text and position that
 * a test can compare. The helpers keep no state between calls.
 */
#pragma once

#include "canvas/frame.hpp"
#include "session/styled_line.hpp"
#include "terminal_buffer/terminal_buffer.hpp"
#include "widgets/terminal_pane/terminal_look.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarvex_ui::testing {

/// A monospace look with a 20-pixel line; ANSI red and blue resolve to pure colours.
inline widgets::terminal_pane::TerminalLook terminal_test_look() {
    namespace element = tarvex_toolkit::element;
    namespace session = tarvex_core::session;
    widgets::terminal_pane::TerminalLook look;
    look.font = element::Font::with_family("DejaVu Sans Mono");
    look.font_size = 14;
    look.line_height = 20;
    look.selection = element::Color::rgb(0, 1, 0);
    // Any ANSI index other than 1 and 4 falls through to white, as the default foreground does, so
    // a test that must tell colours apart should use 1 or 4.
    look.resolve = [](const tarvex_records::terminal_text::Color& color) {
        if (const auto* ansi =
                std::get_if<tarvex_records::terminal_text::Color::Ansi>(&color.value)) {
            if (ansi->index == 1) return element::Color::rgb(1, 0, 0);
            if (ansi->index == 4) return element::Color::rgb(0, 0, 1);
        }
        // The default background has to be see-through; with the white below it would look like a
        // coloured cell.
        if (std::holds_alternative<tarvex_records::terminal_text::Color::DefaultBackground>(
                color.value)) {
            return element::Color::transparent();
        }
        return element::Color::white();
    };
    return look;
}

inline tarvex_core::session::SharedLine terminal_line(std::string text) {
    return std::make_shared<const tarvex_core::session::StyledLine>(
        tarvex_core::session::styled_line_from_text(
            text, tarvex_records::terminal_text::Color::DefaultForeground{}));
}

/// `text` with a URL link over bytes [start, end).
inline tarvex_core::session::SharedLine terminal_link_line(std::string text, std::uint64_t start,
                                                           std::uint64_t end) {
    namespace session = tarvex_core::session;
    // Kept mutable until the link is in, because the shared result is const. For "see here" with
    // start 4 and end 8, the link covers "here".
    session::StyledLine made = session::styled_line_from_text(
        text, tarvex_records::terminal_text::Color::DefaultForeground{});
    made.links.push_back(
        {session::LinkTarget::Url{tarvex_records::terminal_text::SharedText("https://a.test/")},
         start, end});
    return std::make_shared<const session::StyledLine>(std::move(made));
}

/// A buffer of whole rows.
inline std::shared_ptr<terminal_buffer::TerminalBuffer>
terminal_rows(std::initializer_list<tarvex_core::session::SharedLine> lines,
              std::uint64_t limit = 1000) {
    auto buffer = std::make_shared<terminal_buffer::TerminalBuffer>(
        terminal_buffer::terminal_buffer_new(limit));
    for (const auto& line : lines) {
        terminal_buffer::terminal_buffer_push(*buffer, line);
        // Ending the line after each push makes every entry a row of its own and leaves no open
        // row behind.
        terminal_buffer::end_line(*buffer);
    }
    return buffer;
}

/// Each text `frame` recorded, with the top-left corner it was drawn at: the pieces of the
/// paragraphs it drew, in order, and its plain texts.
inline std::vector<std::pair<std::string, tarvex_toolkit::element::Point>>
drawn_texts(const tarvex_toolkit::canvas::RecordingFrame& frame) {
    namespace canvas = tarvex_toolkit::canvas;
    std::vector<std::pair<std::string, tarvex_toolkit::element::Point>> texts;
    // Commands of other kinds are skipped, so the result follows drawing order but its indexes are
    // not command indexes.
    for (const canvas::RecordingFrame::Command& command : frame.commands()) {
        if (const auto* text = std::get_if<canvas::RecordingFrame::TextCall>(&command)) {
            texts.emplace_back(text->text.content, text->text.position);
        }
        if (const auto* paragraph = std::get_if<canvas::RecordingFrame::ParagraphCall>(&command)) {
            for (const canvas::ParagraphPiece& piece : paragraph->pieces) {
                // Piece bounds are relative to the paragraph: an origin of (10, 40) and bounds at
                // (24, 0) give (34, 40).
                texts.emplace_back(
                    std::string(piece.text),
                    tarvex_toolkit::element::Point{paragraph->origin.x + piece.bounds.x,
                                                   paragraph->origin.y + piece.bounds.y});
            }
        }
    }
    return texts;
}

} // namespace tarvex_ui::testing
