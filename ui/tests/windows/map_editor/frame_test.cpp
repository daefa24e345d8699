/*
 * Checks how the whole editor frame is rebuilt, laid out and painted as the state changes. The
 * tests drive a real editor state through the fixture and build a new element tree after each
 * step. Some compare node addresses between trees, where an equal address means that the pane was
 * handed back and a different one that it was built again. Others pass the trees to a reconciler
 * on a real widget and measure where the panes end up.
 */
#include "element/inspect.hpp"
#include "look/theme.hpp"
#include "palette/theme_palette.hpp"
#include "reconcile/reconciler.hpp"
#include "support/looks.hpp"
#include "windows/map_editor/editor_fixture.hpp"
#include "windows/map_editor/view.hpp"

#include <QCoreApplication>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace tarvex_ui::windows::map_editor::frame_test {

using tarvex_ui::testing::default_looks;

namespace {

using testing::area_record;
using ::testing::Contains;
using testing::EditorFixture;
using testing::room_at;
namespace element = tarvex_toolkit::element;
namespace map = tarvex_cloud::map;
namespace view = tarvex_mapview::view;

const AreaId kTown = testing::area_id(1);

// Gives the address of the node with this id, or null when the tree has none. Callers compare the
// addresses, so two panes with equal content still count as different if they were built
// separately.
const element::Node* node(const element::Element<Message>& tree, std::string_view id) {
    return element::find_by_id(tree, id).node();
}

TEST(MapEditorFrame, APanHandsTheSidePanesBackAndAnyOtherChangeBuildsThemAgain) {
    EditorFixture f({area_record(kTown, "Town", {room_at(1, 0, 0, "Gate"), room_at(2, 1, 0)})});
    (void)f.show(kTown);
    (void)f.canvas(view::editor_message::SelectItem{view::MapItem::room(1), false});
    // This tree stays alive to the end of the test, so its nodes keep their addresses and a later
    // node cannot take one of them over by chance.
    const auto before = map_editor_view(f.state, default_looks());
    ASSERT_NE(node(before, "map-editor-areas"), nullptr);
    ASSERT_NE(node(before, "map-editor-inspector-description"), nullptr);

    (void)f.canvas(view::editor_message::Pan{{30, 10}});
    (void)f.canvas(view::editor_message::Zoom{20, std::nullopt});
    const auto panned = map_editor_view(f.state, default_looks());
    // The pan and the zoom change only what the canvas shows, so the area list and the inspector
    // must come back as the very same nodes.
    EXPECT_EQ(node(panned, "map-editor-areas"), node(before, "map-editor-areas"));
    EXPECT_EQ(node(panned, "map-editor-inspector-description"),
              node(before, "map-editor-inspector-description"));

    // Another writer's change reaches the panes with the mapper's announcement of it.
    tarvex_maps::mapper::mapper_rename_area(f.mapper(), kTown, "City");
    // The rename went straight to the mapper, past the window. Until the window takes in the new
    // snapshot, its state still holds the old name.
    f.catch_up();
    const auto renamed = map_editor_view(f.state, default_looks());
    EXPECT_NE(node(renamed, "map-editor-areas"), node(before, "map-editor-areas"));
    EXPECT_THAT(element::texts(renamed), Contains("City"));

    (void)f.canvas(view::editor_message::SelectItem{view::MapItem::room(2), false});
    // Compared with the renamed tree, not the first one, so that the difference can only come from
    // the new selection.
    const auto reselected = map_editor_view(f.state, default_looks());
    EXPECT_NE(node(reselected, "map-editor-inspector-description"),
              node(renamed, "map-editor-inspector-description"));
}

// The pointer, the clock and the player's steps come often: each builds again only the pane
// whose content it changed.
TEST(MapEditorFrame, HoverTickAndStepsBuildOnlyThePanesTheyChange) {
    const AreaId kFields = testing::area_id(2);
    EditorFixture f({area_record(kTown, "Town", {room_at(1, 0, 0, "Gate"), room_at(2, 1, 0)}),
                     area_record(kFields, "Fields", {room_at(1, 0, 0, "Meadow")})});
    (void)f.show(kTown);
    (void)f.canvas(view::editor_message::SelectItem{view::MapItem::room(1), false});
    // The first tick sees the sync's count for the first time and fetches the lists.
    (void)f.send(Tick{std::chrono::steady_clock::now()});
    // Builds a frame and keeps just two addresses from it: first the area list, second the
    // inspector's description. The pair lets one comparison cover both panes.
    const auto pane_nodes = [&f] {
        const auto tree = map_editor_view(f.state, default_looks());
        return std::pair{node(tree, "map-editor-areas"),
                         node(tree, "map-editor-inspector-description")};
    };
    // Taken after the first tick, because that tick changes state by itself and would blur what
    // the second one does.
    const auto before = pane_nodes();
    ASSERT_NE(before.first, nullptr);

    (void)f.send(Tick{std::chrono::steady_clock::now()});
    (void)f.send(CurrentLocation{2, kTown});
    // The step goes to room 2 of Town, the area already on show, so neither the clock nor the
    // player gives a pane new content.
    EXPECT_EQ(pane_nodes(), before);

    (void)f.canvas(view::editor_message::Hover{view::RoomKey{kTown, 2}});
    const auto hovered = pane_nodes();
    EXPECT_EQ(hovered.first, before.first);
    // The hover reaches the inspector but not the area list. Repeating the same hover below
    // changes nothing and must keep both nodes.
    EXPECT_NE(hovered.second, before.second);
    (void)f.canvas(view::editor_message::Hover{view::RoomKey{kTown, 2}});
    EXPECT_EQ(pane_nodes(), hovered);

    // A step into another area the maps hold shows that area: both panes follow.
    (void)f.send(CurrentLocation{1, kFields});
    const auto entered = pane_nodes();
    EXPECT_NE(entered.first, hovered.first);
    EXPECT_NE(entered.second, hovered.second);
    // The player's step alone switched the view from Town to Fields; no area was picked in the
    // list.
    EXPECT_EQ(f.state.view->area, kFields);
}

// A dialog opened or closed keeps the frame's widgets: built again, they would stand at a
// default size until the window next laid itself out, and a press in between, on a button of
// the area list, would land on whatever sat where that button was about to be.
TEST(MapEditorFrame, ADialogOpenedOrClosedKeepsTheFramesWidgets) {
    EditorFixture f({area_record(kTown, "Town", {room_at(1, 0, 0, "Gate")})});
    (void)f.show(kTown);
    // Declared before the reconciler that works on it, so it is destroyed after it.
    QWidget host;
    host.resize(900, 700);
    host.show();
    tarvex_toolkit::reconcile::Reconciler reconciler(host, [](element::AnyMessage) {});
    // Where the frame stands: the widget that holds the panes, and the panes' rectangle in the
    // host's coordinates. Comparing both catches a frame that was replaced by a new widget of the
    // same size, and one that was kept but moved.
    struct Placed {
        const QWidget* frame = nullptr;
        QRect panes;
        bool operator==(const Placed&) const = default;
    };
    const auto shown = [&] {
        reconciler.reconcile(map_editor_view(f.state, default_looks()).shared_node());
        const QWidget* panes = reconciler.widget_by_id("map-editor-panes");
        // An empty result has a null frame, which the assertion after the first layout turns into
        // a failure.
        if (panes == nullptr) return Placed{};
        return Placed{panes->parentWidget(), QRect(panes->mapTo(&host, QPoint()), panes->size())};
    };
    (void)shown();
    // Qt lays widgets out in response to posted events, so the first frame has its final size only
    // after these have run. The placement to compare against is therefore read from a second pass.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const Placed laid_out = shown();
    ASSERT_NE(laid_out.frame, nullptr);
    ASSERT_GT(laid_out.panes.width(), 640) << "wider than a new widget's default";

    (void)f.send(area_list::RequestDeleteArea{kTown});
    ASSERT_TRUE(f.state.dialog.has_value());
    // No events are processed between the change and this measurement. A frame built again would
    // still have its unsettled size here, and the comparison would show it.
    EXPECT_EQ(shown(), laid_out) << "opened";
    (void)f.send(dialogs::CloseDialog{});
    ASSERT_FALSE(f.state.dialog.has_value());
    EXPECT_EQ(shown(), laid_out) << "closed";
}

// A run the map refused leaves its notice over the panes, painted in the window as the user
// sees it (saved where TARVEX_PICTURES_DIR names, for a look).
TEST(MapEditorFrame, ARefusedEditsNoticeIsPaintedAboveThePanes) {
    EditorFixture f({area_record(kTown, "Town", {room_at(1, 0, 0, "Gate"), room_at(2, 1, 0)})});
    f.finish(f.show(kTown));
    QWidget host;
    host.resize(1100, 700);
    // The host is filled with the editor theme's background, so that the grabbed picture has the
    // ground the editor is meant to be seen on.
    const element::Color base = default_looks().map_editor->theme.background;
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(base.r, base.g, base.b));
    host.setPalette(palette);
    host.setAutoFillBackground(true);
    host.show();
    tarvex_toolkit::reconcile::Reconciler reconciler(host, [](element::AnyMessage) {});
    const auto panes_top = [&] {
        reconciler.reconcile(map_editor_view(f.state, default_looks()).shared_node());
        // One round of events can post further layout work, so several rounds run before the
        // position is read.
        for (int settle = 0; settle < 4; ++settle) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        const QWidget* panes = reconciler.widget_by_id("map-editor-panes");
        // Without panes the result is -1, which the check on the first measurement rejects.
        return panes == nullptr ? -1 : panes->mapTo(&host, QPoint()).y();
    };
    const int without_notice = panes_top();
    ASSERT_GE(without_notice, 0);

    f.state.view->tool = view::MapTool::AddRoom;
    // Calls the update directly, since the fixture's own send would run the edit at once. Here the
    // edit has to wait in the returned update until another writer has changed the map.
    const Update placed = map_editor_update(
        f.state, map_canvas_message(view::editor_message::PlaceRoom{{5, 5}, false}));
    map::RoomUpdate theirs;
    theirs.title = "Theirs";
    // Town holds rooms 1 and 2, and the other writer now takes number 3. The pending edit was made
    // before that and meets a changed map when it runs next.
    ASSERT_EQ(tarvex_maps::mapper::mapper_create_rooms(f.mapper(), kTown, {{3, theirs}}).outcome,
              tarvex_maps::mapper::RoomsCreation::Created);
    f.finish(f.answered(placed));
    ASSERT_TRUE(f.state.write_refused.has_value());
    // Window coordinates grow downwards, so a larger y means that the panes moved down to make
    // room.
    EXPECT_GT(panes_top(), without_notice) << "the notice takes a line above the panes";
    const QImage picture = host.grab().toImage();
    EXPECT_FALSE(picture.isNull());
    if (const char* pictures = std::getenv("TARVEX_PICTURES_DIR")) {
        EXPECT_TRUE(picture.save(QString(pictures) + "/map_editor_refused_edit.png"));
    }
}

// The side panes are kept between frames, but not past a change of look: a new appearance is
// drawn from the next frame on, in the panes too.
TEST(MapEditorFrame, ANewLookIsDrawnInTheNextFrameKeptPanesIncluded) {
    EditorFixture f({area_record(kTown, "Town", {room_at(1, 0, 0, "Gate")})});
    (void)f.show(kTown);
    // Starts as a copy of the default looks and swaps only the map editor's part, so a difference
    // between frames comes from that part alone.
    looks::WindowLooks light = default_looks();
    light.map_editor = std::make_shared<const looks::MapEditorLook>(looks::make_map_editor_look(
        tarvex_theme::look::window_theme(tarvex_theme::look::WindowRole::Main,
                                         tarvex_theme::palette::theme_find("Solarized Light"))));
    const auto ground = [](const element::Element<Message>& tree) {
        return element::find_by_id(tree, "map-editor-areas")
            .props<element::ContainerProps>()
            ->style->background;
    };
    const auto select_style = [](const element::Element<Message>& tree) {
        return element::find_by_id(tree, "map-editor-toolbar-select")
            .props<element::ButtonProps>()
            ->style;
    };
    const auto dark = map_editor_view(f.state, default_looks());
    // The two themes must differ in this colour, or the checks below would pass even with panes
    // kept from the old look.
    ASSERT_NE(light.map_editor->panel->background, default_looks().map_editor->panel->background);
    EXPECT_EQ(ground(dark), default_looks().map_editor->panel->background);

    const auto lit = map_editor_view(f.state, light);
    EXPECT_EQ(ground(lit), light.map_editor->panel->background);
    EXPECT_EQ(select_style(lit), light.map_editor->styles.selected);
    EXPECT_NE(select_style(lit), select_style(dark));
    // Going back matters as well: the panes built for the light look must not be kept for the dark
    // one.
    EXPECT_EQ(ground(map_editor_view(f.state, default_looks())),
              default_looks().map_editor->panel->background)
        << "and back";
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::frame_test
