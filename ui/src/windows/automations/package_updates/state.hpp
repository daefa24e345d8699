#pragma once

#include "windows/automations/package_index/requirement_index.hpp"
#include "windows/automations/package_updates/message.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tarvex_ui::windows::automations::package_updates {

/// An update of one installed package that does not load until the user acts: it asks for more
/// than was consented to, or it needs a newer program.
struct HeldBackUpdate {
    std::string specifier;
    /// The specifier after its last "/".
    std::string name;
    std::string held_version;
    /// Beyond the recorded consent; empty when held back for the program version.
    PackagePermissions added{};
    /// Everything the held version and its dependencies ask for.
    PackagePermissions requested{};
    /// The version that runs now.
    std::optional<std::string> current_version{};
    /// Why the program is too old for it; then "Grant & update" has nothing to grant.
    std::optional<std::string> min_version_message{};
    bool operator==(const HeldBackUpdate&) const = default;
};

struct UpdatesState {
    /// Waiting for the open page's load, which answers for the page and the review at once.
    bool loading = false;
    /// The open package's version information, and which package it is of.
    std::optional<std::string> info_for;
    std::optional<InstalledVersionInfo> info;
    std::optional<HeldBackUpdate> held_back;
    /// The version each package resolved to at its last check, by specifier or reference;
    /// a package with an entry is not checked again until the window reopens.
    package_index::KeyMap<std::string> resolved_versions;
    package_index::KeySet checked;
    /// A consent or update mode being written.
    bool writing = false;
};

} // namespace tarvex_ui::windows::automations::package_updates
