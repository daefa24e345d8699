#pragma once

#include "error/error.hpp"
#include "modules/module_loader.hpp"
#include "typescript/syntax_tree.hpp"
#include "typescript/transpile.hpp"

#include <boost/asio/awaitable.hpp>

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

/// `request` transpiled on the tooling thread, awaited without blocking the loop; the
/// tooling's own error ("cannot transpile <file>" over the syntax errors), or "... the
/// typescript tooling stopped" when it went away first, "...: no typescript tooling" without one.
[[nodiscard]] boost::asio::awaitable<tarvex_platform::Result<typescript::TranspiledModule>>
transpile_on_tooling(std::shared_ptr<typescript::Tooling> tooling,
                     typescript::TranspileRequest request);

/// `request` parsed on the tooling thread, awaited the same way.
[[nodiscard]] boost::asio::awaitable<tarvex_platform::Result<typescript::SyntaxTree>>
parse_on_tooling(std::shared_ptr<typescript::Tooling> tooling, typescript::ParseRequest request);

/// Hands `source` to the tooling thread (TypeScript stripped, handle names written in) and waits
/// for it without blocking the loop. Its source map goes into `maps` under the requested URL;
/// with no `maps` none is made. Fails with the tooling's error ("cannot transpile <url>: ...",
/// the syntax errors after it) as a loader error of class "Error".
[[nodiscard]] DeferredLoad transpile_module_source(std::shared_ptr<typescript::Tooling> tooling,
                                                   std::shared_ptr<SourceMapStore> maps,
                                                   ModuleSource source);

} // namespace tarvex_jsrt::modules
