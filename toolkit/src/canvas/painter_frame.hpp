#pragma once

#include "canvas/frame.hpp"
#include "canvas/stamp_cache.hpp"

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

class QPainter;

namespace tarvex_toolkit::canvas {

namespace detail {
class DrawList;
class TextCache;
struct PaintPixels;
} // namespace detail

/// Draws a program's frame with a QPainter, directly as a program draws or a recorded
/// command at a time. The painter comes clipped to the widget, its font the widget's: texts
/// take it for what they leave unsaid. Borrows the painter and the caches while it lives.
class PainterFrame : public Frame {
public:
    PainterFrame(QPainter& painter, element::Size size, detail::TextCache& texts,
                 detail::StampCache& stamps);

    element::Size size() const override { return size_; }
    void push() override;
    void pop() override;
    void translate(element::Vector by) override;
    void rotate(float radians) override;
    void scale(float factor) override;
    void fill(const Path& path, const Paint& paint) override;
    /// Fills the path `code` holds (`encode_path`'s).
    void fill(std::span<const float> code, const Paint& paint);
    void stroke(const Path& path, const Stroke& stroke) override;
    void stroke_lines(std::span<const Line> lines, const Stroke& stroke) override;
    void draw_stamps(const Stamp& stamp, std::span<const Point> at) override;
    void fill_text(const Text& text) override;
    void fill_paragraph(const Paragraph& paragraph, element::Point origin,
                        element::Rectangle visible) override;
    void set_opacity(float opacity) override;
    void push_clip(element::Rectangle rect) override;
    void pop_clip() override;

    /// Draws one recorded command under the transform, opacity and clips it was recorded
    /// with; `clipped` false leaves its clips out (the command lies inside them). The painter
    /// is changed only where the command differs from the one before.
    void replay(const detail::DrawList& list, std::size_t index, bool clipped);

private:
    /// A clip in the widget's logical pixels, kept apart from the transform it was given
    /// under.
    struct DeviceClip {
        QPainterPath area;
        /// Axis-aligned, so the painter's cheap rectangle clip does.
        bool is_rect;
    };

    void draw_paragraph(const RecordingFrame::ParagraphCall& call);
    /// The clip `index` of `list` and every clip outside it, found once per clip.
    const DeviceClip& device_clip(const detail::DrawList& list, std::uint32_t index);
    void set_clips(const detail::DrawList& list, std::uint32_t chain);

    /// Where `pixel` (device pixels) puts a stamp to a quarter pixel: the image's whole-pixel
    /// offset and the index of its phase.
    static std::pair<QPoint, int> stamp_place(QPointF pixel);
    QImage& stamp_phase(detail::StampCache::Sheet& sheet, int phase);
    /// The row spans of `sheet`'s image for `phase`.
    const std::vector<detail::StampCache::Sheet::RowSpan>&
    stamp_rows(detail::StampCache::Sheet& sheet, int phase);
    /// The painter's own pixels, where they can be painted on directly: an unshared raster
    /// image of premultiplied or opaque 32-bit pixels, painted over at full opacity, clipped
    /// to whole-pixel rectangles. Nothing otherwise.
    std::optional<detail::PaintPixels> device_pixels(const QTransform& to_device) const;
    /// Paints each of `placed` (an image's corner in device pixels and its phase) over
    /// `target`, within its clip.
    void blend_stamps(detail::StampCache::Sheet& sheet,
                      std::span<const std::pair<QPoint, int>> placed,
                      const detail::PaintPixels& target_pixels);
    /// Draws `at`'s stamps of `sheet` whose images can meet `placeable` (their positions in
    /// device pixels), on an untransformed painter: large ones straight onto the painter's
    /// pixels where it allows, copying their opaque runs, as the painter blends every pixel
    /// and pays for each row; else an image at a time.
    void place_stamps(detail::StampCache::Sheet& sheet, std::span<const Point> at,
                      const QTransform& full, const QRectF& placeable, const QTransform& to_device);
    /// Paints the lines of `lines` that run along an axis straight onto the painter's pixels,
    /// leaving the others in `qlines_`; answers false, leaving all, where that would not match
    /// the painter's own hairline or not pay: another paint, width, dash or cap, a rotation,
    /// an unsmoothed painter, a device pixel ratio, pixels out of reach, or lines a few pixels
    /// long (a zoomed-out map's), which the painter draws about as fast.
    bool stroke_axis_lines(std::span<const Line> lines, const Stroke& stroke);
    /// Device pixels per path unit.
    qreal zoom() const;
    void set_pen(const QColor& color);
    void apply_clip();

    QPainter& painter_;
    detail::TextCache& texts_;
    detail::StampCache& stamps_;
    QFont base_font_;
    /// The painter's device's, read once: every text asks.
    qreal dpi_;
    std::vector<QLineF> qlines_;
    /// What the painter holds now: the text cache's font serial (0: unknown) and pen colour.
    std::uint64_t painter_font_ = 0;
    std::optional<QColor> painter_pen_;
    element::Size size_;
    QRectF base_clip_;
    std::vector<DeviceClip> clips_;
    /// Some clip was pushed, so a `pop` may bring back a stale one.
    bool clipped_ = false;
    /// What replayed commands of `replayed_list_` set last (its state entry and value, its
    /// clip), and the clips found for its chains.
    const detail::DrawList* replayed_list_ = nullptr;
    std::optional<std::uint32_t> replayed_state_;
    std::optional<std::pair<Affine, double>> replayed_value_;
    std::uint32_t replayed_clips_ = UINT32_MAX;
    std::unordered_map<std::uint32_t, DeviceClip> chain_clips_;
};

} // namespace tarvex_toolkit::canvas
