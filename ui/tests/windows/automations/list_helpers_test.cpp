/*
 * Checks the small list helpers of the automations window with literal inputs and whole expected
 * lists, so an extra, missing or swapped entry fails. Two of the helpers are steppers rather than
 * plain functions: a test calls them in a loop until they return nothing. One keeps its position
 * in an index the caller owns, the other uses up the containers it walks. The rest take their
 * input once and return a new list in a defined order.
 */
#include "windows/automations/list_helpers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_ui::windows::automations {
namespace {

using tarvex_records::script_packages::ParamType;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(AutomationsListHelpers, PinTextsLoseEveryLeadingScheme) {
    const std::vector<DependencyPin> pins = {{"tarvex://tarvex://ann/tools", "1.2.0"},
                                             {"bob/maps", "0.1.0"},
                                             {"ann/tarvex://odd", "2.0.0"}};
    EXPECT_THAT(strip_package_scheme(pins),
                ElementsAre("ann/tools@1.2.0", "bob/maps@0.1.0", "ann/tarvex://odd@2.0.0"));
}

TEST(AutomationsListHelpers, OwnPackageNamesSkipKnownOnesAndOtherNicknames) {
    const std::vector<std::string> references = {"tarvex://ann/Tools", "tarvex://bob/maps",
                                                 "tarvex://ann/maps", "tarvex://Ann/extra"};
    // `next` lives outside the loop because the helper resumes from it. If it were reset between
    // calls, the same reference would be found again and the loop would not end.
    const auto all = [&](std::vector<std::string> names) {
        std::vector<std::string> rests;
        std::size_t next = 0;
        while (auto rest = next_own_package_name(references, next, "tarvex://ann/", names)) {
            rests.push_back(*rest);
        }
        return rests;
    };
    EXPECT_THAT(all({}), ElementsAre("Tools", "maps"));
    // Known names are compared without case, unlike the prefix: "tools" hides "Tools".
    EXPECT_THAT(all({"tools"}), ElementsAre("maps"));
    EXPECT_THAT(all({"TOOLS", "Maps"}), IsEmpty());
}

TEST(AutomationsListHelpers, DependentsKindsAndOptionRows) {
    // "a" requires "core" twice but is reported once, and "b" asks for "Core", which is a
    // different name here.
    const std::map<std::string, std::vector<std::string>> requirements = {
        {"a", {"core", "core"}}, {"b", {"Core"}}, {"c", {"core"}}, {"core", {}}};
    EXPECT_THAT(collect_package_dependents(requirements, "core"), ElementsAre("a", "c"));
    EXPECT_THAT(collect_package_dependents(requirements, "a"), IsEmpty());

    const std::vector<PatternRowText> rows = {
        {PatternKind::Match, "one"}, {PatternKind::RawRegex, "raw"}, {PatternKind::Match, "two"}};
    EXPECT_THAT(collect_names_of_kind(rows, PatternKind::Match), ElementsAre("one", "two"));
    EXPECT_THAT(collect_names_of_kind(rows, PatternKind::AntiMatch), IsEmpty());

    // An option without a label gives an empty second text, not its value.
    const std::vector<ParamOption> options = {{"n", "North"}, {"s", std::nullopt}};
    EXPECT_THAT(param_option_rows(options),
                ElementsAre(std::pair<std::string, std::string>("n", "North"),
                            std::pair<std::string, std::string>("s", "")));
}

TEST(AutomationsListHelpers, ATableRowStartsFromEachColumnsDefault) {
    // A default counts if it fits its column. "up" is not among the options, so the choice is
    // empty; the text "3" does not fill a number column, which starts blank; the text "yes" does
    // not turn a switch on. "s" is an option and is kept.
    const std::vector<PackageParameter> columns = {
        {.key = "on", .type = ParamType::Bool, .default_value = tarvex_platform::json::Value(true)},
        {.key = "dir",
         .type = ParamType::Dropdown,
         .default_value = tarvex_platform::json::Value(std::string("up")),
         .options = {{"n", std::nullopt}, {"s", std::nullopt}}},
        {.key = "count",
         .type = ParamType::Number,
         .default_value = tarvex_platform::json::Value(std::string("3"))},
        {.key = "odd",
         .type = ParamType::Bool,
         .default_value = tarvex_platform::json::Value(std::string("yes"))},
        {.key = "pick",
         .type = ParamType::Dropdown,
         .default_value = tarvex_platform::json::Value(std::string("s")),
         .options = {{"n", std::nullopt}, {"s", std::nullopt}}},
    };
    EXPECT_THAT(param_values_from_specs(columns),
                ElementsAre(ParamValue{true}, ParamValue{ParamValue::Choice{std::nullopt}},
                            ParamValue{std::string()}, ParamValue{false},
                            ParamValue{ParamValue::Choice{"s"}}));
}

TEST(AutomationsListHelpers, LoadedAutomationsComeAliasesHotkeysThenTriggers) {
    LoadedAutomationsIter automations;
    // Inserted as "t2" then "t1", yet expected as "t1", "t2": the order comes from the keys.
    automations.triggers["t2"] = {};
    automations.triggers["t1"] = {};
    std::vector<std::pair<std::string, std::size_t>> seen;
    while (auto next = loaded_automations_iter_next(automations)) {
        seen.emplace_back(next->first, next->second.index());
    }
    // A server without aliases and hotkeys gives its triggers only.
    EXPECT_THAT(seen, ElementsAre(std::pair<std::string, std::size_t>("t1", 2),
                                  std::pair<std::string, std::size_t>("t2", 2)));

    // The same object is filled again on purpose. The first loop used up "t1" and "t2", so the
    // second run must show just the four new entries. The number beside a name is the variant
    // index: 0 for aliases, 1 for hotkeys, 2 for triggers.
    automations.aliases["b"] = {};
    automations.aliases["a"] = {};
    automations.hotkeys["h"] = {};
    automations.triggers["t"] = {};
    seen.clear();
    while (auto next = loaded_automations_iter_next(automations)) {
        seen.emplace_back(next->first, next->second.index());
    }
    EXPECT_THAT(seen, ElementsAre(std::pair<std::string, std::size_t>("a", 0),
                                  std::pair<std::string, std::size_t>("b", 0),
                                  std::pair<std::string, std::size_t>("h", 1),
                                  std::pair<std::string, std::size_t>("t", 2)));
}

} // namespace
} // namespace tarvex_ui::windows::automations
