#pragma once

#include "extensions.hpp"

namespace tarvex_engine {

/// The scripting API's entry modules, `tarvex.ts` and `mapper.ts` as the build compiled them:
/// what every isolate of a session is built with.
[[nodiscard]] EntryModules api_entry_modules();

} // namespace tarvex_engine
