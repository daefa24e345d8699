#include "map/room.hpp"

#include "map/reading.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_cloud::map {
namespace {

using testing::ReadingCase;
using testing::reads_alike;

constexpr std::string_view kRoomRequired =
    R"("room_number":5,"title":"Hall","description":"","level":0,"x":3,"y":-1.5,"color":"",)"
    R"("properties":[],"exits":[])";

std::string room_with(std::string_view more) {
    std::string text = "{" + std::string(kRoomRequired);
    if (!more.empty()) text += "," + std::string(more);
    return text + "}";
}

// A room with member `name` left out of the required ones.
std::string room_without(std::string_view name) {
    std::string text = "{";
    for (std::string_view member :
         {R"("room_number":5)", R"("title":"Hall")", R"("description":"")", R"("level":0)",
          R"("x":3)", R"("y":0)", R"("color":"")", R"("properties":[])", R"("exits":[])"}) {
        if (member.substr(1).starts_with(name)) continue;
        if (text.size() > 1) text += ",";
        text += member;
    }
    return text + "}";
}

TEST(RoomRecords, RoomsReadByTheSharedRulesWithBothReaders) {
    const std::string nine = R"([5,"t","d",0,1,2,"",[],[]])";
    const ReadingCase cases[] = {
        {"the nine required members", room_with(""), "read"},
        {"external_id null", room_with(R"("external_id":null)"), "read"},
        {"external_id empty", room_with(R"("external_id":"")"), "read"},
        {"tags null", room_with(R"("tags":null)"), "invalid type: null, expected a sequence"},
        {"a tag that is not a string", room_with(R"("tags":["a",1])"),
         "invalid type: integer `1`, expected a string"},
        {"no properties", room_without("properties"), "missing field `properties`"},
        {"no exits", room_without("exits"), "missing field `exits`"},
        {"neither title nor level",
         room_without("title").replace(room_without("title").find(R"(,"level":0)"), 10, ""),
         "missing field `title`"},
        {"room 2147483647", room_with(R"("room_number":2147483647)").replace(1, 16, ""), "read"},
        {"room 2147483648", room_with("").replace(15, 1, "2147483648"),
         "invalid value: integer `2147483648`, expected i32"},
        {"room -2147483649", room_with("").replace(15, 1, "-2147483649"),
         "invalid value: integer `-2147483649`, expected i32"},
        {"room 12.0", room_with("").replace(15, 1, "12.0"),
         "invalid type: floating point `12.0`, expected i32"},
        {"a member named in another case", room_with(R"("Tags":["x"])"), "read"},
        {"a repeated member", room_with(R"("title":"Hall")"), "read", "duplicate field `title`"},
        {"an exit that fails",
         room_with("").replace(room_with("").find(R"("exits":[])"), 10, R"("exits":[{}])"),
         "missing field `id`"},
        {"nine elements", nine, "read"},
        {"eight elements", R"([5,"t","d",0,1,2,"",[]])",
         "invalid length 8, expected struct RoomWithDetails with 12 elements"},
        {"thirteen elements", R"([5,"t","d",0,1,2,"",[],[],[],false,null,0])",
         "invalid length 13, expected fewer elements in array", "trailing characters"},
        {"a string", R"("room")", "invalid type: string \"room\", expected struct RoomWithDetails"},
    };
    testing::expect_readings<RoomWithDetails>(cases);
}

TEST(RoomRecords, RoomsWriteEveryMemberButAMissingExternalId) {
    RoomWithDetails room;
    ASSERT_TRUE(reads_alike<RoomWithDetails>(room_with(R"("external_id":null)"), &room));
    EXPECT_EQ(room.x, 3.0F);
    EXPECT_EQ(map_to_text(room, MapTextForm::Compact),
              R"({"room_number":5,"title":"Hall","description":"","level":0,"x":3.0,"y":-1.5,)"
              R"("color":"","properties":[],"exits":[],"tags":[],"is_secret":false})");

    ASSERT_TRUE(reads_alike<RoomWithDetails>(
        room_with(R"("tags":["b","A","b"],"external_id":"","is_secret":true)"), &room));
    EXPECT_EQ(room.tags, (std::set<std::string>{"A", "b"}));
    EXPECT_EQ(map_to_text(room, MapTextForm::Compact),
              R"({"room_number":5,"title":"Hall","description":"","level":0,"x":3.0,"y":-1.5,)"
              R"("color":"","properties":[],"exits":[],"tags":["A","b"],"is_secret":true,)"
              R"("external_id":""})");

    // Byte order: an upper-case tag comes before every lower-case one.
    room.tags = {"b", "B", "a"};
    EXPECT_NE(map_to_text(room, MapTextForm::Compact).find(R"("tags":["B","a","b"])"),
              std::string::npos);
}

TEST(RoomRecords, PropertiesAndLinkedAreasReadWithTheirDefaults) {
    const ReadingCase properties[] = {
        {"name and value", R"({"name":"k","value":"v"})", "read"},
        {"value null", R"({"name":"k","value":null})", "invalid type: null, expected a string"},
        {"value a number", R"({"name":"k","value":1})",
         "invalid type: integer `1`, expected a string"},
        {"value an object", R"({"name":"k","value":{}})", "invalid type: map, expected a string"},
        {"two strings", R"(["k","v"])", "read"},
        {"one string", R"(["k"])", "invalid length 1, expected struct Property with 3 elements"},
        {"no element", "[]", "invalid length 0, expected struct Property with 3 elements"},
    };
    testing::expect_readings<Property>(properties);
    EXPECT_EQ(
        testing::value_outcome<std::vector<Property>>(R"([{"name":"a","value":"1"},{"name":"b"}])"),
        "missing field `value`");
    Property property;
    ASSERT_TRUE(reads_alike<Property>(R"({"name":"k","value":"v"})", &property));
    EXPECT_EQ(map_to_text(property, MapTextForm::Compact),
              R"({"name":"k","value":"v","is_secret":false})");

    const ReadingCase links[] = {
        {"only visible", R"({"visible":false})", "read"},
        {"an empty object", "{}", "missing field `visible`"},
        {"an empty array", "[]",
         "invalid length 3, expected struct LinkedAreaInfo with 4 elements"},
        {"an array of null", "[null]",
         "invalid length 3, expected struct LinkedAreaInfo with 4 elements"},
        {"to_area_id null", R"({"to_area_id":null,"name":"n","visible":true})", "read"},
    };
    testing::expect_readings<LinkedAreaInfo>(links);
    LinkedAreaInfo link;
    ASSERT_TRUE(reads_alike<LinkedAreaInfo>(R"({"visible":false})", &link));
    EXPECT_EQ(map_to_text(link, MapTextForm::Compact), R"({"visible":false})");
    ASSERT_TRUE(
        reads_alike<LinkedAreaInfo>(R"({"to_area_id":null,"name":"n","visible":true})", &link));
    EXPECT_EQ(map_to_text(link, MapTextForm::Compact), R"({"name":"n","visible":true})");
}

TEST(RoomRecords, TheRoomAnswerNeedsItsCreationTime) {
    const std::string base = R"({"area_id":"67e55044-10b1-426f-9247-bb680e5fe0c8",)"
                             R"("room_number":1,"title":"","description":"","level":0,"x":0,)"
                             R"("y":0,"color":"")";
    const ReadingCase cases[] = {
        {"no created_at", base + "}", "missing field `created_at`"},
        {"created_at", base + R"(,"created_at":"2024-05-01T12:00:00Z"})", "read"},
        {"nine elements",
         R"(["67e55044-10b1-426f-9247-bb680e5fe0c8",1,"","",0,0,0,"","2024-05-01T12:00:00Z"])",
         "read"},
    };
    testing::expect_readings<Room>(cases);
    auto room =
        map_from_value<Room>(*parse_answer(base + R"(,"created_at":"2024-05-01T12:00:00Z"})"));
    ASSERT_TRUE(room.has_value());
    EXPECT_FALSE(room->is_secret);
    EXPECT_FALSE(room->external_id.has_value());
}

} // namespace
} // namespace tarvex_cloud::map
