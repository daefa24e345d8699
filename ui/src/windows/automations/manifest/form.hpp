#pragma once

#include "script_packages/package_manifest.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The manifest editor's form: an editable copy of a package manifest whose every field holds
// what the user typed, valid or not. Nothing is checked while editing; the save turns the form
// back into a manifest.

namespace tarvex_ui::windows::automations::manifest {

using tarvex_records::script_packages::ImportMode;
using tarvex_records::script_packages::ParamType;

enum class ManifestListKind : std::uint8_t { Hosts, Dependencies, Requires, Net, Read, Write, Env };

/// The scripting API grants, in the order of the capability flags.
enum class ManifestCapability : std::uint8_t {
    Aliases,
    Triggers,
    Send,
    SendDirect,
    Echo,
    ReachOthers,
    DisplayChange,
    MapperRead,
    MapperWrite,
    WidgetsCreate,
    InteropRead,
    InteropWrite,
    PanesCreate,
    GmcpSend,
};
inline constexpr std::size_t kManifestCapabilityCount = 14;

struct ManifestOptionRow {
    std::string value;
    std::string label;
    bool operator==(const ManifestOptionRow&) const = default;
};

/// A table's column, or a list's element type.
struct ManifestColumnRow {
    std::string key;
    std::string label;
    std::vector<ManifestOptionRow> options;
    ParamType param_type = ParamType::String;
    bool operator==(const ManifestColumnRow&) const = default;
};

struct ManifestParamRow {
    std::string key;
    std::string label;
    /// A string default's content; any other default as compact JSON; empty for none.
    std::string default_text;
    std::vector<ManifestOptionRow> options;
    std::vector<ManifestColumnRow> columns;
    bool required = false;
    bool secret = false;
    ParamType param_type = ParamType::String;
    bool operator==(const ManifestParamRow&) const = default;
};

/// A grant entry the save refused: its list, its row in that list and why.
struct ManifestEntryError {
    ManifestListKind kind{};
    std::size_t index = 0;
    /// As saved: trimmed.
    std::string entry;
    std::string reason;
    bool operator==(const ManifestEntryError&) const = default;
};

struct ManifestForm {
    std::string version;
    std::string description;
    std::string entry;
    std::string min_tarvex_version;
    std::vector<std::string> hosts;
    std::vector<std::string> dependencies;
    std::vector<std::string> requires_packages;
    std::vector<ManifestParamRow> params;
    std::vector<std::string> net;
    std::vector<std::string> read;
    std::vector<std::string> write;
    std::vector<std::string> env;
    std::array<bool, kManifestCapabilityCount> capabilities{};
    ImportMode import = ImportMode::None;
    bool importable = true;
    /// Why the last save failed; the next edit clears it.
    std::optional<std::string> error;
    /// The entry that failure was about, shown beside it; cleared with `error`.
    std::optional<ManifestEntryError> entry_error;
    bool operator==(const ManifestForm&) const = default;
};

/// The form of `manifest`: texts and lists copied as they are, a list or table parameter
/// without columns given one empty column row.
[[nodiscard]] ManifestForm
manifest_form_from_manifest(const tarvex_records::script_packages::PackageManifest& manifest);

/// The list of `kind` in `form`.
[[nodiscard]] std::vector<std::string>& manifest_list(ManifestForm& form, ManifestListKind kind);

/// Whether an entry of `list`, trimmed and cut before its first "@", is `name`.
[[nodiscard]] bool manifest_list_has_package(std::span<const std::string> list,
                                             std::string_view name);

/// The form's own texts.
enum class ManifestField : std::uint8_t { Version, Description, Entry, MinVersion };
/// A parameter's texts.
enum class ParamField : std::uint8_t { Key, Label, Default };
/// A table column's, or a list element's, texts.
enum class ColumnField : std::uint8_t { Key, Label };
/// A dropdown option's texts.
enum class OptionField : std::uint8_t { Value, Label };

/// Whose option list an option belongs to.
struct OptionsOwner {
    std::uint64_t param = 0;
    /// None for the parameter's own options.
    std::optional<std::uint64_t> column;
    bool operator==(const OptionsOwner&) const = default;
};

namespace edit {
struct ManifestFieldChanged {
    ManifestField field{};
    std::string text;
};
struct SetImportable {
    bool value = true;
};
struct SetImportMode {
    ImportMode mode = ImportMode::None;
};
struct AddListEntry {
    ManifestListKind kind{};
};
struct AddListEntryUnique {
    ManifestListKind kind{};
    std::string text;
};
struct RemoveListEntry {
    ManifestListKind kind{};
    std::uint64_t index = 0;
};
struct SetListEntry {
    ManifestListKind kind{};
    std::uint64_t index = 0;
    std::string text;
};
struct AddParam {};
struct RemoveParam {
    std::uint64_t param = 0;
};
struct ParamFieldChanged {
    std::uint64_t param = 0;
    ParamField field{};
    std::string text;
};
struct SetParamType {
    std::uint64_t param = 0;
    ParamType type{};
};
struct SetParamRequired {
    std::uint64_t param = 0;
    bool value = false;
};
struct SetParamSecret {
    std::uint64_t param = 0;
    bool value = false;
};
struct AddOption {
    std::uint64_t param = 0;
};
struct RemoveOption {
    std::uint64_t param = 0;
    std::uint64_t option = 0;
};
struct OptionFieldChanged {
    OptionsOwner owner;
    std::uint64_t option = 0;
    OptionField field{};
    std::string text;
};
struct AddColumn {
    std::uint64_t param = 0;
};
struct RemoveColumn {
    std::uint64_t param = 0;
    std::uint64_t column = 0;
};
struct ColumnFieldChanged {
    std::uint64_t param = 0;
    std::uint64_t column = 0;
    ColumnField field{};
    std::string text;
};
struct SetColumnType {
    std::uint64_t param = 0;
    std::uint64_t column = 0;
    ParamType type{};
};
struct AddColumnOption {
    std::uint64_t param = 0;
    std::uint64_t column = 0;
};
struct RemoveColumnOption {
    std::uint64_t param = 0;
    std::uint64_t column = 0;
    std::uint64_t option = 0;
};
struct SetCapability {
    ManifestCapability capability{};
    bool value = false;
};
} // namespace edit

/// One edit of the form, as the form's inputs send it: a text edit carries the whole new text.
using ManifestEdit =
    std::variant<edit::ManifestFieldChanged, edit::SetImportable, edit::SetImportMode,
                 edit::AddListEntry, edit::AddListEntryUnique, edit::RemoveListEntry,
                 edit::SetListEntry, edit::AddParam, edit::RemoveParam, edit::ParamFieldChanged,
                 edit::SetParamType, edit::SetParamRequired, edit::SetParamSecret, edit::AddOption,
                 edit::RemoveOption, edit::OptionFieldChanged, edit::AddColumn, edit::RemoveColumn,
                 edit::ColumnFieldChanged, edit::SetColumnType, edit::AddColumnOption,
                 edit::RemoveColumnOption, edit::SetCapability>;

/// Applies `change` to `form` after clearing its error. An index past its list's end makes
/// the edit do nothing. A list or table parameter keeps one column row at least; a parameter
/// that is not a string is never secret; setting MapperWrite sets MapperRead.
void manifest_form_edit(ManifestForm& form, ManifestEdit change);

} // namespace tarvex_ui::windows::automations::manifest
