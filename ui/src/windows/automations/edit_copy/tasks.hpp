#pragma once

#include "packages/client/package_api_client.hpp"
#include "script_packages/resolved_package.hpp"
#include "task/task.hpp"
#include "windows/automations/edit_copy/message.hpp"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace tarvex_ui::windows::automations::edit_copy {

using Task = tarvex_toolkit::task::Task<Message>;
using tarvex_records::script_packages::ResolvedPackageWire;

/// The version to copy: the record the page loaded, or owner/name at a version still to be
/// resolved (the running one, while a newer is held back).
struct VersionToResolve {
    std::string owner;
    std::string name;
    std::string version;
};
using CopySource = std::variant<ResolvedPackageWire, VersionToResolve>;

struct CopyRequest {
    std::string name;
    std::string new_specifier;
    std::string original_specifier;
    CopySource source;
    bool was_enabled = true;
};

/// The package's last "/"-segment, or the first of "-2", "-3", … after it that no local package
/// has, letter case aside.
[[nodiscard]] std::string copy_name(std::string_view specifier,
                                    std::span<const std::string> local_packages);

/// Downloads the modules, then writes the manifest, the modules (declaration files left out),
/// `tsconfig.json` and the README into a folder beside the packages folder that is renamed into
/// place whole, then points the lock at the copy when the original was enabled. Any failure
/// leaves no folder and the lock as it was.
[[nodiscard]] std::expected<CopyOutcome, std::string>
copy_package(const tarvex_cloud::packages::client::PackageApiClient& api,
             const std::filesystem::path& home, std::string_view server,
             const CopyRequest& request);

/// `copy_package` in the background; answers `EditCopyFinished`.
[[nodiscard]] Task copy_package_task(tarvex_cloud::packages::client::PackageApiClient api,
                                     std::optional<std::filesystem::path> home, std::string server,
                                     CopyRequest request);

} // namespace tarvex_ui::windows::automations::edit_copy
