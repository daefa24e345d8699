#pragma once

#include "error/error.hpp"
#include "script_packages/package_manifest.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Local packages: script packages the user writes on this machine, each a folder in the
// `packages` folder of a server's folder, holding `tarvex.package.json`, an optional
// `README.md` and its source and asset files. Nothing here logs or keeps state; every failure
// goes to the caller. Server and package names become path components only once they pass the
// safe join, and paths inside a package only segment by segment.

namespace tarvex_records::script_packages {

/// One file of a package.
struct PackageFile {
    /// Relative to the package folder, "/"-separated; invalid UTF-8 in a name becomes U+FFFD.
    std::string path;
    /// The whole file, byte for byte.
    std::string content;

    bool operator==(const PackageFile&) const = default;
};

/// A loaded local package.
struct LocalPackage {
    /// The folder name, as asked for.
    std::string name;
    PackageManifest manifest;
    /// Absent when `README.md` is missing or not UTF-8 text.
    std::optional<std::string> readme;
    /// Ordered by path, byte by byte.
    std::vector<PackageFile> files;

    bool operator==(const LocalPackage&) const = default;
};

/// `home`/`server`/packages. Fails when the server name is not a plain file name.
[[nodiscard]] tarvex_platform::Result<std::filesystem::path>
packages_dir(const std::filesystem::path& home, std::string_view server);

/// The names of the server's local packages, sorted byte by byte: the folders (not links) of
/// its packages folder that hold a `tarvex.package.json` file and whose names are UTF-8. No
/// packages folder is an empty list; a folder that cannot be read fails with "read <folder>".
[[nodiscard]] tarvex_platform::Result<std::vector<std::string>>
list_local_packages(const std::filesystem::path& home, std::string_view server);

/// Loads a local package: its manifest, readme and files. Nothing when the package folder has
/// no `tarvex.package.json` file. Fails with "read <manifest>" (cause attached), "invalid
/// <manifest>: <parser message>" (no cause), or the failure of collecting the files. Creates
/// and writes nothing.
[[nodiscard]] tarvex_platform::Result<std::optional<LocalPackage>>
local_package_load(const std::filesystem::path& home, std::string_view server,
                   std::string_view package);

/// Appends the files below `folder` to `out`, with paths relative to `root`. Left out at every
/// depth: names starting with ".", "build", "coverage", "dist", "node_modules", "out",
/// "target" and "tsconfig.json" (files and folders alike), links, entries that are neither
/// files nor folders, and files named "README.md" or "tarvex.package.json". Fails with
/// "read <path>" on the first folder or file that cannot be read; what was appended stays.
[[nodiscard]] tarvex_platform::Result<void>
collect_package_files(const std::filesystem::path& root, const std::filesystem::path& folder,
                      std::vector<PackageFile>& out);

/// Writes `content` to `relative_path` ("/"-separated) inside the package folder, creating the
/// folders on the way. A path that would leave the package folder is refused. Fails with
/// "create <folder>" or "write <file>" and the OS error.
[[nodiscard]] tarvex_platform::Result<void>
write_local_package_file(const std::filesystem::path& home, std::string_view server,
                         std::string_view package, std::string_view relative_path,
                         std::string_view content);

/// Replaces the file at `path` with `text`. Fails with "write <path>" and the OS error.
[[nodiscard]] tarvex_platform::Result<void> fs_write_path_string(const std::filesystem::path& path,
                                                                 std::string_view text);

/// Writes a package's `tsconfig.json`, which extends the server folder's two levels up.
[[nodiscard]] tarvex_platform::Result<void>
write_package_tsconfig_stub(const std::filesystem::path& path);

/// Whether the file name ends in ".d.ts", ".d.mts" or ".d.cts", letter case aside, with a stem
/// before it ("types.d.ts" is one, ".d.ts" and "d.ts" are not).
[[nodiscard]] bool is_ts_declaration_file(const std::filesystem::path& path);

/// The media type of a package file by its extension, letter case aside;
/// "application/octet-stream" for an unknown extension or none.
[[nodiscard]] std::string_view package_file_mime_type(const std::filesystem::path& path);

} // namespace tarvex_records::script_packages
