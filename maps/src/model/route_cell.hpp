#pragma once

#include "model/area_index.hpp"
#include "model/area_map.hpp"
#include "model/persistent_map.hpp"
#include "model/room_key_hash.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// A snapshot holds its routes' cell through this header alone, so it needs nothing of the route
// index; only `RouteCell::derive`, which makes an index, is defined beside the index.

namespace tarvex_maps::model {

struct RouteIndex;

/// A room with exits into another, and how many rooms of its key have them (an area may
/// hold two rooms of one number).
struct IncomingSource {
    map::RoomKey room;
    std::uint32_t rooms = 0;

    friend bool operator==(const IncomingSource&, const IncomingSource&) = default;
};
/// The rooms with exits into one room, shared by the copies of a map's node.
using IncomingSources = std::shared_ptr<const std::vector<IncomingSource>>;
/// Every loaded area's rooms with an exit into each room, keyed on that room.
using IncomingExits =
    PersistentMap<map::RoomKey, IncomingSources, RoomKeyHash, std::equal_to<>, kRoomMapLevelBits>;

/// Whether `after` gives every room the same route edges as `before` (the same exits with a
/// destination, in order, at the same weights) and costs them the same: then a route index
/// made with `before` serves `after` exactly. A room either adds or drops must have no such
/// exit.
[[nodiscard]] bool same_route_edges(const AreaIndex& before, const AreaIndex& after);

/// Where the snapshots of one set of routes keep their route index: one cell per set, shared
/// by every snapshot of it (a change of the disabled or scoped sets keeps the cell, and so
/// does a write `same_route_edges` accepts), so no snapshot can see an index made for other
/// routes. A write's cell names the cell of the routes before it: its index is derived from
/// that one's when first asked for. A cell without one is built whole, off the writer's path.
class RouteCell {
public:
    RouteCell() = default;
    /// The cell of the routes of `areas`, one write on from those of `before` (the cell of
    /// `before_areas`).
    static std::shared_ptr<RouteCell> after_write(const std::shared_ptr<RouteCell>& before,
                                                  const AreaMap& before_areas);

    /// The index once it is built; null before.
    [[nodiscard]] std::shared_ptr<const RouteIndex> ready() const { return index_.load(); }
    /// Whether this caller is the one to build it.
    [[nodiscard]] bool claim() { return !claimed_.exchange(true); }
    void set(std::shared_ptr<const RouteIndex> index) { index_.store(std::move(index)); }

    /// The index derived from the earlier cell's, when that one is ready; null otherwise, or
    /// when deriving does not pay (the cell is then built whole).
    [[nodiscard]] std::shared_ptr<const RouteIndex> derive(const AreaMap& areas,
                                                           const AreaSet& own);
    /// The earlier cell and its areas, while this one is not derived yet.
    [[nodiscard]] std::pair<std::shared_ptr<RouteCell>, AreaMap> base() const;
    /// Lets go of the earlier cell: this one is built whole.
    void drop_base();

    /// The exits of these routes by the room they lead into: they change when the routes do,
    /// so the cell keeps them. Set before the cell is published, then never changed.
    [[nodiscard]] const IncomingExits& incoming() const { return incoming_; }
    void set_incoming(IncomingExits incoming) { incoming_ = std::move(incoming); }

private:
    std::atomic<std::shared_ptr<const RouteIndex>> index_;
    std::atomic<bool> claimed_{false};
    mutable std::mutex base_mutex_;
    std::shared_ptr<RouteCell> base_;
    AreaMap base_areas_;
    IncomingExits incoming_;
};

} // namespace tarvex_maps::model
