#include "mapper/route_index.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <queue>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <ranges>
#include <utility>

namespace tarvex_cloud::mapper {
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

bool add_bounds(RouteIndex& index, const std::function<bool()>& abandoned) {
    const auto nodes = static_cast<std::uint32_t>(index.keys.size());
    if (nodes == 0) return true;
    index.bounds.resize(nodes);
    // The reverse graph, for the costs to each landmark.
    std::vector<std::uint32_t> reverse_first(nodes + 1, 0);
    for (const Edge& edge : index.edges) {
        ++reverse_first[edge.to() + 1];
    }
    for (std::uint32_t n = 0; n < nodes; ++n) {
        reverse_first[n + 1] += reverse_first[n];
    }
    std::vector<Edge> reverse(index.edges.size());
    std::vector<std::uint32_t> fill(reverse_first.begin(), reverse_first.end() - 1);
    for (std::uint32_t from = 0; from < nodes; ++from) {
        for (std::uint32_t e = index.first_edge[from]; e < index.first_edge[from + 1]; ++e) {
            const Edge& edge = index.edges[e];
            reverse[fill[edge.to()]++] = {from, edge.cost};
        }
    }
    const Graph forward{index.first_edge, index.edges};
    const Graph backward{reverse_first, reverse};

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
        costs_from(forward, landmark, from_landmark);
        costs_from(backward, landmark, to_landmark);
        for (std::uint32_t n = 0; n < nodes; ++n) {
            index.bounds[n].to_landmark[k] = to_landmark[n];
            index.bounds[n].from_landmark[k] = from_landmark[n];
            nearest[n] = std::min(nearest[n], from_landmark[n]);
        }
        landmark = farthest(nearest);
    }
    return true;
}

boost::asio::thread_pool& route_pool() {
    // One thread: only the newest areas' index is wanted, and a build is memory-hungry.
    static boost::asio::thread_pool pool{1};
    return pool;
}

} // namespace

std::shared_ptr<const RouteIndex> route_index_build(const AreaMap& areas, const AreaSet& own,
                                                    const std::function<bool()>& abandoned) {
    auto index = std::make_shared<RouteIndex>();
    // The same areas always number their rooms the same way.
    std::vector<const AreaIndex*> sorted;
    sorted.reserve(areas.size());
    std::size_t room_count = 0;
    for (const auto& [id, area] : areas) {
        sorted.push_back(area.get());
        room_count += area->rooms.size();
    }
    std::ranges::sort(sorted, {}, &AreaIndex::id);
    boost::unordered_flat_map<map::AreaId, std::uint32_t, UuidHash> area_slots;
    const auto slot_of = [&](const map::AreaId& area) {
        const auto [found, added] =
            area_slots.try_emplace(area, static_cast<std::uint32_t>(index->areas.size()));
        if (added) index->areas.push_back(area);
        return found->second;
    };
    std::vector<const IndexedRoom*> room_of;
    room_of.reserve(room_count);
    index->keys.reserve(room_count);
    index->ids.reserve(room_count);
    const auto node_of = [&](const RoomKey& key) {
        const auto [found, added] =
            index->ids.try_emplace(key, static_cast<std::uint32_t>(index->keys.size()));
        if (added) {
            index->keys.push_back(key);
            index->node_area.push_back(slot_of(key.area_id));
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
    index->first_edge.reserve(rooms + 1);
    for (std::size_t n = 0; n < rooms; ++n) {
        index->first_edge.push_back(static_cast<std::uint32_t>(index->edges.size()));
        const map::AreaId& area = index->keys[n].area_id;
        for (const IndexedExit& exit : room_of[n]->exits) {
            if (!exit.to_area_id || !exit.to_room_number) continue;
            // A negative weight would let a cycle lower a cost for ever.
            const float weight = exit.weight < 0.0F ? 0.0F : exit.weight;
            std::uint32_t to = node_of({*exit.to_area_id, *exit.to_room_number});
            // Only an edge into another area can lead where the search may not go.
            if (*exit.to_area_id != area) to |= Edge::kEntersArea;
            index->edges.push_back(
                {to, own.contains(*exit.to_area_id) ? weight : kSharedAreaCostFactor * weight});
        }
    }
    // Rooms an exit names but no area holds lead nowhere.
    index->first_edge.resize(index->keys.size() + 1,
                             static_cast<std::uint32_t>(index->edges.size()));
    if (!add_bounds(*index, abandoned)) return nullptr;
    return index;
}

namespace {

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
    if (before.id != after.id || area_is_own(before) != area_is_own(after)) return false;
    // Only the rooms the two versions do not share are looked at.
    bool same = true;
    RoomsByNumber::diff(before.rooms_by_number, after.rooms_by_number,
                        [&same](RoomNumber, const SharedRoom* old, const SharedRoom* now) {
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

std::shared_ptr<const RouteIndex> snapshot_route_index(const MapperSnapshot& snapshot) {
    if (!snapshot.routes) return nullptr;
    if (auto ready = snapshot.routes->ready()) return ready;
    if (!snapshot.routes->claim()) return nullptr;
    std::weak_ptr<RouteCell> cell = snapshot.routes;
    boost::asio::post(
        route_pool(), [cell = std::move(cell), areas = snapshot.areas, own = snapshot.own_areas] {
            // Areas a later write replaced need no index: their snapshots are gone.
            auto index = route_index_build(areas, own, [&cell] { return cell.expired(); });
            const auto target = cell.lock();
            if (index && target) target->set(std::move(index));
        });
    return nullptr;
}

std::shared_ptr<const RouteIndex> snapshot_route_index_now(const MapperSnapshot& snapshot) {
    if (!snapshot.routes) return nullptr;
    if (auto ready = snapshot.routes->ready()) return ready;
    auto index = route_index_build(snapshot.areas, snapshot.own_areas);
    snapshot.routes->set(index);
    return index;
}

} // namespace tarvex_cloud::mapper
