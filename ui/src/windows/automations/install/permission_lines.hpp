#pragma once

#include "json/value.hpp"
#include "script_packages/dependency_spec.hpp"
#include "script_packages/permissions.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a package's permissions let it do, and what they keep from it, in the words the consent
// dialog and the package page show.

namespace tarvex_ui::windows::automations::install {

/// Whether a grant reaches past the game's own screen (the network, downloaded code, files,
/// environment variables) or acts as the player (sending commands): those are the ones a
/// player should weigh before consenting.
enum class PermissionRisk : std::uint8_t { Plain, Risky };

/// One thing a package may do: a whole sentence, or a verb with what it applies to.
struct PermissionLine {
    std::string title;
    std::optional<std::string> detail{};
    PermissionRisk risk = PermissionRisk::Plain;
    bool operator==(const PermissionLine&) const = default;
};

/// Hosts (each once, compared without case or surrounding blanks), code downloads, the file
/// grants a sandbox honours and environment variables (each once), then the scripting
/// abilities, event subscribing and emitting included: every grant has exactly one line.
[[nodiscard]] std::vector<PermissionLine>
capability_descriptions(const tarvex_records::script_packages::PackagePermissions& permissions);

/// The scripting abilities the flags leave out, lower case, in the dialog's order.
[[nodiscard]] std::vector<std::string>
denied_capability_texts(const tarvex_records::script_packages::TarvexCapabilities& flags);

/// Everything the consent dialog lists under "It will NOT be able to:".
[[nodiscard]] std::vector<std::string>
denied_texts(const tarvex_records::script_packages::PackagePermissions& permissions);

/// A file grant's shown form: every "$DATA" as "<data>".
[[nodiscard]] std::string data_path_display(std::string_view path);

/// Whether a read or write grant is listed: every path but a data path that climbs out of the
/// data folder with a ".." component, which the sandbox drops. The path is read as written,
/// blanks included.
[[nodiscard]] bool data_path_stays_inside(std::string_view path);

/// "{} B" below 1024, else KB or MB with one truncated decimal ("1023.9 KB", "5120.0 MB").
[[nodiscard]] std::string format_byte_size(std::uint64_t bytes);

/// The package entries of the `dependencies` of a manifest held as a parsed value; none when it
/// is not a manifest.
[[nodiscard]] std::vector<tarvex_records::script_packages::DependencySpec>
manifest_json_dependencies(const tarvex_platform::json::Value& manifest);

} // namespace tarvex_ui::windows::automations::install
