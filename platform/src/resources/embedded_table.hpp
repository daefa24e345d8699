#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// One entry of a file table the build generates (cmake/Embed.cmake); the layout must match
// what it writes. Each embedding target declares its own table of these:
//     extern "C" const TarvexEmbeddedEntry tarvex_jsrt_resources[];
//     extern "C" const std::uint64_t tarvex_jsrt_resources_count;
extern "C" {
struct TarvexEmbeddedEntry {
    const char* name;
    std::uint64_t name_size;
    const unsigned char* data;
    std::uint64_t size;
};
}

namespace tarvex_platform::resources {

/// One file built into the program. Both views point into the program image, so they stay
/// valid for the life of the process; the contents are followed by a NUL byte.
struct EmbeddedFile {
    std::string_view name;
    std::string_view contents;
};

/// The files of a generated table, in the order the build lists them.
[[nodiscard]] std::vector<EmbeddedFile> embedded_table_files(const TarvexEmbeddedEntry* entries,
                                                             std::uint64_t count);

} // namespace tarvex_platform::resources
