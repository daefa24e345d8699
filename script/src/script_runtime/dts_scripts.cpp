/*
 * Finds the declaration generator's scripts by name in the resource table linked into the program
 * and hands them out as string views, looked up on the first call and reused after that.
 */
#include "script_runtime/dts_scripts.hpp"

#include "resources/embedded_table.hpp"

#include <cassert>
#include <cstdint>

extern "C" const TarvexEmbeddedEntry tarvex_script_resources[];
extern "C" const std::uint64_t tarvex_script_resources_count;

namespace tarvex_script::script_runtime {
namespace {

std::string_view embedded(std::string_view name) {
    for (const auto& file : tarvex_platform::resources::embedded_table_files(
             tarvex_script_resources, tarvex_script_resources_count)) {
        if (file.name == name) return file.contents;
    }
    // Where NDEBUG removes the assert, an unknown name ends as an empty view.
    assert(false && "a declaration generator script is missing from the build");
    return {};
}

} // namespace

const DtsScripts& dts_scripts() {
    // Initialising a function-local static is thread-safe, so concurrent first callers share one
    // lookup.
    static const DtsScripts scripts{.shim = embedded("script_runtime/dts_shim.js"),
                                    .bind = embedded("script_runtime/dts_bind.js"),
                                    .driver = embedded("script_runtime/dts_driver.js")};
    return scripts;
}

} // namespace tarvex_script::script_runtime
