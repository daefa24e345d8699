#pragma once

#include "json/value.hpp"
#include "script_packages/package_parameters.hpp"

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

// A package parameter's value while a settings form edits it, and its ways to and from what the
// values file stores.

namespace tarvex_ui::windows::automations {

using tarvex_records::script_packages::PackageParameter;
using tarvex_records::script_packages::ParamOption;

/// A parameter's value in the parameter editor: a text (also for numbers, list entries and
/// table cells of nested types), a boolean, a dropdown's choice, a list's entries or a table's
/// rows.
struct ParamValue;
using ParamRow = std::vector<ParamValue>;
struct ParamValue {
    struct Choice {
        std::optional<std::string> value;
        bool operator==(const Choice&) const = default;
    };
    std::variant<std::string, bool, Choice, std::vector<ParamValue>, std::vector<ParamRow>> value;
    bool operator==(const ParamValue&) const = default;
};

/// The one-field value an edit carries: a text, a boolean or a dropdown's choice.
using ParamScalar = std::variant<std::string, bool, ParamValue::Choice>;

/// One edit of a value. Indexes count from 0.
namespace param_edit {
struct Set {
    ParamScalar scalar;
};
struct AddEntry {};
/// A new entry before `index` (past the end: at the end).
struct InsertEntry {
    std::size_t index = 0;
};
struct RemoveEntry {
    std::size_t index = 0;
};
struct SetEntry {
    ParamScalar scalar;
    std::size_t index = 0;
};
struct AddRow {};
struct InsertRow {
    std::size_t index = 0;
};
struct RemoveRow {
    std::size_t index = 0;
};
struct SetCell {
    ParamScalar scalar;
    std::size_t row = 0;
    std::size_t column = 0;
};
} // namespace param_edit
using ParamValueEdit =
    std::variant<param_edit::Set, param_edit::AddEntry, param_edit::InsertEntry,
                 param_edit::RemoveEntry, param_edit::SetEntry, param_edit::AddRow,
                 param_edit::InsertRow, param_edit::RemoveRow, param_edit::SetCell>;

/// A parameter's first value: its boolean default for a "bool" (else false), its default
/// for a "dropdown" when that is exactly one option's value (else no choice), empty text for
/// any other type.
[[nodiscard]] ParamValue param_default_value(const PackageParameter& parameter);

/// A new table row: each column's first value, in column order.
[[nodiscard]] ParamRow param_values_from_specs(std::span<const PackageParameter> columns);

/// A stored value as text: null as nothing, a string unquoted, anything else compact JSON.
[[nodiscard]] std::string json_value_display_text(const tarvex_platform::json::Value& value);

/// The stored string, else the default string, when it is exactly one option's value.
[[nodiscard]] std::optional<std::string>
param_dropdown_value(const PackageParameter& parameter, const tarvex_platform::json::Value* stored);

/// The value the form starts from, given what is stored (none: nothing). A stored value of
/// the wrong kind falls back to false, no choice, empty text or no entries.
[[nodiscard]] ParamValue param_value_from_json(const PackageParameter& parameter,
                                               const tarvex_platform::json::Value* stored);

/// What saving stores: a value, none (left out of the file), or why the value is refused
/// ("must be a number.", or a choice that is not an option). Texts are trimmed; blank entries
/// and empty rows are dropped, and a list or table left with none stores nothing.
using ParamJson = std::expected<std::optional<tarvex_platform::json::Value>, std::string>;
[[nodiscard]] ParamJson param_value_to_json(const PackageParameter& parameter,
                                            const ParamValue& value);

/// The same for one text, boolean or choice; `parameter` is none for the entries of a list
/// that declares no element type.
[[nodiscard]] ParamJson param_scalar_to_json(const PackageParameter* parameter,
                                             const ParamValue& value);

/// Applies `edit` to `value`, whose parameter declares `fields` (a list's element first, or a
/// table's columns). An edit of the wrong kind or past the end changes nothing.
void apply_param_value_edit(std::span<const PackageParameter> fields, ParamValue& value,
                            const ParamValueEdit& edit);

/// A text takes a text, a boolean a boolean, a choice a choice (an empty one clears it);
/// anything else is left as it was.
void param_value_assign_scalar(ParamValue& value, const ParamScalar& scalar);

} // namespace tarvex_ui::windows::automations
