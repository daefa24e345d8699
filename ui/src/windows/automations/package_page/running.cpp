/*
 * Answers two questions about a package from the window's state: which version it is at, and why
 * the session's last build left it out. Both read the build report the session sent, and the
 * version falls back to the lock index when the report does not list the package as running.
 * Nothing here changes state or asks the registry.
 */
#include "windows/automations/package_page/running.hpp"

#include <algorithm>

namespace tarvex_ui::windows::automations::package_page {
namespace {

// The session's lines start with the tag of the part that wrote them; a page has no use for it.
std::string_view without_tag(std::string_view line) {
    // Each tag includes its trailing space, and at most one is cut: "[package] no entry module"
    // becomes "no entry module". A line with no tag comes back whole.
    for (std::string_view tag : {"[package] ", "[packages] "}) {
        if (line.starts_with(tag)) return line.substr(tag.size());
    }
    return line;
}

} // namespace

std::optional<InstalledVersion> installed_version(const State& state, std::string_view specifier) {
    // The build report wins over the lock, since the two can differ: with 1.2.0 running and 1.3.0
    // last resolved in the lock, the answer is 1.2.0 from `Running`.
    if (const auto& build = state.from_session.package_build) {
        const auto& running = build->running;
        if (const auto found = running.find(std::string(specifier)); found != running.end())
            return InstalledVersion{found->second, VersionSource::Running};
    }
    const auto entry =
        std::ranges::find(state.packages.index.installed(), specifier,
                          &tarvex_records::script_packages::LockedPackage::specifier);
    // An entry that has never resolved a version gives none, just as a missing entry does, so
    // callers cannot tell the two apart by this result.
    if (entry == state.packages.index.installed().end() || !entry->last_resolved_version)
        return std::nullopt;
    return InstalledVersion{*entry->last_resolved_version, VersionSource::Lock};
}

std::optional<std::string> not_running_reason(const State& state, std::string_view specifier) {
    return not_running_reason(state.from_session.package_build.get(), specifier);
}

std::optional<std::string>
not_running_reason(const tarvex_core::session::registry::PackageBuildReport* build,
                   std::string_view specifier) {
    if (!build) return std::nullopt;
    const auto& left_out = build->left_out;
    const auto found = std::ranges::find(
        left_out, specifier, &tarvex_core::session::registry::LeftOutPackage::specifier);
    if (found == left_out.end()) return std::nullopt;
    // An empty reason still has to give a text, because none means the package was not left out.
    if (found->reason.empty()) return "The session left it out without saying why.";
    return std::string(without_tag(found->reason));
}

} // namespace tarvex_ui::windows::automations::package_page
