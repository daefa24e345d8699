/*
 * Puts any two corners in order as a region, and turns regions into the box type the spatial index
 * queries take.
 */
#include "paint/region.hpp"

#include <algorithm>

namespace tarvex_mapview::paint {

maps::model::MapBox to_box(const MapRegion& region) {
    return {{region.min.x, region.min.y}, {region.max.x, region.max.y}};
}

MapRegion MapRegion::spanning(element::Point a, element::Point b) {
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

} // namespace tarvex_mapview::paint
