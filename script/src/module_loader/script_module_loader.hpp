#pragma once

#include "module_loader/interop_modules.hpp"
#include "module_loader/package_specifier.hpp"
#include "module_loader/web_loads.hpp"
#include "modules/module_loader.hpp"
#include "modules/transpile_load.hpp"
#include "npm_resolver/npm_resolver.hpp"
#include "package_provider/package_provider.hpp"
#include "runtime/permissions.hpp"
#include "script_packages/permissions.hpp"

#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex_jsrt::typescript {
class Tooling;
}

namespace tarvex_script::module_loader {

/// The public jsr registry's host: the one web host a package with the "registries" import
/// permission may load code from.
inline constexpr std::string_view kJsrRegistryHost = "jsr.io";

/// What a script runtime's module loader is built from.
struct ScriptModuleLoaderOptions {
    /// Base for specifiers imported from code with no location; the process's current folder.
    std::filesystem::path base_dir;
    /// Whether `https:` modules may be loaded at all.
    bool https_imports = false;
    tarvex_records::script_packages::ImportMode import_mode =
        tarvex_records::script_packages::ImportMode::None;
    std::shared_ptr<npm_resolver::ScriptNpmResolver> npm_resolver = {};
    std::shared_ptr<package_provider::PackageProvider> package_provider = {};
    /// The runtime's permission set; absent: everything is granted. With one, a `file:` module
    /// loads only from the npm cache or where the read permission reaches.
    std::optional<tarvex_jsrt::runtime::PermissionSet> permissions = {};
    /// Where "jsr:" packages come from: the public registry, unless a test serves one.
    std::string jsr_registry_base = std::string(kJsrRegistryBase);
    /// The process's TypeScript tooling; without it TypeScript modules, and JavaScript ones that
    /// declare interop handles, are refused.
    std::shared_ptr<tarvex_jsrt::typescript::Tooling> tooling = {};
};

/// The module loader of a script runtime. Resolves "tarvex:core", "tarvex:widgets" and
/// "tarvex:params" to generated per-creator modules ("tarvex-core:///user", ".../mod?ref=<url>",
/// ".../pkg/<owner>/<name>/<version>"); "tarvex:state/", "tarvex:events/" and
/// "tarvex:procedures/" to consumer modules of a producer; "tarvex://" imports to package
/// marker URLs ("tarvex:///owner/name[/subpath][?referrer=...]"), package code being held to
/// the packages its manifest declares; "node:" specifiers to themselves; and everything else
/// with the host's rules (absolute URLs stand for themselves, "/", "./" and "../" join onto the
/// referrer or `base_dir`), then checks the import permission and the scheme. Loads the
/// generated modules (the platform's consumer modules among them) and local files; TypeScript
/// is transpiled and handle names are injected on the tooling thread, source maps kept by URL.
/// Package imports load through the package provider, package modules from the versions it
/// fetched. "npm:" modules resolve and download through the npm resolver, and files inside its
/// cache load as package code (bare imports through the package's dependencies, CommonJS
/// wrapped, never transpiled). "jsr:" imports stand for themselves and load as a redirect to the
/// registry file they name; web modules (plain http to loopback only) are fetched without
/// blocking the thread and registered under the URL that served them. Runtime thread only.
class ScriptModuleLoader : public tarvex_jsrt::modules::ModuleLoader {
public:
    explicit ScriptModuleLoader(ScriptModuleLoaderOptions options);

    tarvex_jsrt::modules::ResolveResult resolve(std::string_view specifier,
                                                std::string_view referrer,
                                                tarvex_jsrt::modules::ResolutionKind kind) override;
    tarvex_jsrt::modules::LoadResponse load(const std::string& url,
                                            const std::optional<std::string>& referrer,
                                            bool is_dynamic) override;
    std::optional<std::string> source_map(std::string_view url) override;

    [[nodiscard]] const ScriptModuleLoaderOptions& options() const { return options_; }

private:
    enum class PackageUse { CodeImport, Consume };

    tarvex_jsrt::modules::ResolveResult resolve_consumer(const KindSpecifier& specifier,
                                                         std::string_view referrer);
    tarvex_jsrt::modules::ResolveResult resolve_package_import(std::string_view specifier,
                                                               std::string_view referrer);
    /// The marker URL of a code import of `package` from `referrer`, once the import passed the
    /// declared-package check; a local module's import is noted with the provider. The marker
    /// carries the importing package version when `referrer` is package code, and no other.
    tarvex_jsrt::modules::ResolveResult mint_package_marker(PackageSpecifier package,
                                                            std::string_view referrer);
    /// A "tarvex:" or "tarvex-pkg:" URL that a module wrote out: a marker URL is minted anew as
    /// its "tarvex://" form would be, a canonical URL held to the declared packages.
    tarvex_jsrt::modules::ResolveResult resolve_written_package_url(std::string url,
                                                                    std::string_view referrer);
    /// Refuses package code reaching `target` unless its manifest lists it: under
    /// "dependencies" for a code import, "requires" or "dependencies" for a consume. Passes
    /// everything from code that is not package code, or whose package the provider lacks.
    [[nodiscard]] std::optional<tarvex_jsrt::modules::LoaderError>
    check_declared_package(const PackageSpecifier& target, std::string_view referrer,
                           PackageUse use) const;
    /// The package whose code `referrer` is: a canonical package module, or a web or npm
    /// module that package code brought in (its package's, however deep).
    [[nodiscard]] std::optional<CanonicalPackageUrl> importer_of(std::string_view referrer) const;
    /// Notes `url` as code of the package `referrer` belongs to, if any.
    void note_package_module(const std::string& url, std::string_view referrer);
    tarvex_jsrt::modules::LoadResponse load_file(const std::string& url, std::string_view referrer);
    /// A bare specifier imported by a file of an npm package: that package's dependency.
    [[nodiscard]] std::optional<tarvex_jsrt::modules::ResolveResult>
    resolve_from_npm_package(std::string_view specifier, std::string_view referrer) const;
    /// The file a `file:` module is read from, resolved, once the permission set allows it:
    /// the npm cache's files were fetched by the runtime itself, anything else needs a read
    /// grant.
    [[nodiscard]] std::expected<std::filesystem::path, tarvex_jsrt::modules::LoaderError>
    permitted_module_file(const std::string& url) const;

    ScriptModuleLoaderOptions options_;
    std::string base_url_;
    std::shared_ptr<JsrResolver> jsr_;
    /// Web and npm module URLs, as imported and as found, to the package whose code they are;
    /// shared with the loads that learn where a module was found.
    std::shared_ptr<std::map<std::string, CanonicalPackageUrl, std::less<>>> package_of_module_ =
        std::make_shared<std::map<std::string, CanonicalPackageUrl, std::less<>>>();
    std::shared_ptr<tarvex_jsrt::modules::SourceMapStore> source_maps_ =
        std::make_shared<tarvex_jsrt::modules::SourceMapStore>();
};

/// Refuses `url` when `mode` forbids downloading its code: "npm:" and "jsr:" need registries or
/// any, web URLs any (registries: the jsr registry host only). Other schemes always pass.
[[nodiscard]] std::optional<tarvex_jsrt::modules::LoaderError>
check_import_permission(std::string_view url, tarvex_records::script_packages::ImportMode mode);

} // namespace tarvex_script::module_loader
