#include "canvas/painter_frame.hpp"

#include "canvas/draw_list.hpp"
#include "canvas/paragraph.hpp"
#include "canvas/paragraph_glyphs.hpp"
#include "canvas/stamp_cache.hpp"
#include "canvas/text_cache.hpp"
#include "controls/painting.hpp"

#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QStaticText>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace tarvex_toolkit::canvas {

namespace detail {

/// Premultiplied pixels to paint on directly: the painter's own image.
struct PaintPixels {
    QRgb* origin = nullptr;
    std::size_t stride = 0;
    /// The device pixel `origin` is, and the device pixels that may change.
    QPoint corner;
    QRect clip;

    QRgb* at(int x, int y) const {
        return origin + static_cast<std::size_t>(y - corner.y()) * stride +
               static_cast<std::size_t>(x - corner.x());
    }
};

} // namespace detail

namespace {

using detail::PaintPixels;

QPointF to_qpoint(element::Point point) { return {point.x, point.y}; }

/// Adds one segment of a path to a painter path.
struct AddSegment {
    QPainterPath& out;
    void operator()(const Path::MoveTo& part) const { out.moveTo(to_qpoint(part.to)); }
    void operator()(const Path::LineTo& part) const { out.lineTo(to_qpoint(part.to)); }
    void operator()(const Path::Close&) const { out.closeSubpath(); }
    void operator()(const Path::Rect& part) const {
        out.addRect(part.bounds.x, part.bounds.y, part.bounds.width, part.bounds.height);
    }
    void operator()(const Path::RoundedRect& part) const {
        out.addPath(controls::rounded_rect(
            QRectF(part.bounds.x, part.bounds.y, part.bounds.width, part.bounds.height),
            part.radius));
    }
    void operator()(const Path::Circle& part) const {
        out.addEllipse(to_qpoint(part.center), part.radius, part.radius);
    }
};

QPainterPath to_qpath(const Path& path) {
    QPainterPath out;
    // Overlapping parts of a shape are filled, not cut out.
    out.setFillRule(Qt::WindingFill);
    for (const Path::Segment& segment : path.segments())
        std::visit(AddSegment{out}, segment);
    return out;
}

QPainterPath to_qpath(std::span<const float> code) {
    QPainterPath out;
    out.setFillRule(Qt::WindingFill);
    visit_path_code(code, AddSegment{out});
    return out;
}

QBrush to_brush(const Paint& paint) {
    if (const auto* color = std::get_if<element::Color>(&paint)) return controls::to_qcolor(*color);
    const auto& gradient = std::get<Gradient>(paint);
    QLinearGradient linear(to_qpoint(gradient.start), to_qpoint(gradient.end));
    linear.setStops(controls::gradient_stops(gradient.stops));
    return linear;
}

Qt::PenCapStyle to_cap(LineCap cap) {
    switch (cap) {
    case LineCap::Butt:
        return Qt::FlatCap;
    case LineCap::Square:
        return Qt::SquareCap;
    case LineCap::Round:
        return Qt::RoundCap;
    }
    return Qt::FlatCap;
}

Qt::PenJoinStyle to_join(LineJoin join) {
    switch (join) {
    case LineJoin::Miter:
        return Qt::MiterJoin;
    case LineJoin::Round:
        return Qt::RoundJoin;
    case LineJoin::Bevel:
        return Qt::BevelJoin;
    }
    return Qt::MiterJoin;
}

/// Whether `dash` makes a pattern: pairs of dash and gap, none negative or not finite, not
/// all empty. Any other list draws the stroke solid.
bool is_dash_pattern(const std::vector<float>& dash) {
    if (dash.empty() || dash.size() % 2 != 0) return false;
    float total = 0;
    for (const float length : dash) {
        if (!std::isfinite(length) || length < 0) return false;
        total += length;
    }
    return total > 0;
}

/// The pen of `stroke` at `zoom` device pixels per path unit.
QPen pen_of(const Stroke& stroke, qreal zoom) {
    QPen pen(to_brush(stroke.paint), stroke.width);
    // The width is in device pixels whatever the zoom.
    pen.setCosmetic(true);
    pen.setCapStyle(to_cap(stroke.cap));
    pen.setJoinStyle(to_join(stroke.join));
    if (is_dash_pattern(stroke.dash) && stroke.width > 0 && std::isfinite(stroke.dash_offset)) {
        // Qt counts dashes in pen widths, and a cosmetic pen's width is in device
        // pixels; the dashes here are in path units, so convert at the current zoom.
        const qreal unit = zoom / stroke.width;
        QList<qreal> pattern;
        for (float length : stroke.dash) {
            // An empty dash still shows its caps (a dotted line's round dots).
            pattern.append(std::max<qreal>(length * unit, 0.01));
        }
        pen.setDashPattern(pattern);
        pen.setDashOffset(stroke.dash_offset * unit);
    }
    return pen;
}

QTransform to_qtransform(const Affine& t) { return {t[0], t[1], t[2], t[3], t[4], t[5]}; }

Affine affine_of(const QTransform& t) {
    return {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
}

/// `sheet`'s stamp placed `phase_x` and `phase_y` quarters of a pixel right and down, painted
/// in device pixels: a cosmetic pen's width counts device pixels on the device too.
QImage render_phase(const detail::StampCache::Sheet& sheet, int phase_x, int phase_y) {
    QImage image(sheet.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        constexpr qreal kStep = 1.0 / detail::StampCache::kPhases;
        painter.translate(-sheet.origin.x() + phase_x * kStep, -sheet.origin.y() + phase_y * kStep);
        painter.scale(sheet.scale, sheet.scale);
        const QPainterPath path = to_qpath(sheet.stamp.path);
        if (sheet.stamp.fill.a > 0) painter.fillPath(path, controls::to_qcolor(sheet.stamp.fill));
        if (sheet.stamp.outline) {
            // Dashes are converted at the zoom the frame's own strokes see.
            painter.strokePath(path, pen_of(*sheet.stamp.outline, sheet.scale / sheet.ratio));
        }
    }
    image.setDevicePixelRatio(sheet.ratio);
    return image;
}

bool no_visible_pixel(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (std::any_of(line, line + image.width(), [](QRgb pixel) { return qAlpha(pixel) != 0; }))
            return false;
    }
    return true;
}

/// Every channel of `pixel` times `factor` / 255, both channel pairs at once, rounded as the
/// painter's own blending rounds.
QRgb pixel_scaled(QRgb pixel, std::uint32_t factor) {
    std::uint32_t even = (pixel & 0x00ff00ffU) * factor;
    even = ((even + ((even >> 8) & 0x00ff00ffU) + 0x00800080U) >> 8) & 0x00ff00ffU;
    std::uint32_t odd = ((pixel >> 8) & 0x00ff00ffU) * factor;
    odd = (odd + ((odd >> 8) & 0x00ff00ffU) + 0x00800080U) & 0xff00ff00U;
    return even | odd;
}

/// `shade` (premultiplied) painted over `count` pixels from `row`. Without a branch per pixel:
/// a line's run is one shade.
void shade_run_over(QRgb* row, int count, QRgb shade) {
    const std::uint32_t keep = 255 - qAlpha(shade);
    if (keep == 0) {
        std::fill_n(row, count, shade);
        return;
    }
    for (int i = 0; i < count; ++i)
        row[i] = shade + pixel_scaled(row[i], keep);
}

constexpr std::uintptr_t kCacheLine = 64;

/// Asks for `count` pixels from `pixel` to be fetched, to be written: a stamp's or a vertical
/// line's next row lies an image row on, on a page of its own, which nothing fetches ahead by
/// itself, so each row would wait for memory.
void fetch_for_writing(const QRgb* pixel, int count) {
    const auto first = reinterpret_cast<std::uintptr_t>(pixel) & ~(kCacheLine - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(pixel + count);
    for (std::uintptr_t line = first; line < end; line += kCacheLine)
        __builtin_prefetch(reinterpret_cast<const void*>(line), 1);
}

/// `count` pixels of `source` painted over `target`'s, both premultiplied: a transparent
/// source pixel leaves its target unread.
void blend_over(QRgb* target, const QRgb* source, int count) {
    for (int x = 0; x < count; ++x) {
        const QRgb pixel = source[x];
        const std::uint32_t alpha = qAlpha(pixel);
        if (alpha == 0) continue;
        target[x] = alpha == 255 ? pixel : pixel + pixel_scaled(target[x], 255 - alpha);
    }
}

/// One-pixel solid lines along an axis, as the painter's anti-aliased hairline would cover
/// them (to a 64th of a pixel, split across the two pixel rows or columns they straddle),
/// gathered as pixel rectangles with their coverage: filling those costs a fraction of
/// running the line rasterizer over every pixel.
class AxisLines {
public:
    /// Pixels the device clip leaves; lines are cut to it (and a pixel more) first, so far
    /// off ends cannot overflow the fixed-point arithmetic.
    explicit AxisLines(QRect clip) : clip_(clip) { pieces_.clear(); }

    /// Adds the line from `a` to `b` in device pixels when it runs along an axis; answers
    /// whether it did.
    bool add(QPointF a, QPointF b) {
        if (a.y() == b.y()) {
            if (a.x() == b.x()) return false;
            if (!(a.y() >= clip_.top() - 2 && a.y() <= clip_.bottom() + 3)) return true;
            span(clamp_x(a.x()), clamp_x(b.x()), a.y(), false);
            return true;
        }
        if (a.x() == b.x()) {
            if (!(a.x() >= clip_.left() - 2 && a.x() <= clip_.right() + 3)) return true;
            span(clamp_y(a.y()), clamp_y(b.y()), a.x(), true);
            return true;
        }
        return false;
    }

    /// Paints the gathered pieces over `target` (within its clip) in `color` scaled by their
    /// coverage.
    void paint(const PaintPixels& target, const QColor& color) const {
        // As the painter's hairline shades its pen's colour by a pixel's coverage.
        const QRgb full = qPremultiply(color.rgba());
        std::array<QRgb, 256> shades{};
        for (std::uint32_t coverage = 1; coverage < 256; ++coverage)
            shades[coverage] = pixel_scaled(full, coverage);
        const QRect& clip = target.clip;
        const int left = clip.left(), top = clip.top();
        const int right = left + clip.width(), bottom = top + clip.height();
        for (const Piece& piece : pieces_) {
            const int x0 = std::max(piece.x0, left), x1 = std::min(piece.x1, right);
            if (x0 >= x1) continue;
            const int y0 = std::max(piece.y0, top), y1 = std::min(piece.y1, bottom);
            if (piece.next_coverage < 0) {
                const QRgb shade = shades[piece.coverage];
                for (int y = y0; y < y1; ++y)
                    shade_run_over(target.at(x0, y), x1 - x0, shade);
                continue;
            }
            // The two columns of a vertical line, a row at a time: each pixel's shade and what
            // it keeps of the pixel under it, worked out once.
            const bool first = x0 == piece.x0 && piece.coverage > 0;
            const bool second = x1 == piece.x0 + 2 && piece.next_coverage > 0;
            const QRgb shade = shades[piece.coverage];
            const QRgb next = shades[piece.next_coverage];
            const std::uint32_t keep = 255 - qAlpha(shade);
            const std::uint32_t next_keep = 255 - qAlpha(next);
            for (int y = y0; y < y1; ++y)
                fetch_for_writing(target.at(piece.x0, y), 2);
            for (int y = y0; y < y1; ++y) {
                QRgb* pixel = target.at(piece.x0, y);
                if (first) pixel[0] = shade + pixel_scaled(pixel[0], keep);
                if (second) pixel[1] = next + pixel_scaled(pixel[1], next_keep);
            }
        }
    }

private:
    /// Pixels `x0` to `x1` and `y0` to `y1`, ends excluded; with `next_coverage`, two
    /// columns (a vertical line's), the second covered so, so that one pass down paints both.
    struct Piece {
        int x0, y0, x1, y1;
        int coverage;
        int next_coverage = -1;
    };

    double clamp_x(double x) const {
        return std::clamp<double>(x, clip_.left() - 1, clip_.right() + 2);
    }
    double clamp_y(double y) const {
        return std::clamp<double>(y, clip_.top() - 1, clip_.bottom() + 2);
    }

    /// A line from `from` to `to` along its axis, centred `across` on the other; `vertical`
    /// when the axis is y.
    void span(double from, double to, double across, bool vertical) {
        // Fixed point with 6 fraction bits, cut and rounded as the rasterizer does.
        int start = static_cast<int>(from * 64);
        int end = static_cast<int>(to * 64);
        if (start > end) std::swap(start, end);
        if (start == end) return;
        const int side = static_cast<int>(across * 64) - 32;
        const int near = side >> 6;
        const int far_share = (side & 63) << 2;
        const int first = start >> 6;
        const int last = end >> 6;
        const int start_share = first == last ? end - start : 64 - (start & 63);
        const int end_share = first == last ? 0 : end & 63;
        if (vertical) {
            const int left = 255 - far_share;
            pair(first, first + 1, near, left * start_share >> 6, far_share * start_share >> 6);
            if (first + 1 < last) pair(first + 1, last, near, left, far_share);
            if (end_share != 0) {
                pair(last, last + 1, near, left * end_share >> 6, far_share * end_share >> 6);
            }
            return;
        }
        for (const auto& [row, share] :
             {std::pair{near, 255 - far_share}, std::pair{near + 1, far_share}}) {
            if (share == 0) continue;
            put(first, first + 1, row, share * start_share >> 6);
            if (first + 1 < last) put(first + 1, last, row, share);
            if (end_share != 0) put(last, last + 1, row, share * end_share >> 6);
        }
    }

    void put(int from, int to, int row, int coverage) {
        if (coverage <= 0) return;
        pieces_.push_back({from, row, to, row + 1, std::min(coverage, 255)});
    }

    /// Rows `from` to `to` of columns `column` and the next, covered `coverage` and `next`.
    void pair(int from, int to, int column, int coverage, int next) {
        if (coverage <= 0 && next <= 0) return;
        pieces_.push_back(
            {column, from, column + 2, to, std::clamp(coverage, 0, 255), std::clamp(next, 0, 255)});
    }

    QRect clip_;
    /// Kept from draw to draw, so the list keeps its room.
    static inline thread_local std::vector<Piece> pieces_;
};

} // namespace

PainterFrame::PainterFrame(QPainter& painter, element::Size size, detail::TextCache& texts,
                           detail::StampCache& stamps)
    : painter_(painter), texts_(texts), stamps_(stamps), base_font_(painter.font()),
      dpi_(painter.device()->logicalDpiY()), size_(size),
      base_clip_(0, 0, size.width, size.height) {}

void PainterFrame::push() { painter_.save(); }

void PainterFrame::pop() {
    painter_.restore();
    // The restored state may have another font and pen.
    painter_font_ = 0;
    painter_pen_.reset();
    // The painter's saved state holds the clip of its `save`; ours outlives `pop`.
    if (clipped_) apply_clip();
}

void PainterFrame::translate(element::Vector by) { painter_.translate(by.x, by.y); }

void PainterFrame::rotate(float radians) {
    painter_.rotate(static_cast<qreal>(radians) * 180 / M_PI);
}

void PainterFrame::scale(float factor) { painter_.scale(factor, factor); }

qreal PainterFrame::zoom() const {
    return std::sqrt(std::abs(painter_.worldTransform().determinant()));
}

void PainterFrame::fill(const Path& path, const Paint& paint) {
    // Plain rectangles (highlights, selections, rules) are most of what canvases fill;
    // the rectangle fill skips building and rasterizing a path.
    if (path.segments().size() == 1) {
        if (const auto* rect = std::get_if<Path::Rect>(&path.segments().front())) {
            const element::Rectangle& at = rect->bounds;
            painter_.fillRect(QRectF(at.x, at.y, at.width, at.height), to_brush(paint));
            return;
        }
    }
    painter_.fillPath(to_qpath(path), to_brush(paint));
}

void PainterFrame::fill(std::span<const float> code, const Paint& paint) {
    // As for a path: a lone rectangle is filled as one.
    if (code.size() == 5 && static_cast<int>(code[0]) == path_code::kRect) {
        painter_.fillRect(QRectF(code[1], code[2], code[3], code[4]), to_brush(paint));
        return;
    }
    painter_.fillPath(to_qpath(code), to_brush(paint));
}

void PainterFrame::stroke(const Path& path, const Stroke& stroke) {
    painter_.strokePath(to_qpath(path), pen_of(stroke, zoom()));
}

void PainterFrame::stroke_lines(std::span<const Line> lines, const Stroke& stroke) {
    if (lines.empty()) return;
    qlines_.clear();
    qlines_.reserve(lines.size());
    if (!stroke_axis_lines(lines, stroke)) {
        for (const Line& line : lines)
            qlines_.emplace_back(to_qpoint(line.from), to_qpoint(line.to));
    }
    if (qlines_.empty()) return;
    painter_.setPen(pen_of(stroke, zoom()));
    painter_.drawLines(qlines_.data(), static_cast<int>(qlines_.size()));
    painter_pen_.reset();
}

void PainterFrame::draw_stamps(const Stamp& stamp, std::span<const Point> at) {
    if (at.empty()) return;
    const QTransform world = painter_.worldTransform();
    // Path units to device pixels, and logical pixels to device pixels (the pixel ratio
    // and any offset of the device).
    const QTransform full = painter_.deviceTransform();
    const QTransform to_device = world.inverted() * full;
    const qreal scale = full.m11();
    const qreal ratio = to_device.m11();
    detail::StampCache::Sheet* sheet = nullptr;
    // Images are placed, not transformed: only under a plain scale and shift.
    if (full.type() <= QTransform::TxScale && to_device.type() <= QTransform::TxScale &&
        scale > 0 && full.m22() == scale && ratio > 0 && to_device.m22() == ratio) {
        sheet = stamps_.sheet(stamp, scale, ratio);
    }
    if (sheet == nullptr) {
        Frame::draw_stamps(stamp, at);
        return;
    }
    if (sheet->phases[0].isNull()) {
        sheet->phases[0] = render_phase(*sheet, 0, 0);
        sheet->blank = no_visible_pixel(sheet->phases[0]);
        stamps_.account(sheet->phases[0]);
    }
    if (sheet->blank) return;
    // Where an image placed at the stamp's origin pixel would be wholly out.
    const QRectF device = to_device.mapRect(
        clips_.empty() ? base_clip_ : clips_.back().area.boundingRect().intersected(base_clip_));
    const qreal min_x = device.left() - sheet->origin.x() - sheet->size.width();
    const qreal max_x = device.right() - sheet->origin.x();
    const qreal min_y = device.top() - sheet->origin.y() - sheet->size.height();
    const qreal max_y = device.bottom() - sheet->origin.y();
    painter_.resetTransform();
    place_stamps(*sheet, at, full, QRectF(min_x, min_y, max_x - min_x, max_y - min_y), to_device);
    painter_.setWorldTransform(world);
}

void PainterFrame::fill_text(const Text& text) {
    const QTransform world = painter_.worldTransform();
    const std::optional<detail::PlacedText> placed =
        texts_.place(dpi_, base_font_, text, affine_of(world));
    if (!placed) return;
    // Setting the painter's font or pen is not free, and a frame's texts mostly share them.
    if (painter_font_ != texts_.font_serial()) {
        painter_.setFont(*placed->font);
        painter_font_ = texts_.font_serial();
    }
    set_pen(controls::to_qcolor(placed->text.color));
    if (placed->in_device) painter_.resetTransform();
    for (const detail::PlacedLine& line : placed->lines)
        painter_.drawStaticText(line.at, *line.shaped);
    if (placed->in_device) painter_.setWorldTransform(world);
}

void PainterFrame::fill_paragraph(const Paragraph& paragraph, element::Point origin,
                                  element::Rectangle visible) {
    const QPointF at(origin.x, origin.y);
    const Paragraph::LineRange lines = paragraph.lines_showing(origin.y, visible);
    for (std::size_t line = lines.first; line < lines.end; ++line) {
        for (const detail::LineGlyphs::Run& run : paragraph.line_glyphs(line).runs) {
            set_pen(run.color);
            painter_.drawGlyphRun(at, run.glyphs);
        }
    }
}

void PainterFrame::set_opacity(float opacity) {
    painter_.setOpacity(painter_.opacity() * clamp_opacity(opacity));
}

void PainterFrame::push_clip(element::Rectangle rect) {
    const QTransform& transform = painter_.worldTransform();
    QPainterPath area;
    area.addRect(QRectF(rect.x, rect.y, rect.width, rect.height));
    DeviceClip clip{.area = transform.map(area),
                    .is_rect = transform.type() <= QTransform::TxScale};
    if (!clips_.empty()) {
        clip.area = clips_.back().area.intersected(clip.area);
        clip.is_rect = clip.is_rect && clips_.back().is_rect;
    }
    clips_.push_back(std::move(clip));
    clipped_ = true;
    apply_clip();
}

void PainterFrame::pop_clip() {
    if (clips_.empty()) return;
    clips_.pop_back();
    apply_clip();
}

std::pair<QPoint, int> PainterFrame::stamp_place(QPointF pixel) {
    constexpr int kPhases = detail::StampCache::kPhases;
    const auto qx = static_cast<long>(std::floor(pixel.x() * kPhases + 0.5));
    const auto qy = static_cast<long>(std::floor(pixel.y() * kPhases + 0.5));
    const long ix = qx >= 0 ? qx / kPhases : -((-qx + kPhases - 1) / kPhases);
    const long iy = qy >= 0 ? qy / kPhases : -((-qy + kPhases - 1) / kPhases);
    const auto px = static_cast<int>(qx - ix * kPhases);
    const auto py = static_cast<int>(qy - iy * kPhases);
    return {QPoint(static_cast<int>(ix), static_cast<int>(iy)), py * kPhases + px};
}

QImage& PainterFrame::stamp_phase(detail::StampCache::Sheet& sheet, int phase) {
    constexpr int kPhases = detail::StampCache::kPhases;
    QImage& image = sheet.phases[phase];
    if (image.isNull()) {
        image = render_phase(sheet, phase % kPhases, phase / kPhases);
        stamps_.account(image);
    }
    return image;
}

const std::vector<detail::StampCache::Sheet::RowSpan>&
PainterFrame::stamp_rows(detail::StampCache::Sheet& sheet, int phase) {
    auto& rows = sheet.rows[phase];
    const QImage& image = stamp_phase(sheet, phase);
    if (!rows.empty() || image.height() == 0) return rows;
    rows.reserve(static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const int width = image.width();
        detail::StampCache::Sheet::RowSpan row;
        while (row.begin < width && qAlpha(line[row.begin]) == 0)
            ++row.begin;
        row.end = width;
        while (row.end > row.begin && qAlpha(line[row.end - 1]) == 0)
            --row.end;
        row.opaque_begin = row.begin;
        while (row.opaque_begin < row.end && qAlpha(line[row.opaque_begin]) != 255)
            ++row.opaque_begin;
        row.opaque_end = row.opaque_begin;
        while (row.opaque_end < row.end && qAlpha(line[row.opaque_end]) == 255)
            ++row.opaque_end;
        rows.push_back(row);
    }
    return rows;
}

std::optional<PaintPixels> PainterFrame::device_pixels(const QTransform& to_device) const {
    QPaintEngine* engine = painter_.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster) return std::nullopt;
    QPaintDevice* device = engine->paintDevice();
    if (device == nullptr || device->devType() != QInternal::Image) return std::nullopt;
    auto* image = static_cast<QImage*>(device);
    if ((image->format() != QImage::Format_ARGB32_Premultiplied &&
         image->format() != QImage::Format_RGB32) ||
        !image->isDetached() || painter_.opacity() != 1 ||
        painter_.compositionMode() != QPainter::CompositionMode_SourceOver ||
        (!clips_.empty() && !clips_.back().is_rect) || to_device.type() > QTransform::TxScale) {
        return std::nullopt;
    }
    const QRectF logical =
        clips_.empty() ? base_clip_ : clips_.back().area.boundingRect().intersected(base_clip_);
    const QRectF mapped = to_device.mapRect(logical);
    QRect clip = mapped.toRect();
    // The painter rounds a clip between pixels its own way.
    if (QRectF(clip) != mapped) return std::nullopt;
    clip &= image->rect();
    const QRegion system = engine->systemClip();
    if (!system.isEmpty()) {
        if (system.rectCount() != 1) return std::nullopt;
        clip &= system.boundingRect();
    }
    // Read through the constant view: the image is unshared, so this is the painter's own
    // buffer and no copy is made.
    return PaintPixels{.origin = const_cast<QRgb*>(reinterpret_cast<const QRgb*>(
                           static_cast<const QImage*>(image)->constBits())),
                       .stride = static_cast<std::size_t>(image->bytesPerLine() / 4),
                       .corner = {0, 0},
                       .clip = clip};
}

void PainterFrame::blend_stamps(detail::StampCache::Sheet& sheet,
                                std::span<const std::pair<QPoint, int>> placed,
                                const PaintPixels& target_pixels) {
    const QRect& clip = target_pixels.clip;
    const int clip_right = clip.left() + clip.width();
    const int clip_bottom = clip.top() + clip.height();
    // The target pixels of a stamp's rows, clipped, asked for a stamp ahead: the image was
    // just cleared, and each of the rows lies on a page of its own.
    const auto fetch_stamp = [&](const std::pair<QPoint, int>& stamp) {
        const auto& [corner, phase] = stamp;
        const auto& rows = stamp_rows(sheet, phase);
        const int y0 = std::max(corner.y(), clip.top());
        const int y1 = std::min(corner.y() + static_cast<int>(rows.size()), clip_bottom);
        for (int y = y0; y < y1; ++y) {
            const auto& row = rows[static_cast<std::size_t>(y - corner.y())];
            const int from = std::max(row.begin, clip.left() - corner.x());
            const int to = std::min(row.end, clip_right - corner.x());
            if (from < to) fetch_for_writing(target_pixels.at(corner.x() + from, y), to - from);
        }
    };
    if (!placed.empty()) fetch_stamp(placed.front());
    for (std::size_t k = 0; k < placed.size(); ++k) {
        const auto& [corner, phase] = placed[k];
        if (k + 1 < placed.size()) fetch_stamp(placed[k + 1]);
        const QImage& image = stamp_phase(sheet, phase);
        const auto& rows = stamp_rows(sheet, phase);
        const auto* bits = reinterpret_cast<const QRgb*>(image.constBits());
        const auto stride = static_cast<std::size_t>(image.bytesPerLine() / 4);
        const int y0 = std::max(corner.y(), clip.top());
        const int y1 = std::min(corner.y() + image.height(), clip_bottom);
        // Most stamps lie wholly inside: their rows need no cutting.
        const bool whole_rows =
            corner.x() >= clip.left() && corner.x() + image.width() <= clip_right;
        for (int y = y0; y < y1; ++y) {
            const auto& row = rows[static_cast<std::size_t>(y - corner.y())];
            const QRgb* source = bits + static_cast<std::size_t>(y - corner.y()) * stride;
            if (whole_rows) {
                // The target pixel under image column 0.
                QRgb* target = target_pixels.at(corner.x(), y);
                blend_over(target + row.begin, source + row.begin, row.opaque_begin - row.begin);
                std::copy(source + row.opaque_begin, source + row.opaque_end,
                          target + row.opaque_begin);
                blend_over(target + row.opaque_end, source + row.opaque_end,
                           row.end - row.opaque_end);
                continue;
            }
            // Image columns `from` to `to`, clipped, blended or (opaque) copied.
            const auto put = [&](int from, int to, bool opaque) {
                from = std::max(from, clip.left() - corner.x());
                to = std::min(to, clip_right - corner.x());
                if (from >= to) return;
                QRgb* target = target_pixels.at(corner.x() + from, y);
                if (opaque) {
                    std::copy(source + from, source + to, target);
                    return;
                }
                blend_over(target, source + from, to - from);
            };
            put(row.begin, row.opaque_begin, false);
            put(row.opaque_begin, row.opaque_end, true);
            put(row.opaque_end, row.end, false);
        }
    }
}

void PainterFrame::place_stamps(detail::StampCache::Sheet& sheet, std::span<const Point> at,
                                const QTransform& full, const QRectF& placeable,
                                const QTransform& to_device) {
    // Smaller images the painter draws faster than a pixel at a time.
    constexpr int kLarge = 256;
    std::optional<PaintPixels> pixels;
    if (sheet.ratio == 1 && sheet.size.width() * sheet.size.height() > kLarge) {
        pixels = device_pixels(to_device);
    }
    thread_local std::vector<std::pair<QPoint, int>> placed;
    placed.clear();
    const QTransform to_logical = to_device.inverted();
    for (const Point& point : at) {
        // A plain scale and shift, spelled out: this runs for every stamp.
        const QPointF pixel(full.m11() * point.x + full.dx(), full.m22() * point.y + full.dy());
        if (!(pixel.x() > placeable.left() && pixel.x() < placeable.right() &&
              pixel.y() > placeable.top() && pixel.y() < placeable.bottom())) {
            continue;
        }
        const auto [offset, phase] = stamp_place(pixel);
        if (pixels) {
            placed.emplace_back(offset + sheet.origin, phase);
        } else {
            painter_.drawImage(to_logical.map(QPointF(offset + sheet.origin)),
                               stamp_phase(sheet, phase));
        }
    }
    if (pixels) blend_stamps(sheet, placed, *pixels);
}

bool PainterFrame::stroke_axis_lines(std::span<const Line> lines, const Stroke& stroke) {
    const auto* color = std::get_if<element::Color>(&stroke.paint);
    if (color == nullptr || stroke.width != 1 || !stroke.dash.empty() ||
        stroke.cap != LineCap::Butt || !painter_.testRenderHint(QPainter::Antialiasing)) {
        return false;
    }
    const QTransform world = painter_.worldTransform();
    const QTransform full = painter_.deviceTransform();
    const QTransform to_device = world.inverted() * full;
    if (full.type() > QTransform::TxScale || to_device.type() > QTransform::TxTranslate) {
        return false;
    }
    const std::optional<PaintPixels> pixels = device_pixels(to_device);
    if (!pixels) return false;
    // A plain scale and shift, spelled out: this runs for every line.
    const auto map = [&](Point p) {
        return QPointF(full.m11() * p.x + full.dx(), full.m22() * p.y + full.dy());
    };
    // Judged by the first few: a draw's lines are mostly alike.
    constexpr double kShort = 8;
    constexpr std::size_t kJudged = 32;
    double length = 0;
    std::size_t along = 0;
    for (const Line& line : lines.first(std::min(lines.size(), kJudged))) {
        const QPointF from = map(line.from), to = map(line.to);
        if (from.x() == to.x() || from.y() == to.y()) {
            length += std::abs(to.x() - from.x()) + std::abs(to.y() - from.y());
            ++along;
        }
    }
    if (!(length >= kShort * static_cast<double>(along))) return false;
    AxisLines axis(pixels->clip);
    for (const Line& line : lines) {
        if (!axis.add(map(line.from), map(line.to)))
            qlines_.emplace_back(to_qpoint(line.from), to_qpoint(line.to));
    }
    axis.paint(*pixels, controls::to_qcolor(*color));
    return true;
}

void PainterFrame::set_pen(const QColor& color) {
    if (painter_pen_ == color) return;
    painter_.setPen(color);
    painter_pen_ = color;
}

void PainterFrame::apply_clip() {
    const QTransform transform = painter_.worldTransform();
    painter_.resetTransform();
    if (clips_.empty()) {
        painter_.setClipRect(base_clip_);
    } else if (clips_.back().is_rect) {
        painter_.setClipRect(clips_.back().area.boundingRect().intersected(base_clip_));
    } else {
        painter_.setClipPath(clips_.back().area);
        painter_.setClipRect(base_clip_, Qt::IntersectClip);
    }
    painter_.setWorldTransform(transform);
}

void PainterFrame::replay(const detail::DrawList& list, std::size_t index, bool clipped) {
    using Kind = detail::DrawList::Kind;
    const detail::DrawList::Record& record = list.record(index);
    // Setting the painter's transform or opacity costs: most commands share them.
    if (replayed_list_ != &list) {
        replayed_list_ = &list;
        replayed_state_.reset();
        replayed_value_.reset();
        replayed_clips_ = detail::DrawList::kNoClip;
        chain_clips_.clear();
    }
    if (replayed_state_ != record.state) {
        const detail::DrawList::State& state = list.state(record);
        std::pair<Affine, double> value{state.transform, state.opacity};
        if (replayed_value_ != value) {
            painter_.setWorldTransform(to_qtransform(state.transform));
            painter_.setOpacity(state.opacity);
            replayed_value_ = value;
        }
        replayed_state_ = record.state;
    }
    set_clips(list, clipped ? record.clip : detail::DrawList::kNoClip);
    switch (record.kind) {
    case Kind::Fill:
        fill(list.path_code(record), list.paint(record));
        break;
    case Kind::Stroke:
        painter_.strokePath(to_qpath(list.path_code(record)), pen_of(list.stroke(record), zoom()));
        break;
    case Kind::Text:
        fill_text(list.text(record));
        break;
    case Kind::Lines:
        stroke_lines(list.lines(record), list.stroke(record));
        break;
    case Kind::Stamps:
        draw_stamps(list.stamp(record), list.places(record));
        break;
    case Kind::Paragraph:
        draw_paragraph(list.paragraph(record));
        break;
    }
}

void PainterFrame::draw_paragraph(const RecordingFrame::ParagraphCall& call) {
    const QPointF at(call.origin.x, call.origin.y);
    for (const std::shared_ptr<const detail::LineGlyphs>& line : call.glyphs) {
        for (const detail::LineGlyphs::Run& run : line->runs) {
            set_pen(run.color);
            painter_.drawGlyphRun(at, run.glyphs);
        }
    }
}

const PainterFrame::DeviceClip& PainterFrame::device_clip(const detail::DrawList& list,
                                                          std::uint32_t index) {
    if (auto found = chain_clips_.find(index); found != chain_clips_.end()) return found->second;
    const detail::DrawList::ClipNode& chain = *list.clip(index);
    // As `push_clip` makes it, so a replayed clip cuts where the program's own did.
    const QTransform transform = to_qtransform(chain.transform);
    QPainterPath area;
    area.addRect(QRectF(chain.rect.x, chain.rect.y, chain.rect.width, chain.rect.height));
    DeviceClip clip{.area = transform.map(area),
                    .is_rect = transform.type() <= QTransform::TxScale};
    if (chain.outer != detail::DrawList::kNoClip) {
        const DeviceClip& outer = device_clip(list, chain.outer);
        clip.area = outer.area.intersected(clip.area);
        clip.is_rect = clip.is_rect && outer.is_rect;
    }
    return chain_clips_.emplace(index, std::move(clip)).first->second;
}

void PainterFrame::set_clips(const detail::DrawList& list, std::uint32_t chain) {
    if (chain == replayed_clips_) return;
    replayed_clips_ = chain;
    clips_.clear();
    if (chain != detail::DrawList::kNoClip) {
        clips_.push_back(device_clip(list, chain));
        clipped_ = true;
    }
    apply_clip();
}

} // namespace tarvex_toolkit::canvas
