#include "widgets/terminal_pane/paragraph.hpp"

#include "controls/painting.hpp"
#include "text_position/utf16_position.hpp"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace tarvex_ui::widgets::terminal_pane {

namespace {

namespace element = tarvex_toolkit::element;
namespace text_position = tarvex_toolkit::text_position;

QFont terminal_font(const TerminalLook& look) {
    return tarvex_toolkit::controls::font_for(QFont(), look.font, terminal_pixel_size(look));
}

int utf16_length(const std::string& text) {
    return static_cast<int>(text_position::utf16_index(text, text.size()));
}

} // namespace

float terminal_pixel_size(const TerminalLook& look) {
    // Whole pixels: the layout and the drawing must pick the very same face size.
    return std::max(1.0f, std::round(look.font_size));
}

float measure_char_width(const TerminalLook& look) {
    constexpr int kSample = 100;
    const QFontMetricsF metrics(terminal_font(look));
    return static_cast<float>(metrics.horizontalAdvance(QString(kSample, QLatin1Char('0'))) /
                              kSample);
}

TerminalParagraph::TerminalParagraph(terminal_buffer::SpanList spans, const TerminalLook& look,
                                     float wrap_width)
    : spans_(std::move(spans)), line_height_(std::max(1.0f, look.line_height)) {
    QString text;
    std::uint64_t bytes = 0;
    int units = 0;
    for (const element::Span& span : *spans_) {
        byte_starts_.push_back(bytes);
        utf16_starts_.push_back(units);
        text += QString::fromStdString(span.text);
        bytes += span.text.size();
        units += utf16_length(span.text);
    }
    byte_starts_.push_back(bytes);
    utf16_starts_.push_back(units);
    layout_ = std::make_unique<QTextLayout>(text, terminal_font(look));
    layout_->setCacheEnabled(true);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_->setTextOption(option);
    relayout(wrap_width);
}

TerminalParagraph::~TerminalParagraph() = default;

void TerminalParagraph::relayout(float wrap_width) {
    wrap_width_ = wrap_width;
    min_width_ = 0;
    line_count_ = 0;
    layout_->beginLayout();
    for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
        line.setLineWidth(std::max(1.0f, wrap_width));
        const qreal top = static_cast<qreal>(line_count_) * line_height_;
        line.setPosition(QPointF(0, top + (line_height_ - line.height()) / 2));
        min_width_ = std::max(min_width_, static_cast<float>(line.naturalTextWidth()));
        ++line_count_;
    }
    layout_->endLayout();
    // An empty row still takes one line.
    line_count_ = std::max<std::size_t>(line_count_, 1);

    pieces_.clear();
    for (int l = 0; l < layout_->lineCount(); ++l) {
        const QTextLine line = layout_->lineAt(l);
        const int line_start = line.textStart();
        const int line_end = line_start + line.textLength();
        for (std::size_t s = 0; s < spans_->size(); ++s) {
            const int from = std::max(utf16_starts_[s], line_start);
            const int to = std::min(utf16_starts_[s + 1], line_end);
            if (from >= to) continue;
            const auto left = static_cast<float>(line.cursorToX(from));
            const auto right = static_cast<float>(line.cursorToX(to));
            const std::string& source = (*spans_)[s].text;
            const std::size_t begin = text_position::byte_offset(source, from - utf16_starts_[s]);
            const std::size_t end = text_position::byte_offset(source, to - utf16_starts_[s]);
            pieces_.push_back(
                {.span = s,
                 .line = static_cast<std::size_t>(l),
                 .bounds = {std::min(left, right), static_cast<float>(l) * line_height_,
                            std::abs(right - left), line_height_},
                 .text = source.substr(begin, end - begin)});
        }
    }
}

std::size_t TerminalParagraph::span_at_utf16(int position) const {
    const auto after = std::upper_bound(utf16_starts_.begin(), utf16_starts_.end() - 1, position);
    return static_cast<std::size_t>(std::max<std::ptrdiff_t>(after - utf16_starts_.begin() - 1, 0));
}

std::uint64_t TerminalParagraph::byte_offset_of(int position) const {
    if (spans_->empty() || position >= utf16_starts_.back()) return byte_starts_.back();
    const std::size_t span = span_at_utf16(position);
    return byte_starts_[span] +
           text_position::byte_offset((*spans_)[span].text, position - utf16_starts_[span]);
}

std::optional<std::uint64_t> TerminalParagraph::offset_at(element::Point point) const {
    if (point.y < 0) return std::nullopt;
    const auto index = static_cast<int>(std::floor(point.y / line_height_));
    if (index >= layout_->lineCount()) return std::nullopt;
    const QTextLine line = layout_->lineAt(index);
    if (point.x < 0 || point.x > line.naturalTextWidth()) return std::nullopt;
    return byte_offset_of(line.xToCursor(point.x, QTextLine::CursorBetweenCharacters));
}

std::uint64_t TerminalParagraph::line_end_offset(std::size_t line) const {
    if (line >= static_cast<std::size_t>(layout_->lineCount())) return byte_starts_.back();
    const QTextLine visual = layout_->lineAt(static_cast<int>(line));
    return byte_offset_of(visual.textStart() + visual.textLength());
}

bool line_shows(float top, float height, element::Rectangle visible) {
    return top < visible.y + visible.height && top + height > visible.y;
}

void draw_paragraph_text(const TerminalParagraph& paragraph, const TerminalLook& look,
                         tarvex_toolkit::canvas::Frame& frame, element::Point origin,
                         element::Rectangle visible) {
    const float size = terminal_pixel_size(look);
    for (const TerminalParagraph::Piece& piece : paragraph.pieces()) {
        const float top = origin.y + piece.bounds.y;
        if (!line_shows(top, piece.bounds.height, visible)) continue;
        const element::Span& span = (*paragraph.spans())[piece.span];
        frame.fill_text({.content = piece.text,
                         .position = {origin.x + piece.bounds.x, top},
                         .color = span.color.value_or(element::Color::white()),
                         .size = size,
                         .line_height = element::LineHeight::absolute(paragraph.line_height()),
                         .font = look.font,
                         .align_x = element::Alignment::Start,
                         .align_y = element::Alignment::Start});
    }
}

} // namespace tarvex_ui::widgets::terminal_pane
