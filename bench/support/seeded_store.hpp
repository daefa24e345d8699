#pragma once

#include "map_generator/seeded_maps.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace tarvex_bench {

/// The seed every map benchmark generates its maps with.
inline constexpr std::uint32_t kMapSeed = 1219;

/// Fills the local map store `store` with the generated map of `shape`, one area file each as
/// the local tier writes them; the number of files written.
std::size_t fill_seeded_store(const std::filesystem::path& store,
                              const tarvex_testing::services::MapShape& shape);

} // namespace tarvex_bench
