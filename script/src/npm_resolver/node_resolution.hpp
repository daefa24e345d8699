#pragma once

#include "error/error.hpp"
#include "json/value.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace tarvex_script::npm_resolver {

/// What module resolution reads of a package.json.
struct PackageJson {
    std::filesystem::path file;
    std::optional<std::string> name;
    std::optional<std::string> main;
    /// "module" or "commonjs" (absent: CommonJS).
    std::optional<std::string> type;
    std::optional<tarvex_platform::json::Value> exports;
    /// The "imports" map of "#name" specifiers, when it is an object.
    std::optional<tarvex_platform::json::Value> imports;
};

/// The package.json at `file`, parsed once per thread (packages in the cache never change);
/// null when there is none or it is not a JSON object.
[[nodiscard]] std::shared_ptr<const PackageJson>
read_package_json(const std::filesystem::path& file);

/// The package.json nearest above `file` (its own folder first), if any.
[[nodiscard]] std::shared_ptr<const PackageJson>
nearest_package_json(const std::filesystem::path& file);

/// Conditions the "exports" and "imports" maps are matched with.
enum class ResolveMode {
    Import,  ///< "tarvex", "node", "import", "default"
    Require, ///< "require", "node", "default"
};

/// The file `subpath` ("." for the entry, else "./" + path) of the package in `folder` stands
/// for, by Node's rules: its "exports" map with the mode's conditions; without one, the path
/// itself (as a file, with ".js" or ".json" added, or as a folder), or for the entry "main" and
/// then "index.js". The file must exist and its real path stay inside the package. Fails with
/// the reason.
[[nodiscard]] tarvex_platform::Result<std::filesystem::path>
resolve_package_subpath(const std::filesystem::path& folder, std::string_view subpath,
                        ResolveMode mode);

/// A path as Node's `require` finds it: the file, then with ".js", ".json" added, then as a
/// folder (its package.json "main", then "index.js", "index.json"). Nothing when none exists.
[[nodiscard]] std::optional<std::filesystem::path>
resolve_file_or_folder(const std::filesystem::path& path);

/// Whether `file` is CommonJS: ".cjs" always, ".mjs" and ".json" never, anything else unless the
/// nearest package.json says "type": "module".
[[nodiscard]] bool is_commonjs_file(const std::filesystem::path& file);

/// A bare specifier split into the package name (with its scope) and "." or "./" + the rest.
struct BareSpecifier {
    std::string name;
    std::string subpath;
};
[[nodiscard]] std::optional<BareSpecifier> split_bare_specifier(std::string_view specifier);

/// What a "#name" specifier stands for: a file inside the package, or a bare specifier (of a
/// dependency, the package itself or a built-in) to resolve as if the importer had written it.
using PackageImport = std::variant<std::filesystem::path, std::string>;

/// The "#name" specifier `specifier` written in `referrer_file`, a file of the package in
/// `folder`, by Node's rules: the "imports" map of the package.json nearest above the file (up to
/// the package's own), matched as "exports" is, patterns and conditions alike. A file target
/// must begin with "./", stay a plain path and its real path inside the package. Fails with the
/// reason.
[[nodiscard]] tarvex_platform::Result<PackageImport>
resolve_package_import(const std::filesystem::path& folder,
                       const std::filesystem::path& referrer_file, std::string_view specifier,
                       ResolveMode mode);

/// Whether `name` is one of Node's built-in modules, reached without "node:".
[[nodiscard]] bool is_node_builtin(std::string_view name);

} // namespace tarvex_script::npm_resolver
