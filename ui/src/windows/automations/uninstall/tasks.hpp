#pragma once

#include "packages/client/registry_calls.hpp"
#include "script_packages/package_lock.hpp"
#include "task/task.hpp"
#include "windows/automations/package_settings/tasks.hpp"
#include "windows/automations/uninstall/message.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_ui::windows::automations::uninstall {

using Task = tarvex_toolkit::task::Task<Message>;
using ApiClient = std::optional<tarvex_cloud::packages::client::PackageApiClient>;
using tarvex_records::script_packages::LockedPackage;

struct ImpactInputs {
    ApiClient api;
    std::vector<LockedPackage> lock;
    std::string target;
    std::optional<std::filesystem::path> home;
    std::string server;
    std::vector<std::string> local_packages;
    std::optional<std::string> nickname;
};

/// What removing `inputs.target` takes along: who requires it, and what only it required.
[[nodiscard]] Task compute_impact(ImpactInputs inputs);

struct Removal {
    std::optional<std::filesystem::path> home;
    std::string server;
    package_settings::Credentials credentials;
    ApiClient api;
    std::string target;
    /// The package first, then what goes with it, in the confirmation's order.
    std::vector<std::string> removals;
    /// The entries whose settings and secrets are cleared once they left the lock.
    std::vector<LockedPackage> cleared;
    bool stays_as_dependency = false;
};

/// Takes `removal`'s packages out of the lock and clears the settings and secrets of those
/// that left it.
[[nodiscard]] Task remove_packages_task(Removal removal);

} // namespace tarvex_ui::windows::automations::uninstall
