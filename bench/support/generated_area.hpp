#pragma once

#include "map/area_with_details.hpp"

namespace tarvex_bench {

/// One area of `rooms` rooms laid on a grid, each with two to three exits, a game-like title
/// and description, a property and sometimes tags: about what a mapped game area holds. The
/// same `rooms` gives the same area; its id is the nil UUID.
[[nodiscard]] tarvex_cloud::map::AreaWithDetails generated_area(int rooms);

} // namespace tarvex_bench
