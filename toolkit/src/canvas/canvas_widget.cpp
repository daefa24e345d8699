#include "canvas/canvas_widget.hpp"

#include "canvas/paragraph.hpp"
#include "canvas/paragraph_glyphs.hpp"
#include "canvas/stamp_cache.hpp"
#include "canvas/text_cache.hpp"
#include "controls/painting.hpp"
#include "keyboard/qt_keys.hpp"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace tarvex_toolkit::canvas {

namespace {

/// About one display refresh at 60 Hz.
constexpr std::chrono::milliseconds kFrameInterval{16};

QPointF to_qpoint(element::Point point) { return {point.x, point.y}; }

QPainterPath to_qpath(const Path& path) {
    QPainterPath out;
    for (const Path::Segment& segment : path.segments()) {
        std::visit(
            [&](const auto& part) {
                using T = std::decay_t<decltype(part)>;
                if constexpr (std::is_same_v<T, Path::MoveTo>) {
                    out.moveTo(to_qpoint(part.to));
                } else if constexpr (std::is_same_v<T, Path::LineTo>) {
                    out.lineTo(to_qpoint(part.to));
                } else if constexpr (std::is_same_v<T, Path::Close>) {
                    out.closeSubpath();
                } else if constexpr (std::is_same_v<T, Path::Rect>) {
                    out.addRect(part.bounds.x, part.bounds.y, part.bounds.width,
                                part.bounds.height);
                } else if constexpr (std::is_same_v<T, Path::RoundedRect>) {
                    out.addPath(controls::rounded_rect(
                        QRectF(part.bounds.x, part.bounds.y, part.bounds.width, part.bounds.height),
                        part.radius));
                } else {
                    out.addEllipse(to_qpoint(part.center), part.radius, part.radius);
                }
            },
            segment);
    }
    return out;
}

QBrush to_brush(const Paint& paint) {
    if (const auto* color = std::get_if<element::Color>(&paint)) return controls::to_qcolor(*color);
    const auto& gradient = std::get<Gradient>(paint);
    QLinearGradient linear(to_qpoint(gradient.start), to_qpoint(gradient.end));
    for (const element::GradientStop& stop : gradient.stops) {
        linear.setColorAt(stop.offset, controls::to_qcolor(stop.color));
    }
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

/// The pen of `stroke` at `zoom` device pixels per path unit.
QPen pen_of(const Stroke& stroke, qreal zoom) {
    QPen pen(to_brush(stroke.paint), stroke.width);
    // The width is in device pixels whatever the zoom.
    pen.setCosmetic(true);
    pen.setCapStyle(to_cap(stroke.cap));
    pen.setJoinStyle(to_join(stroke.join));
    if (!stroke.dash.empty() && stroke.width > 0) {
        // Qt counts dashes in pen widths, and a cosmetic pen's width is in device
        // pixels; the dashes here are in path units, so convert at the current zoom.
        const qreal unit = zoom / stroke.width;
        QList<qreal> pattern;
        for (float length : stroke.dash) {
            pattern.append(std::max<qreal>(length * unit, 0.01));
        }
        if (pattern.size() % 2 == 1) pattern.append(pattern.back());
        pen.setDashPattern(pattern);
        pen.setDashOffset(stroke.dash_offset * unit);
    }
    return pen;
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

/// `source` painted over `target`, both premultiplied.
QRgb pixel_over(QRgb target, QRgb source) {
    const std::uint32_t alpha = qAlpha(source);
    if (alpha == 0) return target;
    if (alpha == 255) return source;
    return source + pixel_scaled(target, 255 - alpha);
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
            // The two columns of a vertical line, a row at a time.
            const bool first = x0 == piece.x0 && piece.coverage > 0;
            const bool second = x1 == piece.x0 + 2 && piece.next_coverage > 0;
            const QRgb shade = shades[piece.coverage];
            const QRgb next = shades[piece.next_coverage];
            for (int y = y0; y < y1; ++y) {
                QRgb* pixel = target.at(piece.x0, y);
                if (first) shade_run_over(pixel, 1, shade);
                if (second) shade_run_over(pixel + 1, 1, next);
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

/// Draws a program's frame with a QPainter. The painter comes clipped to the widget.
class PainterFrame : public Frame {
public:
    PainterFrame(QPainter& painter, element::Size size, detail::TextCache& texts,
                 detail::StampCache& stamps)
        : painter_(painter), texts_(texts), stamps_(stamps), size_(size),
          base_clip_(0, 0, size.width, size.height) {}

    element::Size size() const override { return size_; }
    void push() override { painter_.save(); }
    void pop() override {
        painter_.restore();
        // The restored state may have another font and pen.
        painter_font_ = 0;
        painter_pen_.reset();
        // The painter's saved state holds the clip of its `save`; ours outlives `pop`.
        if (clipped_) apply_clip();
    }
    void translate(element::Vector by) override { painter_.translate(by.x, by.y); }
    void rotate(float radians) override {
        painter_.rotate(static_cast<qreal>(radians) * 180 / M_PI);
    }
    void scale(float factor) override { painter_.scale(factor, factor); }
    void fill(const Path& path, const Paint& paint) override {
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
    void stroke(const Path& path, const Stroke& stroke) override {
        painter_.strokePath(to_qpath(path), pen_of(stroke, zoom()));
    }
    void stroke_lines(std::span<const Line> lines, const Stroke& stroke) override {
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
    void draw_stamps(const Stamp& stamp, std::span<const Point> at) override {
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
            clips_.empty() ? base_clip_
                           : clips_.back().area.boundingRect().intersected(base_clip_));
        const qreal min_x = device.left() - sheet->origin.x() - sheet->size.width();
        const qreal max_x = device.right() - sheet->origin.x();
        const qreal min_y = device.top() - sheet->origin.y() - sheet->size.height();
        const qreal max_y = device.bottom() - sheet->origin.y();
        painter_.resetTransform();
        place_stamps(*sheet, at, full, QRectF(min_x, min_y, max_x - min_x, max_y - min_y),
                     to_device);
        painter_.setWorldTransform(world);
    }
    void fill_text(const Text& text) override {
        // Glyphs are laid out at the font's own size, so a text a fraction of a unit high
        // under a large scale (a zoomed map's labels) would come out empty: a text under a
        // plain scale is drawn in device pixels at the size it shows at.
        const QTransform world = painter_.worldTransform();
        const qreal scale = world.m11();
        if (world.type() == QTransform::TxScale && scale > 0 && world.m22() == scale &&
            scale != 1) {
            // Under a pixel high a text shows no glyph, yet costs as much as one that does.
            if (text.size * scale < 1) return;
            Text shown = text;
            const QPointF at = world.map(to_qpoint(text.position));
            shown.position = {static_cast<float>(at.x()), static_cast<float>(at.y())};
            shown.size = static_cast<float>(text.size * scale);
            if (text.line_height.kind == element::LineHeight::Kind::Absolute) {
                shown.line_height.value = static_cast<float>(text.line_height.value * scale);
            }
            painter_.resetTransform();
            draw_text(shown);
            painter_.setWorldTransform(world);
            return;
        }
        draw_text(text);
    }
    void draw_text(const Text& text) {
        const QFont& font = texts_.font(painter_, text.font, text.size);
        // Setting the painter's font or pen is not free, and a frame's texts mostly share them.
        if (painter_font_ != texts_.font_serial()) {
            painter_.setFont(font);
            painter_font_ = texts_.font_serial();
        }
        set_pen(controls::to_qcolor(text.color));
        const QFontMetricsF& metrics = texts_.metrics();
        const QString all = QString::fromStdString(text.content);
        const QStringList lines = all.split(QLatin1Char('\n'));
        const qreal line = text.line_height.to_pixels(text.size);
        const qreal total = line * lines.size();
        qreal top = text.position.y;
        if (text.align_y == element::Alignment::Center) top -= total / 2;
        if (text.align_y == element::Alignment::End) top -= total;
        for (const QString& content : lines) {
            const QStaticText& shaped = texts_.shaped(content, font);
            qreal left = text.position.x;
            if (text.align_x != element::Alignment::Start) {
                const qreal width = shaped.size().width();
                left -= text.align_x == element::Alignment::Center ? width / 2 : width;
            }
            // The static text's origin is its top-left corner, one ascent above the baseline.
            painter_.drawStaticText(QPointF(left, top + (line - metrics.height()) / 2), shaped);
            top += line;
        }
    }
    void fill_paragraph(const Paragraph& paragraph, element::Point origin,
                        element::Rectangle visible) override {
        const QPointF at(origin.x, origin.y);
        const Paragraph::LineRange lines = paragraph.lines_showing(origin.y, visible);
        for (std::size_t line = lines.first; line < lines.end; ++line) {
            for (const detail::LineGlyphs::Run& run : paragraph.line_glyphs(line).runs) {
                set_pen(run.color);
                painter_.drawGlyphRun(at, run.glyphs);
            }
        }
    }
    void set_opacity(float opacity) override {
        painter_.setOpacity(painter_.opacity() * std::clamp(opacity, 0.0f, 1.0f));
    }
    void push_clip(element::Rectangle rect) override {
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
    void pop_clip() override {
        if (clips_.empty()) return;
        clips_.pop_back();
        apply_clip();
    }

private:
    /// Where `pixel` (device pixels) puts a stamp to a quarter pixel: the image's whole-pixel
    /// offset and the index of its phase.
    static std::pair<QPoint, int> stamp_place(QPointF pixel) {
        constexpr int kPhases = detail::StampCache::kPhases;
        const auto qx = static_cast<long>(std::floor(pixel.x() * kPhases + 0.5));
        const auto qy = static_cast<long>(std::floor(pixel.y() * kPhases + 0.5));
        const long ix = qx >= 0 ? qx / kPhases : -((-qx + kPhases - 1) / kPhases);
        const long iy = qy >= 0 ? qy / kPhases : -((-qy + kPhases - 1) / kPhases);
        const auto px = static_cast<int>(qx - ix * kPhases);
        const auto py = static_cast<int>(qy - iy * kPhases);
        return {QPoint(static_cast<int>(ix), static_cast<int>(iy)), py * kPhases + px};
    }

    QImage& stamp_phase(detail::StampCache::Sheet& sheet, int phase) {
        constexpr int kPhases = detail::StampCache::kPhases;
        QImage& image = sheet.phases[phase];
        if (image.isNull()) {
            image = render_phase(sheet, phase % kPhases, phase / kPhases);
            stamps_.account(image);
        }
        return image;
    }

    /// The row spans of `sheet`'s image for `phase`.
    const std::vector<detail::StampCache::Sheet::RowSpan>&
    stamp_rows(detail::StampCache::Sheet& sheet, int phase) {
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

    /// The painter's own pixels, where they can be painted on directly: an unshared raster
    /// image of premultiplied or opaque 32-bit pixels, painted over at full opacity, clipped
    /// to whole-pixel rectangles. Nothing otherwise.
    std::optional<PaintPixels> device_pixels(const QTransform& to_device) const {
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

    /// Paints each of `placed` (an image's corner in device pixels and its phase) over
    /// `target`, within its clip.
    void blend_stamps(detail::StampCache::Sheet& sheet,
                      std::span<const std::pair<QPoint, int>> placed,
                      const PaintPixels& target_pixels) {
        const QRect& clip = target_pixels.clip;
        const int clip_right = clip.left() + clip.width();
        for (const auto& [corner, phase] : placed) {
            const QImage& image = stamp_phase(sheet, phase);
            const auto& rows = stamp_rows(sheet, phase);
            const auto* bits = reinterpret_cast<const QRgb*>(image.constBits());
            const auto stride = static_cast<std::size_t>(image.bytesPerLine() / 4);
            const int y0 = std::max(corner.y(), clip.top());
            const int y1 = std::min(corner.y() + image.height(), clip.top() + clip.height());
            for (int y = y0; y < y1; ++y) {
                const auto& row = rows[static_cast<std::size_t>(y - corner.y())];
                const QRgb* source = bits + static_cast<std::size_t>(y - corner.y()) * stride;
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
                    for (int x = from; x < to; ++x, ++target)
                        *target = pixel_over(*target, source[x]);
                };
                put(row.begin, row.opaque_begin, false);
                put(row.opaque_begin, row.opaque_end, true);
                put(row.opaque_end, row.end, false);
            }
        }
    }

    /// Draws `at`'s stamps of `sheet` whose images can meet `placeable` (their positions in
    /// device pixels), on an untransformed painter: large ones straight onto the painter's
    /// pixels where it allows, copying their opaque runs, as the painter blends every pixel
    /// and pays for each row; else an image at a time.
    void place_stamps(detail::StampCache::Sheet& sheet, std::span<const Point> at,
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

    /// Paints the lines of `lines` that run along an axis straight onto the painter's pixels,
    /// leaving the others in `qlines_`; answers false, leaving all, where that would not match
    /// the painter's own hairline or not pay: another paint, width, dash or cap, a rotation,
    /// an unsmoothed painter, a device pixel ratio, pixels out of reach, or lines a few pixels
    /// long (a zoomed-out map's), which the painter draws about as fast.
    bool stroke_axis_lines(std::span<const Line> lines, const Stroke& stroke) {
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

    /// Device pixels per path unit.
    qreal zoom() const { return std::sqrt(std::abs(painter_.worldTransform().determinant())); }

    /// A clip in device pixels, kept apart from the transform it was given under.
    struct DeviceClip {
        QPainterPath area;
        /// Axis-aligned, so the painter's cheap rectangle clip does.
        bool is_rect;
    };

    void set_pen(const QColor& color) {
        if (painter_pen_ == color) return;
        painter_.setPen(color);
        painter_pen_ = color;
    }

    void apply_clip() {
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

    QPainter& painter_;
    detail::TextCache& texts_;
    detail::StampCache& stamps_;
    std::vector<QLineF> qlines_;
    /// What the painter holds now: the text cache's font serial (0: unknown) and pen colour.
    std::uint64_t painter_font_ = 0;
    std::optional<QColor> painter_pen_;
    element::Size size_;
    QRectF base_clip_;
    std::vector<DeviceClip> clips_;
    /// Some clip was pushed, so a `pop` may bring back a stale one.
    bool clipped_ = false;
};

MouseButton button_of(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return MouseButton::Left;
    case Qt::RightButton:
        return MouseButton::Right;
    case Qt::MiddleButton:
        return MouseButton::Middle;
    default:
        return MouseButton::Other;
    }
}

Qt::CursorShape to_qt(Cursor cursor) {
    switch (cursor) {
    case Cursor::Default:
        return Qt::ArrowCursor;
    case Cursor::Pointer:
        return Qt::PointingHandCursor;
    case Cursor::Crosshair:
        return Qt::CrossCursor;
    case Cursor::Grab:
        return Qt::OpenHandCursor;
    case Cursor::Grabbing:
        return Qt::ClosedHandCursor;
    case Cursor::Move:
        return Qt::SizeAllCursor;
    case Cursor::Text:
        return Qt::IBeamCursor;
    case Cursor::NotAllowed:
        return Qt::ForbiddenCursor;
    case Cursor::ResizeHorizontal:
        return Qt::SizeHorCursor;
    case Cursor::ResizeVertical:
        return Qt::SizeVerCursor;
    case Cursor::ResizeDiagonalUp:
        return Qt::SizeBDiagCursor;
    case Cursor::ResizeDiagonalDown:
        return Qt::SizeFDiagCursor;
    }
    return Qt::ArrowCursor;
}

element::Point point_of(QPointF at) {
    return {static_cast<float>(at.x()), static_cast<float>(at.y())};
}

} // namespace

CanvasWidget::CanvasWidget(QWidget* parent)
    : QWidget(parent), frame_timer_(new QTimer(this)),
      texts_(std::make_unique<detail::TextCache>()),
      stamps_(std::make_unique<detail::StampCache>()) {
    frame_timer_->setSingleShot(true);
    frame_timer_->setTimerType(Qt::PreciseTimer);
    frame_timer_->setInterval(kFrameInterval);
    connect(frame_timer_, &QTimer::timeout, this, &CanvasWidget::tick);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    // A canvas never holds the focus, yet answers keys (Escape, modifiers) of its window.
    QCoreApplication::instance()->installEventFilter(this);
}

CanvasWidget::~CanvasWidget() = default;

void CanvasWidget::set_program(std::shared_ptr<const detail::ErasedProgram> program) {
    if (program == program_) return;
    const bool same_state =
        program_ && program && program_->state_type == program->state_type && state_.has_value();
    program_ = std::move(program);
    if (!same_state && program_ && program_->initial_state) state_ = program_->initial_state();
    if (program_ && program_->wants_frame && program_->wants_frame(state_) &&
        !frame_timer_->isActive()) {
        frame_timer_->start();
    }
    update();
}

element::Rectangle CanvasWidget::bounds() const {
    return {0, 0, static_cast<float>(width()), static_cast<float>(height())};
}

void CanvasWidget::paintEvent(QPaintEvent*) {
    if (!program_ || !program_->draw) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setClipRect(rect());
    PainterFrame frame(painter, {static_cast<float>(width()), static_cast<float>(height())},
                       *texts_, *stamps_);
    program_->draw(state_, frame, bounds(), cursor_);
}

bool CanvasWidget::deliver(const Event& event) {
    if (!program_ || !program_->update) return false;
    detail::ErasedAction action = program_->update(state_, event, bounds(), cursor_);
    if (action.redraw) update();
    // A request stands until its tick: answers to other events in between do not cancel it.
    if (action.next_frame && !frame_timer_->isActive()) frame_timer_->start();
    if (program_->cursor) setCursor(to_qt(program_->cursor(state_, bounds(), cursor_)));
    if (action.message && report_) report_(std::move(*action.message));
    return action.capture;
}

void CanvasWidget::tick() {
    deliver(FrameTick{std::chrono::steady_clock::now()});
    update();
}

bool CanvasWidget::frame_requested() const { return frame_timer_->isActive(); }

void CanvasWidget::mousePressEvent(QMouseEvent* event) {
    cursor_ = point_of(event->position());
    if (!deliver(ButtonPressed{button_of(event->button())})) event->ignore();
}

void CanvasWidget::mouseReleaseEvent(QMouseEvent* event) {
    cursor_ = point_of(event->position());
    if (!deliver(ButtonReleased{button_of(event->button())})) event->ignore();
}

void CanvasWidget::mouseMoveEvent(QMouseEvent* event) {
    cursor_ = point_of(event->position());
    if (!deliver(CursorMoved{*cursor_})) event->ignore();
}

void CanvasWidget::wheelEvent(QWheelEvent* event) {
    cursor_ = point_of(event->position());
    constexpr float kUnitsPerLine = 120;
    WheelScrolled scrolled;
    if (!event->pixelDelta().isNull()) {
        scrolled = {true, static_cast<float>(event->pixelDelta().x()),
                    static_cast<float>(event->pixelDelta().y())};
    } else {
        scrolled = {false, event->angleDelta().x() / kUnitsPerLine,
                    event->angleDelta().y() / kUnitsPerLine};
    }
    if (!deliver(scrolled)) event->ignore();
}

void CanvasWidget::enterEvent(QEnterEvent* event) {
    cursor_ = point_of(event->position());
    deliver(CursorEntered{});
    QWidget::enterEvent(event);
}

void CanvasWidget::leaveEvent(QEvent* event) {
    cursor_.reset();
    deliver(CursorLeft{});
    QWidget::leaveEvent(event);
}

bool CanvasWidget::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress) {
        pressed_elsewhere(watched, static_cast<const QMouseEvent&>(*event));
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    if (!isVisible() || !watched->isWidgetType()) return false;
    // Qt hands a key to the focused widget (or the window when none has the focus), then to
    // each parent while ignored; only that first delivery counts.
    QWidget* top = window();
    QWidget* first = top->focusWidget() ? top->focusWidget() : top;
    if (watched != first) return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (type == QEvent::KeyPress) {
        const event::KeyPressed pressed = keyboard::key_pressed_from(key);
        // A key the program takes (a pane's Ctrl+C after a press in it) is not also the
        // focused widget's: the input line would copy its own selection over the pane's.
        return deliver(KeyPressed{pressed.key, pressed.modifiers, pressed.physical});
    }
    const event::KeyReleased released = keyboard::key_released_from(key);
    deliver(KeyReleased{released.key, released.modifiers});
    return false;
}

void CanvasWidget::pressed_elsewhere(QObject* watched, const QMouseEvent& press) {
    if (!isVisible() || !watched->isWidgetType()) return;
    auto* target = static_cast<QWidget*>(watched);
    if (target == this || isAncestorOf(target) || target->window() != window()) return;
    // An ignored press travels up the parents, each time through this filter; only the
    // widget it was first given to has no child under it.
    if (target->childAt(press.position().toPoint()) != nullptr) return;
    // Programs learn of presses outside their bounds too, as a pane that had the last press
    // must know when another widget took it.
    const std::optional<element::Point> over = cursor_;
    cursor_ = point_of(mapFromGlobal(press.globalPosition()));
    deliver(ButtonPressed{button_of(press.button())});
    cursor_ = over;
}

} // namespace tarvex_toolkit::canvas
