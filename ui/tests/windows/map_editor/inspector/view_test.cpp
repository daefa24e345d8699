/*
 * Builds the area inspector from an editor state and checks what it offers for each kind of
 * selection. Most tests look only at the element tree: a fixture loads areas, shows one, selects
 * items and syncs the inspector, then the tree is searched for texts and ids. The tests about size
 * go further and reconcile the tree into real Qt widgets under a host, because heights and widths
 * exist only after layout. Inspector fields are often written straight into the state, so the view
 * must be built again after each write.
 */
#include "windows/map_editor/inspector/view.hpp"

#include "element/inspect.hpp"
#include "fonts/embedded_fonts.hpp"
#include "reconcile/reconciler.hpp"
#include "support/looks.hpp"
#include "windows/map_editor/editor_fixture.hpp"
#include "windows/map_editor/inspector/update.hpp"
#include "windows/map_editor/view.hpp"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QScrollBar>
#include <QWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarvex_ui::windows::map_editor::inspector::view_test {

using tarvex_ui::testing::default_looks;
using tarvex_ui::testing::editor_look;

namespace {

using testing::area_record;
using ::testing::Contains;
using testing::EditorFixture;
using ::testing::ElementsAre;
using testing::exit_record;
using ::testing::Not;
using testing::room_at;
namespace element = tarvex_toolkit::element;
namespace im = inspector_message;
using tarvex_mapview::view::MapItem;

// Ids 1 to 4 are the areas that tests may load. Id 9, used further down, is never loaded and so
// stands for an area the user cannot see.
const map::AreaId kTown = testing::area_id(1);
const map::AreaId kCopy = testing::area_id(2);
const map::AreaId kShared = testing::area_id(3);
const map::AreaId kOther = testing::area_id(4);

// Builds a fresh view on each call, so a change to the state shows in the next call but not in a
// vector taken earlier.
std::vector<std::string> texts_of(const State& state) {
    return element::texts(area_inspector_view(state, editor_look()));
}

bool has_id(const State& state, std::string_view id) {
    return static_cast<bool>(element::find_by_id(area_inspector_view(state, editor_look()), id));
}

struct ViewFixture : EditorFixture {
    explicit ViewFixture(std::vector<map::AreaWithDetails> areas)
        : EditorFixture(std::move(areas)) {}
    // The order matters: the area must be shown before its items are selected, and the sync comes
    // last so that the fields are filled from the new selection.
    void pick(const map::AreaId& area, std::vector<MapItem> items) {
        finish(show(area));
        select(std::move(items));
        inspector_sync(state);
    }
};

// The program's own font, whose lines are spaced wider than their height.
QFont program_font() {
    // fromRawData does not copy, so the bytes of the embedded fonts must stay alive for as long as
    // Qt uses the fonts.
    for (const auto& file : tarvex_theme::fonts::program_fonts()) {
        (void)QFontDatabase::addApplicationFontFromData(
            QByteArray::fromRawData(file.bytes.data(), static_cast<qsizetype>(file.bytes.size())));
    }
    // The size is set in pixels, so the measured widths and heights do not depend on the screen's
    // resolution.
    QFont font("Geist");
    font.setPixelSize(16);
    return font;
}

// Lets reconciled widgets take their places.
void settle() {
    // Handling one layout event can post another for a parent or child, so a single pass may leave
    // sizes unfinished. The fixed number of rounds keeps the wait bounded.
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

TEST(InspectorView, WithoutAShownAreaItSaysSo) {
    EditorFixture f;
    // ElementsAre demands this one text and nothing else, so no section may show beside it.
    EXPECT_THAT(texts_of(f.state), ElementsAre("No area selected"));
}

TEST(InspectorView, ItsFieldsScrollInAPaneAsTallAsTheInspector) {
    // A scrollable as tall as its content stops at the toolkit's default height, cutting the
    // room's fields off under a scroll bar.
    EditorFixture f;
    const element::Element<Message> view = area_inspector_view(f.state, editor_look());
    const auto scroll = element::find_first(
        view, [](const element::Node& node) { return node.kind() == element::Kind::Scrollable; });
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll.node()->height, element::fill);
    EXPECT_EQ(scroll.node()->width, element::fill);
}

TEST(InspectorView, TheAreaSectionCountsRoomsAndShowsWhereACopyCameFrom) {
    // The copy names the town as its source at revision 12345, which differs from the revision the
    // town's record carries. That difference is what brings up the note about a changed source.
    map::AreaWithDetails town = area_record(kTown, "Town", {room_at(1, 0, 0)});
    map::AreaWithDetails copy = area_record(kCopy, "Town copy", {room_at(1, 0, 0)});
    copy.area.copied_from_area_id = kTown;
    copy.area.copied_from_rev = 12345;
    // 19,000 days after 1970-01-01 is 2022-01-08, the date expected in the text below.
    copy.area.copied_at = tarvex_platform::date_time::UtcTime{} + std::chrono::days(19'000);
    ViewFixture f({town, copy});
    f.pick(kTown, {});
    EXPECT_THAT(texts_of(f.state), Contains("1 rooms \u00b7 level 0"));
    EXPECT_THAT(texts_of(f.state), Contains("Copies of this map"));
    f.pick(kCopy, {});
    const auto texts = texts_of(f.state);
    const std::string copied = "Copied from \u201cTown\u201d at rev 12345 on 2022-01-08";
    EXPECT_THAT(texts, Contains(::testing::StartsWith(copied)));
    EXPECT_THAT(texts, Contains(::testing::HasSubstr("(source has changed since)")))
        << "the source's revision moved on since the copy";
    EXPECT_THAT(texts, Contains("Town copy (this map)"));
    // Both copies active: each row offers to use only it.
    EXPECT_TRUE(has_id(f.state, "map-editor-inspector-use-only-" +
                                    tarvex_platform::uuid::format_uuid(kTown)));
    EXPECT_TRUE(has_id(f.state, "map-editor-inspector-use-only-" +
                                    tarvex_platform::uuid::format_uuid(kCopy)));
    // Finishing the update runs its task, so the view is read after the change has taken effect.
    // The town is then inactive and still offers the switch back.
    f.finish(f.send(area_list::UseOnlyArea{kCopy}));
    EXPECT_FALSE(has_id(f.state, "map-editor-inspector-use-only-" +
                                     tarvex_platform::uuid::format_uuid(kCopy)))
        << "the one active copy offers nothing";
    EXPECT_TRUE(has_id(f.state, "map-editor-inspector-use-only-" +
                                    tarvex_platform::uuid::format_uuid(kTown)));
}

// A view-only area gets plain text in place of a form. The room is given one exit for each way a
// destination can be worded, and properties out of name order, so that one summary covers all of
// these.
TEST(InspectorView, AMapSharedForViewingOnlyShowsItsSummaryWhateverIsSelected) {
    map::AreaWithDetails shared = area_record(kShared, "Caves", {room_at(1, 3, -2.5F)});
    shared.area.access = map::AreaAccess{.can_edit = false};
    shared.area.owner_nickname = "Bea";
    map::Exit unknown;
    unknown.id.bytes[0] = 1;
    unknown.from_direction = map::Direction::North;
    unknown.to_unknown = true;
    map::Exit to_other = exit_record(2, map::Direction::East, kOther, 12, map::Direction::West);
    // Area 9 is not loaded, so no name can be found for it and the summary falls back to "another
    // area". The exit to kOther has both a name and a room number, giving "Caverns, room 12".
    map::Exit to_missing =
        exit_record(3, map::Direction::West, testing::area_id(9), 0, map::Direction::East);
    to_missing.to_room_number.reset();
    // No target area, no room and no unknown mark: this exit leads nowhere.
    map::Exit nowhere;
    nowhere.id.bytes[0] = 4;
    nowhere.from_direction = map::Direction::Up;
    shared.rooms[0].exits = {unknown, to_other, to_missing, nowhere};
    // Stored as b, a, c, so finding a before b shows that the view sorts them.
    shared.rooms[0].properties = {{"b", "1", false}, {"a", "2", false}, {"c", "0", false}};
    map::Shape shape;
    shape.id.bytes[0] = 7;
    shape.width = 10;
    shape.height = 4;
    shape.x = 3;
    shape.y = -2.5F;
    shared.shapes = {shape};
    // The other area is loaded so that the exit to it can be shown by name.
    ViewFixture f({area_record(kOther, "Caverns")});
    f.put(shared);
    f.pick(kShared, {MapItem::room(1)});
    const auto texts = texts_of(f.state);
    EXPECT_THAT(texts, Contains("Shared by Bea \u2014 view only."));
    // Coordinates are written with one decimal even when whole, so x = 3 becomes "3.0". The
    // shape's size further down is written without one, as "10×4".
    EXPECT_THAT(texts, Contains("Level 0 \u00b7 (3.0, -2.5)"));
    EXPECT_THAT(texts, Contains("North \u2192 Unknown map"));
    EXPECT_THAT(texts, Contains("East \u2192 Caverns, room 12"));
    EXPECT_THAT(texts, Contains("West \u2192 another area"));
    EXPECT_THAT(texts, Contains("Up \u2192 nowhere"));
    const auto a = std::ranges::find(texts, "a: 2");
    const auto b = std::ranges::find(texts, "b: 1");
    ASSERT_NE(a, texts.end());
    EXPECT_LT(a, b) << "properties by name";
    EXPECT_FALSE(has_id(f.state, "map-editor-inspector-title")) << "no field to edit";
    f.pick(kShared, {MapItem::shape(shape.id)});
    EXPECT_THAT(texts_of(f.state), Contains("10\u00d74 at (3.0, -2.5)"));
    // With more than one item selected the summary is only a count, whatever the kinds.
    f.pick(kShared, {MapItem::shape(shape.id), MapItem::room(1)});
    EXPECT_THAT(texts_of(f.state), Contains("2 entities selected"));
}

// A town whose first room has the awkward cases. Its tag SHOP differs from room 2's "shop" only by
// letter case. Its exits are an unknown one at index 0 and an ordinary one to room 2 at index 1;
// widget ids such as "exit-1-target" use these indexes, so their order must stay.
map::AreaWithDetails room_town() {
    std::vector<map::RoomWithDetails> rooms{room_at(1, 0, 0, "Gate"), room_at(2, 1, 0)};
    rooms[0].tags = {"SHOP"};
    rooms[1].tags = {"BANK", "shop"};
    map::Exit unknown;
    unknown.id.bytes[0] = 1;
    unknown.to_unknown = true;
    rooms[0].exits = {unknown,
                      exit_record(2, map::Direction::East, kTown, 2, map::Direction::West)};
    return area_record(kTown, "Town", std::move(rooms));
}

// Suggested tags are those found in the area that the room itself lacks, compared by exact
// letters. Room 1 has SHOP, so room 2's BANK and shop are offered and SHOP is not.
TEST(InspectorView, OneRoomShowsItsFormWithInvalidMarksAndSuggestions) {
    ViewFixture f({room_town(), area_record(kOther, "alpha"), area_record(kCopy, "Beta")});
    f.pick(kTown, {MapItem::room(1)});
    const auto texts = texts_of(f.state);
    EXPECT_THAT(texts, Contains("Room #1"));
    EXPECT_THAT(texts, Not(Contains("1 rooms \u00b7 level 0"))) << "the room alone";
    EXPECT_THAT(texts, Contains("In this area:"));
    EXPECT_THAT(texts, Contains("+ BANK"));
    EXPECT_THAT(texts, Contains("+ shop")) << "tags differ by letter case";
    EXPECT_THAT(texts, Not(Contains("+ SHOP")));
    EXPECT_THAT(texts, Contains("Leads to a map that wasn't shared with you."));
    // An exit to an unknown map cannot be deleted or given a room here, but its other settings,
    // such as hidden, stay open to editing.
    EXPECT_FALSE(has_id(f.state, "map-editor-inspector-exit-0-delete"));
    EXPECT_FALSE(has_id(f.state, "map-editor-inspector-exit-0-room"));
    EXPECT_TRUE(has_id(f.state, "map-editor-inspector-exit-0-hidden"));
    EXPECT_TRUE(has_id(f.state, "map-editor-inspector-exit-1-delete"));
    // The tree is kept in a local variable for as long as the properties found in it are read.
    const auto tree = area_inspector_view(f.state, editor_look());
    const auto* targets = element::find_by_id(tree, "map-editor-inspector-exit-1-target")
                              .props<element::PickListProps>();
    ASSERT_NE(targets, nullptr);
    // The names are ordered without regard to case. Plain byte order would put "alpha" last, after
    // "Beta" and "Town".
    EXPECT_THAT(targets->options, ElementsAre("alpha", "Beta", "Town"));
    EXPECT_EQ(targets->selected, "Town");

    struct Case {
        const char* level;
        bool invalid;
    };
    // These follow the integer parser's rules: a sign is accepted, while empty text or a leading
    // space is not.
    constexpr Case kCases[] = {{"", true}, {"-0", false}, {"+7", false}, {" 7", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.level);
        f.state.inspector.level_text = c.level;
        // Counting the marks, not just finding one, also shows that no other field of the form is
        // marked.
        const auto marks = std::ranges::count(texts_of(f.state), "invalid value");
        EXPECT_EQ(marks, c.invalid ? 1 : 0);
    }
    // The level is made valid again first, so that a mark could only come from the colour.
    f.state.inspector.level_text = "0";
    f.state.inspector.color_text = "";
    EXPECT_THAT(texts_of(f.state), Not(Contains("invalid value"))) << "no colour is a colour";
}

// The description grows with its text: placed in the pane, it has nothing to scroll.
TEST(InspectorView, TheRoomDescriptionIsAsTallAsItsText) {
    // Only real widgets can show this, since the height depends on the font's line spacing and on
    // layout.
    ViewFixture f({room_town()});
    f.pick(kTown, {MapItem::room(1)});
    // Declared before the reconciler, so it is destroyed after it.
    QWidget host;
    host.setFont(program_font());
    host.resize(230, 760);
    // Messages from the widgets are dropped; the state changes only where the test writes to it.
    tarvex_toolkit::reconcile::Reconciler reconciler(host, [](element::AnyMessage) {});
    // A child of a hidden window is never visible, so without this the scroll bar check would pass
    // whatever the height.
    host.show();
    // The same reconciler takes each text in turn, so the description must also grow when an
    // existing view is updated.
    for (const std::string description : {"", "one line", "first\nsecond\nthird"}) {
        SCOPED_TRACE(description);
        f.state.inspector.description = tarvex_toolkit::editor::Content(description);
        reconciler.reconcile(
            element::Element<Message>(area_inspector_view(f.state, editor_look())).shared_node());
        settle();
        // The cast gives null both for a missing widget and for one that cannot scroll, and the
        // assertion below catches either.
        auto* editor = dynamic_cast<QAbstractScrollArea*>(
            reconciler.widget_by_id("map-editor-inspector-description"));
        ASSERT_NE(editor, nullptr);
        EXPECT_GE(editor->height(), editor->sizeHint().height());
        EXPECT_FALSE(editor->verticalScrollBar()->isVisible())
            << "a viewport of " << editor->viewport()->height() << " pixels";
    }
}

// The picker is opened for the exit at index 1 by a message, then closed by the message that
// exit's own swatch carries. This ties the field and index in the swatch to those of the open
// picker: had they differed, the press would not have closed it.
TEST(InspectorView, TheColourPickerOpensUnderItsOwnField) {
    ViewFixture f({room_town()});
    f.pick(kTown, {MapItem::room(1)});
    (void)f.send(Inspector{im::ToggleColorPicker{{ColorField::ExitColor, 1}}});
    const auto tree = area_inspector_view(f.state, editor_look());
    // The picker is recognised by its canvas, since it is drawn on one.
    const auto canvases = element::find_all(tree, [](const element::Node& node) {
        return std::holds_alternative<element::CanvasProps>(node.props);
    });
    EXPECT_FALSE(canvases.empty()) << "the picker shows";
    const auto swatch = element::find_by_id(tree, "map-editor-inspector-exit-1-swatch");
    const auto pressed = swatch.message();
    ASSERT_TRUE(pressed.has_value());
    (void)f.send(*pressed);
    EXPECT_FALSE(f.state.inspector.picker.has_value()) << "a second press closes it";
}

// The bulk form sets values on rooms, so its colour and level fields need at least one room in the
// selection. Labels and shapes alone do not bring them up.
TEST(InspectorView, SeveralItemsOfferTheRoomFieldsOnlyWithARoomAmongThem) {
    ViewFixture f({room_town()});
    f.pick(kTown, {MapItem::room(1), MapItem::room(2)});
    auto texts = texts_of(f.state);
    EXPECT_THAT(texts, Contains("2 selected"));
    EXPECT_THAT(texts, Contains("2 rooms, 0 labels, 0 shapes"));
    const auto tree = area_inspector_view(f.state, editor_look());
    const auto colour = element::find_by_id(tree, "map-editor-inspector-bulk-color");
    ASSERT_TRUE(colour);
    // The placeholder tells the user that an empty colour means the default one.
    EXPECT_EQ(colour.props<element::TextInputProps>()->placeholder, "(default)");
    EXPECT_TRUE(colour.submit().has_value()) << "Enter applies it";
    // Written straight into the state, without a sync: the view decides from the kinds of the
    // selected items alone.
    f.state.view->selection = {MapItem::label(tarvex_platform::uuid::Uuid{}),
                               MapItem::shape(tarvex_platform::uuid::Uuid{})};
    EXPECT_FALSE(has_id(f.state, "map-editor-inspector-bulk-color"));
    EXPECT_FALSE(has_id(f.state, "map-editor-inspector-bulk-level"));
}

// A label's font size must be a whole number above zero, and unlike a room's colour its colour may
// not be empty.
TEST(InspectorView, LabelFieldsMarkWhatTheirRulesRefuse) {
    ViewFixture f({room_town()});
    f.finish(f.show(kTown));
    // Storage gives the label its id, and finishing the task selects it. The sync must follow, or
    // the fields would not yet hold the label's values.
    f.finish(f.canvas(tarvex_mapview::view::editor_message::DrawItem{
        {0, 4, 2, 1}, tarvex_mapview::view::DrawnItemKind::Label, false}));
    inspector_sync(f.state);
    struct Case {
        const char* font_size;
        bool invalid;
    };
    // "+12" is accepted because a sign is part of an integer, while "12.5" is refused for its
    // fraction.
    constexpr Case kCases[] = {{"0", true},   {"-3", true},   {"12.5", true}, {"", true},
                               {" 12", true}, {"+12", false}, {"12", false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.font_size);
        f.state.inspector.font_size_text = c.font_size;
        EXPECT_EQ(std::ranges::count(texts_of(f.state), "invalid value"), c.invalid ? 1 : 0);
    }
    // A valid size again, so the one mark counted is the colour's.
    f.state.inspector.font_size_text = "16";
    f.state.inspector.label_color_text = "";
    EXPECT_EQ(std::ranges::count(texts_of(f.state), "invalid value"), 1)
        << "a label needs a colour";
}

// At the program's first size the map editor's exit form shows its lists' choices and its
// fields' hints whole.
TEST(InspectorView, AtTheFirstSizeTheExitFormsTextsAreWhole) {
    // The long area name makes the target list's widest choice wide, which is the hard case for
    // the space available.
    ViewFixture f({room_town(), area_record(kOther, "Northern Midgaard")});
    f.pick(kTown, {MapItem::room(1)});
    // A field shows its hint only while empty, and this one held the number of the target room.
    f.state.inspector.exits[1].room_number_text.clear();
    QWidget host;
    host.setFont(program_font());
    host.resize(1024, 768);
    tarvex_toolkit::reconcile::Reconciler reconciler(host, [](element::AnyMessage) {});
    host.show();
    // The whole editor is built, not just the inspector, because the surrounding layout decides
    // how wide the inspector becomes.
    reconciler.reconcile(
        element::Element<Message>(map_editor_view(f.state, default_looks())).shared_node());
    settle();
    const std::string exit = "map-editor-inspector-exit-1-";
    for (const char* list : {"direction", "target", "return", "style"}) {
        SCOPED_TRACE(list);
        QWidget* shown = reconciler.widget_by_id(exit + list);
        ASSERT_NE(shown, nullptr);
        // A pick list asks for the width of its widest choice.
        EXPECT_GE(shown->width(), shown->sizeHint().width());
    }
    for (const char* field : {"room", "weight", "color", "command", "path"}) {
        SCOPED_TRACE(field);
        auto* input = dynamic_cast<QLineEdit*>(reconciler.widget_by_id(exit + field));
        ASSERT_NE(input, nullptr);
        // The text margins take room from the hint as well. A hint 60 pixels wide with margins of
        // 8 on both sides needs 60 + 16 + 4 = 80 pixels.
        const QMargins margins = input->textMargins();
        // Two pixels either side are the line edit's own.
        const double needed =
            QFontMetricsF(input->font()).horizontalAdvance(input->placeholderText()) +
            margins.left() + margins.right() + 4;
        EXPECT_GE(input->width(), needed) << input->placeholderText().toStdString();
    }
    // An exit into a map not shared with the user says so in its target field.
    auto* unknown =
        dynamic_cast<QLineEdit*>(reconciler.widget_by_id("map-editor-inspector-exit-0-target"));
    ASSERT_NE(unknown, nullptr);
    EXPECT_GE(unknown->width(),
              QFontMetricsF(unknown->font()).horizontalAdvance(unknown->placeholderText()) +
                  unknown->textMargins().left() + unknown->textMargins().right() + 4);
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::inspector::view_test
