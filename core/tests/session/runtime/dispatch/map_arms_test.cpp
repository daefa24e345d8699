#include "session/runtime/dispatch/map_arms.hpp"

#include "session/runtime/dispatch/arms_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_core::session::runtime {
namespace {

using ::testing::ElementsAre;
using testing_support::describe;

using ArmsTest = testing_support::ArmsTest;

AreaId area(std::string_view text) { return tarvex_platform::uuid::parse_uuid(text).value(); }

TEST_F(ArmsTest, MapRoomKeepsTheLocationTellsTheGuiAndRaisesMapRoomEveryTime) {
    const AreaId town = area("0F8FAD5B-D9CB-469F-A165-70867728950E");
    struct Case {
        std::optional<std::int32_t> room;
        std::string_view payload;
    };
    const Case cases[] = {
        {12, R"({"areaId":"0f8fad5b-d9cb-469f-a165-70867728950e","roomNumber":12})"},
        {12, R"({"areaId":"0f8fad5b-d9cb-469f-a165-70867728950e","roomNumber":12})"},
        {-3, R"({"areaId":"0f8fad5b-d9cb-469f-a165-70867728950e","roomNumber":-3})"},
        {std::nullopt, R"({"areaId":"0f8fad5b-d9cb-469f-a165-70867728950e","roomNumber":null})"},
    };
    engine_->listened.insert("map:room");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        engine_->raised.clear();
        EXPECT_EQ(describe(dispatch(action::MapRoom{.room_number = c.room, .area = town})),
                  "follow-ups 1");
        EXPECT_THAT(engine_->raised, ElementsAre("map:room " + std::string(c.payload)));
        EXPECT_EQ(state_.current_location, (MapLocation{.area = town, .room_number = c.room}));
        const std::vector<SessionEvent> told = events();
        ASSERT_EQ(told.size(), 1U);
        const auto& room = std::get<event::MapRoom>(told[0]);
        EXPECT_EQ(room.room_number, c.room);
        EXPECT_EQ(room.area, town);
    }
    engine_->listened.clear();
    EXPECT_EQ(describe(dispatch(action::MapRoom{.room_number = 1, .area = town})), "continue");
}

TEST_F(ArmsTest, MapperNoticesReachTheGuiUnchanged) {
    const AreaId first = area("00000000-0000-0000-0000-000000000001");
    const AreaId second = area("00000000-0000-0000-0000-000000000002");
    EXPECT_EQ(describe(dispatch(action::MapAreaUsed{first})), "continue");
    EXPECT_EQ(describe(dispatch(action::MapRescueOffer{
                  .name = SharedText("Old Town"), .area = first, .linked_area = second})),
              "continue");
    EXPECT_EQ(describe(dispatch(action::MapAreaNotice{second})), "continue");

    const std::vector<SessionEvent> told = events();
    ASSERT_EQ(told.size(), 3U);
    EXPECT_EQ(std::get<event::MapAreaUsed>(told[0]).area, first);
    const auto& offer = std::get<event::MapRescueOffer>(told[1]);
    EXPECT_EQ(offer.name, std::optional(SharedText("Old Town")));
    EXPECT_EQ(offer.area, first);
    EXPECT_EQ(offer.linked_area, std::optional(second));
    EXPECT_EQ(std::get<event::MapAreaNotice>(told[2]).area, second);
    EXPECT_FALSE(state_.current_location.has_value());
}

} // namespace
} // namespace tarvex_core::session::runtime
