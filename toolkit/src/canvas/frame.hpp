#pragma once

#include "canvas/affine.hpp"
#include "canvas/paragraph_style.hpp"
#include "canvas/path.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_toolkit::canvas {

class Paragraph;

namespace detail {
struct LineGlyphs;
class DrawList;
} // namespace detail

/// The part `a` and `b` share; nothing when it has no area.
[[nodiscard]] std::optional<element::Rectangle> intersection(element::Rectangle a,
                                                             element::Rectangle b);

/// A straight segment in path units.
struct Line {
    Point from;
    Point to;
    bool operator==(const Line&) const = default;
};

/// One shape drawn at many places: `path` around the origin, filled with `fill` (nothing when
/// transparent), then outlined with `outline` when given.
struct Stamp {
    Path path;
    element::Color fill = element::Color::transparent();
    std::optional<Stroke> outline{};
    bool operator==(const Stamp&) const = default;
};

/// What a canvas program draws on. Transforms stack: `push` saves the current one and the
/// opacity, `pop` restores them. Clips stack on their own, apart from transforms: a clip
/// stays until its `pop_clip`, whatever `push` and `pop` do in between.
class Frame {
public:
    virtual ~Frame() = default;

    virtual element::Size size() const = 0;
    virtual void push() = 0;
    /// Restores what the latest `push` saved; nothing without one.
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
    /// Multiplies everything drawn after it (until `pop`) by `opacity`, clamped to 0..1 (a
    /// value that is not a number as 0).
    virtual void set_opacity(float opacity) = 0;
    /// Draws nothing outside `rect` (in path units under the current transform) until the
    /// matching `pop_clip`; nested clips intersect.
    virtual void push_clip(element::Rectangle rect) = 0;
    /// Drops the latest clip; nothing when there is none.
    virtual void pop_clip() = 0;
};

/// `opacity` as frames take it: clamped to 0..1, a value that is not a number as 0.
[[nodiscard]] float clamp_opacity(float opacity);

/// A frame that records what a program draws, each command with the transform, opacity and
/// clip it was drawn under: for testing a program's drawing without a display, and as the
/// list a canvas keeps, compares with the one before and replays.
///
/// Paths with a coordinate that is not finite, and texts at such a place or size, are left
/// out: they would draw nothing and damage everything.
class RecordingFrame : public Frame {
public:
    using Transform = Affine;
    /// The clip in force, in frame coordinates: the bounding box of each clip under its
    /// transform, intersected. Nothing when no clip is in force.
    using Clip = std::optional<element::Rectangle>;
    /// The clips in force, innermost first, each with the transform it was pushed under.
    /// Shared by every command drawn while it is in force.
    struct ClipChain {
        element::Rectangle rect;
        Transform transform;
        std::shared_ptr<const ClipChain> outer;
        /// The bounding box of this clip and every outer one, intersected.
        element::Rectangle bounds;
        /// Every clip of the chain is an axis-aligned rectangle.
        bool axis_aligned = true;
    };
    using Clips = std::shared_ptr<const ClipChain>;

    struct Fill {
        Path path;
        Paint paint;
        Transform transform;
        double opacity;
        Clip clip;
        Clips clips;
    };
    struct StrokeCall {
        Path path;
        canvas::Stroke stroke;
        Transform transform;
        double opacity;
        Clip clip;
        Clips clips;
    };
    struct TextCall {
        canvas::Text text;
        Transform transform;
        double opacity;
        Clip clip;
        Clips clips;
    };
    struct LinesCall {
        std::vector<Line> lines;
        canvas::Stroke stroke;
        Transform transform;
        double opacity;
        Clip clip;
        Clips clips;
    };
    struct StampsCall {
        Stamp stamp;
        std::vector<Point> at;
        Transform transform;
        double opacity;
        Clip clip;
        Clips clips;
    };
    /// The visual lines `lines` of a paragraph with its top-left corner at `origin`, as they
    /// were laid out when drawn: their glyphs and pieces are kept, so the call replays alike
    /// after the paragraph changed or went.
    struct ParagraphCall {
        ParagraphSpans spans;
        ParagraphStyle style;
        float wrap_width = 0;
        float min_width = 0;
        element::Point origin;
        ParagraphLines lines;
        /// One entry per line of `lines`.
        std::vector<std::shared_ptr<const detail::LineGlyphs>> glyphs;
        /// The pieces of those lines, relative to `origin`; their texts view `spans`.
        std::vector<ParagraphPiece> pieces;
        Transform transform;
        double opacity;
        Clip clip;
        Clips clips;
    };
    using Command = std::variant<Fill, StrokeCall, TextCall, LinesCall, StampsCall, ParagraphCall>;

    explicit RecordingFrame(element::Size size);
    ~RecordingFrame() override;

    element::Size size() const override { return size_; }
    void push() override;
    void pop() override;
    void translate(element::Vector by) override;
    void rotate(float radians) override;
    void scale(float factor) override;
    void fill(const Path& path, const Paint& paint) override;
    void stroke(const Path& path, const Stroke& stroke) override;
    void fill_text(const Text& text) override;
    void stroke_lines(std::span<const Line> lines, const Stroke& stroke) override;
    void draw_stamps(const Stamp& stamp, std::span<const Point> at) override;
    void fill_paragraph(const Paragraph& paragraph, element::Point origin,
                        element::Rectangle visible) override;
    void set_opacity(float opacity) override;
    void push_clip(element::Rectangle rect) override;
    void pop_clip() override;

    /// The commands recorded so far, each as a value of its own.
    const std::vector<Command>& commands() const;
    /// Hands the commands over, leaving none.
    std::vector<Command> take_commands();
    /// Hands the commands over as a canvas keeps them, leaving none.
    detail::DrawList take_list();
    /// Where `point` in path units lands under the current transform.
    element::Point map(element::Point point) const;

private:
    struct Saved {
        Transform transform;
        double opacity;
    };
    /// The list, its state set to the current one, for the next command.
    detail::DrawList& list();

    element::Size size_;
    Transform transform_ = kIdentity;
    double opacity_ = 1;
    std::vector<Saved> saved_;
    std::uint32_t clip_;
    std::unique_ptr<detail::DrawList> list_;
    /// The commands as values, decoded when first asked for.
    mutable std::vector<Command> decoded_;
};

/// Whether every coordinate of `path` is finite.
[[nodiscard]] bool is_finite(const Path& path);

} // namespace tarvex_toolkit::canvas
