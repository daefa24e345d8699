#include "module_loader/script_module_loader.hpp"

#include "modules/file_loader.hpp"
#include "modules/specifier.hpp"
#include "typescript/media_type.hpp"

#include <fmt/format.h>

namespace tarvex_script::module_loader {
namespace {

namespace modules = tarvex_jsrt::modules;
using tarvex_jsrt::ops::ErrorClass;

modules::LoadResult refuse(std::string message) {
    return std::unexpected(modules::LoaderError{ErrorClass::Error, std::move(message)});
}

} // namespace

ScriptModuleLoader::ScriptModuleLoader(ScriptModuleLoaderOptions options)
    : options_(std::move(options)), base_url_(modules::file_url_from_path(options_.base_dir / "")) {
}

modules::ResolveResult ScriptModuleLoader::resolve(std::string_view specifier,
                                                   std::string_view referrer,
                                                   modules::ResolutionKind) {
    return modules::resolve_relative(specifier, referrer, base_url_);
}

modules::LoadResponse ScriptModuleLoader::load(const std::string& url,
                                               const std::optional<std::string>&, bool) {
    const std::string_view scheme = modules::url_scheme(url);
    if (scheme == "https" && !options_.https_imports) {
        return refuse(fmt::format("https imports are disabled: {}", url));
    }
    if (scheme != "file")
        return modules::LoadResult(std::unexpected(modules::unsupported_scheme(url)));
    if (tarvex_jsrt::typescript::needs_transpile(
            tarvex_jsrt::typescript::media_type_from_name(url))) {
        return refuse(fmt::format("failed to load module {}: this loader does not transpile", url));
    }
    return modules::load_file_module(url);
}

} // namespace tarvex_script::module_loader
