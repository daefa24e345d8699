/*
 * Checks the state a RecordingFrame stores with each command: the transform, the opacity and the
 * clip in force when it was drawn. The first test follows one push and pop of the transform stack,
 * the second a sequence of nested clips. Transforms and clips are kept on separate stacks, so
 * popping one leaves the other as it is.
 */
#include "canvas/frame.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <optional>

namespace tarvex_toolkit::canvas {
namespace {

TEST(RecordingFrame, RecordsDrawingUnderTheTransformStack) {
    RecordingFrame frame({200, 100});
    frame.push();
    frame.translate({10, 20});
    frame.scale(2);
    frame.set_opacity(0.5f);
    frame.fill(Path::circle({1, 1}, 3), element::Color::white());
    // The scale applies first and the translation after it: 2 * 1 + 10 = 12 and 2 * 1 + 20 = 22.
    EXPECT_EQ(frame.map({1, 1}), (element::Point{12, 22}));
    frame.rotate(std::numbers::pi_v<float> / 2);
    // The quarter turn takes (1, 0) to (0, 1), which scales to (0, 2) and moves to (10, 22).
    const element::Point turned = frame.map({1, 0});
    EXPECT_NEAR(turned.x, 10, 1e-4);
    EXPECT_NEAR(turned.y, 22, 1e-4);
    frame.pop();
    frame.stroke(Path::line({0, 0}, {5, 5}), Stroke{.width = 2, .dash = {4, 2}});
    EXPECT_EQ(frame.map({1, 1}), (element::Point{1, 1}));

    ASSERT_EQ(frame.commands().size(), 2u);
    const auto& fill = std::get<RecordingFrame::Fill>(frame.commands()[0]);
    EXPECT_FLOAT_EQ(fill.opacity, 0.5f);
    // The fill keeps the transform from when it was recorded, so the later rotation does not show.
    // The opacity goes back to 1 with pop(), as the stroke confirms.
    EXPECT_EQ(fill.transform, (RecordingFrame::Transform{2, 0, 0, 2, 10, 20}));
    const auto& stroke = std::get<RecordingFrame::StrokeCall>(frame.commands()[1]);
    EXPECT_FLOAT_EQ(stroke.opacity, 1);
    EXPECT_EQ(stroke.path.segments().size(), 2u);
}

TEST(RecordingFrame, RecordsTheIntersectionOfNestedClips) {
    using element::Rectangle;
    RecordingFrame frame({200, 100});
    const auto clip_of_last = [&] {
        return std::visit([](const auto& command) { return command.clip; },
                          frame.commands().back());
    };
    const Path dot = Path::circle({0, 0}, 1);
    struct Step {
        const char* name;
        std::function<void()> act;
        RecordingFrame::Clip clip;
    };
    // The steps share one frame and build on each other, so their order matters.
    const Step steps[] = {
        {"no clip", [] {}, std::nullopt},
        {"one clip",
         [&] {
             frame.push_clip({0, 0, 100, 50});
         },
         Rectangle{0, 0, 100, 50}},
        {"a nested clip under a transform, which it outlives",
         [&] {
             frame.push();
             frame.translate({50, 25});
             frame.scale(2);
             // This clip maps to x 50 to 130 and y 25 to 105, and the outer clip cuts it at 100
             // and 50.
             frame.push_clip({0, 0, 40, 40});
             frame.pop();
         },
         Rectangle{50, 25, 50, 25}},
        {"a disjoint clip hides everything",
         [&] {
             // An empty intersection is a rectangle of size zero, since nullopt means no clip.
             frame.push_clip({0, 60, 10, 10});
         },
         Rectangle{0, 60, 0, 0}},
        {"popping restores the outer clips",
         [&] {
             frame.pop_clip();
             frame.pop_clip();
         },
         Rectangle{0, 0, 100, 50}},
        {"popping more than was pushed",
         [&] {
             // One clip is left, so the second call finds an empty stack and does nothing.
             frame.pop_clip();
             frame.pop_clip();
         },
         std::nullopt},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        frame.fill(dot, element::Color::white());
        EXPECT_EQ(clip_of_last(), step.clip);
    }
}

} // namespace
} // namespace tarvex_toolkit::canvas
