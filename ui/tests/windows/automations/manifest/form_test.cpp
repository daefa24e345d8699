/*
 * Follows a package manifest through its editor: JSON is read into a manifest, turned into a form
 * of plain texts and rows, changed by edits, checked back into a manifest and written as file
 * text. The form keeps what was typed, blanks and spaces included; trimming, dropping blank rows
 * and validation wait until `manifest_from_form`. That step also takes the earlier manifest, and
 * `manifest_file_text` the earlier file text, so data the form has no place for survives a save.
 * Edits address rows by position, and a position that does not exist changes no row.
 */
#include "windows/automations/manifest/form.hpp"

#include "windows/automations/manifest/field_texts.hpp"
#include "windows/automations/manifest/save.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tarvex_ui::windows::automations::manifest {
namespace {

namespace script_packages = tarvex_records::script_packages;
using ::testing::ElementsAre;

// The result is unwrapped without a check, so callers must pass text that parses as a manifest.
script_packages::PackageManifest read(std::string_view text) {
    return script_packages::package_manifest_from_json(text).value();
}

// Fills the row directly and not through an edit, so a list or table row made here has no columns
// until the test adds them.
ManifestParamRow param_row(std::string key, ParamType type, std::string default_text = "") {
    ManifestParamRow row;
    row.key = std::move(key);
    row.param_type = type;
    row.default_text = std::move(default_text);
    return row;
}

ManifestColumnRow column_row(std::string key, ParamType type = ParamType::String) {
    ManifestColumnRow column;
    column.key = std::move(key);
    column.param_type = type;
    return column;
}

// An empty `previous` means there is no file yet. The manifest reader still needs a version, so it
// gets a minimal text, while `manifest_file_text` receives the empty text itself. A refused save
// comes back as "error: ..." so that a failed comparison prints the reason.
std::string save_text(const ManifestForm& form, std::string_view previous = "{}") {
    auto manifest =
        manifest_from_form(form, read(previous.empty() ? R"({"version":"0"})" : previous));
    if (!manifest) return "error: " + manifest.error();
    return manifest_file_text(*manifest, previous).value();
}

TEST(ManifestFormTest, FormHoldsTheManifestAsWrittenAndGivesListsAndTablesAColumn) {
    const ManifestForm form = manifest_form_from_manifest(read(R"({"version":"1.0.0",
        "hosts":[" a.org ",""],
        "params":[{"key":"s","default":"abc"},{"key":"n","type":"number","default":5},
                  {"key":"b","type":"bool","default":true},{"key":"none"},
                  {"key":"l","type":"list"},
                  {"key":"t","type":"table","fields":[{"key":"x"},{"key":"y","type":"dropdown",
                     "options":[{"value":"1","label":"One"}]}]},
                  {"key":"odd","fields":[{"key":"kept"}]}],
        "permissions":{"tarvex":{"mapper":["write"]}}})"));
    // Keys the JSON leaves out become empty texts in the form.
    EXPECT_EQ(form.entry, "");
    EXPECT_EQ(form.min_tarvex_version, "");
    // Neither the spaces nor the blank host are removed on reading; that happens on saving.
    EXPECT_THAT(form.hosts, ElementsAre(" a.org ", ""));
    std::vector<std::string> defaults;
    for (const auto& row : form.params)
        defaults.push_back(row.default_text);
    // Defaults are turned into text whatever their JSON type: the number 5 reads "5" and the
    // switch reads "true". A parameter without a default gives an empty text.
    EXPECT_THAT(defaults, ElementsAre("abc", "5", "true", "", "", "", ""));
    // The list "l" came without fields. It still gets one blank column, since that column holds
    // the element type the editor offers.
    EXPECT_THAT(form.params[4].columns, ElementsAre(ManifestColumnRow{}));
    ASSERT_EQ(form.params[5].columns.size(), 2U);
    EXPECT_THAT(form.params[5].columns[1].options, ElementsAre(ManifestOptionRow{"1", "One"}));
    // A parameter that is neither list nor table keeps the fields it was written with.
    EXPECT_EQ(form.params[6].columns.size(), 1U);
    EXPECT_TRUE(form.capabilities[static_cast<std::size_t>(ManifestCapability::MapperWrite)]);
}

TEST(ManifestFormTest, EditsClearTheErrorIgnoreBadIndexesAndKeepTheRowsConsistent) {
    ManifestForm form = manifest_form_from_manifest(read(R"({"version":"1.0.0",
        "dependencies":[" bo/pkg "]})"));
    form.error = "old";
    // There are no hosts, so index 0 is out of range: the list stays empty, but the old error is
    // cleared all the same.
    manifest_form_edit(form, edit::SetListEntry{ManifestListKind::Hosts, 0, "x"});
    EXPECT_FALSE(form.error);
    EXPECT_TRUE(form.hosts.empty());

    manifest_form_edit(form, edit::AddParam{});
    // The secret flag is set while the row is still text. Becoming a table and then a list must
    // drop it, and going back to text must not bring it back.
    manifest_form_edit(form, edit::SetParamSecret{0, true});
    manifest_form_edit(form, edit::SetParamType{0, ParamType::Table});
    manifest_form_edit(form, edit::SetParamType{0, ParamType::List});
    // Both type changes want a first column, but the second finds the one the first made and adds
    // no other.
    EXPECT_EQ(form.params[0].columns.size(), 1U);
    EXPECT_FALSE(form.params[0].secret);
    manifest_form_edit(form, edit::SetParamType{0, ParamType::String});
    EXPECT_FALSE(form.params[0].secret);
    // Parameter 0 has a column 0, but that column has no option 3; the next edit names parameter
    // 7, which does not exist. Both must be ignored, without making the missing rows.
    manifest_form_edit(form, edit::OptionFieldChanged{{0, 0}, 3, OptionField::Value, "lost"});
    manifest_form_edit(form,
                       edit::OptionFieldChanged{{7, std::nullopt}, 0, OptionField::Label, "lost"});
    // Reading `columns[0]` works because the column outlives the switch back to text.
    EXPECT_TRUE(form.params[0].columns[0].options.empty());

    // Switching map writing on switches map reading on with it. Switching writing off again leaves
    // reading on, so the flag checked below is still set.
    manifest_form_edit(form, edit::SetCapability{ManifestCapability::MapperWrite, true});
    manifest_form_edit(form, edit::SetCapability{ManifestCapability::MapperWrite, false});
    EXPECT_TRUE(form.capabilities[static_cast<std::size_t>(ManifestCapability::MapperRead)]);

    // Uniqueness goes by the package name, trimmed and without the version: "bo/pkg@^2.0" equals
    // the listed " bo/pkg " and is not added. "bo/pkg2" merely starts the same and is a package of
    // its own.
    manifest_form_edit(form,
                       edit::AddListEntryUnique{ManifestListKind::Dependencies, "bo/pkg@^2.0"});
    manifest_form_edit(form, edit::AddListEntryUnique{ManifestListKind::Dependencies, "bo/pkg2"});
    EXPECT_THAT(form.dependencies, ElementsAre(" bo/pkg ", "bo/pkg2"));
}

TEST(ManifestFormTest, SaveStopsAtTheFirstProblemWithItsMessage) {
    struct Case {
        const char* name;
        std::function<void(ManifestForm&)> change;
        // Null means that the save must fail but its wording is not compared.
        const char* message;
    };
    // Adds the row through the same edits the editor sends, so lists and tables arrive with their
    // first column, which several cases below change. The returned reference points into
    // `form.params` and is good until the next row is added, as growing the vector may move the
    // rows.
    const auto param = [](ManifestForm& form, std::string key,
                          ParamType type) -> ManifestParamRow& {
        manifest_form_edit(form, edit::AddParam{});
        // `AddParam` appends, so the new row is the last one; the two edits that follow need its
        // index.
        const auto index = form.params.size() - 1;
        manifest_form_edit(form, edit::ParamFieldChanged{index, ParamField::Key, std::move(key)});
        manifest_form_edit(form, edit::SetParamType{index, type});
        return form.params.back();
    };
    // Each case breaks one rule on a form that otherwise holds just a valid version. "nan" and
    // "inf" are words many number parsers accept, but JSON cannot write them, so they must be
    // refused as defaults.
    const Case cases[] = {
        {"blank version", [](ManifestForm& f) { f.version = "  "; },
         "Version is required (e.g. 1.0.0)."},
        {"v prefix", [](ManifestForm& f) { f.min_tarvex_version = "v0.4.0"; },
         "Requires-tarvex \u201cv0.4.0\u201d isn't a version (e.g. 0.4.0)."},
        {"two numbers", [](ManifestForm& f) { f.min_tarvex_version = "0.4"; },
         "Requires-tarvex \u201c0.4\u201d isn't a version (e.g. 0.4.0)."},
        {"third key blank",
         [&](ManifestForm& f) {
             param(f, "a", ParamType::String);
             param(f, "b", ParamType::String);
             // The key is spaces alone and counts as blank. The message counts from one, so index
             // 2 is "#3".
             param(f, "  ", ParamType::String);
         },
         "Parameter #3 needs a key."},
        {"keys equal once trimmed",
         [&](ManifestForm& f) {
             param(f, "k", ParamType::String);
             // Keys are trimmed before they are compared, and the message quotes the trimmed key.
             param(f, " k ", ParamType::String);
         },
         "Duplicate parameter key \u201ck\u201d."},
        {"duplicate option",
         [&](ManifestForm& f) {
             // "a " equals "a" once trimmed, so option values follow the same rule as keys.
             param(f, "d", ParamType::Dropdown).options = {{"a", ""}, {"a ", ""}};
         },
         "Parameter \u201cd\u201d: duplicate option value \u201ca\u201d."},
        {"dropdown without options", [&](ManifestForm& f) { param(f, "d", ParamType::Dropdown); },
         "Parameter \u201cd\u201d: a dropdown needs at least one option."},
        {"dropdown default not an option",
         [&](ManifestForm& f) {
             auto& row = param(f, "d", ParamType::Dropdown);
             row.options = {{"a", ""}};
             row.default_text = "b";
         },
         "Parameter \u201cd\u201d: the default must be one of the options."},
        {"bool True",
         [&](ManifestForm& f) { param(f, "b", ParamType::Bool).default_text = "True"; },
         "Parameter \u201cb\u201d: default must be true or false."},
        {"number nan",
         [&](ManifestForm& f) { param(f, "n", ParamType::Number).default_text = "nan"; },
         "Parameter \u201cn\u201d: default must be a number."},
        {"number inf",
         [&](ManifestForm& f) { param(f, "n", ParamType::Number).default_text = "inf"; },
         "Parameter \u201cn\u201d: default must be a number."},
        {"list of tables",
         [&](ManifestForm& f) {
             // The element column exists because `SetParamType` made it. Its key is blank, which
             // is no error for a list, so the element type is what the save stops at.
             param(f, "l", ParamType::List).columns[0].param_type = ParamType::Table;
         },
         "Parameter \u201cl\u201d: the list element can't itself be a list or table."},
        {"table without keys", [&](ManifestForm& f) { param(f, "t", ParamType::Table); },
         "Parameter \u201ct\u201d: a table needs at least one column with a key."},
        {"dropdown column without options",
         [&](ManifestForm& f) {
             auto& row = param(f, "t", ParamType::Table);
             // The key is filled in because a table whose columns have no key would stop earlier,
             // with the message of the case above.
             row.columns[0] = {
                 .key = "c", .label = "", .options = {}, .param_type = ParamType::Dropdown};
         },
         "Parameter \u201ct\u201d: column \u201cc\u201d is a dropdown and needs at least one "
         "option."},
        {"duplicate column",
         [&](ManifestForm& f) {
             auto& row = param(f, "t", ParamType::Table);
             row.columns = {column_row("c"), column_row(" c")};
         },
         "Parameter \u201ct\u201d: duplicate column key \u201cc\u201d."},
        {"a grant the loader refuses", [](ManifestForm& f) { f.net = {"*"}; }, nullptr},
    };
    for (const Case& c : cases) {
        ManifestForm form = manifest_form_from_manifest(read(R"({"version":"1.0.0"})"));
        c.change(form);
        auto saved = manifest_from_form(form, read(R"({"version":"1.0.0"})"));
        // The assertion has to come before `error()` is read, since a successful result holds no
        // error.
        ASSERT_FALSE(saved) << c.name;
        if (c.message != nullptr) {
            EXPECT_EQ(saved.error(), c.message) << c.name;
        }
    }
}

TEST(ManifestFormTest, SaveWritesTheFileInItsLayoutAndKeepsWhatTheFormDoesNotShow) {
    // Two things here have no place in the form: the unknown key "x-notes", and the secret,
    // required and default entries of column "pw". A column row holds key, label, options and type
    // alone, so the save must take the others from the earlier manifest and text.
    const std::string previous = R"({"version":"0.9.0","x-notes":{"a":1},
        "params":[{"key":"grid","type":"table","fields":[
            {"key":"pw","secret":true,"required":true,"default":"d"}]}]})";
    ManifestForm form = manifest_form_from_manifest(read(previous));
    form.version = " 1.0.0 ";
    form.min_tarvex_version = "0.4.0-beta.1";
    // Saving drops the blank host and trims the other, which leaves "a.org".
    form.hosts = {" ", " a.org "};
    form.importable = false;
    // Set directly and not by an edit, so the read flag stays off in the form. The save has to add
    // it by itself.
    form.capabilities[static_cast<std::size_t>(ManifestCapability::MapperWrite)] = true;
    // The spelling decides how a number is written: "1e3" becomes the floating value 1000.0.
    form.params.push_back(param_row("n", ParamType::Number, "1e3"));
    // A leading plus sign is accepted and the value stays a whole number, 12.
    form.params.push_back(param_row("p", ParamType::Number, "+12"));
    // This is the largest unsigned 64-bit value. Passing it through a double would round it to
    // 18446744073709551616, so it must stay an integer all the way.
    form.params.push_back(param_row("u", ParamType::Number, "18446744073709551615"));
    form.params.push_back(param_row("s", ParamType::Number));
    // A number cannot be secret: the expected text has "secret": false for "s".
    form.params.back().secret = true;
    // A list takes no default, so "x" is not written. Its blank column key is saved as "value".
    form.params.push_back(param_row("l", ParamType::List, "x"));
    form.params.back().columns = {ManifestColumnRow{}};
    form.params.push_back(param_row("d", ParamType::Dropdown));
    // A label equal to its value is left out of the file, and the option with a blank value is
    // dropped along with its label.
    form.params.back().options = {{"a", "a"}, {"", "gone"}};
    // The whole text is compared, which fixes the key order, the indent, the final newline and the
    // place of the unknown keys at the end.
    EXPECT_EQ(save_text(form, previous), R"({
  "version": "1.0.0",
  "min_tarvex_version": "0.4.0-beta.1",
  "hosts": [
    "a.org"
  ],
  "params": [
    {
      "key": "grid",
      "secret": false,
      "required": false,
      "type": "table",
      "fields": [
        {
          "key": "pw",
          "secret": true,
          "required": true,
          "type": "string",
          "default": "d"
        }
      ]
    },
    {
      "key": "n",
      "secret": false,
      "required": false,
      "type": "number",
      "default": 1000.0
    },
    {
      "key": "p",
      "secret": false,
      "required": false,
      "type": "number",
      "default": 12
    },
    {
      "key": "u",
      "secret": false,
      "required": false,
      "type": "number",
      "default": 18446744073709551615
    },
    {
      "key": "s",
      "secret": false,
      "required": false,
      "type": "number"
    },
    {
      "key": "l",
      "secret": false,
      "required": false,
      "type": "list",
      "fields": [
        {
          "key": "value",
          "secret": false,
          "required": false,
          "type": "string"
        }
      ]
    },
    {
      "key": "d",
      "secret": false,
      "required": false,
      "type": "dropdown",
      "options": [
        {
          "value": "a"
        }
      ]
    }
  ],
  "permissions": {
    "tarvex": {
      "mapper": [
        "write"
      ]
    }
  },
  "importable": false,
  "x-notes": {
    "a": 1
  }
}
)");
    auto saved = manifest_from_form(form, read(previous));
    ASSERT_TRUE(saved);
    // The file lists "write" alone under "mapper", while the manifest in memory has reading set as
    // well, because writing includes it.
    EXPECT_TRUE(saved->permissions.tarvex.mapper_read);
    // Read back, the form is what was saved.
    const ManifestForm reread =
        manifest_form_from_manifest(read(manifest_file_text(*saved, previous).value()));
    // Saving the reread form on top of `*saved` must change nothing. Equality covers the whole
    // manifest, including the column flags the form cannot hold.
    EXPECT_EQ(manifest_from_form(reread, *saved), saved);
}

TEST(ManifestFormTest, AnEmptyFormWritesOnlyTheVersion) {
    ManifestForm form = manifest_form_from_manifest(read(R"({"version":"1.0.0"})"));
    // Blank grants vanish, and with nothing left the "permissions" object is not written either.
    // Lists and flags at their defaults leave no key in the file.
    form.net = {"", " "};
    EXPECT_EQ(save_text(form, ""), "{\n  \"version\": \"1.0.0\"\n}\n");
}

} // namespace
} // namespace tarvex_ui::windows::automations::manifest

namespace tarvex_ui::windows::automations::manifest {
namespace {

// Every text field of every family: its edit must land in its own text and no other, so two
// rows of the field table swapped fail here.
TEST(ManifestFormTest, EachTextFieldEditLandsInItsOwnTextAlone) {
    using Where = std::function<std::string&(ManifestForm&)>;
    // `edit` is what the editor sends; `where` finds the one text in a form that this edit is
    // expected to change.
    struct Case {
        const char* name;
        ManifestEdit edit;
        Where where;
    };
    const Case cases[] = {
        {"version", edit::ManifestFieldChanged{ManifestField::Version, "typed"},
         [](ManifestForm& f) -> std::string& { return f.version; }},
        {"description", edit::ManifestFieldChanged{ManifestField::Description, "typed"},
         [](ManifestForm& f) -> std::string& { return f.description; }},
        {"entry", edit::ManifestFieldChanged{ManifestField::Entry, "typed"},
         [](ManifestForm& f) -> std::string& { return f.entry; }},
        {"min version", edit::ManifestFieldChanged{ManifestField::MinVersion, "typed"},
         [](ManifestForm& f) -> std::string& { return f.min_tarvex_version; }},
        {"param key", edit::ParamFieldChanged{1, ParamField::Key, "typed"},
         [](ManifestForm& f) -> std::string& { return f.params[1].key; }},
        {"param label", edit::ParamFieldChanged{1, ParamField::Label, "typed"},
         [](ManifestForm& f) -> std::string& { return f.params[1].label; }},
        {"param default", edit::ParamFieldChanged{1, ParamField::Default, "typed"},
         [](ManifestForm& f) -> std::string& { return f.params[1].default_text; }},
        {"column key", edit::ColumnFieldChanged{1, 1, ColumnField::Key, "typed"},
         [](ManifestForm& f) -> std::string& { return f.params[1].columns[1].key; }},
        {"column label", edit::ColumnFieldChanged{1, 1, ColumnField::Label, "typed"},
         [](ManifestForm& f) -> std::string& { return f.params[1].columns[1].label; }},
        {"option value",
         edit::OptionFieldChanged{{1, std::nullopt}, 1, OptionField::Value, "typed"},
         [](ManifestForm& f) -> std::string& { return f.params[1].options[1].value; }},
        {"option label",
         edit::OptionFieldChanged{{1, std::nullopt}, 1, OptionField::Label, "typed"},
         [](ManifestForm& f) -> std::string& { return f.params[1].options[1].label; }},
        {"column option value", edit::OptionFieldChanged{{1, 1}, 1, OptionField::Value, "typed"},
         [](ManifestForm& f) -> std::string& { return f.params[1].columns[1].options[1].value; }},
        {"column option label", edit::OptionFieldChanged{{1, 1}, 1, OptionField::Label, "typed"},
         [](ManifestForm& f) -> std::string& { return f.params[1].columns[1].options[1].label; }},
    };
    // Two of each row, every text filled, so an edit that lands one row or one field off shows.
    const ManifestOptionRow option{"v", "l"};
    ManifestColumnRow column = column_row("k");
    column.label = "l";
    column.options = {option, option};
    ManifestParamRow param = param_row("k", ParamType::String, "d");
    param.label = "l";
    param.options = {option, option};
    // Options and columns are filled although the parameter is of type String: edits reach these
    // rows whatever the type. The cases use index 1 throughout, so an edit that fell back to the
    // first row would show.
    param.columns = {column, column};
    ManifestForm base;
    base.version = "1.0.0";
    base.description = "d";
    base.entry = "e";
    base.min_tarvex_version = "0.1.0";
    base.params = {param, param};
    for (const Case& c : cases) {
        ManifestForm form = base;
        manifest_form_edit(form, c.edit);
        ManifestForm expected = base;
        // The expected form is built without the edit code, by writing through `where`. No text in
        // `base` is "typed", so an edit that does nothing fails as well as one that changes the
        // wrong text, and comparing whole forms catches side effects.
        c.where(expected) = "typed";
        EXPECT_EQ(form, expected) << c.name;
    }
}

TEST(ManifestFormTest, TheVersionFieldsAcceptBlankOrAVersionAndTheOthersAnyText) {
    struct Case {
        ManifestField field;
        std::string_view text;
        bool accepted;
    };
    // A blank version is accepted here although saving refuses it, because this check judges a
    // single field's text by itself. "1." is refused for the two version fields but is fine as a
    // description or an entry.
    const Case cases[] = {
        {ManifestField::Version, " 1.2.3 ", true}, {ManifestField::Version, "  ", true},
        {ManifestField::Version, "1.", false},     {ManifestField::MinVersion, "v0.4.0", false},
        {ManifestField::MinVersion, "", true},     {ManifestField::MinVersion, "0.4.0", true},
        {ManifestField::Description, "1.", true},  {ManifestField::Entry, "1.", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(field_accepts(c.field, c.text), c.accepted)
            << static_cast<int>(c.field) << " " << c.text;
    }
}

} // namespace
} // namespace tarvex_ui::windows::automations::manifest
