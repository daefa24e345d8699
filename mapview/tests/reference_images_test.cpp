/*
 * Renders whole map views off screen and judges the pixels, mostly against stored reference
 * images. The fixture loads one dense scene and a small second area, and each test builds a view
 * state over them, wraps it in a canvas program and passes it through render() and matches().
 * Positions, ids and colours in the scene are repeated as plain numbers in the tests, so a change
 * to the scene means changing those tests and the stored images too. The remaining tests count
 * pixels themselves: for readable label text, for the outline around it, and to show that the
 * image comparison notices a room that has moved.
 */
#include "canvas/canvas_widget.hpp"
#include "draw/draw_pass.hpp"
#include "draw/map_programs.hpp"
#include "image_compare.hpp"
#include "map_fixture.hpp"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <tuple>

namespace tarvex_mapview::draw {
namespace {

using namespace tarvex_mapview::testing;
using Direction = map::Direction;
using Style = map::ExitStyle;

// The label outline test looks for this colour by value, so it has to stay clearly different from
// the yellow text and the dark background there.
const element::Color kAccent = element::Color::from_hex(0x78c8e6);
constexpr int kWidth = 480;
constexpr int kHeight = 320;

// Without a target room the exit leads nowhere: the 0 passed to exit_to is only a filler, and both
// the room number and the area id are cleared again. Targets are always in area 1, so exits to
// other areas call exit_to directly.
map::Exit exit_of(std::uint8_t id, Direction from, std::optional<std::int32_t> to = std::nullopt,
                  Style style = Style::Normal, std::optional<Direction> to_direction = {}) {
    map::Exit exit = exit_to(id, from, area_id(1), to.value_or(0));
    if (!to) exit.to_room_number.reset();
    if (!to) exit.to_area_id.reset();
    exit.style = style;
    exit.to_direction = to_direction;
    return exit;
}

/// Every exit kind and style, secret marks, three levels either side, labels and shapes.
map::AreaWithDetails scene() {
    std::vector<map::RoomWithDetails> rooms;
    // The order of the calls is the order of the rooms. Later code relies on it, through
    // rooms.back() just after a call and through an index into the finished area.
    const auto add = [&](std::int32_t number, float x, float y, std::int32_t level,
                         std::vector<map::Exit> exits, const char* color = "") {
        rooms.push_back(room_at(number, x, y, level, std::move(exits)));
        rooms.back().color = color;
    };
    // Row one: stubs and markers of exits leading nowhere, a two-way pair, a loop, another
    // area (loaded and not), an unknown map.
    add(1, 0, 0, 0,
        {exit_of(1, Direction::North), exit_of(2, Direction::Up), exit_of(3, Direction::Down),
         exit_of(4, Direction::Northeast),
         exit_of(5, Direction::East, 2, Style::Normal, Direction::West)},
        "#6a8caf");
    add(2, 2, 0, 0,
        {exit_of(6, Direction::West, 1, Style::Normal, Direction::East),
         exit_of(7, Direction::South, 2)},
        "#8faf6a");
    // SetUp loads area 2 but no area 9, so these two cover a link whose area can be named and one
    // whose area cannot.
    map::Exit cellar = exit_to(8, Direction::East, area_id(2), 1);
    map::Exit lost = exit_to(9, Direction::North, area_id(9), 1);
    add(3, 4, 0, 0, {cellar, lost});
    // Built without a target first, then marked unknown, so it carries a token but no area id or
    // room number.
    map::Exit unknown = exit_of(10, Direction::South);
    unknown.to_unknown = true;
    unknown.to_area_token = "token";
    add(4, 8, 0, 0, {unknown});
    // Row two: one-way dashed, two-way dotted, a secret one-way, a two-way stub.
    add(5, 0, 3, 0, {exit_of(11, Direction::East, 6, Style::Dashed)});
    // A two-way connection takes two exits, one in each room, that name each other's room and
    // direction: 6 east to 7 here, and 7 west to 6 below.
    add(6, 2, 3, 0, {exit_of(12, Direction::East, 7, Style::Dotted, Direction::West)});
    // Room 8 has no exit back to room 7, so this secret exit runs one way.
    map::Exit secret = exit_of(13, Direction::East, 8);
    secret.is_secret = true;
    add(7, 4, 3, 0, {exit_of(14, Direction::West, 6, Style::Dotted, Direction::East), secret});
    add(8, 6, 3, 0, {exit_of(15, Direction::East, 9, Style::Stub, Direction::West)});
    add(9, 8, 3, 0, {exit_of(16, Direction::West, 8, Style::Stub, Direction::East)});
    // Row three: exits to other levels (stub marker, fading stub, corner marker), a secret
    // room and the player's room.
    add(10, 0, 5, 0, {exit_of(17, Direction::North, 30, Style::Stub)});
    add(11, 2, 5, 0, {exit_of(18, Direction::East, 31)});
    add(12, 4, 5, 0, {exit_of(19, Direction::Down, 40)});
    add(13, 6, 5, 0, {}, "#af6a8c");
    // Applies to room 13, the one just added; another add in between would mark the wrong room.
    rooms.back().is_secret = true;
    add(14, 8, 5, 0, {});
    // The levels around: 1 and -1 with an exit each, 2 and -2.
    add(30, 1, 6, 1, {exit_of(20, Direction::East, 31, Style::Normal, Direction::West)});
    add(31, 3, 6, 1, {exit_of(21, Direction::West, 30, Style::Normal, Direction::East)});
    add(40, 5, 6, -1, {exit_of(22, Direction::East, 41)});
    add(41, 7, 6, -1, {});
    add(50, 9, 1.5F, 2, {});
    add(60, 10, 1.5F, -2, {});
    map::AreaWithDetails area = area_of(area_id(1), std::move(rooms));

    // LabelTextShowsAtEveryZoom repeats this position and size as numbers and looks for this light
    // text colour, whose red is 240 and green 224, against the dark label background.
    map::Label tavern = label_at(1, 5, 1.2F, 2.5F, 0.8F);
    tavern.text = "Tavern";
    tavern.background_color = "#3a2f4a";
    tavern.color = "#f0e0a0";
    tavern.font_size = 16;
    tavern.font_weight = 700;
    tavern.horizontal_alignment = map::LabelHorizontalAlign::Center;
    tavern.vertical_alignment = map::LabelVerticalAlign::Center;
    // Its text colour cannot be parsed, so the images also show what a label looks like when its
    // colour is invalid.
    map::Label hidden = label_at(2, 0.5F, 1.2F, 2.5F, 0.8F);
    hidden.text = "Hidden";
    hidden.color = "not a colour";
    hidden.font_size = 16;
    hidden.font_weight = 300;
    hidden.is_secret = true;
    area.labels = {tavern, hidden};

    // Spans y from 2.5 to 3.5 and so lies behind the rooms of row two at y = 3, which shows the
    // drawing order of shapes and rooms.
    map::Shape band = shape_at(1, -0.6F, 2.5F, 9.2F, 1);
    band.shape_type = map::ShapeType::RoundedRectangle;
    band.border_radius = 0.3F;
    band.background_color = "#24303c";
    band.stroke_color = "#5a7890";
    band.stroke_width = 2;
    map::Shape block = shape_at(2, 9.3F, 3.5F, 1, 2);
    block.background_color = "#3c2424";
    map::Shape upstairs = shape_at(3, -1, 5.6F, 1.2F, 1, 1);
    upstairs.background_color = "#2a4a2a";
    area.shapes = {band, block, upstairs};
    return area;
}

// The name is what the link from room 3 can show; the single room at the origin is the target of
// that link.
map::AreaWithDetails cellar_area() {
    map::AreaWithDetails cellar = area_of(area_id(2), {room_at(1, 0, 0)});
    cellar.area.name = "Cellar";
    return cellar;
}

/// The program's frame on a dark background, `kWidth` by `kHeight`.
QImage render(std::shared_ptr<const canvas::detail::ErasedProgram> program) {
    // The widget is never shown. Its size is set by hand to match the image, so that the view
    // centre falls at pixel (240, 160).
    canvas::CanvasWidget widget;
    widget.resize(kWidth, kHeight);
    widget.set_program(std::move(program));
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it must be filled before drawing.
    image.fill(QColor(24, 24, 30));
    // DrawChildren alone leaves out the window background, which would otherwise paint over the
    // fill and make the result depend on the desktop palette.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

/// The editor's frame with a fixed gesture and cursor.
std::shared_ptr<const canvas::detail::ErasedProgram>
editor_with(std::shared_ptr<view::MapEditorViewState> state, input::MapInteraction interaction,
            std::optional<element::Point> cursor) {
    canvas::Program<view::MapEditorMessage, input::MapInteraction> program;
    // The draw function ignores the interaction and cursor the widget hands it and uses the
    // captured ones, so no mouse events are needed to show a gesture. The program shares ownership
    // of the state and keeps its own copy of the interaction.
    program.draw = [state, interaction, cursor](const input::MapInteraction&, canvas::Frame& frame,
                                                element::Rectangle bounds,
                                                std::optional<element::Point>) {
        draw_map_geometry(*state, frame, bounds, kAccent, &interaction, cursor);
    };
    return canvas::erase(std::move(program));
}

::testing::AssertionResult matches(const QImage& image, const std::string& name) {
    // Both directories are macros set by the build: one holds the stored images, the other takes
    // the output of the comparison.
    return matches_reference(image, name, TARVEX_MAPVIEW_REFERENCE_DIR,
                             TARVEX_MAPVIEW_ARTIFACTS_DIR);
}

class ReferenceImages : public ::testing::Test {
protected:
    // Runs before each test, so a test that replaces an area does not affect the next one.
    void SetUp() override {
        maps.put(scene());
        maps.put(cellar_area());
    }

    // The snapshot is taken during this call, so a test that changes an area puts it first and
    // calls this afterwards.
    std::shared_ptr<view::MapEditorViewState> editor() {
        auto state = std::make_shared<view::MapEditorViewState>();
        state->snapshot = maps.snapshot();
        view::map_view_set_area(*state, area_id(1));
        // Puts map point (4.5, 3) at the centre. At 40 pixels per unit the image shows x from -1.5
        // to 10.5 and y from -1 to 7, which takes in the whole scene.
        state->translation = {-4.5F, -3};
        state->player_position = map::RoomKey{area_id(1), 14};
        return state;
    }

    MapperHarness maps;
};

TEST_F(ReferenceImages, EditorCanvas) {
    auto state = editor();
    // One label selected: its outline and the eight resize handles.
    state->selection.insert(view::MapItem::label(label_at(1, 0, 0, 0, 0).id));
    EXPECT_TRUE(matches(render(canvas::erase(map_editor_program(state, kAccent))), "editor"));
}

TEST_F(ReferenceImages, EditorGesturesOverASelection) {
    auto state = editor();
    state->selection.insert(view::MapItem::room(2));
    state->selection.insert(view::MapItem::shape(shape_at(2, 0, 0, 0, 0).id));
    // With this tool the cursor gets a ghost room. Pixel 420 is 180 right of the centre, 4.5 units
    // at 40 pixels each, so the ghost lands at map x = 9.
    state->tool = view::MapTool::AddRoom;
    // An exit dragged from room 13 into empty space, and the add-room ghost under the cursor
    // at pixel (420, 40), map (9, 0).
    input::MapInteraction dragging{.gesture = input::gesture::DraggingExit{.source = 13,
                                                                           .source_centre = {6, 5},
                                                                           .current = {7.2F, 6.4F}},
                                   .modifiers = {}};
    EXPECT_TRUE(
        matches(render(editor_with(state, dragging, element::Point{420, 40})), "editor_gestures"));

    // The box spans rooms 2 and 3 of row one. The selection made above is still in the state, so
    // its highlights appear in this image too.
    input::MapInteraction boxing{.gesture = input::gesture::BoxSelecting{.additive = false,
                                                                         .start = {1.3F, -0.7F},
                                                                         .current = {4.6F, 1.6F}},
                                 .modifiers = {}};
    // The state is shared with the first image; without the switch back, the tool would still be
    // AddRoom.
    state->tool = view::MapTool::Select;
    EXPECT_TRUE(matches(render(editor_with(state, boxing, std::nullopt)), "editor_box_select"));
}

TEST_F(ReferenceImages, PlainViewWithGhostLevels) {
    auto state = std::make_shared<view::PlainMapViewState>();
    // This view takes the shared mapper where the editor takes a snapshot. Area, translation and
    // player room repeat the values of editor(), so both views look at the same part of the map.
    state->mapper = maps.shared();
    state->area = area_id(1);
    state->translation.settle_at({-4.5F, -3});
    state->player_position = map::RoomKey{area_id(1), 14};
    EXPECT_TRUE(matches(render(canvas::erase(plain_map_view_program(state))), "plain_view"));
}

TEST_F(ReferenceImages, LabelTextShowsAtEveryZoom) {
    auto state = editor();
    // The label's text colour inside its box, at (5, 1.2) 2.5 by 0.8 map units.
    const auto text_pixels = [&](float zoom) {
        // Changes the state shared by the whole test, so the zoom must be set before the program
        // is rendered.
        state->zoom = zoom;
        const QImage image = render(canvas::erase(map_editor_program(state, kAccent)));
        // The inverse of the view: centre plus zoom times the translated point. At zoom 40 the box
        // starts at pixel (260, 88) and is 100 by 32. At zoom 80 it starts at x = 280 and ends at
        // 480, exactly the image's edge, so a larger zoom would read outside the image.
        const float left = kWidth / 2.0F + zoom * (5 + state->translation.x);
        const float top = kHeight / 2.0F + zoom * (1.2F + state->translation.y);
        int found = 0;
        for (int y = static_cast<int>(top); y < static_cast<int>(top + 0.8F * zoom); ++y) {
            for (int x = static_cast<int>(left); x < static_cast<int>(left + 2.5F * zoom); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Accepts the bright text colour, but neither the label's dark background nor the
                // accent of an outline, whose red is 120.
                if (c.red() > 180 && c.green() > 160) ++found;
            }
        }
        return found;
    };
    for (const float zoom : {25.0F, 40.0F, 80.0F}) {
        // The required count grows with the zoom, from more than 25 pixels to more than 80, so a
        // few stray bright pixels do not pass for text.
        EXPECT_GT(text_pixels(zoom), static_cast<int>(zoom)) << "zoom " << zoom;
    }
}

TEST_F(ReferenceImages, AMovedRoomIsBeyondTheTolerance) {
    // Only whether the variable is set counts, not its value.
    if (std::getenv("TARVEX_UPDATE_REFERENCE_IMAGES") != nullptr) GTEST_SKIP();
    map::AreaWithDetails moved = scene();
    // Counting in the order of scene(), this is room 5 at the start of row two. Half a unit is 20
    // pixels at this zoom, and the room's dashed exit moves along with it.
    moved.rooms[4].x += 0.5F;
    maps.put(std::move(moved));
    auto state = editor();
    // The same selection as in EditorCanvas, so the moved room is the only difference from the
    // stored image.
    state->selection.insert(view::MapItem::label(label_at(1, 0, 0, 0, 0).id));
    QImage expected;
    ASSERT_TRUE(expected.load(QString(TARVEX_MAPVIEW_REFERENCE_DIR) + "/editor.png", "PNG"));
    const ImageDifference diff = compare_images(
        render(canvas::erase(map_editor_program(state, kAccent))), expected, kChannelTolerance);
    // The limit is a share of the 153600 pixels in the image. If loosened tolerances let this move
    // through, the other image tests would no longer mean much.
    EXPECT_GT(diff.differing, static_cast<qsizetype>(kDifferingShare * kWidth * kHeight));
}

// A label made by a click has a half-unit box; its text spills well past it. Its outline must
// still go around all the text as it shows, whatever the alignment.
TEST_F(ReferenceImages, ASelectedLabelsOutlineGoesAroundItsText) {
    // Starts inside out, so the first pixel added sets every side. If none is added, right stays
    // at -1, which the assertions below use to detect missing ink.
    struct Ink {
        int left = kWidth, top = kHeight, right = -1, bottom = -1;
        void add(int x, int y) {
            left = std::min(left, x), top = std::min(top, y);
            right = std::max(right, x), bottom = std::max(bottom, y);
        }
    };
    using H = map::LabelHorizontalAlign;
    using V = map::LabelVerticalAlign;
    // The string literals decay to const char*, which gives the tuples one common type, as a
    // braced list in a range for requires.
    for (const auto& [horizontal, vertical, text] :
         {std::tuple{H::Center, V::Center, "Northern Gate"}, std::tuple{H::Left, V::Top, "Gate"},
          std::tuple{H::Right, V::Bottom, "West\nTower"}}) {
        map::Label gate = label_at(3, 0, 0, 0.5F, 0.5F);
        gate.text = text;
        gate.color = "#ffff00";
        gate.font_size = 16;
        gate.horizontal_alignment = horizontal;
        gate.vertical_alignment = vertical;
        // The area has no rooms or shapes, so yellow and accent pixels can come only from the
        // label and its selection.
        map::AreaWithDetails area = area_of(area_id(3), {});
        area.labels = {gate};
        maps.put(std::move(area));
        auto state = std::make_shared<view::MapEditorViewState>();
        state->snapshot = maps.snapshot();
        view::map_view_set_area(*state, area_id(3));
        // Moves the middle of the half-unit box to the middle of the image, leaving room for the
        // text to spill out on each side.
        state->translation = {-0.25F, -0.25F};
        state->selection.insert(view::MapItem::label(gate.id));
        const QImage image = render(canvas::erase(map_editor_program(state, kAccent)));

        Ink glyphs;
        Ink outline;
        // Scans the whole image and not just the label's box, because the text outside the box is
        // what the test is about.
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const QColor c = image.pixelColor(x, y);
                // The yellow of the text, also where its edges blend into the background.
                if (c.red() > 110 && c.green() > 110 && c.blue() < 80) glyphs.add(x, y);
                const QColor accent = QColor::fromRgbF(kAccent.r, kAccent.g, kAccent.b);
                // The margin of 24 per channel allows for blended outline edges. Accent pixels
                // have a blue near 230 and glyph pixels one below 80, so no pixel counts as both.
                if (std::abs(c.red() - accent.red()) < 24 &&
                    std::abs(c.green() - accent.green()) < 24 &&
                    std::abs(c.blue() - accent.blue()) < 24) {
                    outline.add(x, y);
                }
            }
        }
        ASSERT_GE(glyphs.right, 0) << text << ": no text drawn";
        ASSERT_GE(outline.right, 0) << text << ": no outline drawn";
        // Touching is allowed: the outline may share its outermost pixels with the text, but no
        // glyph pixel may lie beyond it.
        EXPECT_LE(outline.left, glyphs.left) << text;
        EXPECT_LE(outline.top, glyphs.top) << text;
        EXPECT_GE(outline.right, glyphs.right) << text;
        EXPECT_GE(outline.bottom, glyphs.bottom) << text;
        // Around the text, not far off it (the resize handles stay on the box, inside here).
        if (horizontal == H::Center) {
            EXPECT_LE(glyphs.left - outline.left, 6) << text;
            EXPECT_LE(outline.right - glyphs.right, 6) << text;
        }
    }
}

} // namespace
} // namespace tarvex_mapview::draw
