/*
 * Checks what the editor draws over a map by recording the draw commands and counting or unpacking
 * them. Each overlay test sets a selection or a gesture on the fixture's state, runs the painter
 * into a ShapeFrame and reads the commands by position, so the painting order is part of what is
 * checked. The view is centred on the two rooms at zoom 40, which the expected pixel and handle
 * sizes rest on.
 */
#include "draw/editor_overlays.hpp"

#include "draw/draw_pass.hpp"
#include "map_fixture.hpp"

#include <gtest/gtest.h>

namespace tarvex_mapview::draw {
namespace {

using namespace tarvex_mapview::testing;
using canvas::RecordingFrame;
const element::Color kOverlayAccent = element::Color::rgb(1, 0, 1);

// Reads the alpha of each recorded dot. std::get throws if a command is not a fill or its paint is
// not a plain colour, so another kind of command fails the test instead of being skipped.
std::vector<float> dot_alphas(float zoom) {
    ShapeFrame frame({100, 100});
    draw_grid_dots(frame, {-0.5F, -0.5F, 2, 1}, zoom);
    std::vector<float> alphas;
    for (const auto& command : frame.commands()) {
        alphas.push_back(std::get<element::Color>(std::get<RecordingFrame::Fill>(command).paint).a);
    }
    return alphas;
}

TEST(GridDots, FadeInAboveZoomTwenty) {
    EXPECT_TRUE(dot_alphas(20).empty());
    // x from -1 up to 2 (excluded), y from -1 up to 1: six dots.
    EXPECT_EQ(dot_alphas(35).size(), 6U);
    // Zoom 35 gives half the alpha of zoom 80, so the dots fade in gradually above 20 instead of
    // switching on.
    EXPECT_NEAR(dot_alphas(35).front(), 0.025, 1e-6);
    EXPECT_NEAR(dot_alphas(80).front(), 0.05, 1e-6);
}

class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        map::AreaWithDetails area = area_of(area_id(1), {room_at(1, 0, 0), room_at(2, 3, 0)});
        area.labels = {label_at(1, 5, 5, 2, 1), label_at(2, 0, 3, 1, 1, 1)};
        maps.put(std::move(area));
        // The snapshot has to be in the state before the area is set, since centring reads the
        // rooms from it: x 0..3 gives a translation of -1.5.
        state.snapshot = maps.snapshot();
        view::map_view_set_area(state, area_id(1));
    }
    const tarvex_maps::model::AreaIndex& area() { return maps.area(area_id(1)); }
    /// The overlays' commands with `interaction`.
    std::vector<RecordingFrame::Command> overlays(const input::MapInteraction& interaction = {}) {
        ShapeFrame frame({400, 400});
        // A defaulted interaction is a temporary that lives until the caller's full expression
        // ends, so the pointer is good for this call only.
        draw_editor_overlays(frame, {.state = state,
                                     .area = area(),
                                     .interaction = &interaction,
                                     .cursor = std::nullopt,
                                     .bounds = {0, 0, 400, 400},
                                     .accent = kOverlayAccent});
        return frame.commands();
    }

    MapperHarness maps;
    view::MapEditorViewState state;
};

TEST_F(OverlayTest, HandlesOnlyForOneLabelOnTheShownLevel) {
    const view::MapItem label1 = view::MapItem::label(label_at(1, 0, 0, 0, 0).id);
    const view::MapItem label2 = view::MapItem::label(label_at(2, 0, 0, 0, 0).id);
    state.selection = {label1};
    EXPECT_EQ(overlays().size(), 1U + 8U) << "outline and eight handles";
    // Kept in a local because `handle` refers into it. Command 0 is the outline and command 1 the
    // top-left handle: 0.2 map units, or 8 pixels at zoom 40, centred on the label's corner (5,
    // 5).
    const auto commands = overlays();
    const auto& handle = std::get<RecordingFrame::Fill>(commands.at(1));
    EXPECT_EQ(std::get<canvas::Path::Rect>(handle.path.segments()[0]).bounds,
              (element::Rectangle{4.9F, 4.9F, 0.2F, 0.2F}));
    state.selection = {label2};
    EXPECT_EQ(overlays().size(), 1U) << "another level: the outline, no handles";
    // Two items give two outlines and no handles.
    state.selection = {label1, view::MapItem::room(1)};
    EXPECT_EQ(overlays().size(), 2U);
    // A selected room that is gone is skipped; the others are still framed.
    state.selection = {view::MapItem::room(99), view::MapItem::room(2)};
    EXPECT_EQ(overlays().size(), 1U);
}

TEST_F(OverlayTest, ExitPreviewBackOnItsOwnRoomIsALineAndArrowhead) {
    input::MapInteraction interaction;
    interaction.gesture = input::gesture::DraggingExit{1, {0, 0}, {0.1F, 0.05F}};
    auto commands = overlays(interaction);
    // Asserted, not expected, because the lines below index into the commands.
    ASSERT_EQ(commands.size(), 2U);
    const auto& line = std::get<RecordingFrame::StrokeCall>(commands[0]).path.segments();
    EXPECT_EQ(std::get<canvas::Path::LineTo>(line[1]).to, (element::Point{0.1F, 0.05F}));
    // Over nothing: ends at the snapped point with a ghost room there.
    interaction.gesture = input::gesture::DraggingExit{1, {0, 0}, {1.2F, 0.9F}};
    commands = overlays(interaction);
    // The snapped point is (1, 1), from (1.2, 0.9). The two commands beyond the line and arrowhead
    // belong to the ghost room.
    ASSERT_EQ(commands.size(), 4U);
    EXPECT_EQ(std::get<canvas::Path::LineTo>(
                  std::get<RecordingFrame::StrokeCall>(commands[0]).path.segments()[1])
                  .to,
              (element::Point{1, 1}));
}

TEST_F(OverlayTest, AMovedSelectionLeavesTheLevelAndIsPaintedAtItsNewPlace) {
    state.selection = {view::MapItem::room(1)};
    input::MapInteraction interaction;
    interaction.gesture = input::gesture::MovingSelection{{0, 0}, {1.4F, 0}};
    ShapeFrame moving({400, 400}), still({400, 400});
    draw_map_geometry(state, moving, {0, 0, 400, 400}, kOverlayAccent, &interaction);
    draw_map_geometry(state, still, {0, 0, 400, 400}, kOverlayAccent);
    // Both draw room 1 once (at its place, or moved) and frame it once.
    EXPECT_EQ(moving.commands().size(), still.commands().size());
    // The moved room's fill comes last but for its border and frame, translated by the
    // snapped delta of one unit: the view puts x = 0 at 200 - 1.5 × 40, so 180 with it.
    const auto& fill =
        std::get<RecordingFrame::Fill>(moving.commands()[moving.commands().size() - 3]);
    EXPECT_NEAR(fill.transform[4], 180, 1e-3);
    // The path stays in the room's unmoved coordinates, with its left edge at 0 - 0.25; the move
    // is in the transform alone.
    EXPECT_EQ(std::get<canvas::Path::RoundedRect>(fill.path.segments()[0]).bounds.x, -0.25F);
}

} // namespace
} // namespace tarvex_mapview::draw
