#include "map_keys/model_enums.hpp"

#include "automations/script_lang.hpp"
#include "json/value.hpp"
#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_records::map_keys {
namespace {

using tarvex_testing::HasError;

json::Value parsed(std::string_view text) { return json::parse(text).value(); }

TEST(ModelEnums, ScriptFormsAreTheVariantNames) {
    EXPECT_EQ(enum_to_script_form(Direction::Northeast), json::Value("Northeast"));
    EXPECT_EQ(enum_to_script_form(Direction::Other), json::Value("Other"));
    EXPECT_EQ(enum_to_script_form(ShapeType::RoundedRectangle), json::Value("RoundedRectangle"));
    EXPECT_EQ(enum_to_script_form(automations::ScriptLang::TS), json::Value("TS"));
}

TEST(ModelEnums, ReadsANameOrAnObjectWithOneKeyWhateverItHolds) {
    EXPECT_EQ(enum_from_script_form<Direction>(parsed(R"("Southwest")")), Direction::Southwest);
    EXPECT_EQ(enum_from_script_form<ExitStyle>(parsed(R"({"Meandering": 3})")),
              ExitStyle::Meandering);
    EXPECT_EQ(enum_from_script_form<LabelHorizontalAlign>(parsed(R"({"Center": null})")),
              LabelHorizontalAlign::Center);
    EXPECT_EQ(enum_from_script_form<LabelVerticalAlign>(parsed(R"("Bottom")")),
              LabelVerticalAlign::Bottom);
    EXPECT_EQ(enum_from_script_form<automations::ScriptLang>(parsed(R"({"JS": {"x": 1}})")),
              automations::ScriptLang::JS);
}

TEST(ModelEnums, RefusesOtherValuesNamingWhatWasExpected) {
    struct Case {
        std::string_view text;
        std::string_view error;
    };
    constexpr Case kCases[] = {
        {R"("north")", "unknown variant `north`, expected one of `North`, `East`, `South`, "
                       "`West`, `Up`, `Down`, `Northeast`, `Northwest`, `Southeast`, "
                       "`Southwest`, `In`, `Out`, `Special`, `Other`"},
        {R"({})", "invalid value: map, expected map with a single key"},
        {R"({"North": null, "South": null})", "invalid value: map, expected map with a single key"},
        {R"({"Up ": null})", "unknown variant `Up `"},
        {"1", "invalid type: integer `1`, expected string or map"},
        {"true", "invalid type: boolean `true`, expected string or map"},
        {"null", "invalid type: null, expected string or map"},
        {R"(["North"])", "invalid type: sequence, expected string or map"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_THAT(enum_from_script_form<Direction>(parsed(c.text)), HasError(c.error));
    }
    EXPECT_THAT(enum_from_script_form<ShapeType>(parsed(R"("Circle")")),
                HasError("unknown variant `Circle`, expected `Rectangle` or `RoundedRectangle`"));
}

TEST(ScriptLang, JsonFormIsTheExactNameOrAUnitObject) {
    struct Case {
        std::string_view text;
        std::optional<automations::ScriptLang> expected;
    };
    constexpr Case kCases[] = {
        {R"("Plaintext")", automations::ScriptLang::Plaintext},
        {R"("JS")", automations::ScriptLang::JS},
        {R"({"TS": null})", automations::ScriptLang::TS},
        {R"("js")", std::nullopt},
        {R"({"TS": 1})", std::nullopt},
        {R"({"TS": null, "JS": null})", std::nullopt},
        {"0", std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        auto read = json::from_text<automations::ScriptLang>(c.text);
        EXPECT_EQ(read.has_value(), c.expected.has_value());
        if (read && c.expected) {
            EXPECT_EQ(*read, *c.expected);
        }
    }
    EXPECT_EQ(json::to_text(automations::ScriptLang::JS), R"("JS")");
}

} // namespace
} // namespace tarvex_records::map_keys
