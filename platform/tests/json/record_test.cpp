#include "json/record.hpp"

#include "json/enum_text.hpp"
#include "read_errors.hpp"
#include "testing/matchers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_platform::json {
namespace {

using tarvex_testing::IsOk;

enum class ExitStyle { Solid, Dashed, Dotted };
constexpr auto json_variants(Tag<ExitStyle>) {
    return variants<ExitStyle>({{ExitStyle::Solid, "Solid"},
                                {ExitStyle::Dashed, "Dashed"},
                                {ExitStyle::Dotted, "Dotted"}});
}

struct Exit {
    std::string direction;
    std::uint32_t to = 0;
    ExitStyle style = ExitStyle::Solid;
    std::optional<std::string> door;

    friend bool operator==(const Exit&, const Exit&) = default;
};
constexpr auto json_fields(Tag<Exit>) {
    return record("Exit", field("direction", &Exit::direction), field("to", &Exit::to),
                  field("style", &Exit::style).or_default(),
                  field("door", &Exit::door).or_default().omit_none());
}

// Seconds kept as a duration in memory and as a plain integer in files.
struct SecondsCodec {
    static Result<void> read(Reader& reader, std::chrono::seconds& out) {
        std::int64_t count = 0;
        if (auto read = json::read(reader, count); !read) return read;
        out = std::chrono::seconds(count);
        return {};
    }
    static Result<void> read(const Value& value, std::chrono::seconds& out) {
        std::int64_t count = 0;
        if (auto read = json::read(value, count); !read) return read;
        out = std::chrono::seconds(count);
        return {};
    }
    static void write(Writer& writer, std::chrono::seconds value) {
        writer.write_signed(value.count());
    }
};

struct Room {
    std::int64_t id = 0;
    std::string name;
    float x = 0;
    double z = 0;
    std::optional<std::string> description;
    std::vector<Exit> exits;
    std::map<std::string, std::string> user_data;
    bool visited = true;
    std::chrono::seconds weight{1};

    friend bool operator==(const Room&, const Room&) = default;
};
constexpr auto json_fields(Tag<Room>) {
    return record("Room", field("id", &Room::id), field("name", &Room::name),
                  field("x", &Room::x).or_default(), field("z", &Room::z).or_default(),
                  field("description", &Room::description),
                  field("exits", &Room::exits).or_default(),
                  field("user_data", &Room::user_data).or_default(),
                  field("visited", &Room::visited).or_default(),
                  field<SecondsCodec>("weight", &Room::weight).or_default());
}

struct Marker {
    std::string label;
};
constexpr auto json_fields(Tag<Marker>) { return record("Marker", field("label", &Marker::label)); }

Exit make_exit(std::string direction, std::uint32_t to, ExitStyle style = ExitStyle::Solid,
               std::optional<std::string> door = std::nullopt) {
    return Exit{
        .direction = std::move(direction), .to = to, .style = style, .door = std::move(door)};
}

Room sample_room() {
    return Room{.id = 7,
                .name = "Hall",
                .x = 1.5f,
                .z = -2.0,
                .description = std::nullopt,
                .exits = {make_exit("n", 8, ExitStyle::Dashed)},
                .user_data = {},
                .visited = true,
                .weight = std::chrono::seconds(3)};
}

TEST(JsonRecord, ReadsTheObjectFormWithMembersInAnyOrderSkippingUnknownOnes) {
    Result<Exit> exit = from_text<Exit>(
        R"({"unknown": [[{"deep": [1, {"x": null}]}]], "to": 4, "direction": "up", "Door": 1})");
    ASSERT_THAT(exit, IsOk());
    EXPECT_EQ(*exit, make_exit("up", 4));
    for (const std::string_view text :
         {R"({"direction":"up","to":4,"style":"Dotted","door":"oak"})",
          R"({"door":"oak","style":"Dotted","to":4,"direction":"up"})",
          R"({"x":0,"direction":"up","y":0,"style":"Dotted","to":4,"door":"oak","z":0})"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(from_text<Exit>(text).value(), make_exit("up", 4, ExitStyle::Dotted, "oak"));
        EXPECT_EQ(from_value<Exit>(parse(text).value()).value(),
                  make_exit("up", 4, ExitStyle::Dotted, "oak"));
    }
}

TEST(JsonRecord, ReadsTheArrayFormInDeclaredOrderWithTrailingDefaults) {
    EXPECT_EQ(from_text<Exit>(R"(["n", 1])").value(), make_exit("n", 1));
    EXPECT_EQ(from_text<Exit>(R"(["n", 1, "Dotted", "oak"])").value(),
              make_exit("n", 1, ExitStyle::Dotted, "oak"));
    EXPECT_EQ(from_value<Exit>(parse(R"(["n", 1, "Dotted"])").value()).value(),
              make_exit("n", 1, ExitStyle::Dotted));
}

TEST(JsonRecord, AbsentOptionalFieldsAreNoneInObjectsButRequiredInArrays) {
    Result<Room> room = from_text<Room>(R"({"id": 1, "name": "Hall"})");
    ASSERT_THAT(room, IsOk());
    EXPECT_EQ(room->description, std::nullopt);
    EXPECT_EQ(room->visited, true);
    EXPECT_EQ(room->weight, std::chrono::seconds(1));
    EXPECT_EQ(text_error<Room>(R"([1, "Hall", 0, 0])"),
              "invalid length 4, expected struct Room with 9 elements at line 1 column 17");
    EXPECT_EQ(from_text<Room>(R"([1, "Hall", 0, 0, null])")->description, std::nullopt);
    EXPECT_EQ(from_text<Room>(R"({"id": 1, "name": "Hall", "description": null})")->description,
              std::nullopt);
}

TEST(JsonRecord, FailuresFromTextNameTheFaultAndItsPlace) {
    struct Case {
        std::string (*read)(std::string_view);
        std::string_view text;
        std::string_view message;
    };
    const Case cases[] = {
        {text_error<Exit>, "{}", "missing field `direction` at line 1 column 2"},
        {text_error<Exit>, R"({"direction":"n"})", "missing field `to` at line 1 column 17"},
        {text_error<Exit>, R"({"direction":"n","direction":"s","to":1})",
         "duplicate field `direction` at line 1 column 28"},
        {text_error<Exit>, R"({"direction":"n","door":null,"door":"x","to":1})",
         "duplicate field `door` at line 1 column 35"},
        // The repeat comes where the next field of the table is expected.
        {text_error<Exit>, R"({"to":1,"direction":"n","to":2})",
         "duplicate field `to` at line 1 column 28"},
        {text_error<Exit>, "[]",
         "invalid length 0, expected struct Exit with 4 elements at line 1 column 2"},
        {text_error<Exit>, R"(["n"])",
         "invalid length 1, expected struct Exit with 4 elements at line 1 column 5"},
        {text_error<Marker>, "[]",
         "invalid length 0, expected struct Marker with 1 element at line 1 column 2"},
        {text_error<Exit>, R"(["n",1,"Solid",null,5])", "trailing characters at line 1 column 21"},
        {text_error<Exit>, R"(["n",1,"Solid",null,])", "trailing comma at line 1 column 21"},
        {text_error<Exit>, R"("n")",
         R"(invalid type: string "n", expected struct Exit at line 1 column 3)"},
        {text_error<Exit>, "null", "invalid type: null, expected struct Exit at line 1 column 4"},
        {text_error<Exit>, "1.5",
         "invalid type: floating point `1.5`, expected struct Exit at line 1 column 3"},
        {text_error<Exit>, R"({"direction":5,"to":1})",
         "invalid type: integer `5`, expected a string at line 1 column 14"},
        {text_error<Exit>, R"({"direction":null,"to":1})",
         "invalid type: null, expected a string at line 1 column 17"},
        {text_error<Exit>, R"({"direction":"n","to":-1})",
         "invalid value: integer `-1`, expected u32 at line 1 column 24"},
        {text_error<Exit>, R"({"direction":"n","to":1,"style":"solid"})",
         "unknown variant `solid`, expected one of `Solid`, `Dashed`, `Dotted` at line 1 column "
         "39"},
        {text_error<Exit>, R"({"direction":"n","to":1,"style":null})",
         "expected value at line 1 column 33"},
        {text_error<Room>, R"({"id":1,"name":"a","exits":[{"direction":"n"}]})",
         "missing field `to` at line 1 column 45"},
        {text_error<Room>, R"({"id":1,"name":"a","exits":{}})",
         "invalid type: map, expected a sequence at line 1 column 27"},
        {text_error<Room>, R"({"id":1,"name":"a","x":1e39})",
         "number out of range at line 1 column 27"},
        {text_error<Room>, R"({"id":1,"name":"a","weight":"1s"})",
         R"(invalid type: string "1s", expected i64 at line 1 column 32)"},
        {text_error<std::vector<Exit>>, "[null]",
         "invalid type: null, expected struct Exit at line 1 column 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.read(c.text), c.message);
    }
}

TEST(JsonRecord, FailuresFromATreeCarryNoPlace) {
    struct Case {
        std::string (*read)(std::string_view);
        std::string_view text;
        std::string_view message;
    };
    const Case cases[] = {
        {value_error<Exit>, "{}", "missing field `direction`"},
        {value_error<Exit>, R"(["n"])", "invalid length 1, expected struct Exit with 4 elements"},
        {value_error<Exit>, R"(["n",1,"Solid",null,5])",
         "invalid length 5, expected fewer elements in array"},
        {value_error<Exit>, "null", "invalid type: null, expected struct Exit"},
        {value_error<Exit>, R"({"direction":"n","to":"4"})",
         R"(invalid type: string "4", expected u32)"},
        {value_error<Exit>, R"({"direction":"n","to":1,"style":"dashed"})",
         "unknown variant `dashed`, expected one of `Solid`, `Dashed`, `Dotted`"},
        {value_error<Room>, R"({"id":1,"name":"a","exits":[["n"]]})",
         "invalid length 1, expected struct Exit with 4 elements"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.read(c.text), c.message);
    }
}

TEST(JsonRecord, WritesMembersInDeclaredOrderWithNoneAsNullOrLeftOut) {
    EXPECT_EQ(to_text(sample_room()).value(), R"({
  "id": 7,
  "name": "Hall",
  "x": 1.5,
  "z": -2.0,
  "description": null,
  "exits": [
    {
      "direction": "n",
      "to": 8,
      "style": "Dashed"
    }
  ],
  "user_data": {},
  "visited": true,
  "weight": 3
})");
    const Exit with_door = make_exit("in", 2, ExitStyle::Solid, "oak");
    EXPECT_EQ(to_text(with_door, {.layout = Layout::Compact}).value(),
              R"({"direction":"in","to":2,"style":"Solid","door":"oak"})");
}

TEST(JsonRecord, WrittenRecordsReadBackEqualFromTextAndTree) {
    Room room = sample_room();
    room.description = "A long hall.\nDust: caf\xC3\xA9 \xF0\x9F\x8F\xB0";
    room.user_data = {{"b", "2"}, {"a", "1"}};
    room.exits.push_back(make_exit("s", 1, ExitStyle::Solid, "iron"));
    room.x = 0.1f;
    room.z = 1e300;
    for (Layout layout : {Layout::Pretty, Layout::Compact}) {
        const std::string text = to_text(room, {.layout = layout}).value();
        EXPECT_EQ(from_text<Room>(text).value(), room) << text;
    }
    EXPECT_EQ(from_value<Room>(to_value(room).value()).value(), room);
}

} // namespace
} // namespace tarvex_platform::json
