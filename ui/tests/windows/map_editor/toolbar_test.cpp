#include "windows/map_editor/toolbar.hpp"

#include "element/inspect.hpp"
#include "support/looks.hpp"
#include "windows/map_editor/editor_fixture.hpp"
#include "windows/map_editor/message.hpp"
#include "windows/map_editor/window.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace tarvex_ui::windows::map_editor::toolbar_test {

using tarvex_ui::testing::editor_look;

namespace {

using testing::area_record;
using ::testing::Contains;
using testing::EditorFixture;
using testing::room_at;
namespace element = tarvex_toolkit::element;
namespace view = tarvex_mapview::view;
namespace map = tarvex_cloud::map;

const AreaId kTown = testing::area_id(1);

bool enabled(const element::Element<Message>& tree, std::string_view id) {
    return element::find_by_id(tree, id).message().has_value();
}

TEST(MapEditorToolbar, ToolsFollowTheRightToEditAndUndoWaitsForCreations) {
    EditorFixture f({area_record(kTown, "Town", {room_at(1, 0, 0)})});
    auto tree = map_editor_toolbar_view(f.state, editor_look());
    for (const char* id : {"map-editor-toolbar-select", "map-editor-toolbar-add-room",
                           "map-editor-toolbar-add-label", "map-editor-toolbar-add-shape",
                           "map-editor-toolbar-level-up", "map-editor-toolbar-level-down"}) {
        EXPECT_TRUE(enabled(tree, id)) << id;
    }
    EXPECT_FALSE(enabled(tree, "map-editor-toolbar-undo"));
    EXPECT_FALSE(enabled(tree, "map-editor-toolbar-redo"));
    EXPECT_FALSE(element::find_by_id(tree, "map-editor-toolbar-transfer"))
        << "only the cloud hands a map to someone else";
    const Update drawn =
        f.canvas(view::editor_message::DrawItem{{0, 0, 1, 1}, view::DrawnItemKind::Shape, false});
    EXPECT_FALSE(
        enabled(map_editor_toolbar_view(f.state, editor_look()), "map-editor-toolbar-undo"))
        << "the shape's creation is still out";
    f.finish(drawn);
    tree = map_editor_toolbar_view(f.state, editor_look());
    EXPECT_TRUE(enabled(tree, "map-editor-toolbar-undo"));
    f.finish(f.send(canvas::Undo{}));
    EXPECT_TRUE(
        enabled(map_editor_toolbar_view(f.state, editor_look()), "map-editor-toolbar-redo"));

    // A shared map to look at: only the select tool, the level and the chip stay usable.
    map::AreaWithDetails viewed = area_record(kTown, "Town", {room_at(1, 0, 0)});
    viewed.area.access = map::AreaAccess{.can_copy = true};
    f.put(viewed);
    f.state.view->tool = view::MapTool::AddRoom;
    tree = map_editor_toolbar_view(f.state, editor_look());
    EXPECT_TRUE(enabled(tree, "map-editor-toolbar-select"));
    EXPECT_FALSE(enabled(tree, "map-editor-toolbar-add-room"));
    EXPECT_FALSE(enabled(tree, "map-editor-toolbar-redo"));
    EXPECT_TRUE(enabled(tree, "map-editor-toolbar-level-down"));
    f.state.view->level = -3;
    EXPECT_THAT(element::texts(map_editor_toolbar_view(f.state, editor_look())),
                Contains("Level -3"));
}

TEST(MapEditorToolbar, TheSyncChipSaysWhatIsOnItsWay) {
    struct Case {
        std::uint64_t queued;
        std::uint64_t applied;
        std::uint64_t failed;
        const char* text;
        bool pressable;
    };
    constexpr Case kCases[] = {{10, 7, 1, "syncing 2", false},
                               {10, 8, 2, "2 failed", true},
                               {0, 0, 0, "Sync", true},
                               {3, 4, 0, "Sync", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        tarvex_maps::mapper::SyncCounters counters;
        counters.queued = c.queued;
        counters.applied = c.applied;
        counters.failed = c.failed;
        const auto chip = sync_chip_view(sync_counts_of(counters), editor_look());
        EXPECT_THAT(element::texts(chip), Contains(c.text));
        EXPECT_EQ(element::find_by_id(chip, "map-editor-toolbar-sync").message().has_value(),
                  c.pressable);
    }
    EditorFixture f({area_record(kTown, "Town", {room_at(1, 0, 0)})});
    const auto chip = element::find_by_id(map_editor_toolbar_view(f.state, editor_look()),
                                          "map-editor-toolbar-sync");
    ASSERT_TRUE(chip);
}

// The view reads the queue the window last heard of; the beat brings the mapper's.
TEST(MapEditorToolbar, AFailedWriteReachesTheChipWithTheBeat) {
    EditorFixture f({area_record(kTown, "Town", {room_at(1, 0, 0)})});
    f.mapper().count_unfinished(2);
    const auto chip_texts = [&] {
        return element::texts(map_editor_toolbar_view(f.state, editor_look()));
    };
    EXPECT_THAT(chip_texts(), Contains("Sync"));
    std::optional<tarvex_toolkit::element::AnyMessage> beat;
    for (const auto& recipe : Window::subscription(f.state).recipes()) {
        const auto* every = std::get_if<tarvex_toolkit::subscription::Every>(&recipe.source);
        if (every != nullptr) beat = recipe.deliver(every->to_message({}));
    }
    ASSERT_TRUE(beat.has_value());
    (void)f.send(std::any_cast<Box<Envelope>>(*beat)->message);
    EXPECT_THAT(chip_texts(), Contains("2 failed"));
}

TEST(MapEditorToolbar, AnAreaSwitchedOffShowsTheInactiveBadge) {
    EditorFixture f({area_record(kTown, "Town", {room_at(1, 0, 0)})});
    EXPECT_FALSE(element::find_by_id(map_editor_toolbar_view(f.state, editor_look()),
                                     "map-editor-toolbar-inactive"));
    (void)f.send(area_list::ToggleAreaActive{kTown});
    EXPECT_TRUE(element::find_by_id(map_editor_toolbar_view(f.state, editor_look()),
                                    "map-editor-toolbar-inactive"));
}

TEST(MapEditorToolbar, TheCloudActionsFollowTheRightsOnMapsTheCloudKeeps) {
    const map::AreaAccess own{.is_owner = true,
                              .can_edit = true,
                              .can_reshare = true,
                              .can_copy = true,
                              .can_admin = true,
                              .include_secrets = true};
    struct Case {
        const char* name;
        std::optional<map::AreaAccess> access;
        bool in_cloud;
        bool own;
        bool share;
        bool copy;
    };
    const Case cases[] = {
        {"no map shown", std::nullopt, true, false, false, false},
        {"an own map", own, true, true, true, false},
        {"an own map on this device only", own, false, false, false, false},
        {"a shared map to copy", map::AreaAccess{.can_copy = true}, true, false, false, true},
        {"a shared map to re-share", map::AreaAccess{.can_reshare = true}, true, false, true,
         false},
        {"a shared map not to copy", map::AreaAccess{.can_edit = true}, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MapActions actions = map_actions(c.access, c.in_cloud);
        EXPECT_EQ(actions.own, c.own);
        EXPECT_EQ(actions.share, c.share);
        EXPECT_EQ(actions.copy, c.copy);
    }
    // A local map: none of the cloud's actions show.
    EditorFixture f({area_record(kTown, "Town", {room_at(1, 0, 0)})});
    const auto tree = map_editor_toolbar_view(f.state, editor_look());
    for (const char* id :
         {"map-editor-toolbar-secrets", "map-editor-toolbar-share", "map-editor-toolbar-copy",
          "map-editor-toolbar-duplicate", "map-editor-toolbar-transfer"}) {
        EXPECT_FALSE(element::find_by_id(tree, id)) << id;
    }
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::toolbar_test
