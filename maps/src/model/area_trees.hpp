#pragma once

#include "model/area_index.hpp"
#include "model/blocked_rtree.hpp"

#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/geometry/strategies/cartesian.hpp>

#include <cstdint>
#include <utility>

namespace tarvex_maps::model {

namespace geometry = boost::geometry;
using MapPoint = geometry::model::point<float, 2, geometry::cs::cartesian>;
using MapBox = geometry::model::box<MapPoint>;

/// Rooms by position, each a point carrying its room (held by the area version holding the
/// tree); shared in blocks between versions.
struct RoomTree : BlockedRTree<std::pair<MapPoint, const IndexedRoom*>, MapBox> {
    using BlockedRTree::BlockedRTree;
};
/// Exit entries by the box of their line, each carrying its place in `exit_entries`.
struct ExitTree : BlockedRTree<std::pair<MapBox, std::uint32_t>, MapBox> {
    using BlockedRTree::BlockedRTree;
};

} // namespace tarvex_maps::model
