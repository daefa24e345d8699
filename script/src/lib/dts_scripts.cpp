/*
 * Finds three JavaScript sources by name in a table linked into the program and hands them out as
 * views, looked up once and shared by later calls.
 */
#include "lib/dts_scripts.hpp"

#include <cassert>
#include <cstdint>

// The table the build generates (cmake/Embed.cmake); the layout must match what it writes.
extern "C" {
struct TarvexScriptEmbeddedEntry {
    const char* name;
    std::uint64_t name_size;
    const unsigned char* data;
    std::uint64_t size;
};
extern const TarvexScriptEmbeddedEntry tarvex_script_resources[];
extern const std::uint64_t tarvex_script_resources_count;
}

namespace tarvex_script::lib {
namespace {

std::string_view embedded(std::string_view name) {
    for (std::uint64_t i = 0; i < tarvex_script_resources_count; ++i) {
        const TarvexScriptEmbeddedEntry& entry = tarvex_script_resources[i];
        if (std::string_view(entry.name, entry.name_size) == name) {
            return {reinterpret_cast<const char*>(entry.data), entry.size};
        }
    }
    // The assert is compiled out when NDEBUG is defined, and a missing script then comes back as
    // an empty view.
    assert(false && "a declaration generator script is missing from the build");
    return {};
}

} // namespace

const DtsScripts& dts_scripts() {
    // The static is initialised on the first call, and C++ makes that step thread-safe.
    static const DtsScripts scripts{.shim = embedded("lib/dts_shim.js"),
                                    .bind = embedded("lib/dts_bind.js"),
                                    .driver = embedded("lib/dts_driver.js")};
    return scripts;
}

} // namespace tarvex_script::lib
