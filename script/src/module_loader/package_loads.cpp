/*
 * Turns package URLs into module code the runtime can run. Both loaders find a module in a package
 * the provider holds, build a `ModuleSource` from it and pass it through `prepare_package_module`,
 * which strips exports and transpiles where needed. The marker loader may wait for the provider to
 * resolve a package and answers under the canonical URL. The canonical loader only looks up a
 * version the provider already has, so a resolve has to come first. Failures travel back as error
 * values built by `refuse_package_load`.
 */
#include "module_loader/package_loads.hpp"

#include "module_loader/export_stripping.hpp"
#include "module_loader/package_specifier.hpp"
#include "modules/transpile_load.hpp"
#include "typescript/compiler.hpp"
#include "typescript/media_type.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace tarvex_script::module_loader {
namespace {

namespace modules = tarvex_jsrt::modules;
namespace typescript = tarvex_jsrt::typescript;
using package_provider::PackageProvider;
using package_provider::SharedPackage;

modules::LoadResult refuse_package_load(std::string message) {
    return std::unexpected(
        modules::LoaderError{tarvex_jsrt::ops::ErrorClass::Error, std::move(message)});
}

// Compares the case as written: "data.json" is JSON, "data.JSON" is not. TypeScript and JSX also
// count as JavaScript, since that is what they are by the time `prepare_package_module` returns
// them.
modules::ModuleType module_type_of(std::string_view subpath) {
    constexpr std::string_view kJson = ".json";
    const bool json = subpath.size() >= kJson.size() && subpath.ends_with(kJson);
    return json ? modules::ModuleType::Json : modules::ModuleType::JavaScript;
}

std::string transpile_failure_text(const tarvex_platform::Error& error) {
    // The tooling names the module itself; the message below names it once.
    if (error.message().starts_with("cannot transpile ") && error.cause()) {
        return error.cause()->full_text();
    }
    // A message with that prefix but no cause ends up here too, so its detail is kept.
    return error.full_text();
}

// The code a package module runs as: JSON and plain JavaScript as they are, TypeScript, JSX and
// handle declarations through the tooling. Package modules keep no source map.
modules::DeferredLoad prepare_package_module(std::shared_ptr<typescript::Tooling> tooling,
                                             modules::ModuleSource module,
                                             std::shared_ptr<PackageProvider> provider,
                                             PackageRef package, bool entry) {
    const std::string url = module.found_url.value_or(module.requested_url);
    // Leaves before the stripping, so that data is not handled as code.
    if (module.type == modules::ModuleType::Json) co_return module;
    // The handles of a package that is not at home here belong to its home instance.
    module.code = co_await strip_interop_exports(std::move(provider), std::move(package), url,
                                                 std::move(module.code), entry, tooling);
    // Reads the code that stripping left, so it has to follow that step. A plain ".js" module
    // still goes through the tooling when its text may declare handles.
    const bool transpile = typescript::needs_transpile(typescript::media_type_from_name(url)) ||
                           typescript::may_declare_handles(module.code);
    if (!transpile) co_return module;
    // A null tooling is refused only at this point, which lets modules that need no transpile pass
    // this check without one.
    if (!tooling) {
        co_return refuse_package_load(
            fmt::format("failed transpiling {}: this runtime has no typescript tooling", url));
    }
    // Named, not a temporary in the co_await: g++ 12 may destroy those twice.
    typescript::TranspileRequest request{.file_name = url,
                                         .source = std::move(module.code),
                                         .media_type = std::nullopt,
                                         .source_maps = typescript::SourceMapMode::None};
    // `tooling` and the source are given away here; the failure text below relies on `url`, which
    // was copied and not moved.
    auto transpiled =
        co_await modules::transpile_on_tooling(std::move(tooling), std::move(request));
    if (!transpiled) {
        co_return refuse_package_load(fmt::format("failed transpiling {}: {}", url,
                                                  transpile_failure_text(transpiled.error())));
    }
    // Only the code is replaced; the module keeps its type and both URLs.
    module.code = std::move(transpiled->code);
    co_return module;
}

// Looks the entry up as an import without a subpath would, so both agree on it. With no manifest
// entry and the modules "index.js" and "mod.ts", the entry is "index.js" and "mod.ts" gives false.
// A package without an entry gives false, not an error. `subpath` must be the stored one: "index"
// would not match "index.js".
bool is_entry_module(const package_provider::ProvidedPackage& package, std::string_view subpath) {
    auto entry = resolve_package_module(package, std::nullopt);
    return entry && entry->subpath == subpath;
}

} // namespace

std::string not_importable_text(const PackageRef& target, const PackageReferrer& referrer) {
    return fmt::format("package {}/{} is not importable: it declares \"importable\": false, so "
                       "{}/{} may not `import` it — consume it via the package's `requires` + its "
                       "events/types instead",
                       target.owner, target.name, referrer.owner, referrer.name);
}

// g++ 12 pairs Asio's recycling frame allocator (aligned_alloc) with the frame's sized delete
// and warns about a mismatch that is not there.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
modules::DeferredLoad load_package_import(std::string url,
                                          std::shared_ptr<PackageProvider> provider,
                                          std::shared_ptr<typescript::Tooling> tooling) {
    std::optional<PackageMarker> marker = parse_package_marker_url(url);
    if (!marker) co_return refuse_package_load("invalid tarvex marker " + url);
    PackageRef target{.owner = marker->owner, .name = marker->name};
    auto resolved = co_await provider->resolve_package(target, marker->referrer);
    if (!resolved) co_return refuse_package_load(resolved.error().display_text());
    // Keeps the package alive to the end of the coroutine: `chosen` below holds views into it.
    const SharedPackage package = std::move(*resolved);
    // Another owner's package may only consume a package that keeps its code to itself.
    if (!package->manifest.importable && marker->referrer &&
        marker->referrer->owner != target.owner) {
        // Reached only with a referrer of a different owner: "acme/app" importing "acme/core" goes
        // on even when that is not importable. The flag comes from the resolved version's
        // manifest, hence the check after the resolve.
        co_return refuse_package_load(not_importable_text(target, *marker->referrer));
    }
    auto chosen = resolve_package_module(*package, marker->subpath);
    if (!chosen) co_return refuse_package_load(chosen.error().display_text());
    modules::ModuleSource module{
        .code = std::string(chosen->source),
        .type = module_type_of(chosen->subpath),
        .requested_url = url,
        .found_url = canonical_package_url(target, package->version, chosen->subpath)};
    const bool is_entry = is_entry_module(*package, chosen->subpath);
    co_return co_await prepare_package_module(std::move(tooling), std::move(module),
                                              std::move(provider), std::move(target), is_entry);
}
#pragma GCC diagnostic pop

modules::DeferredLoad load_canonical_package_module(std::string url,
                                                    std::shared_ptr<PackageProvider> provider,
                                                    std::shared_ptr<typescript::Tooling> tooling) {
    const std::optional<CanonicalPackageUrl> canonical = parse_canonical_package_url(url);
    if (!canonical) co_return refuse_package_load("invalid canonical package url " + url);
    // A plain lookup that is not awaited; null means the provider does not hold this version.
    const SharedPackage package = provider->package_at_version(
        PackageRef{.owner = canonical->owner, .name = canonical->name}, canonical->version);
    if (!package) {
        co_return refuse_package_load(fmt::format("package {} @{} was not fetched before {}",
                                                  canonical->name, canonical->version, url));
    }
    // Compares whole subpaths without trying extensions, since the marker loader settled the
    // extension before it wrote the canonical URL.
    const auto found = std::ranges::find(package->modules, canonical->subpath,
                                         &std::pair<std::string, std::string>::first);
    if (found == package->modules.end()) {
        co_return refuse_package_load(
            fmt::format("package {} has no module {}", canonical->name, canonical->subpath));
    }
    // Copies the text, because the package is shared and later loads read it again. Without a
    // found URL, `prepare_package_module` falls back to the requested one.
    modules::ModuleSource module{.code = found->second,
                                 .type = module_type_of(canonical->subpath),
                                 .requested_url = url,
                                 .found_url = std::nullopt};
    const bool is_entry = is_entry_module(*package, canonical->subpath);
    PackageRef ref{.owner = canonical->owner, .name = canonical->name};
    co_return co_await prepare_package_module(std::move(tooling), std::move(module),
                                              std::move(provider), std::move(ref), is_entry);
}

} // namespace tarvex_script::module_loader
