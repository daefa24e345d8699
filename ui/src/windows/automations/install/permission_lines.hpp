#pragma once

#include "script_packages/permissions.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a package's permissions let it do, and what they keep from it, in the words the consent
// dialog and the package page show.

namespace tarvex_ui::windows::automations::install {

/// One thing a package may do: a whole sentence, or a verb with what it applies to.
struct PermissionLine {
    std::string title;
    std::optional<std::string> detail{};
    bool operator==(const PermissionLine&) const = default;
};

/// Hosts (each once, compared without case or surrounding blanks), code downloads, the file
/// grants a sandbox honours, environment variables, then the scripting abilities.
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

} // namespace tarvex_ui::windows::automations::install
