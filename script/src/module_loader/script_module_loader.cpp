#include "module_loader/script_module_loader.hpp"

#include "module_loader/generated_modules.hpp"
#include "modules/file_loader.hpp"
#include "modules/specifier.hpp"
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
using tarvex_core::models::ImportMode;
using tarvex_jsrt::ops::ErrorClass;

// Schemes an import may name; the generated and internal ones are reached only through the
// "tarvex:" specifiers that resolve to them.
constexpr std::array<std::string_view, 7> kImportableSchemes = {
    "npm", "file", "http", "https", "node", "tarvex", "tarvex-pkg"};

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
    if (!registry && !is_web_scheme(scheme)) return std::nullopt;
    const std::string_view word = registry ? scheme : "the web";
    switch (mode) {
    case ImportMode::Any:
        return std::nullopt;
    case ImportMode::Registries: {
        if (registry) return std::nullopt;
        if (tarvex_platform::text::equals_ignoring_ascii_case(web_host(url), kJsrRegistryHost)) {
            return std::nullopt;
        }
        return word;
    }
    case ImportMode::None:
        return word;
    }
    return word;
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

ScriptModuleLoader::ScriptModuleLoader(ScriptModuleLoaderOptions options)
    : options_(std::move(options)), base_url_(modules::file_url_from_path(options_.base_dir / "")) {
}

modules::ResolveResult ScriptModuleLoader::resolve(std::string_view specifier,
                                                   std::string_view referrer,
                                                   modules::ResolutionKind) {
    if (specifier.starts_with("node:")) return modules::resolve_relative(specifier, "", base_url_);
    if (specifier == "tarvex:core") return api_module_url("tarvex-core", referrer);
    if (specifier == "tarvex:widgets") return api_module_url("tarvex-widgets", referrer);
    if (specifier == "tarvex:widgets/jsx-runtime")
        return std::string("tarvex-widgets:///jsx-runtime");
    if (specifier == "tarvex:params") return params_module_url(referrer);

    auto url = modules::resolve_relative(specifier, referrer, base_url_);
    if (!url) return url;
    if (auto refused = check_import_permission(*url, options_.import_mode)) {
        return std::unexpected(std::move(*refused));
    }
    if (std::ranges::find(kImportableSchemes, modules::url_scheme(*url)) ==
        kImportableSchemes.end()) {
        auto refused = modules::unsupported_scheme(*url);
        refused.error_class = ErrorClass::Error;
        return std::unexpected(std::move(refused));
    }
    return url;
}

modules::LoadResponse ScriptModuleLoader::load(const std::string& url,
                                               const std::optional<std::string>&, bool) {
    const std::string_view scheme = modules::url_scheme(url);
    if (scheme == "file") return load_file(url);
    if (scheme == "tarvex-core") return load_core_module(url);
    if (scheme == "tarvex-widgets") return load_widgets_module(url);
    if (scheme == "tarvex-params") return load_params_module(url);
    if (scheme == "tarvex" && !options_.package_provider) {
        return refuse("tarvex package import requires a package provider: " + url);
    }
    if (scheme == "tarvex-pkg" && !options_.package_provider) {
        return refuse("tarvex package module requires a package provider: " + url);
    }
    if (is_web_scheme(scheme) && !options_.https_imports) {
        return refuse("https imports are disabled: " + url);
    }
    return modules::LoadResult(std::unexpected(modules::unsupported_scheme(url)));
}

modules::LoadResponse ScriptModuleLoader::load_file(const std::string& url) {
    modules::LoadResult read = modules::load_file_module(url);
    if (!read || read->type == modules::ModuleType::Json) return read;
    const bool transpile = typescript::needs_transpile(typescript::media_type_from_name(url));
    if (!transpile && !typescript::may_declare_handles(read->code)) return read;
    if (!options_.tooling) {
        return refuse(
            fmt::format("cannot transpile {}: this runtime has no typescript tooling", url));
    }
    return modules::transpile_module_source(options_.tooling, source_maps_, std::move(*read));
}

std::optional<std::string> ScriptModuleLoader::source_map(std::string_view url) {
    auto found = source_maps_->find(url);
    if (found == source_maps_->end()) return std::nullopt;
    return found->second;
}

} // namespace tarvex_script::module_loader
