/*
 * Checks enums that travel through JSON as names. A json_variants overload for an enum lists its
 * values with their names, and the conversions under test work from that list. Reading accepts a
 * bare string or an object whose single key is the name and whose value is null, while writing
 * gives the bare string. Text and parsed trees accept the same forms but word some refusals
 * differently, so both routes are checked.
 */
#include "json/enum_text.hpp"

#include "read_errors.hpp"
#include "testing/matchers.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvex_platform::json {
namespace {

using tarvex_testing::IsOk;

enum class Direction { North, South, Up };
// The order of this list is the order in which an error message names the choices.
constexpr auto json_variants(Tag<Direction>) {
    return variants<Direction>(
        {{Direction::North, "North"}, {Direction::South, "South"}, {Direction::Up, "Up"}});
}

enum class ShapeType { Rectangle, Ellipse };
constexpr auto json_variants(Tag<ShapeType>) {
    return variants<ShapeType>(
        {{ShapeType::Rectangle, "Rectangle"}, {ShapeType::Ellipse, "Ellipse"}});
}

// Together the three enums have three, two and one variants, which brings out the three ways a
// message lists its choices: "one of", "or", and a single name.
enum class Import { Auto };
constexpr auto json_variants(Tag<Import>) { return variants<Import>({{Import::Auto, "auto"}}); }

// Looking up a name has to work at compile time, so this stops the build if the lookup or the list
// ceases to be constexpr.
static_assert(variant_name(Direction::South) == "South");

TEST(JsonEnumText, NamesConvertBothWaysWithLetterCaseCounting) {
    EXPECT_EQ(variant_from_name<Direction>("Up").value(), Direction::Up);
    EXPECT_EQ(variant_name(ShapeType::Ellipse), "Ellipse");
    struct Case {
        std::string (*parse)(std::string_view);
        std::string_view name;
        std::string_view message;
    };
    // Names are compared exactly: " Ellipse" fails for its leading space, and "Auto" fails because
    // the JSON name is "auto". A lambda without captures converts to a plain function pointer,
    // which hides the enum type from the table.
    const Case cases[] = {
        {[](std::string_view n) { return variant_from_name<Direction>(n).error().message(); },
         "north", "unknown variant `north`, expected one of `North`, `South`, `Up`"},
        {[](std::string_view n) { return variant_from_name<ShapeType>(n).error().message(); },
         " Ellipse", "unknown variant ` Ellipse`, expected `Rectangle` or `Ellipse`"},
        {[](std::string_view n) { return variant_from_name<Import>(n).error().message(); }, "Auto",
         "unknown variant `Auto`, expected `auto`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.parse(c.name), c.message);
    }
}

TEST(JsonEnumText, ReadsANameOrAUnitObjectFromText) {
    // The last form has spaces and a line break around its tokens, which must make no difference.
    const std::string_view accepted[] = {R"("North")", R"({"North":null})",
                                         " { \"North\" :\n null } "};
    for (std::string_view text : accepted) {
        SCOPED_TRACE(text);
        EXPECT_EQ(from_text<Direction>(text).value(), Direction::North);
        EXPECT_EQ(from_value<Direction>(parse(text).value()).value(), Direction::North);
    }
    EXPECT_EQ(to_text(Direction::Up).value(), R"("Up")");
}

TEST(JsonEnumText, RefusesOtherShapes) {
    struct Case {
        std::string (*read)(std::string_view);
        std::string_view text;
        std::string_view message;
    };
    // The text route stops at the first thing that doesn't fit, so {} fails at column 2, where a
    // key should begin. The tree route has the whole value at hand, so it can refuse {} and a
    // two-key object alike for lacking a single key. A number shows the same split: 6 is "expected
    // value" from text but a named wrong type from a tree.
    const Case cases[] = {
        {text_error<Direction>, R"("N")",
         "unknown variant `N`, expected one of `North`, `South`, `Up` at line 1 column 3"},
        {text_error<Direction>, R"({"North":0})",
         "invalid type: integer `0`, expected unit at line 1 column 10"},
        {text_error<Direction>, R"({"North":null,"Up":null})",
         "trailing characters at line 1 column 15"},
        {text_error<Direction>, "{}", "expected value at line 1 column 2"},
        {text_error<Direction>, "6", "expected value at line 1 column 1"},
        {value_error<Direction>, "6", "invalid type: integer `6`, expected string or map"},
        {value_error<Direction>, "null", "invalid type: null, expected string or map"},
        {value_error<Direction>, "{}", "invalid value: map, expected map with a single key"},
        {value_error<Direction>, R"({"North":null,"Up":null})",
         "invalid value: map, expected map with a single key"},
        {value_error<Direction>, R"({"North":[]})",
         "invalid type: sequence, expected unit variant"},
        {value_error<ShapeType>, R"("circle")",
         "unknown variant `circle`, expected `Rectangle` or `Ellipse`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.read(c.text), c.message);
    }
}

} // namespace
} // namespace tarvex_platform::json
