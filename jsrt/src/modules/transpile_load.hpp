#pragma once

#include "modules/module_loader.hpp"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace tarvex_jsrt::typescript {
class Tooling;
}

namespace tarvex_jsrt::modules {

/// Source maps of transpiled modules by URL, shared by a loader and its loads in flight on the
/// runtime's thread. Only grows; a module loaded again replaces its entry.
using SourceMapStore = std::map<std::string, std::string, std::less<>>;

/// Hands `source` to the tooling thread (TypeScript stripped, handle names written in) and waits
/// for it without blocking the loop. Its source map, when it has one, goes into `maps` under the
/// requested URL. Fails with the tooling's error ("cannot transpile <url>: ...", the syntax errors
/// after it) as a loader error of class "Error".
[[nodiscard]] DeferredLoad transpile_module_source(std::shared_ptr<typescript::Tooling> tooling,
                                                   std::shared_ptr<SourceMapStore> maps,
                                                   ModuleSource source);

} // namespace tarvex_jsrt::modules
