#pragma once

#include "session/runtime/script_engine/engine.hpp"

#include <memory>

namespace tarvex_jsrt::typescript {
class Tooling;
}

namespace tarvex_core::session::runtime::script_engine {

/// Keeps the program's one TypeScript tooling, started at boot, for every session's engine;
/// null gives it up (at exit, after the sessions have ended). Any thread.
void set_program_tooling(std::shared_ptr<tarvex_jsrt::typescript::Tooling> tooling);
[[nodiscard]] std::shared_ptr<tarvex_jsrt::typescript::Tooling> program_tooling();

/// How the program builds a session's engine: the entry modules, the program's tooling, no
/// package backend yet and no further extensions.
[[nodiscard]] EngineConfig program_engine_config();

} // namespace tarvex_core::session::runtime::script_engine
