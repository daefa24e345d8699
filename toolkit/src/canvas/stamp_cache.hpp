#pragma once

#include "canvas/frame.hpp"

#include <QImage>
#include <QPoint>
#include <QSize>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarvex_toolkit::canvas::detail {

/// Stamps a canvas drew, rendered once per device scale and kept across paints: a map draws
/// the same few room shapes thousands of times a frame, and blending a small image is far
/// cheaper than rasterizing an anti-aliased path.
class StampCache {
public:
    /// Quarter-pixel placements on each axis.
    static constexpr int kPhases = 4;

    /// One stamp at one device scale, as images for each sub-pixel placement.
    struct Sheet {
        Stamp stamp;
        /// Device pixels per path unit, and per logical pixel.
        double scale = 1;
        double ratio = 1;
        /// Where image pixel (0, 0) sits against the stamp's origin pixel.
        QPoint origin;
        QSize size;
        /// Its phase-0 image has no visible pixel, so drawing it changes nothing.
        bool blank = false;
        /// Rendered on first use; index `y * kPhases + x`.
        std::array<QImage, kPhases * kPhases> phases;
        /// Per row of a phase's image, found on first use: where the pixels that are not
        /// transparent begin and end, and the run of opaque ones the first of them starts.
        struct RowSpan {
            int begin = 0;
            int opaque_begin = 0;
            int opaque_end = 0;
            int end = 0;
        };
        std::array<std::vector<RowSpan>, kPhases * kPhases> rows;
    };

    /// The sheet of `stamp` at `scale` device pixels per path unit on a device of pixel ratio
    /// `ratio`, made (with no image yet) when new; nothing when the stamp cannot be kept (a
    /// gradient, or too large to be worth it).
    Sheet* sheet(const Stamp& stamp, double scale, double ratio);
    /// Counts an image just rendered into a sheet against the budget.
    void account(const QImage& image) { bytes_ += static_cast<std::size_t>(image.sizeInBytes()); }
    std::size_t size() const { return sheets_.size(); }

private:
    std::unordered_map<std::string, Sheet> sheets_;
    std::size_t bytes_ = 0;
};

} // namespace tarvex_toolkit::canvas::detail
