#pragma once

#include "module_loader/script_module_loader.hpp"
#include "run_task.hpp"

#include <string>
#include <variant>

namespace tarvex_script::testing {

/// What loading `url` gave; a deferred load is driven on a loop of its own first.
inline tarvex_jsrt::modules::LoadResult load_outcome(module_loader::ScriptModuleLoader& loader,
                                                     const std::string& url) {
    namespace modules = tarvex_jsrt::modules;
    modules::LoadResponse response = loader.load(url, std::nullopt, false);
    if (auto* now = std::get_if<modules::LoadResult>(&response)) return std::move(*now);
    auto later = run_task(std::move(std::get<modules::DeferredLoad>(response)));
    if (!later)
        return std::unexpected(modules::LoaderError{.message = "deferred load never ended"});
    return std::move(*later);
}

/// A load's outcome in one line: "js: <code>", "json: <code>" or "error: <message>".
inline std::string load_text(module_loader::ScriptModuleLoader& loader, const std::string& url) {
    auto result = load_outcome(loader, url);
    if (!result) return "error: " + result.error().message;
    const char* kind = result->type == tarvex_jsrt::modules::ModuleType::Json ? "json: " : "js: ";
    return kind + result->code;
}

} // namespace tarvex_script::testing
