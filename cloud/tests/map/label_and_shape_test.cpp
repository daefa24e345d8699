/*
 * Pins how Label and Shape records are read from JSON and written back. Each record has one table
 * of member names and raw JSON values, from which object_of and array_of build both the good and
 * the broken inputs. A case changes a member by leaving it out of the table's output and appending
 * a new version. The tests run these texts through both readers, then check chosen fields and the
 * exact compact output.
 */
#include "map/label.hpp"
#include "map/reading.hpp"
#include "map/shape.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace tarvex_cloud::map {
namespace {

using testing::ReadingCase;
using testing::reads_alike;

// The value is JSON source text pasted in as it stands, so a string must bring its own quotes.
struct Member {
    std::string_view name;
    std::string_view value;
};

// An object of `members` in order, without those named in `left_out`, with `more` after.
std::string object_of(std::span<const Member> members,
                      std::initializer_list<std::string_view> left_out,
                      std::string_view more = "") {
    std::string text = "{";
    for (const Member& member : members) {
        // Leaving a member out and giving it again in `more` replaces it. Giving it in `more`
        // alone makes a duplicate, as the "text twice" case does.
        if (std::find(left_out.begin(), left_out.end(), member.name) != left_out.end()) continue;
        // A length above 1 means that something follows the brace. Testing the loop position
        // instead would put a stray comma first when the first member is left out.
        if (text.size() > 1) text += ",";
        text += "\"" + std::string(member.name) + "\":" + std::string(member.value);
    }
    if (!more.empty()) text += (text.size() > 1 ? "," : "") + std::string(more);
    return text + "}";
}

// An array of the first `count` values of `members`.
std::string array_of(std::span<const Member> members, std::size_t count,
                     std::string_view more = "") {
    // The count must not exceed the size of `members`, as nothing checks it, and must be at least
    // 1 when `more` is given, or the array would open with a comma.
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += ",";
        text += members[i].value;
    }
    if (!more.empty()) text += "," + std::string(more);
    return text + "]";
}

// The order matters: array_of drops the names, so each value must stand at its field's place in
// the record. The optional is_secret comes last, which lets thirteen elements still read.
constexpr Member kLabel[] = {
    {"id", R"("67e55044-10b1-426f-9247-bb680e5fe0c8")"},
    {"level", "2"},
    {"x", "3"},
    {"y", "4.5"},
    {"width", "10"},
    {"height", "2"},
    {"horizontal_alignment", R"("Center")"},
    {"vertical_alignment", R"("Bottom")"},
    {"text", R"("Bree")"},
    {"color", R"("#fff")"},
    {"background_color", R"("")"},
    {"font_size", "12"},
    {"font_weight", "400"},
    {"is_secret", "true"},
};

// Also in array order. The fill is at index 6, which the end of the shape test relies on.
constexpr Member kShape[] = {
    {"id", R"("67e55044-10b1-426f-9247-bb680e5fe0c8")"},
    {"level", "0"},
    {"x", "1"},
    {"y", "2"},
    {"width", "3"},
    {"height", "4"},
    {"background_color", R"("")"},
    {"stroke_color", "null"},
    {"shape_type", R"("RoundedRectangle")"},
    {"border_radius", "0.5"},
    {"stroke_width", "1"},
    {"is_secret", "false"},
};

TEST(LabelRecord, ReadsByTheSharedRulesWithBothReaders) {
    // With several members missing, the message names the earliest in record order, so height is
    // reported before text. An integer field refuses 2.0 although it is whole, whereas the float x
    // accepts a plain 3. Twelve elements stop short of font_weight, which is required.
    const ReadingCase cases[] = {
        {"every member, the background empty", object_of(kLabel, {}), "read"},
        {"no is_secret", object_of(kLabel, {"is_secret"}), "read"},
        {"background null", object_of(kLabel, {"background_color"}, R"("background_color":null)"),
         "invalid type: null, expected a string"},
        {"no background", object_of(kLabel, {"background_color"}),
         "missing field `background_color`"},
        {"neither height nor text", object_of(kLabel, {"text", "height"}),
         "missing field `height`"},
        {"text twice", object_of(kLabel, {}, R"("text":"Again")"), "read",
         "duplicate field `text`"},
        {"level 2.5", object_of(kLabel, {"level"}, R"("level":2.5)"),
         "invalid type: floating point `2.5`, expected i32"},
        {"level 2.0", object_of(kLabel, {"level"}, R"("level":2.0)"),
         "invalid type: floating point `2.0`, expected i32"},
        {"font size beyond 32 bits", object_of(kLabel, {"font_size"}, R"("font_size":2147483648)"),
         "invalid value: integer `2147483648`, expected i32"},
        {"fourteen elements", array_of(kLabel, 14), "read"},
        {"thirteen elements", array_of(kLabel, 13), "read"},
        {"twelve elements", array_of(kLabel, 12),
         "invalid length 12, expected struct Label with 14 elements"},
        {"fifteen elements", array_of(kLabel, 14, "0"),
         "invalid length 15, expected fewer elements in array", "trailing characters"},
        {"a string", R"("label")", "invalid type: string \"label\", expected struct Label"},
    };
    testing::expect_readings<Label>(cases);

    Label label;
    // An unknown member is skipped. The table's is_secret is true, so the false written below can
    // only come from the default for a missing member.
    ASSERT_TRUE(reads_alike<Label>(object_of(kLabel, {"is_secret"}, R"("unknown":[1])"), &label));
    EXPECT_EQ(label.horizontal_alignment, LabelHorizontalAlign::Center);
    EXPECT_EQ(map_to_text(label, MapTextForm::Compact),
              R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","level":2,"x":3.0,"y":4.5,)"
              R"("width":10.0,"height":2.0,"horizontal_alignment":"Center",)"
              R"("vertical_alignment":"Bottom","text":"Bree","color":"#fff",)"
              R"("background_color":"","font_size":12,"font_weight":400,"is_secret":false})");
}

TEST(ShapeRecord, ReadsByTheSharedRulesWithBothReaders) {
    // Eleven elements lack only is_secret and still read; ten also lack stroke_width, which is
    // required.
    const ReadingCase cases[] = {
        {"every member", object_of(kShape, {}), "read"},
        {"no stroke colour", object_of(kShape, {"stroke_color"}), "read"},
        {"twelve elements", array_of(kShape, 12), "read"},
        {"eleven elements", array_of(kShape, 11), "read"},
        {"ten elements", array_of(kShape, 10),
         "invalid length 10, expected struct Shape with 12 elements"},
        {"thirteen elements", array_of(kShape, 12, "0"),
         "invalid length 13, expected fewer elements in array", "trailing characters"},
        {"an unknown kind", object_of(kShape, {"shape_type"}, R"("shape_type":"Circle")"),
         "unknown variant `Circle`, expected `Rectangle` or `RoundedRectangle`"},
    };
    testing::expect_readings<Shape>(cases);

    Shape shape;
    ASSERT_TRUE(reads_alike<Shape>(object_of(kShape, {"stroke_color"}), &shape));
    // An empty fill stays a present, empty string and is written as "", distinct from the absent
    // stroke colour, which is written as null.
    EXPECT_EQ(shape.background_color, std::optional<std::string>(""));
    EXPECT_FALSE(shape.stroke_color.has_value());
    EXPECT_EQ(map_to_text(shape, MapTextForm::Compact),
              R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","level":0,"x":1.0,"y":2.0,)"
              R"("width":3.0,"height":4.0,"background_color":"","stroke_color":null,)"
              R"("shape_type":"RoundedRectangle","border_radius":0.5,"stroke_width":1.0,)"
              R"("is_secret":false})");

    // A null fill in the array form keeps its place.
    std::vector<Member> without_fill(std::begin(kShape), std::end(kShape));
    without_fill[6].value = "null";
    // Eleven values leave out is_secret as well. The shape still holds the empty fill from the
    // earlier reading, so the null must overwrite it with no value.
    ASSERT_TRUE(reads_alike<Shape>(array_of(without_fill, 11), &shape));
    EXPECT_FALSE(shape.background_color.has_value());
}

} // namespace
} // namespace tarvex_cloud::map
