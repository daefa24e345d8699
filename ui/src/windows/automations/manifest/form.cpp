/*
 * Builds the editor's form from a package manifest and applies the user's edits to it.
 * `manifest_form_from_manifest` flattens optional values into plain texts and rows;
 * `manifest_form_edit` then visits one edit at a time and changes the form in place. Edits address
 * rows by index, and the small lookup helpers turn an index past the end into a null pointer or no
 * action, so a late edit for a removed row is harmless to the lists. Typed texts are stored
 * through `field_text`, so the form and its views agree on where each one lives.
 */
#include "windows/automations/manifest/form.hpp"

#include "json/writer.hpp"
#include "script_packages/capabilities.hpp"
#include "text/utf8.hpp"
#include "windows/automations/manifest/field_texts.hpp"

#include <utility>

namespace tarvex_ui::windows::automations::manifest {
namespace {

namespace json = tarvex_platform::json;
namespace script_packages = tarvex_records::script_packages;

// The text does not keep the value's kind: the string "true" and the boolean true both become true
// without quotes, and only the parameter's type can tell them apart.
std::string default_text_of(const std::optional<json::Value>& value) {
    if (!value) return {};
    if (const std::string* text = value->as_string()) return *text;
    json::Writer writer({.layout = json::Layout::Compact});
    json::write_value(writer, *value);
    // A value that cannot be written leaves the default text empty instead of failing the whole
    // form.
    return std::move(writer).finish().value_or("");
}

// A missing label becomes an empty text, so in the form it looks the same as a label that is
// present but empty.
std::vector<ManifestOptionRow>
option_rows(const std::vector<script_packages::ParamOption>& options) {
    std::vector<ManifestOptionRow> rows;
    for (const auto& option : options)
        rows.push_back({.value = option.value, .label = option.label.value_or("")});
    return rows;
}

// Types whose rows describe columns or an element; both loading and a type change use this to
// decide whether a first column row is needed.
bool has_columns(ParamType type) { return type == ParamType::List || type == ParamType::Table; }

// The index is compared at 64 bits before it is narrowed, so a huge one cannot wrap into range.
// With three entries, index 2 gives the last and index 3 gives null. The pointer is good only
// until the vector changes.
template <typename T> T* at(std::vector<T>& list, std::uint64_t index) {
    return index < list.size() ? &list[static_cast<std::size_t>(index)] : nullptr;
}

template <typename T> void erase_at(std::vector<T>& list, std::uint64_t index) {
    if (index < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
}

// Two lookups in a row: a missing parameter stops the search before its columns are touched.
ManifestColumnRow* column_at(ManifestForm& form, std::uint64_t param, std::uint64_t column) {
    ManifestParamRow* row = at(form.params, param);
    return row == nullptr ? nullptr : at(row->columns, column);
}

// The option `index` of `owner`'s list, or none when any index is past its list's end.
ManifestOptionRow* option_at(ManifestForm& form, const OptionsOwner& owner, std::uint64_t index) {
    // Without a column the index counts in the parameter's own options; with one, in that column's
    // options.
    if (!owner.column) {
        ManifestParamRow* row = at(form.params, owner.param);
        return row == nullptr ? nullptr : at(row->options, index);
    }
    ManifestColumnRow* column = column_at(form, owner.param, *owner.column);
    return column == nullptr ? nullptr : at(column->options, index);
}

// Joins the lambdas into one overload set for `std::visit`. An edit type without a matching lambda
// does not compile.
template <typename... F> struct Visitor : F... { using F::operator()...; };

} // namespace

// `params` and `capabilities` start empty here and are filled by the loops below. The designated
// initializers must stay in the order the members are declared in.
ManifestForm manifest_form_from_manifest(const script_packages::PackageManifest& manifest) {
    ManifestForm form{.version = manifest.version,
                      .description = manifest.description,
                      .entry = manifest.entry.value_or(""),
                      .min_tarvex_version = manifest.min_tarvex_version.value_or(""),
                      .hosts = manifest.hosts,
                      .dependencies = manifest.dependencies,
                      .requires_packages = manifest.requires_packages,
                      .params = {},
                      .net = manifest.permissions.net,
                      .read = manifest.permissions.read,
                      .write = manifest.permissions.write,
                      .env = manifest.permissions.env,
                      .capabilities = {},
                      .import = manifest.permissions.import,
                      .importable = manifest.importable,
                      .error = std::nullopt,
                      .entry_error = std::nullopt};
    for (const auto& parameter : manifest.params) {
        ManifestParamRow row{.key = parameter.key,
                             .label = parameter.label.value_or(""),
                             .default_text = default_text_of(parameter.default_value),
                             .options = option_rows(parameter.options),
                             .columns = {},
                             .required = parameter.required,
                             .secret = parameter.secret,
                             .param_type = parameter.type};
        // The manifest's `fields` become the form's columns, whatever the parameter's type.
        for (const auto& field : parameter.fields) {
            row.columns.push_back({.key = field.key,
                                   .label = field.label.value_or(""),
                                   .options = option_rows(field.options),
                                   .param_type = field.type});
        }
        // `SetParamType` adds the same empty row, so a list or table opened from a manifest and
        // one made in the editor both begin with something to fill in.
        if (has_columns(parameter.type) && row.columns.empty()) row.columns.emplace_back();
        form.params.push_back(std::move(row));
    }
    // Flags are matched by position alone: entry 7 of `kCapabilityFlags` fills the slot that
    // `MapperRead` indexes. The enum, the count and that table must change together.
    for (std::size_t i = 0; i < kManifestCapabilityCount; ++i)
        form.capabilities[i] =
            manifest.permissions.tarvex.*(script_packages::kCapabilityFlags[i].flag);
    return form;
}

// Returns the list itself, so the edits below change the form directly.
std::vector<std::string>& manifest_list(ManifestForm& form, ManifestListKind kind) {
    switch (kind) {
    case ManifestListKind::Hosts:
        return form.hosts;
    case ManifestListKind::Dependencies:
        return form.dependencies;
    case ManifestListKind::Requires:
        return form.requires_packages;
    case ManifestListKind::Net:
        return form.net;
    case ManifestListKind::Read:
        return form.read;
    case ManifestListKind::Write:
        return form.write;
    case ManifestListKind::Env:
        return form.env;
    }
    // Only a value without a case gets here; a new kind needs its own case, or its edits would
    // change the hosts.
    return form.hosts;
}

bool manifest_list_has_package(std::span<const std::string> list, std::string_view name) {
    for (const std::string& entry : list) {
        std::string_view trimmed = tarvex_platform::text::trim_white_space(entry);
        trimmed = trimmed.substr(0, trimmed.find('@'));
        if (trimmed == name) return true;
    }
    return false;
}

void manifest_form_edit(ManifestForm& form, ManifestEdit change) {
    // Both errors go before the edit is looked at, so even an edit whose index is out of range
    // clears them.
    form.error.reset();
    form.entry_error.reset();
    auto param = [&](std::uint64_t index) { return at(form.params, index); };
    // `change` is visited as an lvalue that this function owns, so the lambdas may move texts out
    // of it.
    std::visit(
        Visitor{
            [&](edit::ManifestFieldChanged& e) { field_text(form, e.field) = std::move(e.text); },
            [&](edit::SetImportable& e) { form.importable = e.value; },
            [&](edit::SetImportMode& e) { form.import = e.mode; },
            [&](edit::AddListEntry& e) { manifest_list(form, e.kind).emplace_back(); },
            [&](edit::AddListEntryUnique& e) {
                auto& list = manifest_list(form, e.kind);
                const std::string_view name = std::string_view(e.text).substr(0, e.text.find('@'));
                if (!manifest_list_has_package(list, name)) list.push_back(std::move(e.text));
            },
            [&](edit::RemoveListEntry& e) { erase_at(manifest_list(form, e.kind), e.index); },
            [&](edit::SetListEntry& e) {
                // Replaces the whole entry as typed, with no trimming and no test for duplicates.
                if (auto* entry = at(manifest_list(form, e.kind), e.index))
                    *entry = std::move(e.text);
            },
            [&](edit::AddParam&) { form.params.emplace_back(); },
            [&](edit::RemoveParam& e) { erase_at(form.params, e.param); },
            [&](edit::ParamFieldChanged& e) {
                if (auto* row = param(e.param)) field_text(*row, e.field) = std::move(e.text);
            },
            [&](edit::SetParamType& e) {
                auto* row = param(e.param);
                if (row == nullptr) return;
                // Options, columns and the default text outlive a type change, so switching from a
                // table to a string and back finds the columns again.
                row->param_type = e.type;
                if (has_columns(e.type) && row->columns.empty()) row->columns.emplace_back();
                // The secret flag is not kept: going from string to another type and back leaves
                // it off.
                if (e.type != ParamType::String) row->secret = false;
            },
            [&](edit::SetParamRequired& e) {
                if (auto* row = param(e.param)) row->required = e.value;
            },
            [&](edit::SetParamSecret& e) {
                if (auto* row = param(e.param)) row->secret = e.value;
            },
            [&](edit::AddOption& e) {
                if (auto* row = param(e.param)) row->options.emplace_back();
            },
            [&](edit::RemoveOption& e) {
                if (auto* row = param(e.param)) erase_at(row->options, e.option);
            },
            [&](edit::OptionFieldChanged& e) {
                // The owner decides which list is searched, so one edit type serves both parameter
                // and column options.
                if (auto* option = option_at(form, e.owner, e.option))
                    field_text(*option, e.field) = std::move(e.text);
            },
            [&](edit::AddColumn& e) {
                if (auto* row = param(e.param)) row->columns.emplace_back();
            },
            [&](edit::RemoveColumn& e) {
                if (auto* row = param(e.param)) erase_at(row->columns, e.column);
            },
            [&](edit::ColumnFieldChanged& e) {
                if (auto* column = column_at(form, e.param, e.column))
                    field_text(*column, e.field) = std::move(e.text);
            },
            [&](edit::SetColumnType& e) {
                if (auto* column = column_at(form, e.param, e.column)) column->param_type = e.type;
            },
            [&](edit::AddColumnOption& e) {
                if (auto* column = column_at(form, e.param, e.column))
                    column->options.emplace_back();
            },
            [&](edit::RemoveColumnOption& e) {
                if (auto* column = column_at(form, e.param, e.column))
                    erase_at(column->options, e.option);
            },
            [&](edit::SetCapability& e) {
                const auto index = static_cast<std::size_t>(e.capability);
                // The enumerator is used as an array index, so a value past the last slot is
                // dropped before it can write outside the array.
                if (index >= kManifestCapabilityCount) return;
                form.capabilities[index] = e.value;
                // Granting slot 8, `MapperWrite`, also sets slot 7, `MapperRead`. Taking
                // `MapperWrite` away leaves `MapperRead` as it was.
                if (e.capability == ManifestCapability::MapperWrite && e.value) {
                    form.capabilities[static_cast<std::size_t>(ManifestCapability::MapperRead)] =
                        true;
                }
            },
        },
        change);
}

} // namespace tarvex_ui::windows::automations::manifest
