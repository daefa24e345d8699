#pragma once

#include "canvas/path.hpp"

#include <array>
#include <string>
#include <vector>

namespace tarvex_toolkit::canvas {

/// What a canvas program draws on. Transforms stack: `push` saves the current one and the
/// opacity, `pop` restores them.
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
    /// Multiplies everything drawn after it (until `pop`) by `opacity`.
    virtual void set_opacity(float opacity) = 0;
};

/// A frame that only records, for testing a program's drawing without a display.
class RecordingFrame : public Frame {
public:
    /// A 2-D affine transform: x' = a x + c y + e, y' = b x + d y + f.
    using Transform = std::array<float, 6>;
    struct Fill {
        Path path;
        Paint paint;
        Transform transform;
        float opacity;
    };
    struct StrokeCall {
        Path path;
        canvas::Stroke stroke;
        Transform transform;
        float opacity;
    };
    struct TextCall {
        canvas::Text text;
        Transform transform;
        float opacity;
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
    void set_opacity(float opacity) override;

    const std::vector<Command>& commands() const { return commands_; }
    /// Where `point` in path units lands under the current transform.
    element::Point map(element::Point point) const;

private:
    struct Saved {
        Transform transform;
        float opacity;
    };
    void multiply(const Transform& by);

    element::Size size_;
    Transform transform_{1, 0, 0, 1, 0, 0};
    float opacity_ = 1;
    std::vector<Saved> saved_;
    std::vector<Command> commands_;
};

} // namespace tarvex_toolkit::canvas
