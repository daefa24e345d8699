/*
 * Maps each field enumerator to the string member that holds its text, through pointers to
 * members. The const and non-const `field_text` overloads read the same mapping, so reading and
 * editing a field reach the same string. For the form's own fields the mapping also carries the
 * check that `field_accepts` runs; rows of parameters, columns and options have no check here.
 */
#include "windows/automations/manifest/field_texts.hpp"

#include "semver/version.hpp"
#include "text/utf8.hpp"

namespace tarvex_ui::windows::automations::manifest {
namespace {

// Gives unchecked fields a real function, so `field_accepts` can call the rule without testing for
// null.
bool any_text(std::string_view) { return true; }

// Blank while it is still to be filled in; spaces around it are the user's slip.
bool is_version_or_blank(std::string_view text) {
    // Only the view is trimmed; the form keeps the text as typed. " 1.2.0 " is parsed as "1.2.0",
    // and "   " becomes empty and passes.
    const std::string_view version = tarvex_platform::text::trim_white_space(text);
    return version.empty() || tarvex_platform::semver::parse(version).has_value();
}

// Where a field keeps its text, and which texts pass its check.
struct FormRule {
    // Names a member, not a string, so one rule serves any form, const or not.
    std::string ManifestForm::*text;
    bool (*accepts)(std::string_view);
};

// Text and check are chosen in one place, so a new field gets both from a single case.
FormRule rule_of(ManifestField field) {
    switch (field) {
    case ManifestField::Version:
        return {&ManifestForm::version, is_version_or_blank};
    case ManifestField::Description:
        return {&ManifestForm::description, any_text};
    case ManifestField::Entry:
        return {&ManifestForm::entry, any_text};
    case ManifestField::MinVersion:
        return {&ManifestForm::min_tarvex_version, is_version_or_blank};
    }
    // Reached only by a value without a case. A new enumerator must get its own case above, or its
    // edits would land in the version text.
    return {&ManifestForm::version, is_version_or_blank};
}

// Returns a pointer to a `std::string` member of the row, which the caller applies with `.*`. The
// column and option overloads work the same way.
std::string ManifestParamRow::*text_of(ParamField field) {
    switch (field) {
    case ParamField::Key:
        return &ManifestParamRow::key;
    case ParamField::Label:
        return &ManifestParamRow::label;
    case ParamField::Default:
        return &ManifestParamRow::default_text;
    }
    return &ManifestParamRow::key;
}

std::string ManifestColumnRow::*text_of(ColumnField field) {
    switch (field) {
    case ColumnField::Key:
        return &ManifestColumnRow::key;
    case ColumnField::Label:
        return &ManifestColumnRow::label;
    }
    return &ManifestColumnRow::key;
}

std::string ManifestOptionRow::*text_of(OptionField field) {
    switch (field) {
    case OptionField::Value:
        return &ManifestOptionRow::value;
    case OptionField::Label:
        return &ManifestOptionRow::label;
    }
    return &ManifestOptionRow::value;
}

} // namespace

// The reference points into `form` itself: assigning to it is the edit, and it lasts only as long
// as the form.
std::string& field_text(ManifestForm& form, ManifestField field) {
    return form.*rule_of(field).text;
}
const std::string& field_text(const ManifestForm& form, ManifestField field) {
    return form.*rule_of(field).text;
}
// Row references also end when the vector holding the row grows or erases, so use them at once.
std::string& field_text(ManifestParamRow& row, ParamField field) { return row.*text_of(field); }
const std::string& field_text(const ManifestParamRow& row, ParamField field) {
    return row.*text_of(field);
}
std::string& field_text(ManifestColumnRow& row, ColumnField field) { return row.*text_of(field); }
const std::string& field_text(const ManifestColumnRow& row, ColumnField field) {
    return row.*text_of(field);
}
std::string& field_text(ManifestOptionRow& row, OptionField field) { return row.*text_of(field); }
const std::string& field_text(const ManifestOptionRow& row, OptionField field) {
    return row.*text_of(field);
}

// Looks at `text` alone, so a text can be checked without being stored in a form.
bool field_accepts(ManifestField field, std::string_view text) {
    return rule_of(field).accepts(text);
}

} // namespace tarvex_ui::windows::automations::manifest
