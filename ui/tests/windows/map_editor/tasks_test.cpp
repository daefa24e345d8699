#include "windows/map_editor/tasks.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tarvex_ui::windows::map_editor {
namespace {

using ::testing::ElementsAre;

AreaId area(std::uint8_t last) {
    AreaId id;
    id.bytes[15] = last;
    return id;
}

// A handle whose storage gives the exits ids and refuses labels, recording what it was asked.
class RecordingHandle : public MapperHandle {
public:
    void set_disabled_areas(std::set<AreaId>) override {}
    void set_hidden_maps(std::set<AreaId>, std::set<AtlasId>) override {}
    std::optional<MapObjectId> create_exit(const AreaId&, RoomNumber room,
                                           tarvex_cloud::map::NewExit exit) override {
        exits.emplace_back(room, exit.to_room_number.value_or(-1));
        return MapObjectId{};
    }
    std::optional<MapObjectId> create_shape(const AreaId&, tarvex_cloud::map::NewShape) override {
        MapObjectId id;
        id.bytes[0] = 9;
        return id;
    }
    std::vector<std::pair<RoomNumber, std::int32_t>> exits;
};

tarvex_cloud::map::NewExit exit_to(RoomNumber room) {
    tarvex_cloud::map::NewExit exit;
    exit.to_room_number = room;
    return exit;
}

TEST(MapEditorTasks, ExitsAreMadeForwardFirstAndAnswerForTheirArea) {
    const auto handle = std::make_shared<RecordingHandle>();
    for (const bool two_way : {false, true}) {
        SCOPED_TRACE(two_way);
        handle->exits.clear();
        const auto task =
            create_exits(handle, {.area = area(1),
                                  .source = 4,
                                  .target = 6,
                                  .forward = exit_to(6),
                                  .back = two_way ? std::optional(exit_to(4)) : std::nullopt});
        ASSERT_EQ(task.name(), "map editor: create exits");
        const auto made = task.run_work(0);
        ASSERT_TRUE(made.has_value());
        const auto& created = std::get<ItemCreated>(*made);
        EXPECT_EQ(created.area, area(1));
        EXPECT_FALSE(created.id.has_value());
        if (two_way) {
            EXPECT_THAT(handle->exits, ElementsAre(std::pair(4, 6), std::pair(6, 4)));
        } else {
            EXPECT_THAT(handle->exits, ElementsAre(std::pair(4, 6)));
        }
    }
}

TEST(MapEditorTasks, ALabelOrShapeAnswersWithItsIdOrNoneWhenStorageRefusedIt) {
    const auto handle = std::make_shared<RecordingHandle>();
    const auto label = create_label(handle, area(2), tarvex_cloud::map::NewLabel{});
    ASSERT_EQ(label.name(), "map editor: create label");
    const auto refused = std::get<ItemCreated>(*label.run_work(0));
    EXPECT_EQ(refused.area, area(2));
    EXPECT_FALSE(refused.id.has_value());
    EXPECT_FALSE(refused.shape);

    const auto shape = create_shape(handle, area(3), tarvex_cloud::map::NewShape{});
    ASSERT_EQ(shape.name(), "map editor: create shape");
    const auto made = std::get<ItemCreated>(*shape.run_work(0));
    EXPECT_EQ(made.area, area(3));
    ASSERT_TRUE(made.id.has_value());
    EXPECT_EQ(made.id->bytes[0], 9);
    EXPECT_TRUE(made.shape);
}

} // namespace
} // namespace tarvex_ui::windows::map_editor
