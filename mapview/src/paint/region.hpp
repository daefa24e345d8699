#pragma once

#include "element/geometry.hpp"
#include "model/area_trees.hpp"

#include <boost/iterator/function_output_iterator.hpp>

#include <cstddef>
#include <utility>

namespace tarvex_mapview::paint {

namespace element = tarvex_toolkit::element;
namespace maps = tarvex_maps;

/// An axis-aligned rectangle of map units, by its two corners.
struct MapRegion {
    element::Point min;
    element::Point max;

    /// The region spanned by any two corners.
    static MapRegion spanning(element::Point a, element::Point b);
};

[[nodiscard]] maps::model::MapBox to_box(const MapRegion& region);

/// Calls `visit` with each room of `area` whose centre lies in `region`, edges included, in
/// the spatial index's order (any level). A template: a draw visits tens of thousands.
template <typename Visit>
void visit_rooms_in_region(const maps::model::AreaIndex& area, const MapRegion& region,
                           Visit&& visit) {
    if (!area.room_tree || area.room_tree->empty()) return;
    area.room_tree->query(
        boost::geometry::index::intersects(to_box(region)),
        boost::make_function_output_iterator([&](const maps::model::RoomTree::value_type& leaf) {
            if (leaf.second) visit(*leaf.second);
        }));
}

/// Calls `visit` with each exit entry of `area` whose box meets `region`, edges included
/// (any level; entries whose place is outside the list are passed over).
template <typename Visit>
void visit_exits_in_region(const maps::model::AreaIndex& area, const MapRegion& region,
                           Visit&& visit) {
    if (!area.exit_tree || area.exit_tree->empty()) return;
    area.exit_tree->query(
        boost::geometry::index::intersects(to_box(region)),
        boost::make_function_output_iterator([&](const maps::model::ExitTree::value_type& leaf) {
            if (leaf.second < area.exit_entries.size()) {
                visit(area.exit_entries[leaf.second]);
            }
        }));
}

} // namespace tarvex_mapview::paint
