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
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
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
        for (const Line& line : lines)
            qlines_.emplace_back(to_qpoint(line.from), to_qpoint(line.to));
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
        constexpr int kPhases = detail::StampCache::kPhases;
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
        const QTransform to_logical = to_device.inverted();
        painter_.resetTransform();
        for (const Point& point : at) {
            // A plain scale and shift, spelled out: this runs for every stamp.
            const QPointF pixel(full.m11() * point.x + full.dx(), full.m22() * point.y + full.dy());
            if (!(pixel.x() > min_x && pixel.x() < max_x && pixel.y() > min_y &&
                  pixel.y() < max_y)) {
                continue;
            }
            const auto qx = static_cast<long>(std::floor(pixel.x() * kPhases + 0.5));
            const auto qy = static_cast<long>(std::floor(pixel.y() * kPhases + 0.5));
            const long ix = qx >= 0 ? qx / kPhases : -((-qx + kPhases - 1) / kPhases);
            const long iy = qy >= 0 ? qy / kPhases : -((-qy + kPhases - 1) / kPhases);
            const auto px = static_cast<int>(qx - ix * kPhases);
            const auto py = static_cast<int>(qy - iy * kPhases);
            QImage& image = sheet->phases[py * kPhases + px];
            if (image.isNull()) {
                image = render_phase(*sheet, px, py);
                stamps_.account(image);
            }
            const QPointF corner(static_cast<qreal>(ix + sheet->origin.x()),
                                 static_cast<qreal>(iy + sheet->origin.y()));
            painter_.drawImage(to_logical.map(corner), image);
        }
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
