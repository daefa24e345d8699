#include "api_entry.hpp"

#include "entry/entry_modules.hpp"

namespace tarvex_engine {

EntryModules api_entry_modules() {
    return {.ops_source = entry::tarvex_entry_module().source,
            .mapper_source = entry::mapper_entry_module().source};
}

} // namespace tarvex_engine
