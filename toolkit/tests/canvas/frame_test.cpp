#include "canvas/frame.hpp"

#include <gtest/gtest.h>

#include <numbers>

namespace tarvex_toolkit::canvas {
namespace {

TEST(RecordingFrame, RecordsDrawingUnderTheTransformStack) {
    RecordingFrame frame({200, 100});
    frame.push();
    frame.translate({10, 20});
    frame.scale(2);
    frame.set_opacity(0.5f);
    frame.fill(Path::circle({1, 1}, 3), element::Color::white());
    EXPECT_EQ(frame.map({1, 1}), (element::Point{12, 22}));
    frame.rotate(std::numbers::pi_v<float> / 2);
    const element::Point turned = frame.map({1, 0});
    EXPECT_NEAR(turned.x, 10, 1e-4);
    EXPECT_NEAR(turned.y, 22, 1e-4);
    frame.pop();
    frame.stroke(Path::line({0, 0}, {5, 5}), Stroke{.width = 2, .dash = {4, 2}});
    EXPECT_EQ(frame.map({1, 1}), (element::Point{1, 1}));

    ASSERT_EQ(frame.commands().size(), 2u);
    const auto& fill = std::get<RecordingFrame::Fill>(frame.commands()[0]);
    EXPECT_FLOAT_EQ(fill.opacity, 0.5f);
    EXPECT_EQ(fill.transform, (RecordingFrame::Transform{2, 0, 0, 2, 10, 20}));
    const auto& stroke = std::get<RecordingFrame::StrokeCall>(frame.commands()[1]);
    EXPECT_FLOAT_EQ(stroke.opacity, 1);
    EXPECT_EQ(stroke.path.segments().size(), 2u);
}

} // namespace
} // namespace tarvex_toolkit::canvas
