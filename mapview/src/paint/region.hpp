#pragma once

#include "element/geometry.hpp"
#include "mapper/area_index.hpp"

#include <cstddef>
#include <functional>

namespace tarvex_mapview::paint {

namespace element = tarvex_toolkit::element;
namespace mapper = tarvex_cloud::mapper;

/// An axis-aligned rectangle of map units, by its two corners.
struct MapRegion {
    element::Point min;
    element::Point max;

    /// The region spanned by any two corners.
    static MapRegion spanning(element::Point a, element::Point b);
};

/// Calls `visit` with each room of `area` whose centre lies in `region`, edges included, in
/// the spatial index's order (any level).
void visit_rooms_in_region(const mapper::AreaIndex& area, const MapRegion& region,
                           const std::function<void(const mapper::IndexedRoom&)>& visit);
/// Calls `visit` with each exit entry of `area` whose box meets `region`, edges included
/// (any level; entries whose place is outside the list are passed over).
void visit_exits_in_region(const mapper::AreaIndex& area, const MapRegion& region,
                           const std::function<void(const mapper::ExitEntry&)>& visit);

} // namespace tarvex_mapview::paint
