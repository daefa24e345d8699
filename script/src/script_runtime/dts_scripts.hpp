#pragma once

#include <string_view>

namespace tarvex_script::script_runtime {

/// The declaration generator's own scripts, built into the program.
struct DtsScripts {
    std::string_view shim;   ///< CommonJS-style globals for loading the compiler
    std::string_view bind;   ///< makes the compiler `globalThis.ts`
    std::string_view driver; ///< emits declarations; evaluates to JSON text
};

[[nodiscard]] const DtsScripts& dts_scripts();

} // namespace tarvex_script::script_runtime
