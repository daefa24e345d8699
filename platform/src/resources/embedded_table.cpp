#include "resources/embedded_table.hpp"

namespace tarvex_platform::resources {

std::vector<EmbeddedFile> embedded_table_files(const TarvexEmbeddedEntry* entries,
                                               std::uint64_t count) {
    std::vector<EmbeddedFile> files;
    files.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const TarvexEmbeddedEntry& entry = entries[i];
        files.push_back(
            {.name = std::string_view(entry.name, entry.name_size),
             .contents = std::string_view(reinterpret_cast<const char*>(entry.data), entry.size)});
    }
    return files;
}

} // namespace tarvex_platform::resources
