#pragma once

#include "session/runtime/script_engine.hpp"

#include <string>

namespace tarvex_bench {

/// A script engine whose only package, `bench/<name>` at 1.0.0 with `code` as its index.js, is
/// served from memory; the main isolate's provider has nothing.
[[nodiscard]] tarvex_core::session::runtime::ScriptEngineFactory
one_package_engine(std::string name, std::string code);

} // namespace tarvex_bench
