/*
 * Builds a package manifest out of the edited form, and from a manifest builds the text of its
 * file. manifest_from_form trims the texts, turns the parameter rows into PackageParameter values
 * through param_from_row, and stops at the first problem with a message ready to show. It ends
 * with two permission checks: refused_grant_entry on the form's rows, then the loader's own rule
 * on the finished set. manifest_file_text takes a manifest and merges in the foreign members of
 * the previous file. No state is kept between calls.
 */
#include "windows/automations/manifest/save.hpp"

#include "json/writer.hpp"
#include "script_packages/capabilities.hpp"
#include "script_packages/permission_rules.hpp"
#include "text/utf8.hpp"
#include "windows/automations/manifest/field_texts.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <set>

namespace tarvex_ui::windows::automations::manifest {
namespace {

namespace json = tarvex_platform::json;
namespace script_packages = tarvex_records::script_packages;
using script_packages::PackageParameter;
using script_packages::ParamOption;
using Failure = std::unexpected<std::string>;

std::string trimmed(std::string_view text) {
    return std::string(tarvex_platform::text::trim_white_space(text));
}

// Keeps the order and any duplicates: {" a ", "", "a"} becomes {"a", "a"}. Positions in the result
// need not match the form's rows, so an error that points at a row has to be found on the form
// itself.
std::vector<std::string> trimmed_entries(const std::vector<std::string>& list) {
    std::vector<std::string> kept;
    for (const std::string& entry : list) {
        std::string text = trimmed(entry);
        if (!text.empty()) kept.push_back(std::move(text));
    }
    return kept;
}

// Duplicates are judged on the trimmed value, so "a" and " a " collide. A row with a label but a
// blank value is skipped without an error; the callers then refuse a dropdown that has no option
// left.
std::expected<std::vector<ParamOption>, std::string>
options_from_rows(const std::vector<ManifestOptionRow>& rows) {
    std::vector<ParamOption> options;
    for (const ManifestOptionRow& row : rows) {
        std::string value = trimmed(row.value);
        if (value.empty()) continue;
        if (std::ranges::find(options, value, &ParamOption::value) != options.end()) {
            return Failure(fmt::format("duplicate option value \u201c{}\u201d.", value));
        }
        std::string label = trimmed(row.label);
        // `value` is copied, not moved, because the label's initializer runs after it and still
        // compares against it. Value "red" with label " red " saves the value alone.
        options.push_back({.value = value,
                           .label = label.empty() || label == value
                                        ? std::nullopt
                                        : std::optional<std::string>(std::move(label))});
    }
    return options;
}

// The result points into parameter->fields, so it is good only while the saved manifest stays
// alive and unchanged. Null in gives null out, which lets a parameter that is new in the form take
// the same path.
const PackageParameter* field_named(const PackageParameter* parameter, std::string_view key) {
    if (parameter == nullptr) return nullptr;
    const auto found = std::ranges::find(parameter->fields, key, &PackageParameter::key);
    return found == parameter->fields.end() ? nullptr : &*found;
}

// `kept` is the column the saved manifest had under this key: what the form does not show
// comes from it.
std::expected<PackageParameter, std::string> column_to_param(const ManifestColumnRow& row,
                                                             std::string key, std::string_view name,
                                                             const PackageParameter* kept) {
    if (row.param_type == ParamType::List || row.param_type == ParamType::Table) {
        return Failure(fmt::format("{} can't itself be a list or table.", name));
    }
    PackageParameter parameter{.key = std::move(key)};
    const std::string label = trimmed(row.label);
    if (!label.empty()) parameter.label = label;
    parameter.type = row.param_type;
    if (row.param_type == ParamType::Dropdown) {
        auto options = options_from_rows(row.options);
        if (!options) return Failure(options.error());
        if (options->empty()) {
            return Failure(fmt::format("{} is a dropdown and needs at least one option.", name));
        }
        parameter.options = std::move(*options);
    }
    if (kept != nullptr) {
        parameter.default_value = kept->default_value;
        parameter.required = kept->required;
        parameter.secret = kept->secret;
        parameter.fields = kept->fields;
    }
    return parameter;
}

// Reads whole numbers exactly before it falls back to floating point. "42" becomes a signed 42;
// "18446744073709551615" overflows int64_t and is kept exactly as unsigned; "1.5" leaves ".5"
// unread in both integer attempts and ends as a double. Trying double first would round large
// integers.
std::optional<json::Value> number_default(std::string_view text) {
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    std::string_view unsigned_text = text.starts_with('+') ? text.substr(1) : text;
    // A second sign must not slip through once the plus is cut: "+-5" leaves "-5" here, enters
    // neither integer branch, and fails the digit test further down.
    if (!unsigned_text.starts_with('-') && !unsigned_text.starts_with('+')) {
        std::int64_t signed_value = 0;
        const char* from = unsigned_text.data();
        if (auto [ptr, error] = std::from_chars(from, end, signed_value);
            error == std::errc() && ptr == end) {
            return json::Value(signed_value);
        }
        std::uint64_t unsigned_value = 0;
        if (auto [ptr, error] = std::from_chars(from, end, unsigned_value);
            error == std::errc() && ptr == end) {
            return json::Value(unsigned_value);
        }
    } else if (text.starts_with('-')) {
        std::int64_t signed_value = 0;
        if (auto [ptr, error] = std::from_chars(begin, end, signed_value);
            error == std::errc() && ptr == end) {
            return json::Value(signed_value);
        }
    }
    std::string_view body = text.starts_with('+') || text.starts_with('-') ? text.substr(1) : text;
    // A digit must follow the sign, which keeps out "inf" and "nan", words that from_chars would
    // read as a double, and also ".5". The character set is a coarse filter: "1-2" passes it and
    // is turned down below, because from_chars stops at the minus.
    const bool decimal = !body.empty() && std::isdigit(static_cast<unsigned char>(body[0])) != 0 &&
                         std::ranges::all_of(body, [](char c) {
                             return std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '.' ||
                                    c == 'e' || c == 'E' || c == '+' || c == '-';
                         });
    if (!decimal) return std::nullopt;
    double value = 0;
    const char* from = text.starts_with('+') ? begin + 1 : begin;
    if (auto [ptr, error] = std::from_chars(from, end, value);
        error != std::errc() || ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return json::Value(value);
}

// `text` must come trimmed, and `options` must be the ones already built from the row, since a
// dropdown's default is looked up among their stored values. An empty optional means no default
// and is a success. "True" is refused: the two Boolean words are matched by exact case.
std::expected<std::optional<json::Value>, std::string>
default_for(ParamType type, std::string_view text, const std::vector<ParamOption>& options) {
    if (text.empty() || type == ParamType::List || type == ParamType::Table) {
        return std::optional<json::Value>();
    }
    switch (type) {
    case ParamType::Bool:
        if (text == "true" || text == "false") return json::Value(text == "true");
        return Failure("default must be true or false.");
    case ParamType::Number:
        if (auto number = number_default(text)) return std::move(*number);
        return Failure("default must be a number.");
    case ParamType::Dropdown:
        if (std::ranges::find(options, text, &ParamOption::value) == options.end()) {
            return Failure("the default must be one of the options.");
        }
        return json::Value(std::string(text));
    default:
        return json::Value(std::string(text));
    }
}

// A row's parameter, or the error to show after "Parameter “key”: ".
std::expected<PackageParameter, std::string>
param_from_row(const ManifestParamRow& row, std::string key, const PackageParameter* kept) {
    // `key` arrives trimmed and not empty from manifest_from_form. The switch fills options or
    // fields first, because default_for needs the finished options. `kept` serves the fields
    // alone; the parameter's own flags and default come from the row.
    PackageParameter parameter{.key = key, .type = row.param_type};
    switch (row.param_type) {
    case ParamType::Dropdown: {
        auto options = options_from_rows(row.options);
        if (!options) return Failure(options.error());
        if (options->empty()) return Failure("a dropdown needs at least one option.");
        parameter.options = std::move(*options);
        break;
    }
    case ParamType::Table: {
        std::set<std::string> seen;
        for (const ManifestColumnRow& column : row.columns) {
            std::string column_key = trimmed(column.key);
            if (column_key.empty()) continue;
            if (!seen.insert(column_key).second) {
                return Failure(fmt::format("duplicate column key \u201c{}\u201d.", column_key));
            }
            const std::string name = fmt::format("column \u201c{}\u201d", column_key);
            auto field = column_to_param(column, column_key, name, field_named(kept, column_key));
            if (!field) return Failure(field.error());
            parameter.fields.push_back(std::move(*field));
        }
        if (parameter.fields.empty())
            return Failure("a table needs at least one column with a key.");
        break;
    }
    case ParamType::List: {
        // The first column row is the element, and any others are ignored. The form has no key
        // input for it, hence the fallback key "value" below.
        if (row.columns.empty()) return Failure("a list needs an element type.");
        std::string element_key = trimmed(row.columns.front().key);
        if (element_key.empty()) element_key = "value";
        const PackageParameter* kept_element =
            kept != nullptr && !kept->fields.empty() && kept->fields.front().key == element_key
                ? &kept->fields.front()
                : nullptr;
        auto field =
            column_to_param(row.columns.front(), element_key, "the list element", kept_element);
        if (!field) return Failure(field.error());
        parameter.fields.push_back(std::move(*field));
        break;
    }
    default:
        break;
    }
    auto value = default_for(row.param_type, trimmed(row.default_text), parameter.options);
    if (!value) return Failure(value.error());
    parameter.default_value = std::move(*value);
    const std::string label = trimmed(row.label);
    if (!label.empty()) parameter.label = label;
    // The row's flag can still be set when the type is no longer text, and the form shows the
    // Secret box for text alone, so the flag is dropped here for other types.
    parameter.secret = row.secret && row.param_type == ParamType::String;
    parameter.required = row.required;
    return parameter;
}

// Pairs a list of the form with the matching list of the permissions through pointers to members,
// so that one loop in refused_grant_entry can check them all.
struct GrantList {
    ManifestListKind kind;
    std::vector<std::string> ManifestForm::*rows;
    std::vector<std::string> script_packages::PackagePermissions::*entries;
    std::string_view name;
};
constexpr std::array<GrantList, 4> kGrantLists = {{
    {ManifestListKind::Net, &ManifestForm::net, &script_packages::PackagePermissions::net,
     "network"},
    {ManifestListKind::Read, &ManifestForm::read, &script_packages::PackagePermissions::read,
     "read"},
    {ManifestListKind::Write, &ManifestForm::write, &script_packages::PackagePermissions::write,
     "write"},
    {ManifestListKind::Env, &ManifestForm::env, &script_packages::PackagePermissions::env,
     "environment"},
}};

bool is_blank_char(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A host the loader takes can still be one no connection matches.
void explain_host(std::string_view host, std::vector<std::string>& reasons) {
    // Cuts the host down step by step, so one entry can gather several reasons. With
    // "host:70000/x" after a scheme, the scheme is reported and removed, the path is cut without a
    // second reason, and 70000 then fails the port test.
    if (const auto scheme = host.find("://"); scheme != std::string_view::npos) {
        reasons.emplace_back("give the host alone, without a scheme such as https://");
        host.remove_prefix(scheme + 3);
    }
    if (const auto path = host.find_first_of("/\\"); path != std::string_view::npos) {
        if (reasons.empty()) reasons.emplace_back("give the host alone, without a path");
        host = host.substr(0, path);
    }
    if (std::ranges::any_of(host, is_blank_char)) reasons.emplace_back("a host has no spaces");
    // "host:port", or "[v6 address]:port"; a bare v6 address has more than one colon.
    const auto colon = host.rfind(':');
    // A single colon starts a port. With more than one, the last starts a port only straight after
    // the closing bracket, so a bracketed address with no port isn't split at one of its own
    // colons.
    const bool has_port =
        colon != std::string_view::npos &&
        (host.find(':') == colon || (host.starts_with('[') && colon > 0 && host[colon - 1] == ']'));
    if (!has_port) return;
    const std::string_view port = host.substr(colon + 1);
    unsigned value = 0;
    // An empty port ("host:") and one too large for `unsigned` come back as errors, "80x" stops
    // short of the end, and 0 parses but is refused by its value.
    const auto [end, failed] = std::from_chars(port.data(), port.data() + port.size(), value);
    constexpr unsigned kLastPort = 65535;
    if (failed != std::errc() || end != port.data() + port.size() || value == 0 ||
        value > kLastPort) {
        reasons.emplace_back("the port must be a number from 1 to 65535");
    }
}

// Explains, and doesn't judge: for a path it returns the absolute-path advice even when the path
// is fine, such as "/srv/maps". Only for network entries does an empty list mean there is nothing
// to object to, and the caller depends on that difference.
std::vector<std::string> refusal_reasons(ManifestListKind kind, std::string_view entry) {
    std::vector<std::string> reasons;
    if (entry.find_first_of("*?") != std::string_view::npos) {
        reasons.emplace_back("wildcards (* and ?) aren't allowed: list each one");
    }
    if (kind == ManifestListKind::Net) {
        explain_host(entry, reasons);
        return reasons;
    }
    if (entry.find("://") != std::string_view::npos) {
        reasons.emplace_back(kind == ManifestListKind::Env ? "give the variable's name alone"
                                                           : "give a file path, not a URL");
    } else if (kind != ManifestListKind::Env && reasons.empty()) {
        reasons.emplace_back("give an absolute path, or one that starts with $DATA for the "
                             "package's own data folder");
    }
    return reasons;
}

// Names the manifest owns. manifest_file_text does not copy these from the old file, so a setting
// cleared in the form doesn't come back. A new member written by package_manifest_to_json belongs
// here too, or the old file's value would overwrite it.
constexpr std::array<std::string_view, 11> kManifestMembers = {
    "version", "description", "entry",   "min_tarvex_version", "dependencies", "requires",
    "hosts",   "params",      "options", "permissions",        "importable"};

} // namespace

std::expected<script_packages::PackageManifest, std::string>
manifest_from_form(const ManifestForm& form, const script_packages::PackageManifest& saved) {
    script_packages::PackageManifest manifest;
    manifest.version = trimmed(form.version);
    if (manifest.version.empty()) return Failure("Version is required (e.g. 1.0.0).");
    if (std::string entry = trimmed(form.entry); !entry.empty()) manifest.entry = entry;
    if (std::string minimum = trimmed(form.min_tarvex_version); !minimum.empty()) {
        if (!field_accepts(ManifestField::MinVersion, minimum)) {
            return Failure(fmt::format(
                "Requires-tarvex \u201c{}\u201d isn't a version (e.g. 0.4.0).", minimum));
        }
        manifest.min_tarvex_version = minimum;
    }
    for (std::size_t i = 0; i < form.params.size(); ++i) {
        const ManifestParamRow& row = form.params[i];
        std::string key = trimmed(row.key);
        // Unlike blank option or column rows, a blank parameter key is an error. The message
        // counts from 1, so index 0 is "Parameter #1".
        if (key.empty()) return Failure(fmt::format("Parameter #{} needs a key.", i + 1));
        const auto kept = std::ranges::find(saved.params, key, &PackageParameter::key);
        // The saved parameter is found by key, so a renamed one counts as new and its columns get
        // nothing from `saved`.
        auto parameter = param_from_row(row, key, kept == saved.params.end() ? nullptr : &*kept);
        if (!parameter) {
            return Failure(fmt::format("Parameter \u201c{}\u201d: {}", key, parameter.error()));
        }
        if (std::ranges::find(manifest.params, key, &PackageParameter::key) !=
            manifest.params.end()) {
            return Failure(fmt::format("Duplicate parameter key \u201c{}\u201d.", key));
        }
        manifest.params.push_back(std::move(*parameter));
    }
    auto& capabilities = manifest.permissions.tarvex;
    // Form flags and kCapabilityFlags are matched by position, while the form's view reads the
    // same array by the value of ManifestCapability. kCapabilityFlags has to stay in that order,
    // or a box would set another permission.
    for (std::size_t i = 0; i < kManifestCapabilityCount; ++i)
        capabilities.*(script_packages::kCapabilityFlags[i].flag) = form.capabilities[i];
    // The form shows the read box ticked while write is on, without setting its flag, so the tie
    // is made real here.
    if (capabilities.mapper_write) capabilities.mapper_read = true;
    manifest.description = trimmed(form.description);
    manifest.dependencies = trimmed_entries(form.dependencies);
    manifest.requires_packages = trimmed_entries(form.requires_packages);
    manifest.hosts = trimmed_entries(form.hosts);
    manifest.permissions.net = trimmed_entries(form.net);
    manifest.permissions.read = trimmed_entries(form.read);
    manifest.permissions.write = trimmed_entries(form.write);
    manifest.permissions.env = trimmed_entries(form.env);
    manifest.permissions.import = form.import;
    manifest.importable = form.importable;
    // Comes before the loader's check on the whole set because it can name the list, the entry and
    // the reasons; the second check returns the loader's text as it is.
    if (auto refused = refused_grant_entry(form)) {
        return Failure(refused_entry_text(*refused));
    }
    // The loader refuses such a manifest, so saving it would leave a package that never loads.
    if (auto refused = script_packages::permission_entries_error(manifest.permissions)) {
        return Failure(*refused);
    }
    return manifest;
}

std::optional<ManifestEntryError> refused_grant_entry(const ManifestForm& form) {
    for (const GrantList& list : kGrantLists) {
        const std::vector<std::string>& rows = form.*list.rows;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string entry = trimmed(rows[i]);
            // Blank rows are skipped but still counted: for {"", "a b"} the refused index is 1,
            // the row's place in the form, where the list editor puts the error.
            if (entry.empty()) continue;
            // The loader's own rule decides; the reasons only say why.
            script_packages::PackagePermissions alone;
            (alone.*list.entries).push_back(entry);
            std::vector<std::string> reasons = refusal_reasons(list.kind, entry);
            const bool loader_refuses =
                script_packages::permission_entries_error(alone).has_value();
            // An entry passes if the loader takes it, except that a network entry also needs an
            // empty list of reasons. For other kinds the reasons are advice that may be there for
            // a good entry too.
            if (!loader_refuses && (list.kind != ManifestListKind::Net || reasons.empty())) {
                continue;
            }
            if (reasons.empty()) reasons.emplace_back("no sandbox can check it");
            std::string reason = fmt::format("{}.", fmt::join(reasons, "; "));
            if (reason.front() >= 'a' && reason.front() <= 'z') reason.front() -= 'a' - 'A';
            return ManifestEntryError{
                .kind = list.kind, .index = i, .entry = entry, .reason = std::move(reason)};
        }
    }
    return std::nullopt;
}

std::string refused_entry_text(const ManifestEntryError& refused) {
    // A kind that is not in the table is called "grant". For the network entry "a b" the text
    // ends: is refused. A host has no spaces.
    const auto list = std::ranges::find(kGrantLists, refused.kind, &GrantList::kind);
    const std::string_view name = list == kGrantLists.end() ? "grant" : list->name;
    return fmt::format("Can't save: the {} entry \u201c{}\u201d is refused. {}", name,
                       refused.entry, refused.reason);
}

std::expected<std::string, std::string>
manifest_file_text(const script_packages::PackageManifest& manifest,
                   std::string_view previous_text) {
    // Written compactly and parsed again to get an object that members can be added to; this text
    // is not what goes to the file.
    json::Writer compact({.layout = json::Layout::Compact});
    script_packages::package_manifest_to_json(compact, manifest);
    auto text = std::move(compact).finish();
    if (!text) return Failure("Failed to serialize manifest: " + text.error().short_text());
    auto value = json::parse(*text);
    if (!value || value->as_object() == nullptr) {
        return Failure("Failed to serialize manifest: the manifest is not an object");
    }
    // A previous text that doesn't parse, or isn't an object, is ignored, and the result holds the
    // manifest's members alone.
    if (auto previous = json::parse(previous_text); previous && previous->as_object() != nullptr) {
        for (const json::Member& member : *previous->as_object()) {
            if (std::ranges::find(kManifestMembers, member.name) != kManifestMembers.end())
                continue;
            value->as_object()->insert_or_assign(member.name, member.value);
        }
    }
    json::Writer pretty({.layout = json::Layout::Pretty});
    json::write_value(pretty, *value);
    auto written = std::move(pretty).finish();
    if (!written) return Failure("Failed to serialize manifest: " + written.error().short_text());
    return *written + "\n";
}

} // namespace tarvex_ui::windows::automations::manifest
