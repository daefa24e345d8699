#pragma once

#include "credentials/credential_store.hpp"
#include "error/error.hpp"
#include "script_packages/local_package.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

// A local package's folder below the home: finding, reading and writing its files, making it
// from the template, renaming it with what is kept under its name, and removing it. Each
// failure is typed, so whoever shows it words it.

namespace tarvex_records::script_packages {

/// What was being done to a file below the home when the platform refused.
enum class FileStep : std::uint8_t { Locate, Load, Read, Write, Open, Lock };

/// A file or folder could not be found, loaded, read, written, shown or its lock updated; the
/// error names the file and carries the operating system's reason.
struct FileFailed {
    FileStep step{};
    tarvex_platform::Error cause;
};

enum class FolderChange : std::uint8_t { Create, Rename, Remove };

/// The package folder itself could not be made, moved (to `to`) or removed.
struct FolderChangeFailed {
    FolderChange change{};
    std::filesystem::path folder;
    std::filesystem::path to;
    std::error_code os;
};

/// Another package folder has the name.
struct PackageNameTaken {
    std::string name;
};
/// No package folder has the name.
struct NoLocalPackage {
    std::string name;
};
/// The package's folder is not there yet.
struct FolderMissing {};

using PackageFolderError =
    std::variant<FileFailed, FolderChangeFailed, PackageNameTaken, NoLocalPackage, FolderMissing>;

template <typename T>
using PackageFolderResult = tarvex_platform::Checked<T, PackageFolderError>;

/// The manifest's file name in a package folder.
inline constexpr std::string_view kPackageManifestFile = "tarvex.package.json";

/// The local package `name` of `server`, none when its folder has no manifest.
[[nodiscard]] PackageFolderResult<std::optional<LocalPackage>>
package_folder_load(const std::optional<std::filesystem::path>& home, std::string_view server,
                    std::string_view name);

/// The package's folder, joined safely below the server's packages folder; it need not exist.
[[nodiscard]] PackageFolderResult<std::filesystem::path>
package_folder(const std::optional<std::filesystem::path>& home, std::string_view server,
               std::string_view name);

/// The package's folder, failing with `FolderMissing` when it is not a folder yet.
[[nodiscard]] PackageFolderResult<std::filesystem::path>
existing_package_folder(const std::optional<std::filesystem::path>& home, std::string_view server,
                        std::string_view name);

/// The manifest file as it is now, empty when there is none.
[[nodiscard]] PackageFolderResult<std::string>
package_manifest_text(const std::optional<std::filesystem::path>& home, std::string_view server,
                      std::string_view name);

/// Writes `text` as the package's file at `path`, relative to its folder and kept inside it.
[[nodiscard]] PackageFolderResult<void>
write_package_folder_file(const std::optional<std::filesystem::path>& home, std::string_view server,
                          std::string_view name, std::string_view path, std::string_view text);

/// The text of the file at `path`, relative to the package's folder and kept inside it.
[[nodiscard]] PackageFolderResult<std::string>
read_package_folder_file(const std::optional<std::filesystem::path>& home, std::string_view server,
                         std::string_view name, std::string_view path);

/// Makes the folder of a new package: a manifest, an entry module, a README and the editor
/// configuration. Fails with `PackageNameTaken` when anything stands at the folder's place.
[[nodiscard]] PackageFolderResult<void>
create_package_folder(const std::optional<std::filesystem::path>& home, std::string_view server,
                      std::string_view name);

/// The secrets kept under a package's name, moved with it.
struct HeldSecrets {
    std::shared_ptr<tarvex_platform::credentials::CredentialStore> credentials;
    /// The keys of the saved manifest's secret parameters.
    std::vector<std::string> secret_keys;
};

/// Moves the folder `from` to `to`, then what is kept under the local reference and, given a
/// nickname, the account one: the install entry (its trust and consent kept), the settings
/// values and the secrets. Answers whether an install entry moved. Failing to move what is kept
/// under the name is logged, not returned: the folder has moved by then, and the session's next
/// load reports a stale entry.
[[nodiscard]] PackageFolderResult<bool>
rename_package_folder(const std::optional<std::filesystem::path>& home, std::string_view server,
                      std::string_view from, std::string_view to,
                      const std::optional<std::string>& nickname, const HeldSecrets& secrets);

/// Removes the folder, if there is one, and its local install entry; a failure to remove the
/// entry is logged.
[[nodiscard]] PackageFolderResult<void>
remove_package_folder(const std::optional<std::filesystem::path>& home, std::string_view server,
                      std::string_view name);

} // namespace tarvex_records::script_packages
