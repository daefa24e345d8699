/*
 * Finds the cheapest way through the rooms of a snapshot with Dijkstra's algorithm. The public
 * functions differ mainly in the test that ends the search and in the target area they let it
 * enter; one returns the whole route, the others just its last room. Rooms are discovered from
 * exits as the search goes, each with one entry holding its best known cost and the entry it came
 * from. A cheaper way queues the room again, and the outdated queue item is skipped when it comes
 * up.
 */
#include "mapper/path_search.hpp"

#include "map/tag.hpp"

#include <queue>

#include <algorithm>
#include <cmath>

namespace tarvex_cloud::mapper {
namespace {

// A shared area's exits cost more, so routes keep to the user's own map where they can.
constexpr float kSharedAreaCostFactor = 4.0F;

// NaN sorts above every number and equal to another NaN.
bool cost_less(float a, float b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

struct Entry {
    RoomKey node;
    std::size_t parent = 0;
    float cost = 0;
};

struct Queued {
    float cost;
    std::size_t entry;
};

struct LaterFirst {
    // `std::priority_queue` puts the greatest item on top, so the arguments are swapped to get the
    // lowest cost first.
    bool operator()(const Queued& a, const Queued& b) const { return cost_less(b.cost, a.cost); }
};

struct Edge {
    RoomKey to;
    float cost;
};

class Search {
public:
    Search(const MapperSnapshot& snapshot, const RoomKey& start,
           std::optional<map::AreaId> target_area)
        : snapshot_(snapshot), start_area_(start.area_id), target_area_(target_area) {
        // The start is entry 0 and its own parent, which is where `route_to` stops walking back.
        entries_.push_back({start, 0, 0.0F});
        index_.emplace(start, 0);
        queue_.push({0.0F, 0});
    }

    // The entry of the first node popped that `stop` accepts, or none.
    template <typename Stop> std::optional<std::size_t> run(Stop stop) {
        std::vector<Edge> edges;
        while (!queue_.empty()) {
            const Queued popped = queue_.top();
            queue_.pop();
            const Entry& entry = entries_[popped.entry];
            if (stop(entry.node)) return popped.entry;
            // Say a room was queued at 8 and then lowered to 5: the item at 5 is popped and
            // expanded first, and the one at 8 arrives here with 5 < 8 and is dropped.
            if (cost_less(entry.cost, popped.cost)) continue; // stale
            const RoomKey node = entry.node;
            successors(node, edges);
            for (const Edge& edge : edges) {
                // `relax` can grow `entries_` and so invalidate `entry`; the loop therefore works
                // from the copies in `popped`.
                relax(popped.entry, edge.to, popped.cost + edge.cost);
            }
        }
        return std::nullopt;
    }

    [[nodiscard]] std::vector<RoomKey> route_to(std::size_t entry) const {
        std::vector<RoomKey> route;
        for (;;) {
            route.push_back(entries_[entry].node);
            if (entry == 0) break;
            entry = entries_[entry].parent;
        }
        std::ranges::reverse(route);
        return route;
    }

private:
    bool may_enter(const map::AreaId& area) const {
        // The start and target areas stay open even when disabled or scoped out; any other hidden
        // area is closed, also for passing through.
        if (area == start_area_ || area == target_area_) return true;
        return !snapshot_area_disabled(snapshot_, area);
    }

    void successors(const RoomKey& node, std::vector<Edge>& edges) const {
        edges.clear();
        const auto room = snapshot_.rooms_by_key.find(node);
        // A room known only as an exit's target has no exits to follow, but a path can still end
        // there.
        if (room == snapshot_.rooms_by_key.end()) return;
        edges.reserve(4);
        for (const IndexedExit& exit : room->second->exits) {
            if (!exit.to_area_id || !exit.to_room_number) continue;
            if (!may_enter(*exit.to_area_id)) continue;
            // A negative weight would let a cycle lower a cost for ever.
            const float weight = exit.weight < 0.0F ? 0.0F : exit.weight;
            // The factor goes by the area the exit leads into. At weight 1, one exit into a shared
            // area costs 4, so three exits within own areas (3) win over it.
            const bool own = snapshot_.own_areas.contains(*exit.to_area_id);
            edges.push_back({{*exit.to_area_id, *exit.to_room_number},
                             own ? weight : kSharedAreaCostFactor * weight});
        }
    }

    void relax(std::size_t from, const RoomKey& to, float cost) {
        const auto [found, inserted] = index_.try_emplace(to, entries_.size());
        if (inserted) {
            entries_.push_back({to, from, cost});
            queue_.push({cost, found->second});
            return;
        }
        Entry& known = entries_[found->second];
        // Equal costs keep the earlier parent, and a NaN never replaces another NaN, so such a
        // room is not queued over and over.
        if (!cost_less(cost, known.cost)) return;
        known.parent = from;
        known.cost = cost;
        queue_.push({cost, found->second});
    }

    const MapperSnapshot& snapshot_;
    map::AreaId start_area_;
    std::optional<map::AreaId> target_area_;
    std::vector<Entry> entries_;
    boost::unordered_flat_map<RoomKey, std::size_t, RoomKeyHash> index_;
    std::priority_queue<Queued, std::vector<Queued>, LaterFirst> queue_;
};

std::vector<std::string> normalized_tags(std::span<const std::string> tags) {
    std::vector<std::string> normalized;
    for (const std::string& tag : tags) {
        std::string text = map::normalize_tag(tag);
        if (!text.empty()) normalized.push_back(std::move(text));
    }
    return normalized;
}

} // namespace

std::optional<std::vector<RoomKey>> mapper_find_path(const MapperSnapshot& snapshot,
                                                     const RoomKey& start, const RoomKey& target) {
    Search search(snapshot, start, target.area_id);
    const auto found = search.run([&target](const RoomKey& node) { return node == target; });
    if (!found) return std::nullopt;
    return search.route_to(*found);
}

std::optional<RoomKey> mapper_find_nearest_tagged(const MapperSnapshot& snapshot,
                                                  const RoomKey& start,
                                                  std::span<const std::string> all,
                                                  std::span<const std::string> none) {
    const std::vector<std::string> wanted = normalized_tags(all);
    const std::vector<std::string> refused = normalized_tags(none);
    // Without this every loaded room would pass and a loaded start would itself be the answer;
    // tags that normalize to nothing count as not given.
    if (wanted.empty() && refused.empty()) return std::nullopt;
    const auto passes = [&](const RoomKey& node) {
        const auto room = snapshot.rooms_by_key.find(node);
        if (room == snapshot.rooms_by_key.end()) return false;
        const std::set<std::string>& tags = room->second->tags;
        return std::ranges::all_of(wanted,
                                   [&tags](const auto& tag) { return tags.contains(tag); }) &&
               std::ranges::none_of(refused,
                                    [&tags](const auto& tag) { return tags.contains(tag); });
    };
    Search search(snapshot, start, std::nullopt);
    const auto found = search.run(passes);
    if (!found) return std::nullopt;
    return search.route_to(*found).back();
}

} // namespace tarvex_cloud::mapper

namespace tarvex_cloud::mapper {

std::optional<RoomKey> mapper_find_nearest_in_area(const MapperSnapshot& snapshot,
                                                   const RoomKey& start, const map::AreaId& area) {
    const auto in_area = [&](const RoomKey& node) {
        return node.area_id == area && snapshot.rooms_by_key.contains(node);
    };
    // Passing `area` lets the search enter it even when it is hidden; a start already inside and
    // loaded is itself the answer.
    Search search(snapshot, start, area);
    const auto found = search.run(in_area);
    if (!found) return std::nullopt;
    return search.route_to(*found).back();
}

} // namespace tarvex_cloud::mapper
