#pragma once

#include "mapper/mapper_snapshot.hpp"

#include <boost/unordered/unordered_flat_map.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tarvex_cloud::mapper {

/// The route graph of one set of loaded areas, numbered densely, with each room's costs to
/// and from a few landmark rooms: the lower bounds of a goal-directed search. Every room and
/// every room an exit names is a node; an edge costs what the search pays for it. Built for
/// exactly the areas it was made from and never changed.
struct RouteIndex {
    static constexpr std::size_t kLandmarks = 8;

    /// A room's costs to and from each landmark (infinity when there is no route), over every
    /// exit whether or not its area is hidden. One cache line.
    struct alignas(64) Bounds {
        float to_landmark[kLandmarks];
        float from_landmark[kLandmarks];
    };

    struct Edge {
        static constexpr std::uint32_t kEntersArea = 1U << 31;
        /// The node, with `kEntersArea` set when it lies in another area than the edge's start.
        std::uint32_t to_and_flag = 0;
        float cost = 0;

        [[nodiscard]] std::uint32_t to() const { return to_and_flag & ~kEntersArea; }
        [[nodiscard]] bool enters_area() const { return (to_and_flag & kEntersArea) != 0; }
    };

    std::vector<RoomKey> keys;
    boost::unordered_flat_map<RoomKey, std::uint32_t, RoomKeyHash> ids;
    /// The place of each node's area in `areas`.
    std::vector<std::uint32_t> node_area;
    std::vector<map::AreaId> areas;
    /// Edges of node `n`: from `first_edge[n]` to `first_edge[n + 1]`, in exit order.
    std::vector<std::uint32_t> first_edge;
    std::vector<Edge> edges;
    std::vector<Bounds> bounds;
};

/// The index of `areas`, `own` naming the areas whose exits cost their plain weight; null
/// once `abandoned` answers true (asked between the landmarks' walks).
[[nodiscard]] std::shared_ptr<const RouteIndex>
route_index_build(const AreaMap& areas, const AreaSet& own,
                  const std::function<bool()>& abandoned = {});

/// Whether `after` gives every room the same route edges as `before` (the same exits with a
/// destination, in order, at the same weights) and costs them the same: then a route index
/// made with `before` serves `after` exactly. A room either adds or drops must have no such
/// exit.
[[nodiscard]] bool same_route_edges(const AreaIndex& before, const AreaIndex& after);

/// Where the snapshots of one set of areas keep its route index: one cell per set, shared by
/// every snapshot of it (a change of the disabled or scoped sets keeps the cell, and so does a
/// write `same_route_edges` accepts), so no snapshot can see an index made for other routes. The
/// index is built once, off the writer's path.
class RouteCell {
public:
    /// The index once it is built; null before.
    [[nodiscard]] std::shared_ptr<const RouteIndex> ready() const { return index_.load(); }
    /// Whether this caller is the one to build it.
    [[nodiscard]] bool claim() { return !claimed_.exchange(true); }
    void set(std::shared_ptr<const RouteIndex> index) { index_.store(std::move(index)); }

private:
    std::atomic<std::shared_ptr<const RouteIndex>> index_;
    std::atomic<bool> claimed_{false};
};

/// The snapshot's route index when it is built; otherwise starts building it in the
/// background (once per cell) and answers null.
[[nodiscard]] std::shared_ptr<const RouteIndex>
snapshot_route_index(const MapperSnapshot& snapshot);

/// The snapshot's route index, built on this thread when it is not ready (tests, benchmarks).
[[nodiscard]] std::shared_ptr<const RouteIndex>
snapshot_route_index_now(const MapperSnapshot& snapshot);

} // namespace tarvex_cloud::mapper
