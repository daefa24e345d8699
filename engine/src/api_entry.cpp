/*
 * Pairs the sources of the two built-in entry modules into one EntryModules value.
 */
#include "api_entry.hpp"

#include "entry_modules/entry_modules.hpp"

namespace tarvex_engine {

EntryModules api_entry_modules() {
    return {.ops_source = entry_modules::tarvex_entry_module().source,
            .mapper_source = entry_modules::mapper_entry_module().source};
}

} // namespace tarvex_engine
