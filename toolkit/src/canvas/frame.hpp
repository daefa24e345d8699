#pragma once

#include "canvas/path.hpp"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvex_toolkit::canvas {

class Paragraph;

/// The part `a` and `b` share; nothing when it has no area.
[[nodiscard]] std::optional<element::Rectangle> intersection(element::Rectangle a,
                                                             element::Rectangle b);

/// A straight segment in path units.
struct Line {
    Point from;
    Point to;
};

/// One shape drawn at many places: `path` around the origin, filled with `fill` (nothing when
/// transparent), then outlined with `outline` when given.
struct Stamp {
    Path path;
    element::Color fill = element::Color::transparent();
    std::optional<Stroke> outline;
};

/// What a canvas program draws on. Transforms stack: `push` saves the current one and the
/// opacity, `pop` restores them. Clips stack on their own, apart from transforms: a clip
/// stays until its `pop_clip`, whatever `push` and `pop` do in between.
class Frame {
public:
    virtual ~Frame() = default;

    virtual element::Size size() const = 0;
    virtual void push() = 0;
    virtual void pop() = 0;
    virtual void translate(element::Vector by) = 0;
    virtual void rotate(float radians) = 0;
    virtual void scale(float factor) = 0;
    virtual void fill(const Path& path, const Paint& paint) = 0;
    virtual void stroke(const Path& path, const Stroke& stroke) = 0;
    virtual void fill_text(const Text& text) = 0;
    /// Strokes each of `lines` as `stroke` would, in one go.
    virtual void stroke_lines(std::span<const Line> lines, const Stroke& stroke);
    /// Draws `stamp` moved to each of `at`, as a fill and a stroke of each would; a frame may
    /// place it to a quarter of a device pixel.
    virtual void draw_stamps(const Stamp& stamp, std::span<const Point> at);
    /// Draws the text of each visual line of `paragraph` that shows in `visible`, the
    /// paragraph's top-left corner at `origin`, each span in its colour (white without one).
    /// Lines that show are drawn whole: clipping is the caller's.
    virtual void fill_paragraph(const Paragraph& paragraph, element::Point origin,
                                element::Rectangle visible) = 0;
    /// Multiplies everything drawn after it (until `pop`) by `opacity`.
    virtual void set_opacity(float opacity) = 0;
    /// Draws nothing outside `rect` (in path units under the current transform) until the
    /// matching `pop_clip`; nested clips intersect.
    virtual void push_clip(element::Rectangle rect) = 0;
    /// Drops the latest clip; nothing when there is none.
    virtual void pop_clip() = 0;
};

/// A frame that only records, for testing a program's drawing without a display.
class RecordingFrame : public Frame {
public:
    /// A 2-D affine transform: x' = a x + c y + e, y' = b x + d y + f.
    using Transform = std::array<float, 6>;
    /// The clip in force, in frame coordinates: the bounding box of each clip under its
    /// transform, intersected. Nothing when no clip is in force.
    using Clip = std::optional<element::Rectangle>;
    struct Fill {
        Path path;
        Paint paint;
        Transform transform;
        float opacity;
        Clip clip;
    };
    struct StrokeCall {
        Path path;
        canvas::Stroke stroke;
        Transform transform;
        float opacity;
        Clip clip;
    };
    struct TextCall {
        canvas::Text text;
        Transform transform;
        float opacity;
        Clip clip;
    };
    using Command = std::variant<Fill, StrokeCall, TextCall>;

    explicit RecordingFrame(element::Size size) : size_(size) {}

    element::Size size() const override { return size_; }
    void push() override;
    void pop() override;
    void translate(element::Vector by) override;
    void rotate(float radians) override;
    void scale(float factor) override;
    void fill(const Path& path, const Paint& paint) override;
    void stroke(const Path& path, const Stroke& stroke) override;
    void fill_text(const Text& text) override;
    /// Records each piece drawn as a text at its place.
    void fill_paragraph(const Paragraph& paragraph, element::Point origin,
                        element::Rectangle visible) override;
    void set_opacity(float opacity) override;
    void push_clip(element::Rectangle rect) override;
    void pop_clip() override;

    const std::vector<Command>& commands() const { return commands_; }
    /// Where `point` in path units lands under the current transform.
    element::Point map(element::Point point) const;

private:
    struct Saved {
        Transform transform;
        float opacity;
    };
    void multiply(const Transform& by);
    Clip clip() const;

    element::Size size_;
    Transform transform_{1, 0, 0, 1, 0, 0};
    float opacity_ = 1;
    std::vector<Saved> saved_;
    /// The clip in force after each `push_clip`, innermost last.
    std::vector<element::Rectangle> clips_;
    std::vector<Command> commands_;
};

} // namespace tarvex_toolkit::canvas
