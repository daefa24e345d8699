/*
 * Draws exits, rooms, labels and shapes into a recording frame and checks the commands that come
 * out: their kind, order, points, colours and dashes. No pixels are involved, so a change in how
 * many commands a painter issues fails here even if the picture would look the same. The exit
 * tests build one entry, draw it with an empty map and pick the recorded commands by index. The
 * last test covers gathering: it compares what one reused RegionItems collects per level with what
 * the region visitors report for the same area, before and after a room is replaced.
 */
#include "paint/painters.hpp"

#include "map_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace tarvex_mapview::paint {
namespace {

using namespace tarvex_mapview::testing;
using canvas::RecordingFrame;
using Direction = map::Direction;

// Leaves the start position, start level and two_way at the defaults of ExitEntry. The expected
// points below therefore count from (0, 0), and a test that needs a two-way exit sets the flag
// itself.
maps::model::ExitEntry entry(Direction from, maps::model::ExitEntry::Destination to,
                             map::ExitStyle style = map::ExitStyle::Normal, bool secret = false) {
    maps::model::ExitEntry e;
    e.from_direction = from;
    e.destination = std::move(to);
    e.style = style;
    e.secret = secret;
    return e;
}

// Passes an empty AreaMap, so a link to another area cannot be resolved to a name here. The
// commands come back by value and outlive the local frame.
std::vector<RecordingFrame::Command> drawn(const maps::model::ExitEntry& e, bool editor = false,
                                           bool ghost = false) {
    ShapeFrame frame({100, 100});
    draw_exit(frame, maps::model::AreaMap{}, e, 1, editor, ghost);
    return frame.commands();
}

// A wrong index or a command of another kind throws, from at() or std::get, and so fails the test
// instead of reading a wrong object. The result refers into the vector, so callers keep the vector
// in a named variable while they use it.
template <typename T>
const T& nth(const std::vector<RecordingFrame::Command>& commands, std::size_t i) {
    return std::get<T>(commands.at(i));
}

TEST(ClipToRoomBox, EndsOnTheSlightlyLargerBox) {
    // The box reaches 0.3125 from the second point: 2 - 0.3125 = 1.6875. These values are exact in
    // binary, which is why plain equality works.
    EXPECT_EQ(clip_to_room_box({0.4F, 0}, {2, 0}), (element::Point{1.6875F, 0}));
    EXPECT_EQ(clip_to_room_box({2, -3}, {2, 0}), (element::Point{2, -0.3125F}));
    // Equal points give no direction to clip along; the point comes back unchanged.
    EXPECT_EQ(clip_to_room_box({1, 1}, {1, 1}), (element::Point{1, 1}));
    // A diagonal meets the corner.
    const element::Point corner = clip_to_room_box({0, 0}, {1, 1});
    // Both axes reach the box at once: 1 - 0.3125 = 0.6875.
    EXPECT_FLOAT_EQ(corner.x, 0.6875F);
    EXPECT_FLOAT_EQ(corner.y, 0.6875F);
}

TEST(LabelFontWeight, ByHundreds) {
    using W = element::FontWeight;
    // Weights go to the nearest hundred with halves going up, so 149 is still Thin (100) and 150
    // is ExtraLight (200). The ends are clamped: 0 gives the lightest weight and 1000 the
    // heaviest.
    for (const auto& [weight, expected] : {std::pair{0, W::Thin},
                                           {149, W::Thin},
                                           {150, W::ExtraLight},
                                           {449, W::Normal},
                                           {450, W::Medium},
                                           {700, W::Bold},
                                           {849, W::ExtraBold},
                                           {1000, W::Black}}) {
        EXPECT_EQ(label_font_weight(weight), expected) << weight;
    }
}

TEST(DrawExit, StubsLoopsAndMarkersByDirection) {
    using E = maps::model::ExitEntry;
    // With no destination, a diagonal or an In exit draws nothing at all, while the cardinal exit
    // below still gets its stub.
    EXPECT_TRUE(drawn(entry(Direction::Northeast, E::None{})).empty());
    EXPECT_TRUE(drawn(entry(Direction::In, E::None{})).empty());
    const auto north = drawn(entry(Direction::North, E::None{}));
    ASSERT_EQ(north.size(), 1U);
    const auto& stub = nth<RecordingFrame::StrokeCall>(north, 0);
    // One MoveTo and one LineTo. The stub is 0.4 long, and y grows downwards, so north ends at
    // -0.4.
    EXPECT_EQ(stub.path.segments().size(), 2U);
    EXPECT_EQ(std::get<canvas::Path::LineTo>(stub.path.segments()[1]).to,
              (element::Point{0, -0.4F}));
    EXPECT_EQ(stub.stroke.width, 1);
    EXPECT_TRUE(stub.stroke.dash.empty());

    const auto loop = drawn(entry(Direction::Down, E::SelfLoop{}));
    const auto& circle = std::get<canvas::Path::Circle>(
        nth<RecordingFrame::StrokeCall>(loop, 0).path.segments().at(0));
    EXPECT_EQ(circle.center, (element::Point{0, -0.4F})) << "circled north, like Up";
    EXPECT_FLOAT_EQ(circle.radius, 0.15F);

    // Up without a placeable room: the marker at the up corner.
    const auto up = drawn(entry(Direction::Up, E::None{}));
    const auto& triangle = nth<RecordingFrame::Fill>(up, 0);
    // The expected y is written as a difference because the comparison is exact; a literal -0.42F
    // could round to a neighbouring float.
    EXPECT_EQ(std::get<canvas::Path::MoveTo>(triangle.path.segments()[0]).to,
              (element::Point{0.34F, -0.34F - 0.08F}));
}

TEST(DrawExit, OtherAreasAreNamedOrUnknown) {
    using E = maps::model::ExitEntry;
    const auto commands = drawn(entry(Direction::East, E::OtherArea{area_id(7)}));
    // The stub comes first, then its dot, then the name. The indexes below depend on this order.
    ASSERT_EQ(commands.size(), 3U);
    const auto& text = nth<RecordingFrame::TextCall>(commands, 2).text;
    EXPECT_EQ(text.content, "(unknown area)");
    // The text starts 0.1 beyond the end of the 0.4 stub and runs away from the room, hence the
    // Start alignment.
    EXPECT_EQ(text.position, (element::Point{0.5F, 0}));
    EXPECT_EQ(text.align_x, element::Alignment::Start);
    EXPECT_FLOAT_EQ(text.size, 0.375F);
    // The stub ends in a dot.
    const auto& dot = std::get<canvas::Path::Circle>(
        nth<RecordingFrame::Fill>(commands, 1).path.segments().at(0));
    EXPECT_EQ(dot.center, (element::Point{0.4F, 0}));
    EXPECT_FLOAT_EQ(dot.radius, 0.075F);

    // Drawn together, each link out still ends in its dot.
    std::vector<maps::model::ExitEntry> links;
    for (const Direction direction : {Direction::East, Direction::Up, Direction::South}) {
        links.push_back(entry(direction, E::OtherArea{area_id(7)}));
        // The size is read after the push, so the links start at x = 3, 6 and 9, far enough apart
        // for each dot to be told from the others.
        links.back().from_x = static_cast<float>(links.size()) * 3;
    }
    // Pointers are taken only once the list is complete; a later push_back could move the entries
    // and leave the pointers dangling.
    std::vector<const maps::model::ExitEntry*> pointers;
    for (const auto& link : links)
        pointers.push_back(&link);
    ShapeFrame frame({100, 100});
    draw_exits(frame, maps::model::AreaMap{}, pointers, 1, false, false);
    std::vector<element::Point> dots;
    for (const auto& command : frame.commands()) {
        const auto* fill = std::get_if<RecordingFrame::Fill>(&command);
        if (fill == nullptr) continue;
        const auto* circle = std::get_if<canvas::Path::Circle>(&fill->path.segments().at(0));
        // Other fills may be in the frame, so a dot is recognised by being a circle of exactly the
        // dot's radius.
        if (circle != nullptr && circle->radius == 0.075F) dots.push_back(circle->center);
    }
    // The dots are compared in the order of the links. Each lies 0.4 from its start: east at 3 +
    // 0.4, and the Up link at (6, -0.4), so it is drawn northwards like a north link.
    EXPECT_EQ(dots, (std::vector<element::Point>{{3.4F, 0}, {6, -0.4F}, {9, 0.4F}}));

    const auto unknown = drawn(entry(Direction::North, E::Unknown{}));
    // The question mark and the caption are separate texts, at indexes 1 and 2. The caption sits
    // above a north stub, so its bottom edge is anchored.
    ASSERT_EQ(unknown.size(), 3U);
    EXPECT_EQ(nth<RecordingFrame::TextCall>(unknown, 1).text.content, "?");
    const auto& label = nth<RecordingFrame::TextCall>(unknown, 2).text;
    EXPECT_EQ(label.content, "Unknown map");
    EXPECT_EQ(label.align_y, element::Alignment::End);
    EXPECT_NEAR(label.color.a, 0.6, 1e-6);
}

TEST(DrawExit, SecretsAreMarkedInTheEditorOnly) {
    using E = maps::model::ExitEntry;
    // The destination has no direction of its own (Other), so no stub is expected at the far end.
    const E::SameLevel east_room{.to_direction = Direction::Other, .to_x = 2, .to_y = 0};
    const auto dashed =
        drawn(entry(Direction::East, east_room, map::ExitStyle::Dashed, true), true);
    // Stub, line, arrowhead.
    ASSERT_EQ(dashed.size(), 3U);
    // A dashed exit keeps the dashes of its style even when secret; here the secret shows in the
    // lowered alpha of 0.6.
    EXPECT_EQ(nth<RecordingFrame::StrokeCall>(dashed, 1).stroke.dash,
              (std::vector<float>{0.16F, 0.1F}));
    EXPECT_NEAR(std::get<element::Color>(nth<RecordingFrame::Fill>(dashed, 2).paint).a, 0.6, 1e-6);
    const auto normal =
        drawn(entry(Direction::East, east_room, map::ExitStyle::Normal, true), true);
    // A normal exit has no dashes of its own, so a secret one gets a pattern that differs from the
    // Dashed style above.
    EXPECT_EQ(nth<RecordingFrame::StrokeCall>(normal, 1).stroke.dash,
              (std::vector<float>{0.12F, 0.08F}));
    // The same secret entry without the editor flag: the line is solid, and with no change of
    // stroke between stub and line the two become a single command.
    const auto plain = drawn(entry(Direction::East, east_room, map::ExitStyle::Normal, true));
    ASSERT_EQ(plain.size(), 2U) << "the solid stub runs on into the line; the arrowhead";
    EXPECT_TRUE(nth<RecordingFrame::StrokeCall>(plain, 0).stroke.dash.empty());
    // The one-way line ends on the destination's box, the arrowhead's tip there.
    const auto& line = nth<RecordingFrame::StrokeCall>(plain, 0).path.segments();
    EXPECT_EQ(std::get<canvas::Path::MoveTo>(line[0]).to, (element::Point{0, 0}));
    EXPECT_EQ(std::get<canvas::Path::LineTo>(line[1]).to, (element::Point{2 - 0.3125F, 0}));
}

TEST(DrawExit, TwoWayRunsFromStubToStubAsOneLineWhenInLine) {
    using E = maps::model::ExitEntry;
    using Segment = std::pair<element::Point, element::Point>;
    // Each case lists the expected strokes in drawing order, as start and end points. The order of
    // the two ends matters too, because it decides where a dash pattern begins.
    struct Case {
        const char* name;
        map::ExitStyle style;
        float to_y;
        std::vector<Segment> lines;
    };
    // The rooms are at x = 0 and x = 2 with stubs of 0.4, so the line between the stubs runs from
    // 0.4 to 1.6. In the dashed case the far stub is listed from 2 back to 1.6, so its dashes
    // start at its own room. In the bend the far room is at y = 1, so the legs are not in line and
    // cannot be joined.
    const Case cases[] = {
        {"in line: centre to centre", map::ExitStyle::Normal, 0, {{{0, 0}, {2, 0}}}},
        {"dashes start again on each leg",
         map::ExitStyle::Dashed,
         0,
         {{{0, 0}, {0.4F, 0}}, {{0.4F, 0}, {1.6F, 0}}, {{2, 0}, {1.6F, 0}}}},
        {"a bend: the stubs and the line",
         map::ExitStyle::Normal,
         1,
         {{{0, 0}, {0.4F, 0}}, {{0.4F, 0}, {1.6F, 1}}, {{1.6F, 1}, {2, 1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        maps::model::ExitEntry e = entry(
            Direction::East,
            E::SameLevel{.to_direction = Direction::West, .to_x = 2, .to_y = c.to_y}, c.style);
        e.two_way = true;
        const auto commands = drawn(e);
        // Stops the test before the loop indexes past the recorded commands; an arrowhead would
        // add one more.
        ASSERT_EQ(commands.size(), c.lines.size()) << "no arrowhead";
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const auto& line = nth<RecordingFrame::StrokeCall>(commands, i).path.segments();
            EXPECT_EQ(std::get<canvas::Path::MoveTo>(line[0]).to, c.lines[i].first) << i;
            EXPECT_EQ(std::get<canvas::Path::LineTo>(line[1]).to, c.lines[i].second) << i;
        }
    }
}

TEST(DrawExit, LevelChangesAreFadingStubsOrCornerMarkers) {
    using E = maps::model::ExitEntry;
    const E::LevelChange upstairs{.to_level = 1};
    const auto stub = drawn(entry(Direction::North, upstairs));
    ASSERT_EQ(stub.size(), 1U);
    // The fade is a gradient paint on the stroke, so checking which alternative the variant holds
    // is enough.
    EXPECT_TRUE(std::holds_alternative<canvas::Gradient>(
        nth<RecordingFrame::StrokeCall>(stub, 0).stroke.paint));
    // The same exit drawn as a ghost gets a filled marker in place of the stub.
    const auto ghost = drawn(entry(Direction::North, upstairs), false, true);
    ASSERT_EQ(ghost.size(), 1U);
    EXPECT_TRUE(std::holds_alternative<RecordingFrame::Fill>(ghost[0])) << "a corner triangle";
}

TEST(DrawRoomAndItems, ColoursAndOptionalParts) {
    maps::model::IndexedRoom room = maps::model::new_indexed_room(1);
    ShapeFrame frame({100, 100});
    draw_room(frame, room, 0.5F, true);
    ASSERT_EQ(frame.commands().size(), 2U);
    const auto fill =
        std::get<element::Color>(nth<RecordingFrame::Fill>(frame.commands(), 0).paint);
    // A new room has no colour set and falls back to mid grey, 128 of 255.
    EXPECT_NEAR(fill.r, 128.0 / 255, 1e-6);
    EXPECT_NEAR(fill.a, 0.5, 1e-6);
    const auto& border = nth<RecordingFrame::StrokeCall>(frame.commands(), 1).stroke;
    // The border follows the opacity as well: at 0.5 its alpha comes out as 0.05.
    EXPECT_NEAR(std::get<element::Color>(border.paint).a, 0.05, 1e-6);
    EXPECT_EQ(border.width, 2);

    map::Label label = label_at(1, 0, 0, 2, 1);
    label.background_color = "nonsense";
    label.font_size = 16;
    ShapeFrame text_only({100, 100});
    draw_label(text_only, label, 1, false);
    // A background colour that cannot be parsed is skipped, leaving the text as the single
    // command.
    ASSERT_EQ(text_only.commands().size(), 1U);
    // Font size 16 becomes 0.4, a fortieth of it.
    EXPECT_FLOAT_EQ(nth<RecordingFrame::TextCall>(text_only.commands(), 0).text.size, 0.4F);

    map::Shape shape = shape_at(1, 0, 0, 1, 1);
    ShapeFrame nothing({100, 100});
    draw_shape(nothing, shape, 1, false);
    // A shape with neither a background nor a stroke colour draws nothing.
    EXPECT_TRUE(nothing.commands().empty());
    shape.background_color = "#123456";
    shape.stroke_color = "#ffffff";
    ShapeFrame fill_only({100, 100});
    draw_shape(fill_only, shape, 1, false);
    EXPECT_EQ(fill_only.commands().size(), 1U) << "no stroke at width 0";
}

TEST(RegionItems, GatherFindsWhatTheTreesFindWhetherOrNotTheRegionHoldsTheArea) {
    using maps::model::IndexedRoom;
    // Room 2 starts at x = 4 on level 0. Room 3 shares that x but is on level -1, so counting by x
    // on level 0 still finds room 2 alone.
    const map::AreaId id = area_id(1);
    const maps::model::AreaIndex original = maps::model::area_index_build(area_of(
        id, {room_at(1, 0, 0, 0, {exit_to(1, Direction::East, id, 2)}),
             room_at(2, 4, 0, 0, {exit_to(2, Direction::Down, id, 3)}), room_at(3, 4, 3, -1),
             room_at(4, -2, 5, 1, {exit_to(3, Direction::North, id, 9)}), room_at(5, 9, 9, 2)}));
    // A replaced room leaves a hole in the room list and its lines move in the line list.
    auto moved = std::make_shared<IndexedRoom>(maps::model::new_indexed_room(2));
    // The replacement has no exits, so the exit of the old room 2 must disappear together with its
    // old position.
    moved->x = 6;
    moved->y = -1;
    const maps::model::AreaIndex area = maps::model::area_index_replace_room(original, 2, moved);
    const MapRegion everywhere{{-100, -100}, {100, 100}};
    const auto room_at_level_0 = [](const RegionItems& items, float x) {
        return std::ranges::count(items.rooms_of(0), x, [](const RoomMark& m) { return m.at.x; });
    };

    // The reference result comes from the region visitors, filtered to one level. The pointers are
    // sorted because the two ways may find things in different orders; an entry found twice stays
    // twice and breaks the equality.
    const auto expected = [&](const MapRegion& region, std::int32_t level) {
        std::vector<const IndexedRoom*> rooms;
        visit_rooms_in_region(area, region, [&](const IndexedRoom& room) {
            if (room.level == level) rooms.push_back(&room);
        });
        std::vector<const maps::model::ExitEntry*> exits;
        visit_exits_in_region(area, region, [&](const maps::model::ExitEntry& entry) {
            if (entry.from_level == level) exits.push_back(&entry);
        });
        std::ranges::sort(rooms);
        std::ranges::sort(exits);
        return std::pair(rooms, exits);
    };
    struct Case {
        const char* name;
        MapRegion region;
    };
    // After the move the rooms span x from -2 to 9 and y from -1 to 9. The second region fits that
    // exactly; the third stops at x = 8.9 and leaves out room 5 at x = 9, so it no longer holds
    // the whole area.
    const Case cases[] = {
        {"far around the area", {{-100, -100}, {100, 100}}},
        {"the area's bounds exactly", {{-2, -1}, {9, 9}}},
        {"one room left out", {{-2, -1}, {8.9F, 9}}},
        {"a corner", {{3, -2}, {7, 4}}},
    };
    // One object serves every gather below, so leftovers from an earlier area, region or range of
    // levels would show up.
    RegionItems items;
    // A draw of the area before the write first: what it kept must not show after.
    items.gather(original, everywhere, -1, 1);
    EXPECT_EQ(room_at_level_0(items, 4), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        items.gather(area, c.region, -1, 1);
        std::size_t rooms_found = 0;
        // Goes one level beyond the gathered range of -1 to 1 on both sides; asking for those
        // levels must be allowed and give nothing.
        for (std::int32_t level = -2; level <= 2; ++level) {
            SCOPED_TRACE(level);
            std::vector<const IndexedRoom*> rooms;
            for (const RoomMark& mark : items.rooms_of(level)) {
                rooms.push_back(mark.room);
                // Marks carry copies of the room's position, colour and secret flag, which must
                // agree with the room they point to.
                EXPECT_EQ(mark.at, (element::Point{mark.room->x, mark.room->y}));
                EXPECT_TRUE(mark.rgba == mark.room->rgba());
                EXPECT_EQ(mark.is_secret, mark.room->is_secret);
            }
            // The two ends come from separate calls, so exits_of must hand out a view of the same
            // kept storage each time.
            std::vector<const maps::model::ExitEntry*> exits(items.exits_of(level).begin(),
                                                             items.exits_of(level).end());
            std::ranges::sort(rooms);
            std::ranges::sort(exits);
            // Levels that were not gathered expect a pair of empty lists, even though room 5
            // exists on level 2.
            const auto [want_rooms, want_exits] = level < -1 || level > 1
                                                      ? decltype(expected(c.region, 0)){}
                                                      : expected(c.region, level);
            EXPECT_EQ(rooms, want_rooms);
            EXPECT_EQ(exits, want_exits);
            rooms_found += rooms.size();
        }
        // Keeps a case from passing merely because both sides found nothing.
        EXPECT_GT(rooms_found, 0U);
    }
    items.gather(area, everywhere, -1, 1);
    EXPECT_EQ(items.rooms_of(0).size(), 2U) << "the moved room once, the old one gone";
    EXPECT_EQ(room_at_level_0(items, 4), 0);
    EXPECT_EQ(room_at_level_0(items, 6), 1);
    EXPECT_EQ(items.rooms_of(2).size(), 0U) << "outside the levels asked";
    // Both the area and the levels change at once here: room 2 is back at x = 4, and room 5 on
    // level 2 is now inside the range.
    items.gather(original, everywhere, 0, 2);
    EXPECT_EQ(room_at_level_0(items, 4), 1) << "back to the first area";
    EXPECT_EQ(items.rooms_of(2).size(), 1U);
}

} // namespace
} // namespace tarvex_mapview::paint
