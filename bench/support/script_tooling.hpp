#pragma once

#include "typescript/tooling.hpp"

#include <memory>

namespace tarvex_bench {

/// The benchmark process's one TypeScript tooling, as the program starts at boot: script
/// modules are read through it. Started on first use; null when it could not start.
[[nodiscard]] std::shared_ptr<tarvex_jsrt::typescript::Tooling> script_tooling();

} // namespace tarvex_bench
