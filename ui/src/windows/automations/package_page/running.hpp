#pragma once

#include "windows/automations/state.hpp"

#include <optional>
#include <string>
#include <string_view>

// What the window knows of an installed package in its session: the version it runs and, when
// the session's last build left it out, why. The pages, the toast and the Discover cards all
// read it here, so they agree.

namespace tarvex_ui::windows::automations::package_page {

/// Where an installed version was read.
enum class VersionSource : std::uint8_t {
    /// The session's last build runs it.
    Running,
    /// The lock entry's last resolved version: the session has not told, or left it out.
    Lock,
};

struct InstalledVersion {
    std::string version;
    VersionSource source = VersionSource::Lock;
};

/// The version `specifier` runs at in the session, else the one its lock entry last resolved;
/// none when neither is known.
[[nodiscard]] std::optional<InstalledVersion> installed_version(const State& state,
                                                                std::string_view specifier);

/// Why the session's last build left `specifier` out, as a player reads it; none when the
/// build ran it or there has been no build. A build that left it out without a word says so.
[[nodiscard]] std::optional<std::string> not_running_reason(const State& state,
                                                            std::string_view specifier);
/// The same, read from `build`, the session's last build report.
[[nodiscard]] std::optional<std::string>
not_running_reason(const tarvex_core::session::registry::PackageBuildReport* build,
                   std::string_view specifier);

} // namespace tarvex_ui::windows::automations::package_page
