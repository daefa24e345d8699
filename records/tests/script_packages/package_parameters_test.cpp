/*
 * Pins the JSON form of package parameters in both directions. Reading goes from text through a
 * streaming reader into a list of PackageParameter, and writing goes from that list to compact
 * text. Reading is lenient about form, since objects, arrays and missing members are accepted,
 * whereas writing produces a single fixed form. The write test therefore compares exact text and
 * then reads the same text back to show that nothing is lost. Refusals are matched by fragments of
 * the reader's messages.
 */
#include "script_packages/package_parameters.hpp"

#include "testing/matchers.hpp"

#include <gtest/gtest.h>

namespace tarvex_records::script_packages {
namespace {

namespace json = tarvex_platform::json;
using tarvex_testing::HasError;

using Parameters = std::vector<PackageParameter>;

// The list is read first and the end of input is checked second. Without finish(), text left over
// after the closing bracket would go unnoticed, and an error inside the list is returned before
// the end is looked at.
tarvex_platform::Result<Parameters> read_parameters(std::string_view text) {
    json::Reader reader(text);
    auto parameters = package_parameters_from_json(reader);
    if (!parameters) return parameters;
    if (auto end = reader.finish(); !end) return std::unexpected(end.error());
    return parameters;
}

// The compact layout keeps whitespace out of the output, so tests can compare it byte for byte.
// Finishing consumes the writer, hence the move.
std::string write_compact(const Parameters& parameters) {
    json::Writer writer({.layout = json::Layout::Compact});
    package_params_to_json(writer, parameters);
    return std::move(writer).finish().value();
}

TEST(PackageParametersFromJson, ReadsEachFormWithDefaults) {
    struct Case {
        std::string_view name;
        std::string_view text;
        Parameters expected;
    };
    // Left-out members take the struct's defaults, with string as the type. A null default counts
    // as no default, and a default is not checked against the type: "5" stays a string under a
    // number parameter. The array form fills members by position, so five elements set key, label,
    // secret, required and type and leave the other three at their defaults. An option is equally
    // free in form: ["g"] and {"value": "b"} both give an option without a label.
    const Case kCases[] = {
        {"empty list", "[]", {}},
        {"key alone", R"([{"key": "k"}])", {{.key = "k"}}},
        {"type names",
         R"([{"key": "a", "type": "bool"}, {"key": "b", "type": {"table": null}}])",
         {{.key = "a", .type = ParamType::Bool}, {.key = "b", .type = ParamType::Table}}},
        {"null default is none", R"([{"key": "k", "default": null}])", {{.key = "k"}}},
        {"default kept unchecked",
         R"([{"key": "n", "type": "number", "default": "5"}])",
         {{.key = "n", .type = ParamType::Number, .default_value = json::Value("5")}}},
        {"options in both forms",
         R"([{"key": "c", "type": "dropdown", "options": [["r", "Red"], ["g"], {"value": "b", "x": 1}]}])",
         {{.key = "c",
           .type = ParamType::Dropdown,
           .options = {{"r", "Red"}, {"g", std::nullopt}, {"b", std::nullopt}}}}},
        {"nested fields",
         R"([{"key": "routes", "type": "table", "fields": [
                {"key": "from"},
                {"key": "via", "fields": [{"key": "deep", "type": "list"}]}]}])",
         {{.key = "routes",
           .type = ParamType::Table,
           .fields = {{.key = "from"},
                      {.key = "via", .fields = {{.key = "deep", .type = ParamType::List}}}}}}},
        {"array form",
         R"([["k", "Label", true, true, "string"]])",
         {{.key = "k", .label = "Label", .secret = true, .required = true}}},
        {"unknown keys skipped",
         R"([{"key": "k", "help": {"a": [1, 2]}, "required": true}])",
         {{.key = "k", .required = true}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto parameters = read_parameters(c.text);
        // On failure the reader's full error is printed; the comparison below needs a value to
        // dereference.
        ASSERT_TRUE(parameters.has_value()) << parameters.error().full_text();
        EXPECT_EQ(*parameters, c.expected);
    }
}

TEST(PackageParametersFromJson, RefusesWithTheReadersMessages) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    // The array form needs at least the key, so [] fails at length 0, and it stops after eight
    // elements, so the 9 in the nine-element row counts as trailing. Type names are
    // case-sensitive, and the object form of a type takes one name with null as its content. Null
    // is fine for a default but not for options. The last row shows that errors two levels down in
    // nested fields still surface.
    constexpr Case kCases[] = {
        {"null", "invalid type: null, expected a sequence at line 1"},
        {R"({"key": "k"})", "invalid type: map, expected a sequence"},
        {R"([5])", "invalid type: integer `5`, expected struct PackageParameter"},
        {R"([{"label": "L"}])", "missing field `key`"},
        {R"([[]])", "invalid length 0, expected struct PackageParameter with 8 elements"},
        {R"([["k", null, false, false, "string", null, [], [], 9]])", "trailing characters"},
        {R"([{"key": "a", "key": "b"}])", "duplicate field `key`"},
        {R"([{"key": "k", "type": "Bool"}])",
         "unknown variant `Bool`, expected one of `string`, `bool`, `number`, `dropdown`, "
         "`list`, `table`"},
        {R"([{"key": "k", "type": {"bool": true}}])",
         "invalid type: boolean `true`, expected unit"},
        {R"([{"key": "k", "type": null}])", "expected value"},
        {R"([{"key": "k", "type": {"bool": null, "list": null}}])", "trailing"},
        {R"([{"key": "k", "secret": "true"}])",
         "invalid type: string \"true\", expected a boolean"},
        {R"([{"key": 1}])", "expected a string"},
        {R"([{"key": "k", "label": 1}])", "expected a string"},
        {R"([{"key": "k", "options": null}])", "expected a sequence"},
        {R"([{"key": "k", "options": [1]}])", "expected struct ParamOption"},
        {R"([{"key": "k", "options": [{"label": "x"}]}])", "missing field `value`"},
        {R"([{"key": "k", "options": [[]]}])",
         "invalid length 0, expected struct ParamOption with 2 elements"},
        {R"([{"key": "k", "options": [["a", "b", "c"]]}])", "trailing characters"},
        {R"([{"key": "k", "options": [{"value": 5}]}])", "expected a string"},
        {R"([{"key": "k", "fields": [{"key": "c", "fields": [{}]}]}])", "missing field `key`"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_THAT(read_parameters(c.text), HasError(std::string(c.message)));
    }
}

TEST(PackageParamsToJson, WritesTheFixedFormAndReadsBack) {
    struct Case {
        std::string_view name;
        Parameters parameters;
        std::string_view text;
    };
    // The members go in as z, then a, so a writer that sorted them would fail the last case.
    json::Object route_default;
    route_default.insert_or_assign("z", json::Value(1));
    route_default.insert_or_assign("a", json::Value(true));
    // The secret and required flags and the type are written even at their defaults, while an
    // absent label or default and empty options or fields are left out. Member order is fixed as
    // well: key, label, secret, required, type, default, options, fields.
    const Case kCases[] = {
        {"key alone",
         {{.key = "k"}},
         R"([{"key":"k","secret":false,"required":false,"type":"string"}])"},
        {"option without label",
         {{.key = "c", .type = ParamType::Dropdown, .options = {{"r", std::nullopt}}}},
         R"([{"key":"c","secret":false,"required":false,"type":"dropdown","options":[{"value":"r"}]}])"},
        {"every member, default members kept in order",
         {{.key = "t",
           .label = "Routes",
           .secret = true,
           .required = true,
           .type = ParamType::Table,
           .default_value = json::Value(route_default),
           .options = {{"v", "V"}},
           .fields = {{.key = "from"}}}},
         R"([{"key":"t","label":"Routes","secret":true,"required":true,"type":"table",)"
         R"("default":{"z":1,"a":true},"options":[{"value":"v","label":"V"}],)"
         R"("fields":[{"key":"from","secret":false,"required":false,"type":"string"}]}])"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(write_compact(c.parameters), c.text);
        // Reading starts from the expected text, not from what was just written, so a writing
        // mistake does not hide the result of the reading half.
        auto back = read_parameters(c.text);
        ASSERT_TRUE(back.has_value()) << back.error().full_text();
        EXPECT_EQ(*back, c.parameters);
    }
}

TEST(PackageParameterCodec, ReadsFromATree) {
    // The same type must also be readable from an already parsed value, a separate entry point
    // from the streaming reader used by the other tests. The label and flags left out here default
    // in the same way.
    auto tree = json::parse(R"({"key": "k", "type": "list"})");
    ASSERT_TRUE(tree.has_value());
    auto parameter = json::from_value<PackageParameter>(*tree);
    ASSERT_TRUE(parameter.has_value()) << parameter.error().full_text();
    EXPECT_EQ(*parameter, (PackageParameter{.key = "k", .type = ParamType::List}));
}

} // namespace
} // namespace tarvex_records::script_packages
