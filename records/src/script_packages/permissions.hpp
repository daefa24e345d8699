#pragma once

#include "error/error.hpp"
#include "json/codec.hpp"
#include "json/enum_text.hpp"
#include "script_packages/capabilities.hpp"

#include <string>
#include <vector>

namespace tarvex_records::script_packages {

/// Where a package's code may import modules from, in growing order of reach.
enum class ImportMode : unsigned char {
    None,       ///< nothing by `npm:`, `jsr:`, `http:` or `https:`
    Registries, ///< `npm:`, `jsr:` and web imports from the public jsr registry's host
    Any,        ///< `npm:`, `jsr:`, `http:` and `https:` from anywhere
};

constexpr auto json_variants(tarvex_platform::json::Tag<ImportMode>) {
    namespace json = tarvex_platform::json;
    return json::variants<ImportMode>({{ImportMode::None, "none"},
                                       {ImportMode::Registries, "registries"},
                                       {ImportMode::Any, "any"}});
}

/// What a package asks to be allowed, or what a user consented to. Entries are kept exactly
/// as read (no trimming, folding, sorting or removal of repeats); matching them is the
/// permission rules' job. The default record grants nothing.
struct PackagePermissions {
    std::vector<std::string> net{};   ///< hosts, "hostname" or "hostname:port"
    std::vector<std::string> read{};  ///< paths the package may read; may begin with `$DATA`
    std::vector<std::string> write{}; ///< paths the package may write; may begin with `$DATA`
    std::vector<std::string> env{};   ///< environment variables the package may read
    ImportMode import = ImportMode::None;
    TarvexCapabilities tarvex{}; ///< JSON key "tarvex", the capability block

    bool operator==(const PackagePermissions&) const = default;
};

/// Reads the permissions block at the reader's position: an object by keys ("net", "read",
/// "write", "env", "import", "tarvex"; unknown keys skipped; a key given twice refused) or an
/// array of up to six members in that order. `null` is not a block and no list accepts `null`.
/// Errors are the reader's, ending in the position.
[[nodiscard]] tarvex_platform::Result<PackagePermissions>
package_permissions_from_json(tarvex_platform::json::Reader& reader);

/// Reads "none", "registries" or "any" (letter case counts), or the one-member object form
/// `{"any": null}`.
[[nodiscard]] tarvex_platform::Result<ImportMode>
import_mode_from_json(tarvex_platform::json::Reader& reader);

/// Writes the block as an object with members in the order net, read, write, env, import,
/// tarvex, leaving out empty lists, the mode `none` and a capability block without a set
/// flag; the default record is written `{}`. Layout is the writer's.
void package_permissions_to_json(tarvex_platform::json::Writer& writer,
                                 const PackagePermissions& permissions);

} // namespace tarvex_records::script_packages

namespace tarvex_platform::json {

template <> struct Codec<tarvex_records::script_packages::PackagePermissions> {
    static Result<void> read(Reader& reader,
                             tarvex_records::script_packages::PackagePermissions& out);
    static Result<void> read(const Value& value,
                             tarvex_records::script_packages::PackagePermissions& out);
    static void write(Writer& writer,
                      const tarvex_records::script_packages::PackagePermissions& value) {
        tarvex_records::script_packages::package_permissions_to_json(writer, value);
    }
};

} // namespace tarvex_platform::json
