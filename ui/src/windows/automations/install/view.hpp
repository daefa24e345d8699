#pragma once

#include "windows/automations/install/permission_lines.hpp"
#include "windows/automations/state.hpp"
#include "windows/automations/view_parts.hpp"

namespace tarvex_ui::windows::automations::install {

/// One grant as a bullet line: the mark, the title and, on the same row, its detail (a host, a
/// path, a variable) in the monospace face. A risky grant's mark is a warning sign.
[[nodiscard]] Element permission_bullet_view(const blocks::BlockLook& look,
                                             const PermissionLine& line);

/// What a sandbox with `permissions` lets a package do: `lead` over one bullet per
/// capability, or that it runs fully sandboxed when it asks for nothing.
[[nodiscard]] Element
capability_lines_view(const State& state,
                      const tarvex_records::script_packages::PackagePermissions& permissions,
                      std::string lead);

/// What installing `preview` lets the package do and not do, which settings and secrets it
/// will ask for, what comes with it and what blocks it.
[[nodiscard]] Element install_consent_body(const State& state, const InstallPreview& preview);

/// The last install failure over Cancel, "Install, don't enable" and "Install & enable".
[[nodiscard]] Element install_consent_actions(const State& state, const InstallPreview& preview);

/// The body over its actions: the whole dialog.
[[nodiscard]] Element install_consent_view(const State& state, const InstallPreview& preview);

/// The actions of the consent the page shows, for the window to keep under the scrolled page
/// so they are in sight however long the consent; nothing on other pages.
[[nodiscard]] std::optional<Element> install_consent_footer(const State& state);

} // namespace tarvex_ui::windows::automations::install
