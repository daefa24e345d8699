#include "support/seeded_store.hpp"

#include "storage/area_file.hpp"
#include "storage/local_store.hpp"

#include <utility>
#include <vector>

namespace tarvex_bench {

std::size_t fill_seeded_store(const std::filesystem::path& store,
                              const tarvex_testing::services::MapShape& shape) {
    namespace storage = tarvex_maps::storage;
    std::vector<tarvex_cloud::map::AreaWithDetails> areas =
        tarvex_testing::services::seeded_map(shape, kMapSeed);
    std::size_t files = 0;
    for (auto& area : areas) {
        if (storage::write_area_file(area, storage::local_areas_dir(store),
                                     storage::local_area_file(store, area.area.id))) {
            ++files;
        }
        // Each area's records go as soon as they are written: the big map's are gigabytes.
        area = {};
    }
    return files;
}

} // namespace tarvex_bench
