#pragma once

#include "script_packages/package_manifest.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvex_script::package_provider {
struct ProvidedPackage;
}

namespace tarvex_script::module_loader {

/// A package's identity: owner and name, compared byte for byte.
struct PackageRef {
    std::string owner;
    std::string name;
    auto operator<=>(const PackageRef&) const = default;
};

/// The package version whose module imports another package.
struct PackageReferrer {
    std::string owner;
    std::string name;
    std::string version;
    bool operator==(const PackageReferrer&) const = default;
};

/// `tarvex://owner/name[/subpath]` taken apart. Owner and name keep the case and characters of
/// the text (anything but "/"). Parsing never sets `referrer`.
struct PackageSpecifier {
    std::string owner;
    std::string name;
    std::optional<std::string> subpath;
    std::optional<PackageReferrer> referrer = {};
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

/// "tarvex://owner/name[/subpath]"; the referrer is not written.
[[nodiscard]] std::string package_specifier_text(const PackageSpecifier& specifier);

/// `specifier` imported from `package` at `version`, replacing any referrer it had.
[[nodiscard]] PackageSpecifier package_specifier_with_referrer(PackageSpecifier specifier,
                                                               const PackageRef& package,
                                                               std::string version);

/// The module of a package version that a "tarvex-pkg:///owner/name/version/subpath" URL
/// names; the parts as they stand in the URL's path.
struct CanonicalPackageUrl {
    std::string owner;
    std::string name;
    std::string version;
    std::string subpath;
    bool operator==(const CanonicalPackageUrl&) const = default;
};

/// Reads a canonical package module URL; nothing unless every part is non-empty.
[[nodiscard]] std::optional<CanonicalPackageUrl> parse_canonical_package_url(std::string_view url);

/// The identity of one module of one package version: "tarvex-pkg:///owner/name/version/subpath",
/// leading "/" of the subpath dropped. Characters a URL path cannot hold as they are are
/// percent-encoded, and "." and ".." segments of the subpath are applied inside the subpath, so
/// no subpath reaches another package's or version's modules.
[[nodiscard]] std::string canonical_package_url(const PackageRef& package, std::string_view version,
                                                std::string_view subpath);

/// A package marker URL read back.
struct PackageMarker {
    std::string owner;
    std::string name;
    /// The rest of the path; empty (not absent) for "tarvex:///owner/name/".
    std::optional<std::string> subpath;
    /// From the query pair "referrer" (owner/name@version), when it has all three parts.
    std::optional<PackageReferrer> referrer;
    bool operator==(const PackageMarker&) const = default;
};

/// Reads "tarvex:///owner/name[/subpath][?referrer=...]": nothing unless the path starts with
/// "/" and names a non-empty owner and name. Path parts are not percent-decoded.
[[nodiscard]] std::optional<PackageMarker> parse_package_marker_url(std::string_view url);

/// Where a module may be found for `path`: the path itself (trailing "/" dropped), then, unless
/// it ends in ".ts", ".js", ".tsx", ".jsx" or ".json", the path with each of those, then
/// "<path>/index" and "<path>/mod" with each.
[[nodiscard]] std::vector<std::string> module_path_candidates(std::string_view path);

/// One module of a fetched package; views into the package, valid while it lives.
struct PackageModule {
    std::string_view subpath;
    std::string_view source;
};

/// The module `subpath` names in `package` (first candidate present, in stored order), or,
/// without a subpath, its entry: the candidates of the manifest's "entry", else "index" then
/// "mod" with each extension. Fails with "package not found: package <name> has no module for
/// <subpath>" ("<entry>" without a subpath).
[[nodiscard]] std::expected<PackageModule, tarvex_records::script_packages::PackageError>
resolve_package_module(const package_provider::ProvidedPackage& package,
                       const std::optional<std::string>& subpath);

/// The URL a `tarvex://` import resolves to: "tarvex:///owner/name[/subpath]", with the query
/// "referrer=<owner>%2F<name>%40<version>" when the specifier has a referrer. Characters a URL
/// path cannot hold as they are (space, quotes, "#", "?", non-ASCII...) are percent-encoded.
[[nodiscard]] std::string package_marker_url(const PackageSpecifier& specifier);

} // namespace tarvex_script::module_loader
