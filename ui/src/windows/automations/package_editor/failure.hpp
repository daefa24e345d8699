#pragma once

#include "error/error.hpp"
#include "script_packages/package_folder.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>
#include <variant>

// Why the package editor's work on a package folder failed, kept typed until the page words it.

namespace tarvex_ui::windows::automations::package_editor {

// The package folder's own failures are the records'; the page adds a manifest it refused.
using tarvex_records::script_packages::FileFailed;
using tarvex_records::script_packages::FileStep;
using tarvex_records::script_packages::FolderChange;
using tarvex_records::script_packages::FolderChangeFailed;
using tarvex_records::script_packages::FolderMissing;
using tarvex_records::script_packages::NoLocalPackage;
using tarvex_records::script_packages::PackageNameTaken;

/// The manifest could not be turned into its file; the text says why.
struct ManifestRefused {
    std::string text;
};

using PackageFailure = std::variant<FileFailed, FolderChangeFailed, PackageNameTaken,
                                    NoLocalPackage, FolderMissing, ManifestRefused>;

template <typename T> using PackageResult = tarvex_platform::Checked<T, PackageFailure>;

/// The package folder's failure as one of the page's.
[[nodiscard]] PackageFailure
package_failure(tarvex_records::script_packages::PackageFolderError error);

/// The failure in the page's words, without the operation's prefix ("Rename failed: ").
/// A load names every cause, so a manifest's parse error says where; the rest the first line.
[[nodiscard]] std::string failure_text(const PackageFailure& failure);
/// A manifest save's failure as its form shows it: a refused manifest says why alone.
[[nodiscard]] std::string save_failure_text(const PackageFailure& failure);
/// A failure to show the package folder in the file manager, as the page says it.
[[nodiscard]] std::string folder_open_failure_text(const PackageFailure& failure);

} // namespace tarvex_ui::windows::automations::package_editor
