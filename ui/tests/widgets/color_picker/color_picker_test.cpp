/*
 * Checks the colour picker's arithmetic and pointer handling without a real window. Pointer
 * positions become fractions of a part's bounds: the square gives saturation from left to right
 * and value from bottom to top, and the strip gives hue in degrees. A press inside a part starts a
 * drag, moves send provisional edits, and the release sends the final one. Those edits are then
 * applied to an HsvColor, from which the markers are placed.
 */
#include "widgets/color_picker/color_picker.hpp"

#include "canvas/frame.hpp"

#include <gtest/gtest.h>

namespace tarvex_ui::widgets::color_picker {
namespace {

namespace canvas = tarvex_toolkit::canvas;
using tarvex_toolkit::element::Point;
using tarvex_toolkit::element::Rectangle;

// Sizes chosen here make the fractions easy to follow: x = 50 is 0.25 of the width, and y = 35 is
// value 0.75, because y grows downwards.
constexpr Rectangle kSquare{0, 0, 200, 140};
constexpr Rectangle kStrip{0, 0, 200, 14};

TEST(ColorPicker, RgbToHsvOfPrimariesGreysAndBlack) {
    struct Case {
        Color rgb;
        HsvColor hsv;
    };
    // Greys and black have no defined hue, and black no saturation; both must come out as 0, not
    // as the result of a division by zero. In the last row the hue is (0 - 0.5) × 60 = -30, which
    // wraps to 330, and its alpha has no effect.
    const Case cases[] = {
        {{1, 0, 0, 1}, {0, 1, 1}},
        {{0, 1, 0, 1}, {120, 1, 1}},
        {{0, 0, 1, 1}, {240, 1, 1}},
        {{1, 1, 0, 1}, {60, 1, 1}},
        {{0.4F, 0.4F, 0.4F, 1}, {0, 0, 0.4F}},
        {{0, 0, 0, 1}, {0, 0, 0}},
        {{1, 0, 0.5F, 0.2F}, {330, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rgb_to_hex(c.rgb));
        const HsvColor hsv = rgb_to_hsv(c.rgb);
        EXPECT_FLOAT_EQ(hsv.hue, c.hsv.hue);
        EXPECT_FLOAT_EQ(hsv.saturation, c.hsv.saturation);
        EXPECT_FLOAT_EQ(hsv.value, c.hsv.value);
    }
}

TEST(ColorPicker, HsvToRgbWrapsHueAndGivesGreyWithoutSaturation) {
    // A full turn in either direction lands on red again, so hues outside 0 to 360 need no
    // preparation by the caller.
    EXPECT_EQ(rgb_to_hex(hsv_to_rgb({360, 1, 1})), "#ff0000");
    EXPECT_EQ(rgb_to_hex(hsv_to_rgb({-360, 1, 1})), "#ff0000");
    EXPECT_EQ(rgb_to_hex(hsv_to_rgb({210, 0, 0.5F})), "#808080");
    EXPECT_EQ(rgb_to_hex(hsv_to_rgb({300, 1, 1})), "#ff00ff");
    EXPECT_EQ(hsv_to_rgb({10, 0.5F, 0.5F}).a, 1);
}

TEST(ColorPicker, HexRoundsHalvesUpAndClamps) {
    // 0.5 × 255 is 127.5, which rounds up to 128, or 0x80. The next line shows channels beyond 0
    // to 1 being clamped and alpha being ignored.
    EXPECT_EQ(rgb_to_hex({1, 0.5F, 0, 1}), "#ff8000");
    EXPECT_EQ(rgb_to_hex({2, -1, 0.2F, 0}), "#ff0033");
}

// Holds the drag state from one event to the next, so one object follows one part through a whole
// gesture.
struct Drag {
    PickerDrag state;
    PickerPart part;
    Rectangle bounds;
    // The position is optional because the cursor may be outside the window when an event arrives.
    std::optional<ColorPickerEdit> send(const canvas::Event& event, std::optional<Point> at) {
        return picker_pointer_event(state, part, event, bounds, at).message;
    }
};

TEST(ColorPicker, DragBeyondTheEdgeClampsAndReleaseFinishes) {
    Drag drag{.state = {}, .part = PickerPart::SaturationValue, .bounds = kSquare};
    auto pressed = drag.send(canvas::ButtonPressed{}, Point{0, 70});
    ASSERT_TRUE(pressed);
    EXPECT_FALSE(pressed->final);
    EXPECT_FLOAT_EQ(pressed->first, 0);
    EXPECT_FLOAT_EQ(pressed->second, 0.5F);
    // Once a drag has begun, leaving the part does not end it: x = 500 is clamped to the right
    // edge.
    auto moved = drag.send(canvas::CursorMoved{{500, 70}}, Point{500, 70});
    ASSERT_TRUE(moved);
    EXPECT_FLOAT_EQ(moved->first, 1);
    // The release position itself counts, not just the last move: y = -20 clamps to the top and
    // lifts the value from 0.5 to 1.
    auto released = drag.send(canvas::ButtonReleased{}, Point{500, -20});
    ASSERT_TRUE(released);
    EXPECT_TRUE(released->final);
    EXPECT_FLOAT_EQ(released->first, 1);
    EXPECT_FLOAT_EQ(released->second, 1);
    EXPECT_FALSE(drag.send(canvas::CursorMoved{{10, 10}}, Point{10, 10}));
}

TEST(ColorPicker, PressesOutsideThePartOrWithOtherButtonsDoNothing) {
    Drag drag{.state = {}, .part = PickerPart::SaturationValue, .bounds = kSquare};
    // The right edge is outside: with a width of 200, x = 199 would be the last whole position
    // that hits.
    EXPECT_FALSE(drag.send(canvas::ButtonPressed{}, Point{200, 10}));
    EXPECT_FALSE(drag.send(canvas::ButtonPressed{canvas::MouseButton::Right}, Point{10, 10}));
    EXPECT_FALSE(drag.send(canvas::ButtonReleased{}, Point{10, 10}));
    EXPECT_FALSE(drag.state.dragging);
}

TEST(ColorPicker, ReleaseOutsideTheWindowKeepsTheLastPositionSeen) {
    Drag square{.state = {}, .part = PickerPart::SaturationValue, .bounds = kSquare};
    (void)square.send(canvas::ButtonPressed{}, Point{20, 14});
    (void)square.send(canvas::CursorMoved{{180, 126}}, Point{180, 126});
    // With no position to read, the final edit repeats the last one seen: 180/200 = 0.9 and 1 -
    // 126/140 = 0.1.
    auto released = square.send(canvas::ButtonReleased{}, std::nullopt);
    ASSERT_TRUE(released);
    EXPECT_TRUE(released->final);
    EXPECT_FLOAT_EQ(released->first, 0.9F);
    EXPECT_FLOAT_EQ(released->second, 0.1F);

    Drag strip{.state = {}, .part = PickerPart::Hue, .bounds = kStrip};
    (void)strip.send(canvas::ButtonPressed{}, Point{50, 7});
    auto hue = strip.send(canvas::ButtonReleased{}, std::nullopt);
    ASSERT_TRUE(hue);
    // The strip ends at 359.99 because a hue of 360 wraps round to the same red as 0.
    EXPECT_FLOAT_EQ(hue->first, 0.25F * 359.99F);
}

TEST(ColorPicker, OnlyFinalEditsGiveAColourButEveryEditMovesTheState) {
    HsvColor color{.hue = 0, .saturation = 0, .value = 0};
    EXPECT_FALSE(color_picker_apply_hsv(color, {PickerPart::Hue, false, 120, 0}));
    EXPECT_FLOAT_EQ(color.hue, 120);
    // The hue of 120 set by the provisional edit is still there, so full saturation and value give
    // pure green.
    auto done = color_picker_apply_hsv(color, {PickerPart::SaturationValue, true, 1, 1});
    ASSERT_TRUE(done);
    EXPECT_EQ(rgb_to_hex(*done), "#00ff00");
}

TEST(ColorPicker, MarkersSitAtTheColourAndTinyPartsDrawNothing) {
    canvas::RecordingFrame frame({200, 140});
    draw_picker_part(PickerPart::SaturationValue, {240, 0.25F, 0.75F}, frame, kSquare);
    ASSERT_EQ(frame.commands().size(), 4U); // two gradients, marker fill and outline
    const auto& marker = std::get<canvas::RecordingFrame::Fill>(frame.commands()[2]);
    ASSERT_EQ(marker.path.segments().size(), 1U);
    const auto& circle = std::get<canvas::Path::Circle>(marker.path.segments()[0]);
    // The centre follows from the colour: 0.25 × 200 = 50 across, and (1 - 0.75) × 140 = 35 down.
    EXPECT_FLOAT_EQ(circle.center.x, 50);
    EXPECT_FLOAT_EQ(circle.center.y, 35);

    canvas::RecordingFrame tiny({0, 0});
    // A strip half a pixel wide must leave the frame without any commands.
    draw_picker_part(PickerPart::Hue, {}, tiny, Rectangle{0, 0, 0.5F, 14});
    EXPECT_TRUE(tiny.commands().empty());
}

} // namespace
} // namespace tarvex_ui::widgets::color_picker
