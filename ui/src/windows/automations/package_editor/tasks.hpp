#pragma once

#include "cloud_api/cloud_api_client.hpp"
#include "credentials/credential_store.hpp"
#include "packages/client/publish_checks.hpp"
#include "script_packages/package_folder.hpp"
#include "script_packages/package_manifest.hpp"
#include "script_runtime/declaration_generator.hpp"
#include "task/task.hpp"
#include "uuid/uuid.hpp"
#include "windows/automations/package_editor/message.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The package editor page's work off the window's thread: the package folder's reads and
// writes, and the cloud work: the publish, the own-package record and its changes.
// Each runs on a worker (the cloud work through its own copy of the window's client) and
// answers one of the page's messages, naming the package it was for.

namespace tarvex_ui::windows::automations::package_editor {

using Task = tarvex_toolkit::task::Task<Message>;
using tarvex_cloud::cloud_api::CloudApiClient;
using tarvex_platform::uuid::Uuid;

/// The script runtime's declaration generator and interop scanner, for a publish.
[[nodiscard]] tarvex_cloud::packages::client::TypingsGenerator runtime_typings_generator();
[[nodiscard]] tarvex_cloud::packages::client::InteropScanner runtime_interop_scanner();
/// Declarations from the kept generator, whose compiler stays loaded between publishes.
[[nodiscard]] tarvex_cloud::packages::client::TypingsGenerator kept_typings_generator(
    std::shared_ptr<tarvex_script::script_runtime::WarmDeclarationGenerator> generator);
/// Starts the kept generator's compiler in the background; answers `DeclarationsWarming`.
[[nodiscard]] Task warm_declarations(
    std::shared_ptr<tarvex_script::script_runtime::WarmDeclarationGenerator> generator);

/// Publishes `server`'s local package `name`; answers `PublishFinished`.
[[nodiscard]] Task publish_package(const CloudApiClient& client, std::filesystem::path home,
                                   std::string server, std::string name,
                                   tarvex_cloud::packages::client::TypingsGenerator generate,
                                   tarvex_cloud::packages::client::InteropScanner scan);

/// The user's own package named `name` (first of that exact name), then its grants, the
/// user's friends and its versions; answers `PackageShareLoaded`.
[[nodiscard]] Task load_package_share(const CloudApiClient& client, std::string name);

/// PATCH of the package's visibility alone; answers `PackageVisibilitySaved` with the value
/// the registry reports.
[[nodiscard]] Task set_package_public(const CloudApiClient& client, std::string name, Uuid id,
                                      bool make_public);

/// Yanks or unyanks `version`; the answer's list is the new one. Answers `VersionsChanged`.
[[nodiscard]] Task set_version_yanked(const CloudApiClient& client, std::string name, Uuid id,
                                      std::string version, bool yanked);

/// Deletes `version`, then lists the versions; answers `VersionsChanged`.
[[nodiscard]] Task delete_version(const CloudApiClient& client, std::string name, Uuid id,
                                  std::string version);

/// Grants the package to `friend_id`; the answer's list is the new one. Answers
/// `GrantsChanged`.
[[nodiscard]] Task create_grant(const CloudApiClient& client, std::string name, Uuid id,
                                Uuid friend_id, std::string label);

/// Withdraws the grant `grant_id`; answers `GrantsChanged`.
[[nodiscard]] Task revoke_grant(const CloudApiClient& client, std::string name, Uuid id,
                                Uuid grant_id, std::string label);

/// Runs the local package `name` (lock entry `specifier`) unsandboxed, its entry enabled and
/// trusted (one is added when the lock has none), or returns it to its sandbox by clearing an
/// existing entry's trust; one lock change. Answers `UnsandboxedDevelopmentSet`.
[[nodiscard]] Task set_unsandboxed_development(std::optional<std::filesystem::path> home,
                                               std::string server, std::string name,
                                               std::string specifier, bool unsandboxed);

/// What goes with a package's reference when its folder is renamed.
using HeldUnderReference = tarvex_records::script_packages::HeldSecrets;

/// The local package `name` read from its folder; answers `PackageRead`.
[[nodiscard]] Task read_package(std::optional<std::filesystem::path> home, std::string server,
                                std::string name);
/// One file of the package, kept inside its folder; answers `PackageFileRead`.
[[nodiscard]] Task read_file(std::optional<std::filesystem::path> home, std::string server,
                             std::string name, std::string path);
/// Writes `manifest` over the package's manifest file, keeping the members it does not hold,
/// and reads the package back; answers `ManifestWritten`.
[[nodiscard]] Task save_manifest(std::optional<std::filesystem::path> home, std::string server,
                                 std::string name,
                                 tarvex_records::script_packages::PackageManifest manifest);
/// Writes one file of the package and reads the package back; answers `PackageFileWritten`.
[[nodiscard]] Task save_package_file(std::optional<std::filesystem::path> home, std::string server,
                                     std::string name, std::string path, std::string text);
/// Shows the package folder in the file manager; answers `PackageFolderOpened`.
[[nodiscard]] Task open_folder(std::optional<std::filesystem::path> home, std::string server,
                               std::string name);
/// A new package folder from the template; answers `PackageCreated`.
[[nodiscard]] Task create_package(std::optional<std::filesystem::path> home, std::string server,
                                  std::string name);
/// Renames the folder and moves what is kept under its references; answers `PackageRenamed`.
[[nodiscard]] Task rename_package(std::optional<std::filesystem::path> home, std::string server,
                                  std::string from, std::string to,
                                  std::optional<std::string> nickname, HeldUnderReference held);
/// Removes the folder and its local install entry; answers `PackageDeleted`.
[[nodiscard]] Task delete_package(std::optional<std::filesystem::path> home, std::string server,
                                  std::string name);

} // namespace tarvex_ui::windows::automations::package_editor
