#include "model/route_index.hpp"

#include "threads/named_thread_pool.hpp"

#include <boost/asio/post.hpp>
#include <queue>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <ranges>
#include <utility>

namespace tarvex_maps::model {

namespace map = tarvex_cloud::map;
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// A shared area's exits cost more, so routes keep to the user's own map where they can.
constexpr float kSharedAreaCostFactor = 4.0F;

using Edge = RouteIndex::Edge;

struct Graph {
    const std::vector<std::uint32_t>& first;
    const std::vector<Edge>& edges;
};

// Costs from `source` over `graph`; a cost that is not a number counts as 0, so the costs
// stay below those of any route the search takes.
void costs_from(const Graph& graph, std::uint32_t source, std::vector<float>& costs) {
    std::ranges::fill(costs, kInfinity);
    using Item = std::pair<float, std::uint32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    costs[source] = 0;
    queue.push({0.0F, source});
    while (!queue.empty()) {
        const auto [cost, node] = queue.top();
        queue.pop();
        if (cost > costs[node]) continue;
        for (std::uint32_t e = graph.first[node]; e < graph.first[node + 1]; ++e) {
            const Edge& edge = graph.edges[e];
            const float next = cost + (std::isnan(edge.cost) ? 0.0F : edge.cost);
            const std::uint32_t to = edge.to();
            if (next < costs[to]) {
                costs[to] = next;
                queue.push({next, to});
            }
        }
    }
}

// The landmarks' costs over the graph `first`/`edges` (with its reverse), into `bounds`.
bool add_bounds(std::vector<RouteIndex::Bounds>& bounds, const Graph& forward,
                const Graph& backward, std::uint32_t nodes, const std::function<bool()>& abandoned,
                const SpreadWork& spread) {
    if (nodes == 0) return true;
    bounds.resize(nodes);
    // Landmarks far from each other: each the room farthest from those chosen, a room none of
    // them reaches first.
    std::vector<float> from_landmark(nodes);
    std::vector<float> to_landmark(nodes);
    std::vector<float> nearest(nodes, kInfinity);
    costs_from(forward, 0, from_landmark);
    const auto farthest = [&](const std::vector<float>& costs) {
        std::uint32_t best = 0;
        for (std::uint32_t n = 1; n < nodes; ++n) {
            if (costs[n] > costs[best]) best = n;
        }
        return best;
    };
    std::uint32_t landmark = farthest(from_landmark);
    for (std::size_t k = 0; k < RouteIndex::kLandmarks; ++k) {
        if (abandoned && abandoned()) return false;
        // The two walks share nothing: side by side on a free worker when there is one.
        const auto walk = [&](std::size_t side) {
            if (side == 0) {
                costs_from(forward, landmark, from_landmark);
            } else {
                costs_from(backward, landmark, to_landmark);
            }
        };
        if (spread) {
            spread(2, walk);
        } else {
            walk(0);
            walk(1);
        }
        for (std::uint32_t n = 0; n < nodes; ++n) {
            bounds[n].to_landmark[k] = to_landmark[n];
            bounds[n].from_landmark[k] = from_landmark[n];
            nearest[n] = std::min(nearest[n], from_landmark[n]);
        }
        landmark = farthest(nearest);
    }
    return true;
}

tarvex_platform::threads::NamedThreadPool& route_pool() {
    // One thread: only the newest areas' index is wanted, and a build is memory-hungry.
    static tarvex_platform::threads::NamedThreadPool pool{"map-routes", 1};
    return pool;
}

} // namespace

std::optional<std::uint32_t> RouteIndex::node_of(const map::RoomKey& key) const {
    if (ids) {
        const auto found = ids->find(key);
        if (found != ids->end()) return found->second;
    }
    if (const std::uint32_t* added = added_ids.get(key)) return *added;
    return std::nullopt;
}

namespace {

float edge_cost(const IndexedExit& exit, const AreaSet& own) {
    // A negative weight would let a cycle lower a cost for ever.
    const float weight = exit.weight < 0.0F ? 0.0F : exit.weight;
    return own.contains(*exit.to_area_id) ? weight : kSharedAreaCostFactor * weight;
}

bool is_route(const IndexedExit& exit) { return exit.to_area_id && exit.to_room_number; }

} // namespace

std::shared_ptr<const RouteIndex> route_index_build(const AreaMap& areas, const AreaSet& own,
                                                    const std::function<bool()>& abandoned,
                                                    const SpreadWork& spread) {
    if (abandoned && abandoned()) return nullptr;
    // The same areas always number their rooms the same way.
    std::vector<const AreaIndex*> sorted;
    sorted.reserve(areas.size());
    std::size_t room_count = 0;
    for (const auto& [id, area] : areas) {
        sorted.push_back(area.get());
        room_count += area->rooms.size();
    }
    std::ranges::sort(sorted, {}, &AreaIndex::id);
    std::vector<map::AreaId> area_list;
    boost::unordered_flat_map<map::AreaId, std::uint32_t, UuidHash> area_slots;
    const auto slot_of = [&](const map::AreaId& area) {
        const auto [found, added] =
            area_slots.try_emplace(area, static_cast<std::uint32_t>(area_list.size()));
        if (added) area_list.push_back(area);
        return found->second;
    };
    std::vector<map::RoomKey> keys;
    std::vector<std::uint32_t> node_area;
    auto ids = std::make_shared<RouteIndex::NodeIds>();
    std::vector<const IndexedRoom*> room_of;
    room_of.reserve(room_count);
    keys.reserve(room_count);
    ids->reserve(room_count);
    const auto node_of = [&](const map::RoomKey& key) {
        const auto [found, added] = ids->try_emplace(key, static_cast<std::uint32_t>(keys.size()));
        if (added) {
            keys.push_back(key);
            node_area.push_back(slot_of(key.area_id));
        }
        return found->second;
    };
    // Of two rooms with one number the later one holds the exits, as in the snapshot.
    for (const AreaIndex* area : sorted) {
        for (const SharedRoom& room : area->rooms) {
            const std::uint32_t node = node_of({area->id, room->room_number});
            if (node == room_of.size()) {
                room_of.push_back(room.get());
            } else {
                room_of[node] = room.get();
            }
        }
    }
    const std::size_t rooms = room_of.size();
    std::vector<std::uint32_t> first;
    std::vector<Edge> edges;
    first.reserve(rooms + 1);
    for (std::size_t n = 0; n < rooms; ++n) {
        first.push_back(static_cast<std::uint32_t>(edges.size()));
        const map::AreaId& area = keys[n].area_id;
        for (const IndexedExit& exit : room_of[n]->exits) {
            if (!is_route(exit)) continue;
            std::uint32_t to = node_of({*exit.to_area_id, *exit.to_room_number});
            // Only an edge into another area can lead where the search may not go.
            if (*exit.to_area_id != area) to |= Edge::kEntersArea;
            edges.push_back({to, edge_cost(exit, own)});
        }
    }
    // Rooms an exit names but no area holds lead nowhere.
    const auto nodes = static_cast<std::uint32_t>(keys.size());
    first.resize(nodes + 1, static_cast<std::uint32_t>(edges.size()));
    // The reverse graph, for the costs to each landmark.
    std::vector<std::uint32_t> reverse_first(nodes + 1, 0);
    for (const Edge& edge : edges) {
        ++reverse_first[edge.to() + 1];
    }
    for (std::uint32_t n = 0; n < nodes; ++n) {
        reverse_first[n + 1] += reverse_first[n];
    }
    std::vector<Edge> reverse(edges.size());
    std::vector<std::uint32_t> fill(reverse_first.begin(), reverse_first.end() - 1);
    for (std::uint32_t from = 0; from < nodes; ++from) {
        for (std::uint32_t e = first[from]; e < first[from + 1]; ++e) {
            reverse[fill[edges[e].to()]++] = {from, edges[e].cost};
        }
    }
    std::vector<RouteIndex::Bounds> bounds;
    if (!add_bounds(bounds, Graph{first, edges}, Graph{reverse_first, reverse}, nodes, abandoned,
                    spread)) {
        return nullptr;
    }
    auto index = std::make_shared<RouteIndex>();
    const auto ranges = [nodes](const std::vector<std::uint32_t>& starts) {
        std::vector<RouteIndex::EdgeRange> made(nodes);
        for (std::uint32_t n = 0; n < nodes; ++n) {
            made[n] = {starts[n], starts[n + 1] - starts[n]};
        }
        return made;
    };
    index->keys = ChunkArray<map::RoomKey, 1024>(keys);
    index->ids = std::move(ids);
    index->node_area = ChunkArray<std::uint32_t, 4096>(node_area);
    index->areas = std::make_shared<const std::vector<map::AreaId>>(std::move(area_list));
    index->out = ChunkArray<RouteIndex::EdgeRange, 2048>(ranges(first));
    index->edges = ChunkArray<Edge, 2048>(edges);
    index->in = ChunkArray<RouteIndex::EdgeRange, 2048>(ranges(reverse_first));
    index->reverse_edges = ChunkArray<Edge, 2048>(reverse);
    index->bounds = ChunkArray<RouteIndex::Bounds, 256>(bounds);
    return index;
}

namespace {

// More changed rooms than this and a whole build is the cheaper way.
constexpr std::size_t kMostDerivedRooms = 4096;
// A landmark whose repair would touch more rooms than this loses that side instead, so a
// long shortcut costs the write little.
constexpr std::size_t kMostRepairedRooms = 2048;
// With fewer landmark sides than this left the index is built whole again, off the writer's
// path; the weaker one serves meanwhile.
constexpr int kFewestValidSides = 12;

class Deriver {
public:
    Deriver(const RouteIndex& base, const AreaSet& own)
        : index_(std::make_shared<RouteIndex>(base)), own_(own) {}

    // Gives the node of `key` the edges of `room` (none when it is null).
    void set_room(const map::RoomKey& key, const IndexedRoom* room) {
        const std::uint32_t node = node_for(key);
        std::vector<Edge> now;
        if (room != nullptr) {
            for (const IndexedExit& exit : room->exits) {
                if (!is_route(exit)) continue;
                std::uint32_t to = node_for({*exit.to_area_id, *exit.to_room_number});
                if (*exit.to_area_id != key.area_id) to |= Edge::kEntersArea;
                now.push_back({to, edge_cost(exit, own_)});
            }
        }
        RouteIndex& index = *index_;
        const RouteIndex::EdgeRange before = index.out[node];
        std::vector<Edge> old;
        for (std::uint32_t e = 0; e < before.count; ++e) {
            old.push_back(index.edges[before.first + e]);
        }
        index.out.change(node) = append(index.edges, now);
        // Each room the edges lead to, before or now, lists its edges from this node again.
        std::vector<std::uint32_t> targets;
        for (const Edge& edge : old)
            targets.push_back(edge.to());
        for (const Edge& edge : now)
            targets.push_back(edge.to());
        std::ranges::sort(targets);
        targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
        for (const std::uint32_t target : targets) {
            const RouteIndex::EdgeRange into = index.in[target];
            std::vector<Edge> kept;
            for (std::uint32_t e = 0; e < into.count; ++e) {
                const Edge& edge = index.reverse_edges[into.first + e];
                if (edge.to() != node) kept.push_back(edge);
            }
            for (const Edge& edge : now) {
                if (edge.to() == target) kept.push_back({node, edge.cost});
            }
            index.in.change(target) = append(index.reverse_edges, kept);
        }
        for (const Edge& edge : now) {
            added_.push_back({node, edge.to(), edge.cost});
        }
    }

    // Brings every landmark's costs back to bounds over the new edges.
    std::shared_ptr<const RouteIndex> finish() {
        RouteIndex& index = *index_;
        for (std::size_t k = 0; k < RouteIndex::kLandmarks; ++k) {
            const std::uint32_t bit = 1U << k;
            if ((index.valid_from & bit) != 0 && !repair(k, true)) index.valid_from &= ~bit;
            if ((index.valid_to & bit) != 0 && !repair(k, false)) index.valid_to &= ~bit;
        }
        return index_;
    }

private:
    struct Added {
        std::uint32_t from;
        std::uint32_t to;
        float cost;
    };

    static float cost_of(const Edge& edge) { return std::isnan(edge.cost) ? 0.0F : edge.cost; }

    static RouteIndex::EdgeRange append(ChunkArray<Edge, 2048>& pool,
                                        const std::vector<Edge>& list) {
        const RouteIndex::EdgeRange range{static_cast<std::uint32_t>(pool.size()),
                                          static_cast<std::uint32_t>(list.size())};
        for (const Edge& edge : list) {
            pool.push_back(edge);
        }
        return range;
    }

    std::uint32_t node_for(const map::RoomKey& key) {
        RouteIndex& index = *index_;
        if (const auto known = index.node_of(key)) return *known;
        const auto node = static_cast<std::uint32_t>(index.keys.size());
        index.keys.push_back(key);
        index.added_ids.insert_or_assign(key, node);
        const auto& areas = *index.areas;
        const auto found = std::ranges::find(areas, key.area_id);
        auto slot = static_cast<std::uint32_t>(found - areas.begin());
        if (found == areas.end()) {
            auto grown = std::make_shared<std::vector<map::AreaId>>(areas);
            grown->push_back(key.area_id);
            index.areas = std::move(grown);
        }
        index.node_area.push_back(slot);
        index.out.push_back({});
        index.in.push_back({});
        RouteIndex::Bounds unreachable{};
        std::ranges::fill(unreachable.to_landmark, kInfinity);
        std::ranges::fill(unreachable.from_landmark, kInfinity);
        index.bounds.push_back(unreachable);
        return node;
    }

    // Lowers landmark `k`'s costs from it (or to it) where a new edge breaks the bound, and
    // on from there; false when that would touch too many rooms.
    bool repair(std::size_t k, bool from_landmark) {
        RouteIndex& index = *index_;
        const auto cost_at = [&](std::uint32_t node) -> float {
            const RouteIndex::Bounds& held = index.bounds[node];
            return from_landmark ? held.from_landmark[k] : held.to_landmark[k];
        };
        const auto set_cost = [&](std::uint32_t node, float cost) {
            RouteIndex::Bounds& held = index.bounds.change(node);
            (from_landmark ? held.from_landmark[k] : held.to_landmark[k]) = cost;
        };
        using Item = std::pair<float, std::uint32_t>;
        std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
        for (const Added& edge : added_) {
            const float cost = std::isnan(edge.cost) ? 0.0F : edge.cost;
            // From the landmark the edge's end may now be nearer; to it, the edge's start.
            const std::uint32_t near = from_landmark ? edge.from : edge.to;
            const std::uint32_t far = from_landmark ? edge.to : edge.from;
            const float through = cost_at(near) + cost;
            if (through < cost_at(far)) {
                set_cost(far, through);
                queue.push({through, far});
            }
        }
        std::size_t touched = queue.size();
        while (!queue.empty()) {
            const auto [cost, node] = queue.top();
            queue.pop();
            if (cost > cost_at(node)) continue;
            const RouteIndex::EdgeRange range = from_landmark ? index.out[node] : index.in[node];
            const ChunkArray<Edge, 2048>& pool = from_landmark ? index.edges : index.reverse_edges;
            for (std::uint32_t e = 0; e < range.count; ++e) {
                const Edge& edge = pool[range.first + e];
                const float next = cost + cost_of(edge);
                if (next < cost_at(edge.to())) {
                    if (++touched > kMostRepairedRooms) return false;
                    set_cost(edge.to(), next);
                    queue.push({next, edge.to()});
                }
            }
        }
        return true;
    }

    std::shared_ptr<RouteIndex> index_;
    const AreaSet& own_;
    std::vector<Added> added_;
};

} // namespace

std::shared_ptr<const RouteIndex> route_index_derive(const RouteIndex& base, const AreaMap& before,
                                                     const AreaMap& after, const AreaSet& own) {
    bool derivable = true;
    std::vector<std::pair<const AreaIndex*, const AreaIndex*>> changed;
    AreaMap::diff(before, after,
                  [&](const map::AreaId&, const SharedAreaIndex* old, const SharedAreaIndex* now) {
                      // Areas that come or go, or change owner, change what edges into them
                      // cost everywhere.
                      if (old == nullptr || now == nullptr ||
                          area_is_own(**old) != area_is_own(**now)) {
                          derivable = false;
                          return;
                      }
                      changed.emplace_back(old->get(), now->get());
                  });
    if (!derivable) return nullptr;
    std::vector<std::pair<map::RoomKey, const IndexedRoom*>> rooms;
    for (const auto& [old, now] : changed) {
        RoomsByNumber::diff(
            old->rooms_by_number, now->rooms_by_number,
            [&](RoomNumber number, const IndexedRoom* const*, const IndexedRoom* const* room) {
                rooms.emplace_back(map::RoomKey{now->id, number},
                                   room == nullptr ? nullptr : *room);
            });
        if (rooms.size() > kMostDerivedRooms) return nullptr;
    }
    Deriver deriver(base, own);
    for (const auto& [key, room] : rooms) {
        deriver.set_room(key, room);
    }
    return deriver.finish();
}

namespace {

// Builds the snapshot's index whole on `pool` and puts it in the snapshot's cell.
void build_in_background(const MapperSnapshot& snapshot,
                         tarvex_platform::threads::NamedThreadPool& pool,
                         const SpreadWork& spread) {
    std::weak_ptr<RouteCell> weak = snapshot.routes;
    boost::asio::post(pool.get_executor(), [cell = std::move(weak), areas = snapshot.areas,
                                            own = snapshot.own_areas, spread] {
        // Areas a later write replaced need no index: their snapshots are gone.
        auto index = route_index_build(
            areas, own, [&cell] { return cell.expired(); }, spread);
        const auto target = cell.lock();
        if (index && target) target->set(std::move(index));
    });
}

} // namespace

// Derives an index, so it stands beside the index rather than with the cell.
std::shared_ptr<const RouteIndex> RouteCell::derive(const AreaMap& areas, const AreaSet& own) {
    const std::lock_guard lock(base_mutex_);
    if (auto done = ready()) return done;
    if (!base_) return nullptr;
    const auto from = base_->ready();
    if (!from) return nullptr;
    auto index = route_index_derive(*from, base_areas_, areas, own);
    // Either way the earlier cell is not needed again.
    base_.reset();
    base_areas_ = AreaMap();
    if (index) set(index);
    return index;
}

std::shared_ptr<const RouteIndex> snapshot_route_index(const MapperSnapshot& snapshot,
                                                       const SpreadWork& spread) {
    if (!snapshot.routes) return nullptr;
    RouteCell& cell = *snapshot.routes;
    if (auto ready = cell.ready()) return ready;
    auto [base, base_areas] = cell.base();
    if (base) {
        if (auto derived = cell.derive(snapshot.areas, snapshot.own_areas)) {
            const int sides = std::popcount(derived->valid_to) + std::popcount(derived->valid_from);
            if (sides < kFewestValidSides && cell.claim()) {
                build_in_background(snapshot, route_pool(), spread);
            }
            return derived;
        }
        if (!base->ready()) {
            // The earlier index is still being built: this one follows once it is there.
            // Derived only over the same areas, so it has the same own ones.
            (void)snapshot_route_index(MapperSnapshot{.areas = base_areas,
                                                      .own_areas = snapshot.own_areas,
                                                      .routes = base},
                                       spread);
            return nullptr;
        }
    }
    if (cell.claim()) build_in_background(snapshot, route_pool(), spread);
    return nullptr;
}

void snapshot_route_index_start(const MapperSnapshot& snapshot,
                                tarvex_platform::threads::NamedThreadPool& pool,
                                const SpreadWork& spread) {
    if (!snapshot.routes) return;
    RouteCell& cell = *snapshot.routes;
    // A cell made by a write follows the one it is derived from.
    if (cell.base().first) {
        (void)snapshot_route_index(snapshot, spread);
        return;
    }
    if (cell.ready() || !cell.claim()) return;
    build_in_background(snapshot, pool, spread);
}

std::shared_ptr<const RouteIndex> snapshot_route_index_now(const MapperSnapshot& snapshot,
                                                           const SpreadWork& spread) {
    if (!snapshot.routes) return nullptr;
    RouteCell& cell = *snapshot.routes;
    if (auto ready = cell.ready()) return ready;
    auto [base, base_areas] = cell.base();
    if (base) {
        if (!base->ready()) {
            (void)snapshot_route_index_now(MapperSnapshot{.areas = base_areas,
                                                          .own_areas = snapshot.own_areas,
                                                          .routes = base},
                                           spread);
        }
        if (auto derived = cell.derive(snapshot.areas, snapshot.own_areas)) return derived;
    }
    auto index = route_index_build(snapshot.areas, snapshot.own_areas, {}, spread);
    cell.set(index);
    return index;
}

} // namespace tarvex_maps::model
