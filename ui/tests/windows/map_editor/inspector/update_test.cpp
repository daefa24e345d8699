/*
 * Drives the inspector form by sending it messages and checks three places after each: the form's
 * texts, the stored map and the length of the undo stack. The fixture shows an area, selects items
 * and syncs the form from them; each test then sends edits through it and runs them to their end
 * before looking. The form and the map are checked apart because a refused text stays in the form
 * while the map keeps its old value. Undo steps are counted because some edits merge into one step
 * and others must not.
 */
#include "windows/map_editor/inspector/update.hpp"

#include "windows/map_editor/editor_fixture.hpp"
#include "windows/map_editor/inspector/load.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_ui::windows::map_editor::inspector::update_test {
namespace {

using testing::area_record;
using testing::EditorFixture;
using ::testing::ElementsAre;
using testing::exit_record;
using ::testing::HasSubstr;
using testing::room_at;
namespace im = inspector_message;
namespace view = tarvex_mapview::view;
namespace maps = tarvex_maps;
using view::MapItem;

const map::AreaId kTown = testing::area_id(1);
const map::AreaId kCaves = testing::area_id(2);

// "Town": room 1 tagged SHOP with two exits east (to 2, coloured) and north (nowhere); room 2
// red; room 3; a label and a shape. "Caves" with room 9.
std::vector<map::AreaWithDetails> town_and_caves() {
    // Room 1 and room 3 get no colour and room 2 gets red below, so a selection of rooms 1 and 2
    // has mixed colours.
    std::vector<map::RoomWithDetails> rooms{room_at(1, 0, 0, "Gate"), room_at(2, 1, 0, "Road"),
                                            room_at(3, 2, 0, "Inn")};
    rooms[0].tags = {"SHOP"};
    rooms[0].properties = {{"owner", "Ada", false}};
    map::Exit east = exit_record(1, map::Direction::East, kTown, 2, map::Direction::West);
    east.color = "#00ff00";
    east.path = "lane";
    map::Exit north = exit_record(2, map::Direction::North, kTown, 0, map::Direction::South);
    // The record comes with a full destination, so area, room number and direction are all reset
    // to make an exit that leads nowhere.
    north.to_area_id.reset();
    north.to_room_number.reset();
    north.to_direction.reset();
    rooms[0].exits = {east, north};
    rooms[1].color = "#ff0000";
    map::AreaWithDetails town = area_record(kTown, "Town", std::move(rooms));
    return {town, area_record(kCaves, "Caves", {room_at(9, 0, 0)})};
}

// Starts each test with the town shown and room 1 loaded in the form. The area has to be shown and
// finished before the pick, because the form is filled from the selection in the shown area.
struct InspectorFixture : EditorFixture {
    InspectorFixture() : EditorFixture(town_and_caves()) {
        finish(show(kTown));
        pick({MapItem::room(1)});
    }
    /// Selects the items as the canvas does, loading the form.
    void pick(std::vector<MapItem> items) {
        // Selecting alone leaves the form as it was; the sync is what reloads it. A test that
        // needs a form out of step with its selection calls select directly.
        select(std::move(items));
        inspector_sync(state);
    }
    Update type(std::string title) {
        return finished(send(Inspector{im::RoomFieldChanged{RoomField::Title, std::move(title)}}));
    }
    template <typename M> Update field(M message) { return finished(send(Inspector{message})); }
    // Merged edits leave this number unchanged, so a test can tell one step from two by comparing
    // it before and after.
    std::size_t steps() const { return state.history.undo.size(); }
    // Looks the exit up in the stored room, not in the form, so it shows what was really
    // committed. Call it again after each edit to see the new value.
    const maps::model::IndexedExit& exit_of(std::int32_t room, std::uint8_t id) {
        const auto stored = this->room(kTown, room);
        // A throwaway record turns the small number into a full exit id. Only its id is compared,
        // so the directions and room number given here don't matter.
        const auto found = std::ranges::find(
            stored->exits,
            exit_record(id, map::Direction::North, kTown, 0, map::Direction::North).id,
            &maps::model::IndexedExit::id);
        EXPECT_NE(found, stored->exits.end());
        return *found;
    }
    // Finds the form row of an exit by the number in the last byte of its id. Rows are ordered by
    // id and shift when one is deleted, so an index taken before a deletion must be looked up
    // again.
    std::size_t row_of(std::uint8_t id) {
        const auto& rows = state.inspector.exits;
        for (std::size_t row = 0; row < rows.size(); ++row) {
            if (rows[row].id.bytes[15] == id) return row;
        }
        ADD_FAILURE() << "no row of exit " << int{id};
        return 0;
    }
};

TEST(InspectorUpdate, ThreeLettersTypedAreThreeCommitsAndOneUndoStep) {
    InspectorFixture f;
    for (const char* text : {"G", "Ga", "Gar"}) {
        (void)f.type({text});
    }
    EXPECT_EQ(f.room(kTown, 1)->title(), "Gar");
    EXPECT_EQ(f.steps(), 1U);
    // One undo goes past "Ga" and "G" straight to "Gate", since the merged step keeps the title
    // from before the first letter.
    f.finish(f.key(canvas_action::Undo{}));
    EXPECT_EQ(f.room(kTown, 1)->title(), "Gate");
    EXPECT_EQ(f.state.inspector.title, "Gate") << "undo loads the form again";
}

TEST(InspectorUpdate, AnInvalidTextStaysInItsFieldAndCommitsNothing) {
    InspectorFixture f;
    (void)f.field(im::RoomFieldChanged{RoomField::Level, "12a"});
    // The whole text has to be a number: "12a" is kept for further typing, but the level stays 0
    // and does not become 12.
    EXPECT_EQ(f.state.inspector.level_text, "12a");
    EXPECT_EQ(f.room(kTown, 1)->level, 0);
    EXPECT_EQ(f.steps(), 0U);
    (void)f.field(im::RoomFieldChanged{RoomField::Level, "12"});
    EXPECT_EQ(f.room(kTown, 1)->level, 12);
    (void)f.field(im::RoomFieldChanged{RoomField::X, "inf"});
    EXPECT_EQ(f.room(kTown, 1)->x, 0) << "only finite numbers";
    (void)f.field(im::RoomFieldChanged{RoomField::X, "4"});
    (void)f.field(im::RoomFieldChanged{RoomField::Y, "5"});
    // The level edit is the first step and the two coordinates together the second. The refused
    // "12a" and "inf" added none.
    EXPECT_EQ(f.steps(), 2U) << "x and y of one room are one step";
    f.pick({MapItem::room(2)});
    (void)f.field(im::RoomFieldChanged{RoomField::X, "6"});
    EXPECT_EQ(f.steps(), 3U) << "another room is another step";
}

TEST(InspectorUpdate, SeveralRoomsTakeOnlyTheirSharedFields) {
    InspectorFixture f;
    f.pick({MapItem::room(1), MapItem::room(2)});
    // Room 1 has no colour and room 2 is red, and a missing colour counts as a different one.
    EXPECT_TRUE(f.state.inspector.mixed_color);
    (void)f.type({"Both"});
    (void)f.field(im::PropertyValueChanged{PropertyList::Room, 0, "x"});
    EXPECT_EQ(f.steps(), 0U) << "titles and properties are one room's";
    (void)f.field(im::DraftFieldChanged{DraftField::SelectionColor, ""});
    (void)f.field(im::ApplyBulkColor{});
    // An empty draft is a valid bulk value: it removes the red from room 2, which leaves both
    // rooms alike and so ends the mixed state.
    EXPECT_EQ(f.room(kTown, 2)->color(), "");
    EXPECT_FALSE(f.state.inspector.mixed_color);
    (void)f.field(im::DraftFieldChanged{DraftField::SelectionLevel, "3"});
    (void)f.field(im::ApplyBulkLevel{});
    (void)f.field(im::ApplyBulkLevel{});
    EXPECT_EQ(f.room(kTown, 1)->level, 3);
    // One step comes from the colour and two from the level. The second level edit sets 3 on rooms
    // that already have 3, yet it is recorded and not merged.
    EXPECT_EQ(f.steps(), 3U) << "every bulk edit is a step of its own";
}

TEST(InspectorUpdate, ThePickerOverTheSeveralRoomsColourAppliesToThemAll) {
    InspectorFixture f;
    f.pick({MapItem::room(1), MapItem::room(2)});
    (void)f.field(im::ToggleColorPicker{{ColorField::RoomsColor, 0}});
    ASSERT_TRUE(f.state.inspector.picker.has_value());
    (void)f.field(im::ColorPickerChanged{{.part = widgets::color_picker::PickerPart::Hue,
                                          .final = true,
                                          .first = 240,
                                          .second = 0}});
    // Hue has no effect on a colour without saturation, so moving it to 240 gives no blue.
    EXPECT_EQ(f.state.inspector.selection_color_text, "#808080")
        << "a grey start keeps a grey at any hue";
    // No ApplyBulkColor is sent here: the picker change, sent as final, writes the colour to both
    // rooms by itself.
    EXPECT_EQ(f.room(kTown, 1)->color(), "#808080");
    EXPECT_EQ(f.room(kTown, 2)->color(), "#808080");
}

TEST(InspectorUpdate, LabelAndShapeFieldsCommitOnlyValidValues) {
    InspectorFixture f;
    f.finish(
        f.canvas(view::editor_message::DrawItem{{0, 4, 2, 1}, view::DrawnItemKind::Label, false}));
    // The label just drawn is the last in the area's list. This copy keeps its first colour for
    // the comparison below.
    const map::Label label = f.area(kTown).labels.back();
    f.pick({MapItem::label(label.id)});
    (void)f.field(im::LabelFieldChanged{LabelField::Color, ""});
    EXPECT_EQ(f.area(kTown).labels.back().color, label.color) << "a label keeps a colour";
    (void)f.field(im::LabelFieldChanged{LabelField::Background, "#102030"});
    (void)f.field(im::LabelFieldChanged{LabelField::Background, ""});
    // Unlike the text colour, the background may be emptied. It is set to a real colour first so
    // that the clearing can be seen.
    EXPECT_EQ(f.area(kTown).labels.back().background_color, "");
    (void)f.field(im::LabelGeometryChanged{GeometryField::Width, "0"});
    // A width of 0 is raised to the smallest size, 0.1, and committed; it is not refused as a font
    // size of 0 is.
    EXPECT_EQ(f.area(kTown).labels.back().width, 0.1F);
    (void)f.field(im::LabelFieldChanged{LabelField::FontSize, "0"});
    // The refused 0 leaves the size the label was drawn with.
    EXPECT_EQ(f.area(kTown).labels.back().font_size, 16);

    f.finish(
        f.canvas(view::editor_message::DrawItem{{5, 5, 1, 1}, view::DrawnItemKind::Shape, false}));
    const map::Shape shape = f.area(kTown).shapes.back();
    f.pick({MapItem::shape(shape.id)});
    // Three ways to fail: a negative number, a text that parses as a float but is no number, and
    // an empty text. The width stays 0 after each.
    for (const char* text : {"-1", "nan", ""}) {
        (void)f.field(im::ShapeFieldChanged{ShapeField::StrokeWidth, text});
        EXPECT_EQ(f.area(kTown).shapes.back().stroke_width, 0) << text;
    }
    (void)f.field(im::ShapeFieldChanged{ShapeField::StrokeWidth, "2"});
    EXPECT_EQ(f.area(kTown).shapes.back().stroke_width, 2);
}

// Each text field keeps what is typed in its own place in the form and commits it to its own
// member of the map; a text it refuses stays in the form and leaves the map as it was.
TEST(InspectorUpdate, EachLabelAndShapeTextFieldKeepsAndCommitsItsOwnValue) {
    InspectorFixture f;
    f.finish(
        f.canvas(view::editor_message::DrawItem{{0, 4, 2, 1}, view::DrawnItemKind::Label, false}));
    f.finish(
        f.canvas(view::editor_message::DrawItem{{5, 5, 1, 1}, view::DrawnItemKind::Shape, false}));
    // Both lambdas read the area again at each call and return a copy, because a commit replaces
    // the values an earlier read would have shown.
    const auto label = [&f] { return f.area(kTown).labels.back(); };
    const auto shape = [&f] { return f.area(kTown).shapes.back(); };
    // std::to_string prints a float with six decimals, so 3 would read "3.000000" and never match
    // the typed "3".
    const auto whole = [](float value) { return std::to_string(static_cast<int>(value)); };
    // One row per field: the text to type, a text the field must refuse if there is one, the form
    // member that keeps the text and a reader for the stored value. The variant decides whether
    // the label or the shape is picked.
    struct Case {
        std::variant<LabelField, ShapeField> field;
        std::string typed;
        std::optional<std::string> refused;
        std::string InspectorState::*kept;
        std::function<std::string()> stored;
    };
    // The typed values all differ, so a field wired to another field's member shows up as a
    // mismatch. Label text has no refused value to try.
    const Case cases[] = {
        {LabelField::Text, "Old well", std::nullopt, &InspectorState::label_text,
         [&] { return label().text; }},
        {LabelField::Color, "#112233", "", &InspectorState::label_color_text,
         [&] { return label().color; }},
        {LabelField::Background, "#445566", "not a colour", &InspectorState::label_background_text,
         [&] { return label().background_color; }},
        {LabelField::FontSize, "20", "0", &InspectorState::font_size_text,
         [&] { return std::to_string(label().font_size); }},
        {LabelField::FontWeight, "700", "-1", &InspectorState::font_weight_text,
         [&] { return std::to_string(label().font_weight); }},
        {ShapeField::Fill, "#abcdef", "not a colour", &InspectorState::fill_text,
         [&] { return shape().background_color.value_or("none"); }},
        {ShapeField::Stroke, "#fedcba", "not a colour", &InspectorState::stroke_text,
         [&] { return shape().stroke_color.value_or("none"); }},
        {ShapeField::StrokeWidth, "3", "-3", &InspectorState::stroke_width_text,
         [&] { return whole(shape().stroke_width); }},
        {ShapeField::CornerRadius, "4", "-4", &InspectorState::corner_radius_text,
         [&] { return whole(shape().border_radius); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Picking before each send reloads the form from the map, so a refused text from one case
        // can't carry over into the next.
        const auto send = [&](const std::string& text) {
            if (const auto* field = std::get_if<LabelField>(&c.field)) {
                f.pick({MapItem::label(label().id)});
                return f.field(im::LabelFieldChanged{*field, text});
            }
            f.pick({MapItem::shape(shape().id)});
            return f.field(im::ShapeFieldChanged{std::get<ShapeField>(c.field), text});
        };
        (void)send(c.typed);
        EXPECT_EQ(f.state.inspector.*c.kept, c.typed);
        EXPECT_EQ(c.stored(), c.typed);
        if (!c.refused) continue;
        (void)send(*c.refused);
        // The form and the map now disagree on purpose: the form shows the refused text, the map
        // still holds the one typed before it.
        EXPECT_EQ(f.state.inspector.*c.kept, *c.refused);
        EXPECT_EQ(c.stored(), c.typed) << "refused: " << *c.refused;
    }
}

TEST(InspectorExitEdits, EachTextFieldOfAnExitCommitsItsOwnMember) {
    InspectorFixture f;
    // The index stays valid through the loop, because these edits change an exit's members but
    // neither add nor remove exits.
    const std::size_t east = f.row_of(1);
    const auto exit = [&f]() -> const maps::model::IndexedExit& { return f.exit_of(1, 1); };
    struct Case {
        ExitField field;
        std::string typed;
        std::optional<std::string> refused;
        std::string ExitRow::*kept;
        std::function<std::string()> stored;
    };
    // Path and command take free text and so have no refused value. The value_or fallbacks match
    // no typed text, so a missing member fails the comparison.
    const Case cases[] = {
        {ExitField::Room, "3", "3a", &ExitRow::room_number_text,
         [&] { return std::to_string(exit().to_room_number.value_or(-1)); }},
        {ExitField::Path, "north lane", std::nullopt, &ExitRow::path,
         [&] { return exit().path().value_or("none"); }},
        {ExitField::Command, "open gate", std::nullopt, &ExitRow::command,
         [&] { return exit().command().value_or("none"); }},
        {ExitField::Weight, "5", "heavy", &ExitRow::weight_text,
         [&] { return std::to_string(static_cast<int>(exit().weight)); }},
        {ExitField::Color, "#0000ff", "not a colour", &ExitRow::color_text,
         [&] { return exit().color().value_or("none"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        (void)f.field(im::ExitFieldChanged{east, c.field, c.typed});
        EXPECT_EQ(f.state.inspector.exits[east].*c.kept, c.typed);
        EXPECT_EQ(c.stored(), c.typed);
        if (!c.refused) continue;
        (void)f.field(im::ExitFieldChanged{east, c.field, *c.refused});
        EXPECT_EQ(f.state.inspector.exits[east].*c.kept, *c.refused);
        EXPECT_EQ(c.stored(), c.typed) << "refused: " << *c.refused;
    }
}

TEST(InspectorUpdate, PropertiesAddedRemovedAndUndone) {
    InspectorFixture f;
    (void)f.field(im::DraftFieldChanged{DraftField::NewPropertyName, "   "});
    (void)f.field(im::DraftFieldChanged{DraftField::NewPropertyValue, "v"});
    (void)f.field(im::AddProperty{PropertyList::Room});
    // A name of spaces only is blank after trimming. The drafts are kept, so the value "v" can be
    // used by the next attempt without typing it again.
    EXPECT_EQ(f.state.inspector.new_property_value, "v") << "a blank name adds nothing";
    EXPECT_EQ(f.steps(), 0U);
    (void)f.field(im::DraftFieldChanged{DraftField::NewPropertyName, " guard "});
    (void)f.field(im::AddProperty{PropertyList::Room});
    // The name is stored trimmed, " guard " becoming "guard", and the value is the one left over
    // from the blank attempt.
    EXPECT_EQ(maps::model::room_property_get(*f.room(kTown, 1), "guard"), "v");
    ASSERT_EQ(f.state.inspector.properties.size(), 2U);
    EXPECT_EQ(f.state.inspector.properties[0].name, "guard") << "sorted by name";
    EXPECT_TRUE(f.state.inspector.new_property_name.empty());
    // With no room selected a removed row only leaves the list.
    f.state.view->selection.clear();
    (void)f.field(im::RemoveProperty{PropertyList::Room, 1});
    EXPECT_EQ(f.state.inspector.properties.size(), 1U);
    // Row 1 was "owner", since "guard" sorts before it. The row is gone from the form, but with no
    // room to edit the map keeps the property.
    EXPECT_TRUE(maps::model::room_property_get(*f.room(kTown, 1), "owner").has_value());
}

TEST(InspectorUpdate, AreaPropertiesAreAddedChangedAndRemovedOnTheShownArea) {
    InspectorFixture f;
    // With nothing selected the form describes the area itself.
    f.pick({});
    const auto climate = [&f] { return maps::model::area_property_get(f.area(kTown), "climate"); };
    (void)f.field(im::DraftFieldChanged{DraftField::NewAreaPropertyName, " climate "});
    (void)f.field(im::DraftFieldChanged{DraftField::NewAreaPropertyValue, "cold"});
    (void)f.field(im::AddProperty{PropertyList::Area});
    EXPECT_EQ(climate(), "cold");
    // The list named in the message decides where a property goes, so the area's property must not
    // turn up on a room.
    EXPECT_FALSE(maps::model::room_property_get(*f.room(kTown, 1), "climate").has_value());
    ASSERT_EQ(f.state.inspector.area_properties.size(), 1U);
    // Both drafts are emptied once the property is added, ready for the next one.
    EXPECT_TRUE(f.state.inspector.new_area_property_name.empty());
    EXPECT_TRUE(f.state.inspector.new_area_property_value.empty());
    (void)f.field(im::PropertyValueChanged{PropertyList::Area, 0, "mild"});
    EXPECT_EQ(climate(), "mild");
    (void)f.field(im::RemoveProperty{PropertyList::Area, 0});
    EXPECT_FALSE(climate().has_value());
    EXPECT_TRUE(f.state.inspector.area_properties.empty());
    EXPECT_TRUE(maps::model::room_property_get(*f.room(kTown, 1), "owner").has_value())
        << "the room's properties stay";
}

TEST(InspectorUpdate, TagsAreAddedInTheirStoredForm) {
    InspectorFixture f;
    (void)f.field(im::DraftFieldChanged{DraftField::NewTag, "shop"});
    (void)f.field(im::AddTag{"shop"});
    // The text is put in upper case before the check for duplicates, so "shop" meets the existing
    // SHOP. Nothing is recorded, but the draft is still cleared.
    EXPECT_EQ(f.steps(), 0U) << "the room is tagged SHOP already";
    EXPECT_TRUE(f.state.inspector.new_tag.empty());
    (void)f.field(im::DraftFieldChanged{DraftField::NewTag, " inn"});
    (void)f.field(im::AddTag{" inn"});
    // " inn" is trimmed and put in upper case, then sorted in before SHOP.
    EXPECT_THAT(f.state.inspector.tags, ElementsAre("INN", "SHOP"));
    EXPECT_TRUE(f.state.inspector.new_tag.empty());
    (void)f.field(im::RemoveTag{"shop"});
    // Removal goes through the same stored form, so "shop" takes away SHOP.
    EXPECT_THAT(f.state.inspector.tags, ElementsAre("INN"));
    EXPECT_EQ(f.room(kTown, 1)->tags(), (std::set<std::string>{"INN"}));
}

TEST(InspectorExitEdits, FlagsMergeIntoOneStepPerExitAndDestinationsIntoAnother) {
    InspectorFixture f;
    const std::size_t east = f.row_of(1);
    const std::size_t north = f.row_of(2);
    (void)f.field(im::ExitFlagToggled{east, im::ExitFlag::Hidden, true});
    (void)f.field(im::ExitFlagToggled{east, im::ExitFlag::Locked, true});
    // Two different flags of one exit share a step; the exit decides the merging, not the flag.
    EXPECT_EQ(f.steps(), 1U);
    (void)f.field(im::ExitFlagToggled{north, im::ExitFlag::Hidden, true});
    EXPECT_EQ(f.steps(), 2U) << "another exit, another step";
    (void)f.field(im::ExitToAreaChanged{north, kCaves});
    (void)f.field(im::ExitFieldChanged{north, ExitField::Room, "9"});
    (void)f.field(im::ExitDirectionChanged{north, im::ExitEnd::To, map::Direction::Down});
    // Area, room number and direction merge into one destination step, kept apart from the flag
    // step of the same exit just before it.
    EXPECT_EQ(f.steps(), 3U);
    EXPECT_EQ(f.exit_of(1, 2).to_area_id, kCaves);
    EXPECT_EQ(f.exit_of(1, 2).to_room_number, 9);
    // Undo runs backwards through the three steps: first the destination of the north exit, then
    // its hidden flag, then both flags of the east exit.
    f.finish(f.key(canvas_action::Undo{}));
    EXPECT_FALSE(f.exit_of(1, 2).to_room_number.has_value()) << "one step back";
    f.finish(f.key(canvas_action::Undo{}));
    f.finish(f.key(canvas_action::Undo{}));
    EXPECT_FALSE(f.exit_of(1, 1).is_hidden);
    EXPECT_FALSE(f.exit_of(1, 1).is_locked);
}

TEST(InspectorExitEdits, ClearingTheRoomTextClearsTheDestinationAndLettersChangeOnlyTheText) {
    InspectorFixture f;
    const std::size_t east = f.row_of(1);
    (void)f.field(im::ExitFieldChanged{east, ExitField::Room, "x"});
    EXPECT_EQ(f.state.inspector.exits[east].room_number_text, "x");
    EXPECT_EQ(f.steps(), 0U);
    (void)f.field(im::ExitFieldChanged{east, ExitField::Room, "  "});
    // Spaces alone count as an empty text, and that is a command to clear, not a refused number.
    // All three parts of the destination go together, so no half destination is left.
    EXPECT_FALSE(f.exit_of(1, 1).to_room_number.has_value());
    EXPECT_FALSE(f.exit_of(1, 1).to_area_id.has_value());
    EXPECT_FALSE(f.exit_of(1, 1).to_direction.has_value());
    // The commit carries the exit's other values along, so clearing the destination must not drop
    // its path.
    EXPECT_EQ(f.exit_of(1, 1).path(), "lane") << "the rest is restated";
}

TEST(InspectorExitEdits, EmptyingThePathClearsItAndSameValuesStillRecord) {
    InspectorFixture f;
    const std::size_t east = f.row_of(1);
    (void)f.field(im::ExitFieldChanged{east, ExitField::Path, ""});
    // An emptied path is stored as no path at all, not as an empty string.
    EXPECT_FALSE(f.exit_of(1, 1).path().has_value());
    (void)f.field(im::ExitDirectionChanged{east, im::ExitEnd::From, map::Direction::East});
    EXPECT_EQ(f.steps(), 2U) << "the direction the exit has records all the same";
    (void)f.field(im::ExitFieldChanged{east, ExitField::Color, ""});
    (void)f.field(im::RoomFieldChanged{RoomField::Color, "#0000ff"});
    // The four steps are path, direction, exit colour and room colour. The last two both concern a
    // colour but belong to different things, so they don't merge.
    EXPECT_EQ(f.steps(), 4U) << "an exit's colour and the room's are two steps";
    EXPECT_FALSE(f.exit_of(1, 1).color().has_value());
    (void)f.field(im::ExitFieldChanged{east, ExitField::Weight, "nan"});
    (void)f.field(im::ExitFieldChanged{7, ExitField::Path, "nowhere"});
    // "nan" is refused as a weight, and row 7 lies beyond the two rows of the form.
    EXPECT_EQ(f.steps(), 4U) << "no number, no row: nothing";
}

TEST(InspectorExitEdits, AnExitIntoAnUnsharedMapIsNotDeleted) {
    InspectorFixture f;
    // The flag is set by hand on the form row, which is where the deletion looks for it.
    f.state.inspector.exits[f.row_of(2)].target_unknown = true;
    (void)f.field(im::DeleteExit{f.row_of(2)});
    // Both the form row and the stored exit must survive, or the form would show something other
    // than the map.
    EXPECT_EQ(f.state.inspector.exits.size(), 2U);
    EXPECT_EQ(f.room(kTown, 1)->exits.size(), 2U);
    (void)f.field(im::DeleteExit{f.row_of(1)});
    // The other exit, whose target is known, can be deleted, so the refusal is for the marked row
    // alone.
    EXPECT_EQ(f.room(kTown, 1)->exits.size(), 1U);
    (void)f.field(im::AddExit{});
    ASSERT_EQ(f.room(kTown, 1)->exits.size(), 2U);
    // A new exit is appended after the one left and starts with the direction Special until
    // another is chosen.
    EXPECT_EQ(f.room(kTown, 1)->exits.back().from_direction, map::Direction::Special);
}

TEST(InspectorExitEdits, NothingIsRecordedWithoutOneSelectedRoomOrOnAViewOnlyMap) {
    InspectorFixture f;
    const std::size_t east = f.row_of(1);
    // Uses select and not pick, so the form still holds the exit rows of room 1 while two rooms
    // are selected. The edit has to be turned down because of the selection, not for want of a
    // row.
    f.select({MapItem::room(1), MapItem::room(2)});
    (void)f.field(im::ExitFlagToggled{east, im::ExitFlag::Hidden, true});
    EXPECT_EQ(f.steps(), 0U);
    // Back to one selected room, so that only the missing edit right can stop the next edit.
    f.pick({MapItem::room(1)});
    // Snapshots are shared and constant, so the right to edit is taken away on a copy of the area
    // that is then published in a new snapshot.
    auto index = std::make_shared<maps::model::AreaIndex>(f.area(kTown));
    index->access = map::AreaAccess{.can_edit = false};
    auto current = f.mapper().snapshot();
    // Publishing must succeed, or the edit below would run against the map that can still be
    // edited.
    ASSERT_TRUE(
        f.mapper().publish(current, std::make_shared<const maps::model::MapperSnapshot>(
                                        maps::model::mapper_commit(*current, kTown, index))));
    (void)tarvex_ui::testing::take_log_lines();
    (void)f.field(im::ExitFlagToggled{east, im::ExitFlag::Hidden, true});
    EXPECT_EQ(f.steps(), 0U);
    // Earlier log lines were taken out just before the edit, so this edit alone must account for
    // the one line found.
    EXPECT_THAT(
        tarvex_ui::testing::take_log_lines(),
        ElementsAre(HasSubstr("map editor: ignoring mutation — the active area is view-only")));
}

TEST(InspectorForm, LoadsWhatIsSelectedAndClosesThePicker) {
    InspectorFixture f;
    const auto& rows = f.state.inspector.exits;
    ASSERT_EQ(rows.size(), 2U);
    // The fixture stores the east exit before the north one, and the rows follow the ids.
    EXPECT_LT(rows[0].id, rows[1].id) << "exits by id, whatever the room's order";
    // A whole weight is shown without decimals.
    EXPECT_EQ(rows[f.row_of(1)].weight_text, "1");
    EXPECT_EQ(rows[f.row_of(1)].color_text, "#00ff00");
    EXPECT_THAT(f.state.inspector.known_tags, ElementsAre("SHOP"));
    (void)f.field(im::ToggleColorPicker{{ColorField::RoomColor, 0}});
    EXPECT_TRUE(f.state.inspector.picker.has_value());
    // Row 2 is one past the last of the two rows, and asking for its colour gives an empty text.
    EXPECT_EQ(inspector_color_text(f.state.inspector, {ColorField::ExitColor, 2}), "");
    // A sync closes the picker even though the selection has not changed.
    inspector_sync(f.state);
    EXPECT_FALSE(f.state.inspector.picker.has_value());

    // A room and a label together count as several items, so the colour goes to the bulk draft.
    // Only one room is among them, so nothing can be mixed.
    f.pick({MapItem::room(2), MapItem::label(tarvex_platform::uuid::Uuid{})});
    EXPECT_EQ(f.state.inspector.selection_color_text, "#ff0000")
        << "several items: the rooms among them";
    EXPECT_FALSE(f.state.inspector.mixed_color);
    // The town has no room 77; the title must come out empty and not keep an earlier room's text.
    f.pick({MapItem::room(77)});
    EXPECT_TRUE(f.state.inspector.title.empty());
    f.pick({});
    ASSERT_EQ(f.state.inspector.area_properties.size(), 0U);
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::inspector::update_test
