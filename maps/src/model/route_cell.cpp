/*
 * Decides whether a changed area leaves its route edges as they were, and links the cell of new
 * routes to an earlier one. The comparison walks only the difference between two room maps and
 * counts exits that name both an area and a room. A cell's base and that base's areas are set,
 * copied and cleared together, since deriving an index compares those areas with the newer ones.
 */
#include "model/route_cell.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <mutex>
#include <ranges>
#include <utility>

namespace tarvex_maps::model {

namespace {

// This also tells 0.0 from -0.0, so such a change counts as a different edge.
bool same_edge(const IndexedExit& a, const IndexedExit& b) {
    // Bit for bit, so a weight that is not a number still matches itself.
    return a.to_area_id == b.to_area_id && a.to_room_number == b.to_room_number &&
           std::bit_cast<std::uint32_t>(a.weight) == std::bit_cast<std::uint32_t>(b.weight);
}

bool has_edges(const IndexedRoom& room) {
    return std::ranges::any_of(
        room.exits, [](const IndexedExit& exit) { return exit.to_area_id && exit.to_room_number; });
}

bool same_edges(const IndexedRoom& a, const IndexedRoom& b) {
    auto a_exits = a.exits | std::views::filter([](const IndexedExit& exit) {
                       return exit.to_area_id && exit.to_room_number;
                   });
    auto b_exits = b.exits | std::views::filter([](const IndexedExit& exit) {
                       return exit.to_area_id && exit.to_room_number;
                   });
    return std::ranges::equal(a_exits, b_exits, same_edge);
}

} // namespace

bool same_route_edges(const AreaIndex& before, const AreaIndex& after) {
    // Ownership alters costs even when no room changed: an edge of weight 2 costs 2 into an own
    // area and 8 into another.
    if (before.id != after.id || area_is_own(before) != area_is_own(after)) return false;
    // Only the rooms the two versions do not share are looked at.
    bool same = true;
    RoomsByNumber::diff(
        before.rooms_by_number, after.rooms_by_number,
        [&same](RoomNumber, const IndexedRoom* const* old, const IndexedRoom* const* now) {
            // The diff still visits the remaining rooms, so a difference once found must not be
            // overwritten.
            if (!same) return;
            if (old == nullptr) {
                same = !has_edges(**now);
            } else if (now == nullptr) {
                same = !has_edges(**old);
            } else {
                same = same_edges(**old, **now);
            }
        });
    return same;
}

std::shared_ptr<RouteCell> RouteCell::after_write(const std::shared_ptr<RouteCell>& before,
                                                  const AreaMap& before_areas) {
    auto cell = std::make_shared<RouteCell>();
    if (!before) return cell;
    // Derived from the nearest cell that has an index or is building one whole.
    auto [base, base_areas] = before->base();
    // If B still waits on A, a cell made after B takes A and A's areas. Once B is ready, or has no
    // base, it takes B with before_areas.
    if (base && !before->ready()) {
        cell->base_ = std::move(base);
        cell->base_areas_ = std::move(base_areas);
    } else {
        cell->base_ = before;
        cell->base_areas_ = before_areas;
    }
    return cell;
}

std::pair<std::shared_ptr<RouteCell>, AreaMap> RouteCell::base() const {
    // One lock covers both copies, so they match, and they stay usable after the cell lets go of
    // its own.
    const std::lock_guard lock(base_mutex_);
    return {base_, base_areas_};
}

void RouteCell::drop_base() {
    // derive holds this mutex throughout, so the base cannot vanish under it.
    const std::lock_guard lock(base_mutex_);
    base_.reset();
    base_areas_ = AreaMap();
}

} // namespace tarvex_maps::model
