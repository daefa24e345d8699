#pragma once

#include "windows/automations/state.hpp"
#include "windows/automations/view_parts.hpp"

namespace tarvex_ui::windows::automations::install {

struct PermissionLine;

/// One thing a package may do, as a bullet: its title over its detail.
[[nodiscard]] Element permission_bullet_view(const State& state, const PermissionLine& line);

/// What installing `preview` lets the package do and not do, what comes with it, what blocks
/// it, and Cancel, "Install, don't enable" and "Install & enable".
[[nodiscard]] Element install_consent_view(const State& state, const InstallPreview& preview);

} // namespace tarvex_ui::windows::automations::install
