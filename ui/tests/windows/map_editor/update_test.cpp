#include "windows/map_editor/update.hpp"

#include "windows/map_editor/editor_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarvex_ui::windows::map_editor::update_test {
namespace {

using testing::EditorFixture;

constexpr std::string_view kListSharedMaps = "map editor: list shared maps";

bool lists_shared_maps(const Update& update) {
    const std::vector<std::string> names = update.task.names();
    return std::ranges::find(names, kListSharedMaps) != names.end();
}

// The fixture's account cell says signed out throughout: only the beat tells the update.
TEST(MapEditorTick, TheSharedMapsAreListedWhenTheBeatSaysSignedIn) {
    for (const bool signed_in : {false, true}) {
        SCOPED_TRACE(signed_in);
        EditorFixture f;
        const Update beat = f.send(Tick{.at = {}, .signed_in = signed_in});
        EXPECT_EQ(lists_shared_maps(beat), signed_in);
    }
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::update_test
