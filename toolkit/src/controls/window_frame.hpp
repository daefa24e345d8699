#pragma once

#include "vector/vector_cache.hpp"

#include <QWidget>

#include <cstddef>

namespace tarvex_toolkit::controls {

/// The renderer's part in one window. Laid over the window's content as a widget of its own
/// that takes no pointer events and never the focus, it is painted last in every repaint of
/// the window, so it ends each frame: it outlines what the frame repainted (the paint-damage
/// switch), writes the frame's debug line (the debug switch) and trims the window's vector
/// image cache. Before a frame it widens the repaint to the whole window when the full-damage
/// switch asks. Screenshots leave it out of all of that.
class WindowFrame : public QWidget {
    // For finding it among the window's children.
    Q_OBJECT

public:
    /// Over `window`, which owns it.
    explicit WindowFrame(QWidget& window);

    /// The pictures and rasters the window's vector images share.
    tarvex_renderer::vector::VectorImageCache& vectors() { return vectors_; }
    /// A canvas found `rects` changed, coalesced into `regions`.
    void add_damage(std::size_t rects, std::size_t regions);
    /// A canvas replayed `commands` in this frame.
    void add_replayed(std::size_t commands);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    tarvex_renderer::vector::VectorImageCache vectors_;
    std::size_t damage_rects_ = 0;
    std::size_t damage_regions_ = 0;
    std::size_t replayed_ = 0;
};

/// The frame of the window `widget` is shown in, made on first use. Ask only for a widget in
/// its final window: one not yet placed is a window of its own.
WindowFrame& window_frame(QWidget& widget);
/// The frame of `widget`'s window when it has one.
[[nodiscard]] WindowFrame* find_window_frame(const QWidget& widget);

/// The name of the property that gives a window's id for the debug line.
inline constexpr const char* kWindowIdProperty = "tarvex_window_id";

} // namespace tarvex_toolkit::controls
