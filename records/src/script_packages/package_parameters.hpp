#pragma once

#include "error/error.hpp"
#include "json/enum_text.hpp"
#include "json/record.hpp"
#include "json/value.hpp"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvex_records::script_packages {

/// The kind of value a package parameter holds.
enum class ParamType : unsigned char {
    String,   ///< a text
    Bool,     ///< true or false
    Number,   ///< a number
    Dropdown, ///< the `value` of the chosen option
    List,     ///< an array of elements of the kind of the first entry of `fields`
    Table,    ///< an array of rows, one member per entry of `fields`
};

constexpr auto json_variants(tarvex_platform::json::Tag<ParamType>) {
    namespace json = tarvex_platform::json;
    return json::variants<ParamType>({{ParamType::String, "string"},
                                      {ParamType::Bool, "bool"},
                                      {ParamType::Number, "number"},
                                      {ParamType::Dropdown, "dropdown"},
                                      {ParamType::List, "list"},
                                      {ParamType::Table, "table"}});
}

/// One choice of a dropdown parameter; `value` is what gets stored, even when it looks like a
/// number.
struct ParamOption {
    std::string value;
    std::optional<std::string> label{};

    bool operator==(const ParamOption&) const = default;
};

/// Read from an object ("value" required) or an array [value, label]; written with "label"
/// only when there is one.
constexpr auto json_fields(tarvex_platform::json::Tag<ParamOption>) {
    namespace json = tarvex_platform::json;
    return json::record("ParamOption", json::field("value", &ParamOption::value),
                        json::field("label", &ParamOption::label).or_default().omit_none());
}

/// One user-settable parameter a package declares. Texts are kept exactly as read; the reader
/// checks no value against the type (the manifest editor does that before saving).
struct PackageParameter {
    std::string key;
    std::optional<std::string> label{};
    /// The value is kept in the credential store rather than the parameter values file.
    bool secret = false;
    /// The package is not loaded while the parameter has no stored value.
    bool required = false;
    ParamType type = ParamType::String;
    /// What the settings forms show as the default; never counts as a stored value.
    std::optional<tarvex_platform::json::Value> default_value{};
    std::vector<ParamOption> options{};
    /// Columns of a table, or the element of a list in its first entry.
    std::vector<PackageParameter> fields{};

    bool operator==(const PackageParameter&) const = default;
};

/// Reads a parameter array at the reader's position. Each parameter is an object (keys "key",
/// "label", "secret", "required", "type", "default", "options", "fields"; "key" required;
/// unknown keys skipped; a key given twice refused; a `null` default is none) or an array of
/// up to eight members in that order. `fields` nest by the same rules.
[[nodiscard]] tarvex_platform::Result<std::vector<PackageParameter>>
package_parameters_from_json(tarvex_platform::json::Reader& reader);

/// Reads "string", "bool", "number", "dropdown", "list" or "table" (exactly), or the one-member
/// object form `{"table": null}`.
[[nodiscard]] tarvex_platform::Result<ParamType>
param_type_from_json(tarvex_platform::json::Reader& reader);

/// Reads an array of options at the reader's position.
[[nodiscard]] tarvex_platform::Result<std::vector<ParamOption>>
param_options_from_json(tarvex_platform::json::Reader& reader);

/// Writes one parameter: "key", "label" when present, "secret", "required", "type", "default"
/// when present, "options" and "fields" when not empty. Layout is the writer's.
void package_parameter_to_json(tarvex_platform::json::Writer& writer,
                               const PackageParameter& parameter);

/// Writes the parameters as an array, each as `package_parameter_to_json` does.
void package_params_to_json(tarvex_platform::json::Writer& writer,
                            std::span<const PackageParameter> parameters);

} // namespace tarvex_records::script_packages

namespace tarvex_platform::json {

template <> struct Codec<tarvex_records::script_packages::PackageParameter> {
    static Result<void> read(Reader& reader,
                             tarvex_records::script_packages::PackageParameter& out);
    static Result<void> read(const Value& value,
                             tarvex_records::script_packages::PackageParameter& out);
    static void write(Writer& writer,
                      const tarvex_records::script_packages::PackageParameter& value) {
        tarvex_records::script_packages::package_parameter_to_json(writer, value);
    }
};

} // namespace tarvex_platform::json
