#pragma once

#include "error/error.hpp"
#include "json/codec.hpp"
#include "script_packages/package_parameters.hpp"
#include "script_packages/permissions.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvex_records::script_packages {

/// What a script package says about itself: `tarvex.package.json` at the top of a local
/// package's folder, or the `manifest` member of a registry answer. Texts are kept exactly as
/// read: nothing is trimmed, folded, sorted, de-duplicated or checked for version syntax.
struct PackageManifest {
    /// The package's semantic version text; the only required member.
    std::string version;
    std::string description{};
    /// Subpath of the module a bare import of the package loads; none picks index or mod.
    std::optional<std::string> entry{};
    /// The lowest program version the package runs on.
    std::optional<std::string> min_tarvex_version{};
    /// Packages whose code this one imports: "tarvex://owner/name", optionally "@" and a range.
    std::vector<std::string> dependencies{};
    /// Packages loaded alongside in their own sandbox, in the same form.
    std::vector<std::string> requires_packages{};
    /// Game hosts the package is meant for; empty when it is not tied to one.
    std::vector<std::string> hosts{};
    /// JSON key "params"; "options" is read as the same member.
    std::vector<PackageParameter> params{};
    PackagePermissions permissions{};
    /// Whether other owners' packages may import this one's modules.
    bool importable = true;

    bool operator==(const PackageManifest&) const = default;
};

/// Reads a whole manifest: an object (exact keys, unknown keys skipped, a key given twice
/// refused, "params" and "options" counting as one key, "version" required) or an array of
/// the ten members in declared order, followed by nothing but white space. `null` is accepted
/// only for `entry` and `min_tarvex_version`. The error is the JSON reader's, ending in
/// " at line L column C". Touches no file.
[[nodiscard]] tarvex_platform::Result<PackageManifest>
package_manifest_from_json(std::string_view text);

/// Reads a manifest held as a parsed value (a registry answer's "manifest") by the same rules,
/// without writing it out again; a member and its alias both present count as one given
/// twice. The error carries no position.
[[nodiscard]] tarvex_platform::Result<PackageManifest>
package_manifest_from_value(const tarvex_platform::json::Value& value);

/// Writes the manifest as an object with its members in declared order, leaving out an empty
/// description, absent texts, empty lists, permissions that grant nothing and `importable`
/// when true; "version" is always written and "options" never. Layout is the writer's.
void package_manifest_to_json(tarvex_platform::json::Writer& writer,
                              const PackageManifest& manifest);

/// Why handing out a package failed; each kind carries the texts its producer forms.
struct PackageError {
    struct Network {
        std::string text;
    };
    struct NotFound {
        std::string text;
    };
    struct IntegrityMismatch {
        std::string specifier;
        std::string expected;
        std::string got;
    };
    struct InvalidManifest {
        std::string text;
    };
    struct Offline {
        std::string text;
    };
    struct Other {
        std::string text;
    };
    using Kind =
        std::variant<Network, NotFound, IntegrityMismatch, InvalidManifest, Offline, Other>;

    Kind kind;

    /// One line: "package not found: <text>", "integrity mismatch for <specifier>: expected
    /// <expected>, got <got>", and so on.
    [[nodiscard]] std::string display_text() const;
};

} // namespace tarvex_records::script_packages

namespace tarvex_platform::json {

/// A manifest nested in another record (a package cache record) reads and writes as above,
/// from text or from a parsed tree.
template <> struct Codec<tarvex_records::script_packages::PackageManifest> {
    static Result<void> read(Reader& reader, tarvex_records::script_packages::PackageManifest& out);
    static Result<void> read(const Value& value,
                             tarvex_records::script_packages::PackageManifest& out);
    static void write(Writer& writer,
                      const tarvex_records::script_packages::PackageManifest& value) {
        tarvex_records::script_packages::package_manifest_to_json(writer, value);
    }
};

} // namespace tarvex_platform::json
