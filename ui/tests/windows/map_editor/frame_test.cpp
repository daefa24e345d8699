#include "element/inspect.hpp"
#include "windows/map_editor/editor_fixture.hpp"
#include "windows/map_editor/view.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_ui::windows::map_editor::frame_test {
namespace {

using testing::area_record;
using ::testing::Contains;
using testing::EditorFixture;
using testing::room_at;
namespace element = tarvex_toolkit::element;
namespace view = tarvex_mapview::view;

const AreaId kTown = testing::area_id(1);

const element::Node* node(const element::Element<Message>& tree, std::string_view id) {
    return element::find_by_id(tree, id).node();
}

TEST(MapEditorFrame, APanHandsTheSidePanesBackAndAnyOtherChangeBuildsThemAgain) {
    EditorFixture f({area_record(kTown, "Town", {room_at(1, 0, 0, "Gate"), room_at(2, 1, 0)})});
    (void)f.show(kTown);
    (void)f.canvas(view::editor_message::SelectItem{view::MapItem::room(1), false});
    const auto before = map_editor_view(f.state);
    ASSERT_NE(node(before, "map-editor-areas"), nullptr);
    ASSERT_NE(node(before, "map-editor-inspector-description"), nullptr);

    (void)f.canvas(view::editor_message::Pan{{30, 10}});
    (void)f.canvas(view::editor_message::Zoom{20, std::nullopt});
    const auto panned = map_editor_view(f.state);
    EXPECT_EQ(node(panned, "map-editor-areas"), node(before, "map-editor-areas"));
    EXPECT_EQ(node(panned, "map-editor-inspector-description"),
              node(before, "map-editor-inspector-description"));

    // Another writer's change reaches the panes without a message of the window.
    tarvex_maps::mapper::mapper_rename_area(f.mapper(), kTown, "City");
    const auto renamed = map_editor_view(f.state);
    EXPECT_NE(node(renamed, "map-editor-areas"), node(before, "map-editor-areas"));
    EXPECT_THAT(element::texts(renamed), Contains("City"));

    (void)f.canvas(view::editor_message::SelectItem{view::MapItem::room(2), false});
    const auto reselected = map_editor_view(f.state);
    EXPECT_NE(node(reselected, "map-editor-inspector-description"),
              node(renamed, "map-editor-inspector-description"));
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::frame_test
