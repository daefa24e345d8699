#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tarvex_script::module_loader {

/// A package's identity: owner and name, compared byte for byte.
struct PackageRef {
    std::string owner;
    std::string name;
    auto operator<=>(const PackageRef&) const = default;
};

/// `tarvex://owner/name[/subpath]` taken apart. Owner and name keep the case and characters of
/// the text (anything but "/").
struct PackageSpecifier {
    std::string owner;
    std::string name;
    std::optional<std::string> subpath;
    bool operator==(const PackageSpecifier&) const = default;
};

/// Why a text is no package specifier.
struct NotPackageSpecifier {
    bool operator==(const NotPackageSpecifier&) const = default;
};
struct EmptyComponent {
    std::string part; ///< "owner" or "name"
    bool operator==(const EmptyComponent&) const = default;
};
struct InvalidSubpath {
    std::string subpath;
    bool operator==(const InvalidSubpath&) const = default;
};
using PackageSpecifierError = std::variant<NotPackageSpecifier, EmptyComponent, InvalidSubpath>;

/// Reads `tarvex://owner/name[/subpath]`. Trailing "/" after the owner are dropped; a subpath
/// holding "..", a backslash or starting with "/" is refused, so it cannot climb out of the
/// package.
[[nodiscard]] std::variant<PackageSpecifier, PackageSpecifierError>
parse_package_specifier(std::string_view text);

/// "not a tarvex:// specifier", "empty owner", "empty name" or "invalid subpath: <subpath>".
[[nodiscard]] std::string package_specifier_error_text(const PackageSpecifierError& error);

/// The (owner, name) reference of a parsed specifier, as owned copies.
[[nodiscard]] PackageRef package_ref_clone(const PackageSpecifier& specifier);

} // namespace tarvex_script::module_loader
