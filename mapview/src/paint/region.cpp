#include "paint/region.hpp"

#include <boost/function_output_iterator.hpp>

#include <algorithm>

namespace tarvex_mapview::paint {

namespace {

mapper::MapBox to_box(const MapRegion& region) {
    return {{region.min.x, region.min.y}, {region.max.x, region.max.y}};
}

} // namespace

MapRegion MapRegion::spanning(element::Point a, element::Point b) {
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

void visit_rooms_in_region(const mapper::AreaIndex& area, const MapRegion& region,
                           const std::function<void(const mapper::IndexedRoom&)>& visit) {
    if (!area.room_tree || area.room_tree->empty()) return;
    const mapper::MapBox box = to_box(region);
    area.room_tree->query(mapper::geometry::index::intersects(box),
                          boost::make_function_output_iterator(
                              [&](const std::pair<mapper::MapPoint, mapper::SharedRoom>& leaf) {
                                  if (leaf.second) visit(*leaf.second);
                              }));
}

void visit_exits_in_region(const mapper::AreaIndex& area, const MapRegion& region,
                           const std::function<void(const mapper::ExitEntry&)>& visit) {
    if (!area.exit_tree || area.exit_tree->empty()) return;
    const mapper::MapBox box = to_box(region);
    area.exit_tree->query(mapper::geometry::index::intersects(box),
                          boost::make_function_output_iterator(
                              [&](const std::pair<mapper::MapBox, std::size_t>& leaf) {
                                  if (leaf.second < area.exit_entries.size()) {
                                      visit(area.exit_entries[leaf.second]);
                                  }
                              }));
}

} // namespace tarvex_mapview::paint
