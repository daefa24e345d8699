#pragma once

#include "modules/module_loader.hpp"
#include "npm_resolver/npm_resolver.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tarvex_script::module_loader {

/// What an "npm:" specifier names: a requirement and a path inside the package.
struct NpmPackageReference {
    npm_resolver::NpmPackageReq requirement;
    /// Percent-decoded, without a leading "/"; absent for the package's entry.
    std::optional<std::string> subpath;
};

/// Reads "npm:[/]name[@requirement][/subpath]" (scoped names "@scope/name"). Fails with the
/// detail of "invalid npm specifier <text>: <detail>": "Not npm: specifier", "Invalid package
/// specifier '<text>'" (with a suggestion when a version follows the sub-path, or the reason a
/// sub-path holding "." or ".." segments is refused).
[[nodiscard]] std::expected<NpmPackageReference, std::string>
parse_npm_specifier(std::string_view text);

/// The module an "npm:" specifier names: resolves and caches the package through `resolver`,
/// finds the file by the package's "exports", "main" or "index.js", and loads it as
/// `load_npm_file` does, under the specifier with the file's URL as found URL. `referrer` is the
/// importer's URL, else `base_url` (the working folder's URL, ending in "/").
[[nodiscard]] tarvex_jsrt::modules::DeferredLoad
load_npm_module(std::shared_ptr<npm_resolver::ScriptNpmResolver> resolver, std::string specifier,
                std::optional<std::string> referrer, std::string base_url);

/// A module file inside the npm cache, as script code: JSON files as JSON, ES modules as they
/// are, CommonJS files through a generated ES module wrapper; TypeScript files are refused, and
/// invalid UTF-8 becomes U+FFFD. Fails with "failed loading npm module <url>: <detail>".
[[nodiscard]] tarvex_jsrt::modules::LoadResult
load_npm_file(const std::filesystem::path& file, std::string_view url, std::string_view referrer);

/// The ES module standing for the CommonJS file `file` (whose text `source` holds): its
/// `module.exports` as the default export, each name the export analysis finds as a named
/// export, and the exports of the files it re-exports. Evaluating it runs the file through the
/// runtime's `require`. Fails with "failed loading npm module <url>: <detail>".
[[nodiscard]] tarvex_jsrt::modules::DeferredLoad
wrap_commonjs(std::shared_ptr<npm_resolver::ScriptNpmResolver> resolver, std::filesystem::path file,
              tarvex_jsrt::modules::ModuleSource source);

/// Whether a loaded package file must be wrapped: CommonJS JavaScript.
[[nodiscard]] bool needs_commonjs_wrapper(const std::filesystem::path& file,
                                          const tarvex_jsrt::modules::ModuleSource& source);

/// What a bare specifier imported by a file of an npm package stands for: a dependency of that
/// package, the package itself, or a Node built-in ("node:" + name). Fails with "Cannot find
/// package '<name>' imported from <referrer>" when the package does not depend on it.
[[nodiscard]] tarvex_jsrt::modules::ResolveResult
resolve_npm_bare_import(const npm_resolver::ScriptNpmResolver& resolver, std::string_view specifier,
                        const std::filesystem::path& referrer_file, std::string_view referrer);

} // namespace tarvex_script::module_loader
