#pragma once

#include "windows/automations/state.hpp"
#include "windows/automations/view_parts.hpp"

namespace tarvex_ui::windows::automations::install {

/// What a sandbox with `permissions` lets a package do: `lead` over one bullet per
/// capability, or that it runs fully sandboxed when it asks for nothing.
[[nodiscard]] Element
capability_lines_view(const State& state,
                      const tarvex_records::script_packages::PackagePermissions& permissions,
                      std::string lead);

/// What installing `preview` lets the package do and not do, what comes with it, what blocks
/// it, and Cancel, "Install, don't enable" and "Install & enable".
[[nodiscard]] Element install_consent_view(const State& state, const InstallPreview& preview);

} // namespace tarvex_ui::windows::automations::install
