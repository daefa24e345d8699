#pragma once

#include "error/error.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>
#include <variant>

// Why the package editor's work on a package folder failed, kept typed until the page words it.

namespace tarvex_ui::windows::automations::package_editor {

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
/// The manifest could not be turned into its file; the text says why.
struct ManifestRefused {
    std::string text;
};

using PackageFailure = std::variant<FileFailed, FolderChangeFailed, PackageNameTaken,
                                    NoLocalPackage, FolderMissing, ManifestRefused>;

template <typename T> using PackageResult = std::expected<T, PackageFailure>;

/// The failure in the page's words, without the operation's prefix ("Rename failed: ").
/// A load names every cause, so a manifest's parse error says where; the rest the first line.
[[nodiscard]] std::string failure_text(const PackageFailure& failure);
/// A manifest save's failure as its form shows it: a refused manifest says why alone.
[[nodiscard]] std::string save_failure_text(const PackageFailure& failure);
/// A failure to show the package folder in the file manager, as the page says it.
[[nodiscard]] std::string folder_open_failure_text(const PackageFailure& failure);

} // namespace tarvex_ui::windows::automations::package_editor
