#pragma once

#include "error/error.hpp"
#include "json/value.hpp"
#include "script_packages/local_package.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What of a local package a published version carries: its files as modules, its manifest as
// the JSON value sent with them, and the checks that stop a publish before any request.

namespace tarvex_cloud::packages::client {

/// One module of a version being published.
struct PublishModule {
    std::string subpath;
    std::string bytes;
    std::string media_type;
    bool is_entry = false;

    bool operator==(const PublishModule&) const = default;
};

/// The package folder's own files, as the loader keeps them. Nothing when there is no such
/// package, and also when the package folder or its manifest is a link: a folder reached
/// through a link could hold anything, and publishing sends what it holds. A README.md that
/// is a link is no README.
[[nodiscard]] tarvex_platform::Result<std::optional<tarvex_records::script_packages::LocalPackage>>
load_publishable_package(const std::filesystem::path& home, std::string_view server,
                         std::string_view package);

/// The manifest's entry, else "index.ts".
[[nodiscard]] std::string
publish_entry_subpath(const tarvex_records::script_packages::PackageManifest& manifest);

/// One module per file, in the files' order; the file whose subpath is `entry` marks the entry
/// module (none when no file has it).
[[nodiscard]] std::vector<PublishModule>
publish_modules(const std::vector<tarvex_records::script_packages::PackageFile>& files,
                std::string_view entry);

/// The manifest as the JSON object a version carries. Fails with "serialize package manifest".
[[nodiscard]] tarvex_platform::Result<tarvex_platform::json::Value>
publish_manifest_value(const tarvex_records::script_packages::PackageManifest& manifest);

/// Why the manifest cannot be published, checked before anything is sent: a version that is
/// not a strict semantic version without build metadata, a secret parameter (at any depth)
/// with a default, or a dependency owned by "local". None when it may go.
[[nodiscard]] std::optional<std::string>
publish_stop_text(const tarvex_records::script_packages::PackageManifest& manifest);

} // namespace tarvex_cloud::packages::client
