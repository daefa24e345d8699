#pragma once

// What the package runs share: registry versions made of one alias, the consent they need, and
// reading the lock as the program left it.
#include "package_registry/package_registry.hpp"
#include "script_packages/package_lock.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex_app::e2e {

/// A module whose alias `command` sends `line`.
[[nodiscard]] inline std::string alias_module(std::string_view command, std::string_view line) {
    return fmt::format(R"js(
import {{ createAlias, send }} from "tarvex:core";
createAlias("^{}$", () => {{ send("{}"); }}, {{ name: "{}" }});
)js",
                       command, line, command);
}

/// A package `version` of one `alias_module`, asking for aliases and sending, and for what
/// `extra_permissions` (members of the permissions object, each followed by a comma) adds.
[[nodiscard]] inline tarvex_testing::services::RegistryVersion
alias_version(std::string version, std::string_view command, std::string_view line,
              std::string_view extra_permissions = "") {
    return {.version = std::move(version),
            .modules = {{"index.js", alias_module(command, line)}},
            .manifest_extra = fmt::format(R"(,"permissions":{{{}"tarvex":{{)"
                                          R"("automations":["aliases"],"session":["send"]}}}})",
                                          extra_permissions)};
}

/// What `alias_version` asks for, as the consent the lock keeps.
[[nodiscard]] inline tarvex_records::script_packages::PackagePermissions alias_consent() {
    return {.tarvex = {.aliases = true, .send = true}};
}

/// The entry of `specifier` in `server`'s lock; none when it is not there.
[[nodiscard]] inline std::optional<tarvex_records::script_packages::LockedPackage>
lock_entry(const std::filesystem::path& home, std::string_view server, std::string_view specifier) {
    namespace script_packages = tarvex_records::script_packages;
    auto lock = script_packages::package_lock_load(home, server);
    if (!lock) return std::nullopt;
    const auto found =
        std::ranges::find(lock->packages, specifier, &script_packages::LockedPackage::specifier);
    if (found == lock->packages.end()) return std::nullopt;
    return *found;
}

} // namespace tarvex_app::e2e
