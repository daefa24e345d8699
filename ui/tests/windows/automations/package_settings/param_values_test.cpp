/*
 * Pins down how package parameters move between stored JSON and the values a window edits. Loading
 * picks a fallback by parameter kind, edits change the value in place, and saving trims, validates
 * and drops blanks, giving JSON, nothing or an error. The tests cover scalars first, then lists
 * and tables, then edits, sharing a few parameter declarations and a helper that flattens a save
 * result to text.
 */
#include "windows/automations/package_settings/param_values.hpp"

#include "json/codec.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace tarvex_ui::windows::automations {
namespace {

namespace json = tarvex_platform::json;
using tarvex_records::script_packages::ParamType;
using ::testing::ElementsAre;
using Choice = ParamValue::Choice;
using List = std::vector<ParamValue>;
using Table = std::vector<ParamRow>;

json::Value parsed(std::string_view text) { return json::parse(text).value(); }

// The stored JSON text of what saving `value` gives, "<none>" for nothing, "!" and the error.
std::string saved(const PackageParameter& parameter, const ParamValue& value) {
    // The result has three outcomes in two layers: an error, success without a value, and success
    // with JSON. JSON text cannot begin with "!" or "<", so the three stay distinct as strings.
    const ParamJson stored = param_value_to_json(parameter, value);
    if (!stored) return "!" + stored.error();
    if (!*stored) return "<none>";
    return json::to_text(**stored, {.layout = json::Layout::Compact}).value();
}

const PackageParameter kNumber{.key = "n", .type = ParamType::Number};
const PackageParameter kText{.key = "s", .default_value = json::Value("dflt")};
// The first string of an option is what gets stored: choosing the second one saves "c", not "Sea".
const PackageParameter kPick{.key = "d",
                             .type = ParamType::Dropdown,
                             .default_value = json::Value("a"),
                             .options = {{"a"}, {"c", "Sea"}}};

TEST(ParamValues, NumbersAndTextsSaveTrimmed) {
    struct Case {
        const PackageParameter* parameter;
        std::string text;
        std::string stored;
    };
    // The largest unsigned 64-bit integer must survive digit for digit. The case after it is
    // larger by one, no longer fits and is saved as a floating-point number,
    // 1.8446744073709552e19.
    const std::string max = std::to_string(std::numeric_limits<std::uint64_t>::max());
    // Whole numbers stay integers, while a fraction or exponent gives a floating-point value, so
    // "1e3" is stored as 1000.0. Infinity, NaN and overflow such as "1e999" are errors, since JSON
    // has no form for them. Blank text is not an error but means nothing to store, and blanks
    // include the no-break space and the em space.
    const Case cases[] = {
        {&kNumber, " 42 ", "42"},
        {&kNumber, "-7", "-7"},
        {&kNumber, "+7", "7"},
        {&kNumber, "2.0", "2.0"},
        {&kNumber, "1e3", "1000.0"},
        {&kNumber, max, max},
        {&kNumber, "18446744073709551616", "1.8446744073709552e19"},
        {&kNumber, "abc", "!must be a number."},
        {&kNumber, "inf", "!must be a number."},
        {&kNumber, "NaN", "!must be a number."},
        {&kNumber, "1e999", "!must be a number."},
        {&kNumber, "+", "!must be a number."},
        {&kNumber, "-", "!must be a number."},
        {&kNumber, "+-1", "!must be a number."},
        {&kNumber, "0x10", "!must be a number."},
        {&kNumber, " \u00a0 ", "<none>"},
        {&kText, "\u2003", "<none>"},
        {&kText, "", "<none>"},
        {&kText, "  north ", "\"north\""},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(saved(*test.parameter, ParamValue{test.text}), test.stored) << test.text;
    }
}

TEST(ParamValues, LoadingFallsBackByKindAndKeepsStoredBlanks) {
    const PackageParameter flag{
        .key = "b", .type = ParamType::Bool, .default_value = json::Value(true)};
    EXPECT_EQ(param_value_from_json(kText, nullptr), ParamValue{std::string()})
        << "the default is a placeholder, not a value";
    const json::Value blanks(" x ");
    EXPECT_EQ(param_value_from_json(kText, &blanks), ParamValue{std::string(" x ")});
    // JSON that is no number still loads into a number field, as its compact text, so the user
    // sees what is stored.
    const json::Value number = parsed("[1,{\"a\":2}]");
    EXPECT_EQ(param_value_from_json(kNumber, &number), ParamValue{std::string("[1,{\"a\":2}]")});

    const json::Value off(false);
    const json::Value text("yes");
    EXPECT_EQ(param_value_from_json(flag, &off), ParamValue{false});
    EXPECT_EQ(param_value_from_json(flag, &text), ParamValue{true}) << "not a boolean: default";
    EXPECT_EQ(saved(flag, ParamValue{false}), "false");

    const json::Value b("b");
    const json::Value three(3);
    const json::Value c("c");
    EXPECT_EQ(param_value_from_json(kPick, &b), ParamValue{Choice{}})
        << "a stored string off the options does not fall back to the default";
    // A stored value that is not a string, here 3, does take the default "a", unlike the unknown
    // string "b" above.
    EXPECT_EQ(param_value_from_json(kPick, &three), ParamValue{Choice{"a"}});
    EXPECT_EQ(param_value_from_json(kPick, &c), ParamValue{Choice{"c"}});
    const PackageParameter no_options{
        .key = "d", .type = ParamType::Dropdown, .default_value = json::Value("a")};
    // Without options a stored string loads as the empty choice, although saving accepts free text
    // for the same parameter.
    EXPECT_EQ(param_value_from_json(no_options, &c), ParamValue{Choice{}});

    EXPECT_EQ(saved(kPick, ParamValue{Choice{"b "}}), "!\u201cb \u201d is not one of the choices.");
    EXPECT_EQ(saved(kPick, ParamValue{Choice{}}), "<none>");
    EXPECT_EQ(saved(no_options, ParamValue{Choice{" free "}}), "\" free \"")
        << "a choice is not trimmed, and any goes without options";
}

TEST(ParamValues, ListsAndTablesRoundTripTheirEntries) {
    const PackageParameter numbers{.key = "l", .type = ParamType::List, .fields = {kNumber}};
    // One bad entry fails the whole list, even though "1" is valid and the blank would just be
    // skipped.
    EXPECT_EQ(saved(numbers, ParamValue{List{{"1"}, {" "}, {"x"}}}), "!must be a number.");
    EXPECT_EQ(saved(numbers, ParamValue{List{{"1"}, {" "}}}), "[1]");
    EXPECT_EQ(saved(numbers, ParamValue{List{{" "}, {""}}}), "<none>");
    EXPECT_EQ(saved(numbers, ParamValue{std::string("5")}), "\"5\"")
        << "a value of the wrong kind saves as a scalar of the list's own declaration";

    const PackageParameter untyped{.key = "l", .type = ParamType::List};
    const PackageParameter nested{
        .key = "l", .type = ParamType::List, .fields = {{.key = "e", .type = ParamType::List}}};
    // Entries of a list are edited as text, so the inner array becomes the text "[1,2]" and null
    // becomes empty. Saving then writes that text as a JSON string, not an array, and drops the
    // empty entry.
    const json::Value stored = parsed(R"([[1,2],"x",null])");
    const ParamValue shown = param_value_from_json(nested, &stored);
    EXPECT_EQ(shown, (ParamValue{List{{"[1,2]"}, {"x"}, {""}}}));
    EXPECT_EQ(saved(nested, shown), R"(["[1,2]","x"])");
    EXPECT_EQ(param_value_from_json(untyped, &stored), shown);
    const json::Value not_array("x");
    EXPECT_EQ(param_value_from_json(numbers, &not_array), ParamValue{List{}});

    const PackageParameter table{
        .key = "t",
        .type = ParamType::Table,
        .fields = {{.key = "on", .type = ParamType::Bool, .default_value = json::Value(true)},
                   kPick,
                   {.key = "name"}}};
    // The second element, 7, is not an object, yet it still yields a row, filled as if all its
    // members were missing. Rows therefore keep their positions.
    const json::Value rows = parsed(R"([{"name":"n","d":"c"},7,{"on":true,"name":2}])");
    EXPECT_EQ(param_value_from_json(table, &rows),
              (ParamValue{Table{{{false}, {Choice{"c"}}, {"n"}},
                                {{false}, {Choice{"a"}}, {""}},
                                {{true}, {Choice{"a"}}, {"2"}}}}))
        << "a missing bool member is false, a missing choice takes its default";
    // The last row has a single cell, so only "on" is written for it. It is kept because false is
    // a value, not a blank.
    EXPECT_EQ(saved(table, ParamValue{Table{{{""}, {Choice{}}, {" "}},
                                            {{true}, {Choice{"c"}}, {" k "}, {"extra"}},
                                            {{false}}}}),
              R"([{"on":true,"d":"c","name":"k"},{"on":false}])")
        << "a row of text cells that are blank is dropped; extra cells are not saved";
    EXPECT_EQ(saved(table, ParamValue{Table{{{""}, {Choice{}}, {" "}}}}), "<none>");
    EXPECT_EQ(saved(table, ParamValue{Table{{{true}, {Choice{"z"}}}}}),
              "!\u201cz\u201d is not one of the choices.");
}

TEST(ParamValues, EditsApplyOnlyWhereTheyFit) {
    const std::vector<PackageParameter> columns = {
        {.key = "on", .type = ParamType::Bool, .default_value = json::Value(true)}, kPick};
    ParamValue list{List{{"a"}, {"b"}}};
    // Edits run in order on the same value, so each index refers to the result of the edits before
    // it.
    const auto apply = [](std::span<const PackageParameter> fields, ParamValue& value,
                          std::initializer_list<ParamValueEdit> edits) {
        for (const ParamValueEdit& edit : edits)
            apply_param_value_edit(fields, value, edit);
    };
    // From a, b the first two inserts give "", a, "", b. Index 99 is past the end and appends.
    // Setting entry 0 and removing entry 1 leave top, "", b, "". Removing or setting entry 9,
    // setting a boolean and adding a row change nothing, and the final `AddEntry` appends one more
    // blank.
    apply({}, list,
          {param_edit::InsertEntry{0}, param_edit::InsertEntry{2}, param_edit::InsertEntry{99},
           param_edit::SetEntry{std::string("top"), 0}, param_edit::RemoveEntry{1},
           param_edit::RemoveEntry{9}, param_edit::SetEntry{std::string("x"), 9},
           param_edit::SetEntry{true, 0}, param_edit::AddRow{}, param_edit::AddEntry{}});
    EXPECT_EQ(list, (ParamValue{List{{"top"}, {""}, {"b"}, {""}, {""}}}));

    ParamValue table{Table{}};
    // New rows start from the column defaults, true and "a", whereas loading a row with no "on"
    // member gives false. `SetCell` takes the value, then row, then column: column 2 and row 5 do
    // not exist, so those edits are ignored, as are removing row 7 and adding a list entry to a
    // table.
    apply(columns, table,
          {param_edit::AddRow{}, param_edit::InsertRow{0}, param_edit::SetCell{false, 0, 0},
           param_edit::SetCell{Choice{"c"}, 1, 1}, param_edit::SetCell{Choice{"c"}, 1, 2},
           param_edit::SetCell{Choice{"a"}, 5, 0}, param_edit::RemoveRow{7},
           param_edit::AddEntry{}});
    EXPECT_EQ(table, (ParamValue{Table{{{false}, {Choice{"a"}}}, {{true}, {Choice{"c"}}}}}));
    apply(columns, table, {param_edit::SetCell{Choice{""}, 1, 1}, param_edit::RemoveRow{0}});
    EXPECT_EQ(table, (ParamValue{Table{{{true}, {Choice{}}}}}))
        << "an empty choice clears the cell";

    ParamValue scalar{std::string("t")};
    // The blanks around the text survive the edit, because trimming happens only on saving.
    apply({}, scalar, {param_edit::Set{true}, param_edit::Set{std::string(" t ")}});
    EXPECT_EQ(scalar, ParamValue{std::string(" t ")});
    ParamValue nested{List{}};
    // A text does not replace a list, which stays empty.
    apply({}, nested, {param_edit::Set{std::string("x")}});
    EXPECT_EQ(nested, ParamValue{List{}});
}

} // namespace
} // namespace tarvex_ui::windows::automations
