#pragma once

#include "session/runtime/script_engine/extensions.hpp"

namespace tarvex_core::session::runtime::script_engine {

/// Entry modules that define the hooks the generated modules call (`__tarvex_create_api`,
/// `__tarvex_user_api`, `__tarvex_param_get`, `__tarvex_store`, `__tarvex_interop_consumer`,
/// `mapper`, `Area`) over the operations, with an API object that holds only the creator.
/// They stand in until the scripting API's own entry modules are built.
[[nodiscard]] EntryModules interim_entry_modules();

} // namespace tarvex_core::session::runtime::script_engine
