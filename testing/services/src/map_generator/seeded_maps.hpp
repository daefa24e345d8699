#pragma once

#include "map/area_with_details.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvex_testing::services {

using tarvex_cloud::map::AreaWithDetails;

/// The size and make-up of a generated map.
struct MapShape {
    std::size_t rooms = 0;
    std::size_t areas = 0;
    /// Each area has between these many rooms.
    std::size_t min_area_rooms = 0;
    std::size_t max_area_rooms = 0;
    /// Words in a room description.
    int description_words = 0;
    /// One room in this many has a shop and an inn tag (0: none).
    int tagged_every = 0;
};

/// A mapped published game: 22,854 rooms in 379 areas, about 2.5 exits a room, game-like
/// titles and descriptions.
[[nodiscard]] MapShape published_game_shape();
/// A big user map: 2.3 million rooms in areas of 200 to 200,000 rooms, shorter descriptions.
[[nodiscard]] MapShape user_map_shape();

/// The areas of a map of `shape`, the same for the same seed. Each area is built of grid
/// blocks (rooms linked to their four neighbours) joined by corridors, its rooms numbered from
/// 1 in layout order; areas are linked at border rooms (the last room of one to the first of
/// the next, and a few links between random areas), every link two-way. Exit weights are 1 to
/// 3; a room's external id is unique across the map.
[[nodiscard]] std::vector<AreaWithDetails> seeded_map(const MapShape& shape, std::uint32_t seed);

/// The number of exits of all rooms.
[[nodiscard]] std::size_t exit_count(const std::vector<AreaWithDetails>& areas);

} // namespace tarvex_testing::services
