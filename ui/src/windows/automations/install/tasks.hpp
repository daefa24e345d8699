#pragma once

#include "cloud_api/cloud_api_client.hpp"
#include "packages/client/install_fetch.hpp"
#include "packages/client/local_manifests.hpp"
#include "task/task.hpp"
#include "windows/automations/install/message.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_ui::windows::automations::install {

using Task = tarvex_toolkit::task::Task<Message>;

/// The manifests of the local packages `names` of `server`, read from their folders; one that
/// does not load is left out. Reads files: call it in a task.
[[nodiscard]] tarvex_cloud::packages::client::LocalManifests
load_local_manifests(const std::filesystem::path& home, const std::string& server,
                     const std::vector<std::string>& names);

/// The same by the lock specifiers the packages may be installed under: the signed-in
/// `nickname`'s references (when there is one) and the "local" owner's.
[[nodiscard]] tarvex_cloud::packages::client::LocalEntryManifests
load_local_entry_manifests(const std::filesystem::path& home, const std::string& server,
                           const std::vector<std::string>& names,
                           const std::optional<std::string>& nickname);

/// Plans installing owner/name against a copy of the lock and the server's local packages;
/// answers `InstallPreviewLoaded` with `request`.
[[nodiscard]] Task
plan_install_task(const tarvex_cloud::cloud_api::CloudApiClient& client, std::uint64_t request,
                  std::string owner, std::string name,
                  std::vector<tarvex_records::script_packages::LockedPackage> lock,
                  std::optional<std::filesystem::path> home, std::string server,
                  std::vector<std::string> local_packages);

/// Fetches the package and the required packages it brings, at the versions the consent
/// showed, into the package cache; then writes them and every consent in one lock change, each
/// with the version and integrity fetched. Nothing is written when a fetch fails. Answers
/// `PackageInstalled`.
[[nodiscard]] Task write_install(const tarvex_cloud::cloud_api::CloudApiClient& client,
                                 std::optional<std::filesystem::path> home, std::string server,
                                 InstallPreview preview, bool enable);

/// The lock after installing `preview`: the package (enabled as chosen, consenting to the
/// merged permissions), each required package not already installed (new ones marked as
/// installed for a requirement; a pinned one pinned to the planned version).
void apply_install(tarvex_records::script_packages::SharedPackageLock& lock,
                   const InstallPreview& preview, bool enable);

/// The registry packages an install brings, by specifier, at the version each was fetched.
using FetchedVersions = std::map<std::string, tarvex_cloud::packages::client::FetchedPackage>;

/// Records in the lock the version and integrity each of `fetched` was fetched at, so a
/// session finds them in the cache when the registry does not answer.
void record_fetched(tarvex_records::script_packages::SharedPackageLock& lock,
                    const FetchedVersions& fetched);

} // namespace tarvex_ui::windows::automations::install
