/*
 * Pins how an Exit is read from JSON and written back. Two builders make the input, one as an
 * object with named members and one as an array whose elements are known by position alone. The
 * tests pass that text through the shared reading helpers, which compare a value reader with a
 * text reader, and then check the fields and the compact output. The expected error messages are
 * matched word for word, so a change in wording fails here as surely as a change in behaviour.
 */
#include "map/exit.hpp"

#include "map/reading.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_cloud::map {
namespace {

using testing::ReadingCase;
using testing::reads_alike;
using testing::text_outcome;
using testing::value_outcome;
using testing::without_position;

constexpr std::string_view kIdMember = R"("id":"67e55044-10b1-426f-9247-bb680e5fe0c8")";

// The nine required members, `weight` and `command` replaceable.
std::string exit_with(std::string_view more, std::string_view weight = R"("weight":1)") {
    // Holds eight of the nine required members; the ninth, weight, comes from the parameter, so
    // that a case can drop it or give it another value.
    std::string text = "{" + std::string(kIdMember) +
                       R"(,"from_direction":"North","path":"","is_hidden":false,)"
                       R"("is_closed":false,"is_locked":false,"command":"","color":"")";
    // An empty argument adds neither member nor comma, which keeps the object well formed. Passing
    // "" for the weight is thus how a case leaves that member out.
    if (!weight.empty()) text += "," + std::string(weight);
    // Added last and unchecked, so a case can pass several members at once, or the same one twice.
    if (!more.empty()) text += "," + std::string(more);
    return text + "}";
}

// An array form of `count` elements, from the full sixteen.
std::string exit_array(std::size_t count) {
    // Position decides the meaning, in the order in which the record is written, with the token
    // between to_unknown and is_secret. The closing 0 is a seventeenth element, surplus to the
    // record, for the case that is one too long. A count above 17 would index past the end of the
    // vector.
    const std::vector<std::string_view> elements = {R"("67e55044-10b1-426f-9247-bb680e5fe0c8")",
                                                    R"("East")",
                                                    "null",
                                                    "7",
                                                    R"("West")",
                                                    R"("p")",
                                                    "false",
                                                    "true",
                                                    "false",
                                                    "2.5",
                                                    R"("open door")",
                                                    R"("Dotted")",
                                                    R"("#f00")",
                                                    "true",
                                                    R"("tok")",
                                                    "true",
                                                    "0"};
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += ",";
        text += elements[i];
    }
    return text + "]";
}

TEST(ExitRecord, ReadsByTheSharedRulesWithBothReaders) {
    // A fourth string gives the second outcome where the two readers differ, as on a repeated
    // member. In array form the length in a message is the position at which a required element
    // was missed, not always the count given: with eleven elements the style at index 11 may be
    // absent, so reading goes on to the colour at index 12 and reports 12. Ten elements stop at
    // the command, index 10. Thirteen suffice, since the last three may be absent. The room number
    // 2147483648 is one above the i32 maximum.
    const ReadingCase cases[] = {
        {"the nine required members", exit_with(""), "read"},
        {"to_area_token null", exit_with(R"("to_area_token":null)"), "read"},
        {"to_direction null", exit_with(R"("to_direction":null)"), "read"},
        {"no command",
         R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","from_direction":"Up",)"
         R"("path":"","is_hidden":false,"is_closed":false,"is_locked":false,)"
         R"("weight":1,"color":""})",
         "missing field `command`"},
        {"no weight", exit_with("", ""), "missing field `weight`"},
        {"weight null", exit_with("", R"("weight":null)"), "invalid type: null, expected f32"},
        {"members named in another case", exit_with(R"("Style":"Dashed","ID":5)"), "read"},
        {"only an upper-case ID",
         R"({"ID":"67e55044-10b1-426f-9247-bb680e5fe0c8","from_direction":"Up"})",
         "missing field `id`"},
        {"style null", exit_with(R"("style":null)"), "invalid type: null, expected string or map",
         "expected value"},
        {"an unknown direction", exit_with(R"("to_direction":"Northish")"),
         "unknown variant `Northish`, expected one of `North`, `East`, `South`, `West`, `Up`, "
         "`Down`, `Northeast`, `Northwest`, `Southeast`, `Southwest`, `In`, `Out`, `Special`, "
         "`Other`"},
        {"an unknown style", exit_with(R"("style":"Wavy")"),
         "unknown variant `Wavy`, expected one of `Normal`, `Dashed`, `Dotted`, `Meandering`, "
         "`Stub`"},
        {"a destination room beyond 32 bits", exit_with(R"("to_room_number":2147483648)"),
         "invalid value: integer `2147483648`, expected i32"},
        {"a fractional destination room", exit_with(R"("to_room_number":1.5)"),
         "invalid type: floating point `1.5`, expected i32"},
        {"a repeated member, null first", exit_with(R"("to_direction":null,"to_direction":"Up")"),
         "read", "duplicate field `to_direction`"},
        {"sixteen elements", exit_array(16), "read"},
        {"thirteen elements", exit_array(13), "read"},
        {"twelve elements", exit_array(12),
         "invalid length 12, expected struct Exit with 16 elements"},
        {"eleven elements", exit_array(11),
         "invalid length 12, expected struct Exit with 16 elements"},
        {"ten elements", exit_array(10),
         "invalid length 10, expected struct Exit with 16 elements"},
        {"seventeen elements", exit_array(17),
         "invalid length 17, expected fewer elements in array", "trailing characters"},
        {"a boolean", "true", "invalid type: boolean `true`, expected struct Exit"},
    };
    testing::expect_readings<Exit>(cases);
}

TEST(ExitRecord, WritesDestinationsAsNullAndTheTokenOnlyWhenSet) {
    Exit exit;
    // The input names neither style nor to_unknown, so the next two checks see their defaults.
    ASSERT_TRUE(reads_alike<Exit>(exit_with(R"("to_area_token":null)"), &exit));
    EXPECT_EQ(exit.style, ExitStyle::Normal);
    EXPECT_FALSE(exit.to_unknown);
    // The weight read as 1 is written as 1.0, and unset destinations appear as null, while the
    // unset token has no member at all.
    EXPECT_EQ(map_to_text(exit, MapTextForm::Compact),
              R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","from_direction":"North",)"
              R"("to_area_id":null,"to_room_number":null,"to_direction":null,"path":"",)"
              R"("is_hidden":false,"is_closed":false,"is_locked":false,"weight":1.0,)"
              R"("command":"","style":"Normal","color":"","to_unknown":false,"is_secret":false})");

    // The same object is read into again, so these values must replace those left by the first
    // reading.
    ASSERT_TRUE(reads_alike<Exit>(exit_array(16), &exit));
    EXPECT_EQ(exit.to_room_number, 7);
    EXPECT_EQ(exit.to_direction, Direction::West);
    EXPECT_EQ(exit.style, ExitStyle::Dotted);
    EXPECT_EQ(exit.to_area_token, "tok");
    EXPECT_NE(map_to_text(exit, MapTextForm::Compact).find(R"("to_area_token":"tok")"),
              std::string::npos);
}

TEST(ExitRecord, AListFailsWholeAtItsFirstBadElement) {
    // The array in the middle has thirteen elements and is readable, so the first bad element is
    // the third, which lacks its weight.
    const std::string list =
        "[" + exit_with("") + "," + exit_array(13) + "," + exit_with("", "") + "]";
    EXPECT_EQ(value_outcome<std::vector<Exit>>(list), "missing field `weight`");
    // The text reader's message carries a position, which is stripped so that both readers can be
    // held to the same words.
    EXPECT_EQ(without_position(text_outcome<std::vector<Exit>>(list)), "missing field `weight`");
    EXPECT_EQ(value_outcome<std::vector<Exit>>("null"), "invalid type: null, expected a sequence");
    std::vector<Exit> exits;
    ASSERT_TRUE(
        reads_alike<std::vector<Exit>>("[" + exit_with("") + "," + exit_array(13) + "]", &exits));
    ASSERT_EQ(exits.size(), 2U);
    EXPECT_EQ(exits[1].from_direction, Direction::East);
    // The vector still holds two exits here, so an empty list must clear it rather than leave or
    // extend its contents.
    EXPECT_TRUE(reads_alike<std::vector<Exit>>("[]", &exits));
    EXPECT_TRUE(exits.empty());
}

} // namespace
} // namespace tarvex_cloud::map
