/*
 * Turns import specifiers into URLs and URLs into module source for a script runtime, holding
 * package code to its manifest and every download to the import mode. resolve picks the URL and
 * records in package_of_module_ which package brought a web, npm or file module in; load then
 * dispatches on the URL's scheme and looks that record up, adding the URL where the module was
 * found. A URL therefore has to go through resolve before load if its own imports are to count as
 * package code. Loads that finish later share the map through a shared_ptr. Transpiling loads are
 * handed source_maps_, from which source_map answers.
 */
#include "module_loader/script_module_loader.hpp"

#include "module_loader/generated_modules.hpp"
#include "module_loader/interop_modules.hpp"
#include "module_loader/npm_loads.hpp"
#include "module_loader/package_loads.hpp"
#include "module_loader/web_loads.hpp"
#include "modules/file_loader.hpp"
#include "modules/specifier.hpp"
#include "node/node_layer.hpp"
#include "npm_resolver/node_resolution.hpp"
#include "script_packages/dependency_spec.hpp"
#include "text/ascii.hpp"
#include "typescript/compiler.hpp"
#include "typescript/media_type.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace tarvex_script::module_loader {
namespace {

namespace modules = tarvex_jsrt::modules;
namespace typescript = tarvex_jsrt::typescript;
using tarvex_jsrt::ops::ErrorClass;
using tarvex_records::script_packages::ImportMode;

// Schemes an import may name; the generated and internal ones are reached only through the
// "tarvex:" specifiers that resolve to them.
constexpr std::array<std::string_view, 8> kImportableSchemes = {
    "npm", "jsr", "file", "http", "https", "node", "tarvex", "tarvex-pkg"};

// The generated module that loads a session's packages; its package imports are the session's
// own, not a user's code import.
constexpr std::string_view kModuleSetUrl = "file:///tarvex-modules.js";

// Named in the refusal of a "node:" import that nothing served.
constexpr std::string_view kNodeLayerName = "the node compatibility layer";

modules::LoaderError loader_error(std::string message) {
    return modules::LoaderError{ErrorClass::Error, std::move(message)};
}

modules::LoadResult refuse(std::string message) {
    return std::unexpected(loader_error(std::move(message)));
}

bool is_web_scheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

// The host of a web URL as written: between "//" (and any user info) and the port or path.
std::string_view web_host(std::string_view url) {
    const std::size_t slashes = url.find("//");
    if (slashes == std::string_view::npos) return {};
    std::string_view authority = url.substr(slashes + 2);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    return authority.substr(0, authority.find(':'));
}

// The one word the permission message names for what may not be downloaded, if `url` needs a
// permission `mode` does not give.
std::optional<std::string_view> refused_source(std::string_view url, ImportMode mode) {
    const std::string_view scheme = modules::url_scheme(url);
    const bool registry = scheme == "npm" || scheme == "jsr";
    // Schemes that download nothing by this rule, such as "file", "node" and "tarvex", pass in
    // every mode, and other checks decide about them.
    if (!registry && !is_web_scheme(scheme)) return std::nullopt;
    const std::string_view word = registry ? scheme : "the web";
    switch (mode) {
    case ImportMode::Any:
        return std::nullopt;
    case ImportMode::Registries: {
        if (registry) return std::nullopt;
        // The jsr host over https only: plain http could be answered by anyone on the way.
        if (scheme == "https" &&
            tarvex_platform::text::equals_ignoring_ascii_case(web_host(url), kJsrRegistryHost)) {
            return std::nullopt;
        }
        return word;
    }
    case ImportMode::None:
        return word;
    }
    // Reached only by a mode value outside the enumerators, which is then treated like None and
    // refused.
    return word;
}

// The rest of a package import written with the scheme in another letter case or another
// count of slashes ("TARVEX://o/n", "tarvex:/o/n", "tarvex:////o/n"). The marker form
// "tarvex:///" and texts with a query are URLs of their own, minted anew as markers.
std::optional<std::string_view> package_scheme_rest(std::string_view specifier) {
    // The size test leaves out a bare "tarvex:", so there is at least one character after the
    // scheme to look at.
    constexpr std::string_view kScheme = "tarvex:";
    if (specifier.size() <= kScheme.size() || !tarvex_platform::text::equals_ignoring_ascii_case(
                                                  specifier.substr(0, kScheme.size()), kScheme)) {
        return std::nullopt;
    }
    std::string_view rest = specifier.substr(kScheme.size());
    if (!rest.starts_with('/') || specifier.starts_with("tarvex:///") ||
        rest.find_first_of("?#") != std::string_view::npos) {
        return std::nullopt;
    }
    while (rest.starts_with('/'))
        rest.remove_prefix(1);
    return rest;
}

using PackageOfModule = std::shared_ptr<std::map<std::string, CanonicalPackageUrl, std::less<>>>;

// A failed load, or one that reports no separate found URL, adds nothing. try_emplace keeps an
// existing entry, so the first package noted for a URL stays its owner.
void note_found(const modules::LoadResult& loaded, const PackageOfModule& modules,
                const CanonicalPackageUrl& importer) {
    if (loaded && loaded->found_url) modules->try_emplace(*loaded->found_url, importer);
}

// The parameters are taken by value because this is a coroutine: it can resume after its caller
// has returned, when references to the caller's objects could be dangling. Its own shared_ptr
// keeps the map alive until the load is done.
modules::DeferredLoad noted_when_found(modules::DeferredLoad load, PackageOfModule modules,
                                       CanonicalPackageUrl importer) {
    modules::LoadResult loaded = co_await std::move(load);
    note_found(loaded, modules, importer);
    co_return loaded;
}

// A module that package code brought in is registered where it was found (after redirects,
// inside the npm cache), and its own imports name that URL as their referrer.
modules::LoadResponse noting_where_found(modules::LoadResponse response,
                                         const PackageOfModule& modules,
                                         const std::optional<CanonicalPackageUrl>& importer) {
    // Without an importing package there is nothing to record, and the response passes through
    // unwrapped.
    if (!importer) return response;
    // A result that is already there is noted at once; a deferred one is wrapped so that the
    // noting happens when it completes, before whoever awaits it sees the module and can resolve
    // its imports.
    if (auto* ready = std::get_if<modules::LoadResult>(&response)) {
        note_found(*ready, modules, *importer);
        return response;
    }
    return noted_when_found(std::get<modules::DeferredLoad>(std::move(response)), modules,
                            *importer);
}

} // namespace

std::optional<modules::LoaderError> check_import_permission(std::string_view url, ImportMode mode) {
    const std::optional<std::string_view> word = refused_source(url, mode);
    if (!word) return std::nullopt;
    return loader_error(fmt::format(
        "import of {} is blocked by this package's permissions: it may not download code from {} "
        "(raise its \"import\" permission in the package manifest)",
        url, *word));
}

// The initializers read options_ and not the moved-from parameter, which works because options_ is
// declared before base_url_ and jsr_. Appending "" to base_dir gives the path a trailing
// separator, so "./a.js" joins inside the folder; without it, URL joining would replace the
// folder's own name. The HTTP client is set to follow no redirects by itself.
ScriptModuleLoader::ScriptModuleLoader(ScriptModuleLoaderOptions options)
    : options_(std::move(options)), base_url_(modules::file_url_from_path(options_.base_dir / "")),
      jsr_(std::make_shared<JsrResolver>(
          options_.jsr_registry_base,
          *tarvex_platform::http::HttpClient::create(
              {.max_redirects = 0, .max_body_bytes = kMaxWebModuleBytes}))) {}

modules::ResolveResult ScriptModuleLoader::resolve(std::string_view specifier,
                                                   std::string_view referrer,
                                                   modules::ResolutionKind) {
    // Answered before any package or import-mode check and without the referrer; whether a builtin
    // may be used is settled in load.
    if (specifier.starts_with("node:")) return modules::resolve_relative(specifier, "", base_url_);
    // A web or npm module a package brought in speaks as that package.
    std::string as_package;
    if (auto importer = importer_of(referrer); importer && !parse_canonical_package_url(referrer)) {
        as_package =
            canonical_package_url(PackageRef{.owner = importer->owner, .name = importer->name},
                                  importer->version, importer->subpath);
    }
    // This view can point into as_package, which therefore has to stay in scope and unchanged
    // until the creator modules below are chosen.
    const std::string_view creator_referrer = as_package.empty() ? referrer : as_package;
    if (specifier == "tarvex:core") return api_module_url("tarvex-core", creator_referrer);
    if (specifier == "tarvex:widgets") return api_module_url("tarvex-widgets", creator_referrer);
    if (specifier == "tarvex:widgets/jsx-runtime")
        return std::string("tarvex-widgets:///jsx-runtime");
    if (specifier == "tarvex:params") return params_module_url(creator_referrer);
    // The plain referrer is passed on here, since the declared-package check finds the importing
    // package itself through importer_of.
    if (auto kind = kind_specifier(specifier)) return resolve_consumer(*kind, referrer);
    // Has to follow the names served above, so that a correctly written one has already returned,
    // and to precede the general rules, which would give a less specific answer.
    if (auto misspelt = misspelt_module_error(specifier)) {
        return std::unexpected(std::move(*misspelt));
    }
    if (specifier.starts_with("tarvex://")) return resolve_package_import(specifier, referrer);
    if (auto written = package_scheme_rest(specifier)) {
        return resolve_package_import("tarvex://" + std::string(*written), referrer);
    }

    // Two layers of result: an empty optional means the import is not one from an npm package's
    // file and the general rules go on, while a filled one is final even when it holds an error. A
    // success is noted so that the dependency keeps belonging to the package that brought in its
    // importer.
    if (auto in_package = resolve_from_npm_package(specifier, referrer)) {
        if (*in_package) note_package_module(**in_package, referrer);
        return *in_package;
    }
    auto url = modules::resolve_relative(specifier, referrer, base_url_);
    if (!url) return url;
    if (auto refused = check_import_permission(*url, options_.import_mode)) {
        return std::unexpected(std::move(*refused));
    }
    note_package_module(*url, referrer);
    // A "jsr:" import stands for itself; its load redirects to the registry file it names.
    if (modules::url_scheme(*url) == "jsr") return url;
    const std::string_view scheme = modules::url_scheme(*url);
    if (std::ranges::find(kImportableSchemes, scheme) == kImportableSchemes.end()) {
        auto refused = modules::unsupported_scheme(*url);
        refused.error_class = ErrorClass::Error;
        return std::unexpected(std::move(refused));
    }
    // A package URL written out in full is held to the same rules as a "tarvex://" import, and
    // the importing package's identity comes from the referrer, never from the text.
    if (scheme == "tarvex" || scheme == "tarvex-pkg") {
        return resolve_written_package_url(std::move(*url), referrer);
    }
    return url;
}

std::optional<modules::ResolveResult>
ScriptModuleLoader::resolve_from_npm_package(std::string_view specifier,
                                             std::string_view referrer) const {
    // Applies only to a bare name imported from a "file:" module, and only when there is an npm
    // resolver; relative specifiers keep the ordinary joining rules.
    if (!options_.npm_resolver || !referrer.starts_with("file:") ||
        !npm_resolver::split_bare_specifier(specifier)) {
        return std::nullopt;
    }
    auto path = modules::path_from_file_url(referrer);
    if (!path) return std::nullopt;
    // Links are resolved before the comparison with the cache root, so the file's real place
    // decides. A path that cannot be resolved, or lies outside the cache, falls back to the
    // general rules in resolve.
    const std::optional<std::filesystem::path> file = tarvex_jsrt::runtime::canonical_path(*path);
    if (!file ||
        !tarvex_jsrt::runtime::is_path_within(*file, options_.npm_resolver->cache_root())) {
        return std::nullopt;
    }
    return resolve_npm_bare_import(*options_.npm_resolver, specifier, *file, referrer);
}

modules::ResolveResult ScriptModuleLoader::resolve_consumer(const KindSpecifier& specifier,
                                                            std::string_view referrer) {
    auto target = resolve_kind_scheme(specifier.kind, specifier.rest);
    if (!target) return std::unexpected(std::move(target.error()));
    // A target without a producer belongs to no package, so there is no manifest entry to ask for.
    // With one, the check is made as Consume, which also accepts a listing under "requires".
    if (target->producer) {
        const PackageSpecifier producer{
            .owner = target->producer->owner, .name = target->producer->name, .subpath = {}};
        if (auto refused = check_declared_package(producer, referrer, PackageUse::Consume)) {
            return std::unexpected(std::move(*refused));
        }
    }
    return std::move(target->url);
}

modules::ResolveResult ScriptModuleLoader::resolve_package_import(std::string_view specifier,
                                                                  std::string_view referrer) {
    auto parsed = parse_package_specifier(specifier);
    if (auto* failure = std::get_if<PackageSpecifierError>(&parsed)) {
        return std::unexpected(loader_error(fmt::format(
            "invalid tarvex specifier {}: {}", specifier, package_specifier_error_text(*failure))));
    }
    return mint_package_marker(std::move(std::get<PackageSpecifier>(parsed)), referrer);
}

modules::ResolveResult ScriptModuleLoader::mint_package_marker(PackageSpecifier package,
                                                               std::string_view referrer) {
    // The check comes first, so a refused import is neither recorded with the provider nor given a
    // marker.
    if (auto refused = check_declared_package(package, referrer, PackageUse::CodeImport)) {
        return std::unexpected(std::move(*refused));
    }
    const std::optional<CanonicalPackageUrl> importer = importer_of(referrer);
    // Only a local file that belongs to no package counts as a user's code import. A "file:"
    // module inside the npm cache that a package brought in has an importer and is skipped.
    if (!importer && referrer.starts_with("file:") && referrer != kModuleSetUrl &&
        options_.package_provider) {
        options_.package_provider->record_local_code_import(package_ref_clone(package));
    }
    package.referrer.reset();
    if (importer) {
        package = package_specifier_with_referrer(
            std::move(package), PackageRef{.owner = importer->owner, .name = importer->name},
            importer->version);
    }
    return package_marker_url(package);
}

modules::ResolveResult ScriptModuleLoader::resolve_written_package_url(std::string url,
                                                                       std::string_view referrer) {
    if (modules::url_scheme(url) == "tarvex") {
        // Loads answer a marker that does not read as one ("tarvex:stateX") with its error.
        std::optional<PackageMarker> marker = parse_package_marker_url(url);
        if (!marker) return url;
        // Only owner, name and subpath are carried over. A referrer written into the marker is
        // dropped here, and the new one is worked out from the importing module.
        return mint_package_marker(PackageSpecifier{.owner = std::move(marker->owner),
                                                    .name = std::move(marker->name),
                                                    .subpath = std::move(marker->subpath)},
                                   referrer);
    }
    if (auto target = parse_canonical_package_url(url)) {
        const PackageSpecifier package{
            .owner = target->owner, .name = target->name, .subpath = std::nullopt};
        if (auto refused = check_declared_package(package, referrer, PackageUse::CodeImport)) {
            return std::unexpected(std::move(*refused));
        }
        // Written out in full, a module of a package that keeps its code to itself is still
        // that package's code.
        const std::optional<CanonicalPackageUrl> importer = importer_of(referrer);
        // The lookup needs both an importing package and a provider; without either it stays null
        // and the import passes. The exact version in the URL is asked for, because whether a
        // package is importable is a property of that version's manifest.
        const package_provider::SharedPackage provided =
            importer && options_.package_provider
                ? options_.package_provider->package_at_version(
                      PackageRef{.owner = target->owner, .name = target->name}, target->version)
                : nullptr;
        // Packages of the same owner may still reach each other's code; only an importer with
        // another owner is refused.
        if (provided && !provided->manifest.importable && importer->owner != target->owner) {
            return std::unexpected(loader_error(
                not_importable_text(PackageRef{.owner = target->owner, .name = target->name},
                                    PackageReferrer{.owner = importer->owner,
                                                    .name = importer->name,
                                                    .version = importer->version})));
        }
    }
    // A "tarvex-pkg:" text that does not parse as a canonical URL also leaves here unchanged, and
    // load hands it to the package module loader.
    return url;
}

std::optional<modules::LoaderError>
ScriptModuleLoader::check_declared_package(const PackageSpecifier& target,
                                           std::string_view referrer, PackageUse use) const {
    // Only package code is held to its manifest; user code and local modules may reach any
    // package, and a package may always reach itself.
    const std::optional<CanonicalPackageUrl> importer = importer_of(referrer);
    if (!importer) {
        // In a package's sandbox every module is package code; one whose package cannot be
        // told (an evaluated text, a module the loader never resolved) reaches no package.
        if (!options_.permissions || referrer == kModuleSetUrl) return std::nullopt;
        return loader_error(fmt::format("{} may not reach tarvex:// package {}: its importing "
                                        "package cannot be told",
                                        referrer.empty() ? "code without a module" : referrer,
                                        package_specifier_text(target)));
    }
    // Kind specifiers lower-case the names they consume, so names compare in any ASCII case.
    const auto is_target = [&target](std::string_view owner, std::string_view name) {
        return tarvex_platform::text::equals_ignoring_ascii_case(owner, target.owner) &&
               tarvex_platform::text::equals_ignoring_ascii_case(name, target.name);
    };
    // Compared by owner and name alone, so a package reaches itself whatever version or subpath is
    // named.
    if (is_target(importer->owner, importer->name)) return std::nullopt;
    if (!options_.package_provider) return std::nullopt;
    // The manifest of the importing version is read, not that of the newest one, since two
    // versions of a package can declare different dependencies.
    const auto package = options_.package_provider->package_at_version(
        PackageRef{.owner = importer->owner, .name = importer->name}, importer->version);
    if (!package) return std::nullopt;
    // Entries are parsed before comparing, so a match rests on owner and name and not on the rest
    // of the entry's text.
    const auto declares = [&is_target](const std::vector<std::string>& list) {
        return std::ranges::any_of(
            tarvex_records::script_packages::parse_dependency_list(list),
            [&is_target](const auto& entry) { return is_target(entry.owner, entry.name); });
    };
    if (declares(package->manifest.dependencies)) return std::nullopt;
    // If a/x lists b/y only under "requires", consuming what b/y produces passes, while importing
    // its code goes on to the refusal below.
    if (use == PackageUse::Consume && declares(package->manifest.requires_packages)) {
        return std::nullopt;
    }
    if (use == PackageUse::CodeImport) {
        return loader_error(fmt::format("package {} imports undeclared tarvex:// dependency {} — "
                                        "add it to the package manifest's \"dependencies\"",
                                        importer->name, package_specifier_text(target)));
    }
    return loader_error(undeclared_consumer_text(importer->name, package_specifier_text(target)));
}

std::optional<CanonicalPackageUrl>
ScriptModuleLoader::importer_of(std::string_view referrer) const {
    // The URL itself is asked first, so a canonical package module needs no entry in the map. The
    // map's transparent comparison allows the lookup by string_view without building a string.
    if (auto canonical = parse_canonical_package_url(referrer)) return canonical;
    if (auto found = package_of_module_->find(referrer); found != package_of_module_->end()) {
        return found->second;
    }
    return std::nullopt;
}

// Ownership spreads through importer_of: if a package imports a web module and that imports
// another, the second finds the first in the map and is noted for the same package. "file" is
// included for the files of npm packages; package URLs are left out because they name their
// package themselves. When two packages import one URL, the first stays its owner.
void ScriptModuleLoader::note_package_module(const std::string& url, std::string_view referrer) {
    const std::string_view scheme = modules::url_scheme(url);
    if (scheme != "https" && scheme != "http" && scheme != "npm" && scheme != "jsr" &&
        scheme != "file") {
        return;
    }
    if (auto importer = importer_of(referrer)) package_of_module_->try_emplace(url, *importer);
}

// Each branch answers for a scheme that resolve can produce, with refusals returned as finished
// results and not thrown. The npm, jsr and web branches call importer_of on the URL being loaded,
// not on the referrer, and so depend on the entry resolve made for it.
modules::LoadResponse ScriptModuleLoader::load(const std::string& url,
                                               const std::optional<std::string>& referrer, bool) {
    const std::string_view scheme = modules::url_scheme(url);
    const std::shared_ptr<package_provider::PackageProvider>& provider = options_.package_provider;
    if (scheme == "npm") {
        if (!options_.npm_resolver) return refuse("npm imports need an npm resolver: " + url);
        return noting_where_found(load_npm_module(options_.npm_resolver, url, referrer, base_url_),
                                  package_of_module_, importer_of(url));
    }
    if (scheme == "tarvex") {
        if (!provider) return refuse("tarvex package import requires a package provider: " + url);
        return load_package_import(url, provider, options_.tooling);
    }
    if (scheme == "tarvex-params") return load_params_module(url);
    if (scheme == "tarvex-core") return load_core_module(url);
    if (scheme == "tarvex-widgets") return load_widgets_module(url);
    if (scheme == "tarvex-state" || scheme == "tarvex-events" || scheme == "tarvex-procedures") {
        return load_interop_consumer_module(url, provider, options_.tooling);
    }
    if (scheme == "tarvex-pkg") {
        if (!provider) return refuse("tarvex package module requires a package provider: " + url);
        return load_canonical_package_module(url, provider, options_.tooling);
    }
    if (is_web_scheme(scheme) || scheme == "jsr") {
        // The switch covers "jsr:" as well as both web schemes, because a jsr import is also
        // fetched over the web.
        if (!options_.https_imports) return refuse("https imports are disabled: " + url);
        if (scheme == "jsr") {
            return noting_where_found(load_jsr_module(jsr_, url, options_.tooling, source_maps_),
                                      package_of_module_, importer_of(url));
        }
        return noting_where_found(
            load_web_module(jsr_, url, options_.tooling, source_maps_, options_.import_mode),
            package_of_module_, importer_of(url));
    }
    // value_or makes a temporary string that lives until this statement ends, so load_file may
    // read the view it gets but must not keep it.
    if (scheme == "file") return load_file(url, referrer.value_or(base_url_));
    if (scheme == "node") {
        // Builtins are refused only in a runtime with a permission set. The refusal is asked for
        // before the builtin's source, so a refused one never gets as far as being served.
        if (options_.permissions) {
            if (auto refused = tarvex_jsrt::node::node_builtin_refusal(url))
                return refuse(std::move(*refused));
        }
        if (auto builtin = tarvex_jsrt::node::node_builtin_module(url)) {
            return modules::ModuleSource{.code = std::move(*builtin),
                                         .type = modules::ModuleType::JavaScript,
                                         .requested_url = url,
                                         .found_url = std::nullopt};
        }
        return refuse(fmt::format("node builtin {} was not handled by {}", url, kNodeLayerName));
    }
    // The error is wrapped in a LoadResult explicitly, since the response is a variant and an
    // unexpected value is not one of its alternatives.
    return modules::LoadResult(std::unexpected(modules::unsupported_scheme(url)));
}

// Dereferences options_.permissions without a test, so callers must make sure a permission set is
// present, as load_file does.
std::expected<std::filesystem::path, modules::LoaderError>
ScriptModuleLoader::permitted_module_file(const std::string& url) const {
    auto path = modules::path_from_file_url(url);
    if (!path) return std::unexpected(std::move(path.error()));
    // The resolved path is what is checked and then read, so a link swapped in between the two
    // cannot lead elsewhere.
    const std::optional<std::filesystem::path> file = tarvex_jsrt::runtime::canonical_path(*path);
    if (!file) {
        return std::unexpected(
            loader_error("cannot load " + url + ": its path cannot be resolved"));
    }
    // Tested on the resolved path, so a link placed in the cache that leads elsewhere does not
    // count as a cache file and needs the read grant.
    const bool in_npm_cache =
        options_.npm_resolver &&
        tarvex_jsrt::runtime::is_path_within(*file, options_.npm_resolver->cache_root());
    if (in_npm_cache) return *file;
    auto granted = tarvex_jsrt::runtime::check_permission(&*options_.permissions,
                                                          tarvex_jsrt::runtime::ReadAccess{*file});
    if (!granted) {
        return std::unexpected(
            loader_error(fmt::format("cannot load {}: {}", url, granted.error().message)));
    }
    return *file;
}

modules::LoadResponse ScriptModuleLoader::load_file(const std::string& url,
                                                    std::string_view referrer) {
    // Package files are code of their own kind: never transpiled, CommonJS wrapped.
    if (options_.npm_resolver) {
        // A URL that does not convert to a path, or a path that cannot be resolved, is not an
        // error at this point: it goes on to the ordinary file load below, which reports it.
        auto path = modules::path_from_file_url(url);
        const std::optional<std::filesystem::path> file =
            path ? tarvex_jsrt::runtime::canonical_path(*path) : std::nullopt;
        if (file &&
            tarvex_jsrt::runtime::is_path_within(*file, options_.npm_resolver->cache_root())) {
            auto loaded = load_npm_file(*file, url, referrer);
            // Set before the wrapping decision, so a module returned as it is and one handed to
            // wrap_commonjs both carry the npm resolver's code cache.
            if (loaded) loaded->code_cache = options_.npm_resolver->code_cache();
            if (!loaded || !needs_commonjs_wrapper(*file, *loaded)) return loaded;
            return wrap_commonjs(options_.npm_resolver, *file, std::move(*loaded));
        }
    }
    modules::LoadResult read;
    if (options_.permissions) {
        auto file = permitted_module_file(url);
        if (!file) return modules::LoadResult(std::unexpected(std::move(file.error())));
        // The file is read by its resolved path, the one the permission was checked for, and then
        // given back the URL that was asked for. Without that step a linked file would answer
        // under a name the request did not use.
        read = modules::load_file_module(modules::file_url_from_path(*file));
        if (read) read->requested_url = url;
    } else {
        read = modules::load_file_module(url);
    }
    // Errors and JSON leave unchanged, so JSON modules load without the TypeScript tooling.
    if (!read || read->type == modules::ModuleType::Json) return read;
    // The media type comes from the requested URL's name, not from the resolved file. Plain
    // JavaScript that cannot declare handles returns as read and needs no tooling; a ".ts" file,
    // or JavaScript that may declare handles, goes on.
    const bool transpile = typescript::needs_transpile(typescript::media_type_from_name(url));
    if (!transpile && !typescript::may_declare_handles(read->code)) return read;
    if (!options_.tooling) {
        return refuse(
            fmt::format("cannot transpile {}: this runtime has no typescript tooling", url));
    }
    // The source is moved into the transpile step together with the shared map store, which is
    // what source_map later searches by URL.
    return modules::transpile_module_source(options_.tooling, source_maps_, std::move(*read));
}

// Gives a copy of the stored map, or nothing for a URL with no entry, such as plain JavaScript
// that was returned as read.
std::optional<std::string> ScriptModuleLoader::source_map(std::string_view url) {
    auto found = source_maps_->find(url);
    if (found == source_maps_->end()) return std::nullopt;
    return found->second;
}

} // namespace tarvex_script::module_loader
