/*
 * Finds cheapest routes between rooms and the nearest room that passes a test. With a route index,
 * a route request runs a goal-directed search over integer node numbers; otherwise it runs a plain
 * cheapest-first search over room keys, which the two nearest-room lookups also use. Both searches
 * start with one queued room, pop the cheapest candidate, relax its exits and rebuild the route by
 * following parent links backwards. A cheaper cost queues a room again instead of changing its
 * queued item, so outdated items are recognised and skipped when popped. Areas the snapshot
 * reports as disabled are closed, except the start's and any requested target's.
 */
#include "mapper/path_search.hpp"

#include "map/tag.hpp"
#include "storage/blocking_job.hpp"

#include <queue>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tarvex_maps::mapper {

namespace map = tarvex_cloud::map;
namespace {

// A shared area's exits cost more, so routes keep to the user's own map where they can.
constexpr float kSharedAreaCostFactor = 4.0F;

// NaN sorts above every number and equal to another NaN.
bool cost_less(float a, float b) {
    // The order of these tests keeps this a valid ordering for a heap: cost_less(5, NaN) is true,
    // while cost_less(NaN, 5) and cost_less(NaN, NaN) are false. Any number therefore replaces a
    // NaN cost, and a NaN never replaces anything, so it cannot keep a room being queued again.
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

// Best known way to a room: `parent` is a position in `entries_`, not a pointer, because the
// vector moves its elements as it grows. Entry 0 is the start and is its own parent.
struct Entry {
    map::RoomKey node;
    std::size_t parent = 0;
    float cost = 0;
};

// Carries the cost as it was when queued; comparing it with the entry's current cost shows whether
// the item is outdated.
struct Queued {
    float cost;
    std::size_t entry;
};

// std::priority_queue keeps the greatest element on top, so the arguments are swapped to bring the
// lowest cost there.
struct LaterFirst {
    bool operator()(const Queued& a, const Queued& b) const { return cost_less(b.cost, a.cost); }
};

struct Edge {
    map::RoomKey to;
    float cost;
};

// Cheapest-first search that works from room keys alone and stops at the first popped room a
// caller's test accepts. One object serves one search: the constructor queues the start, and `run`
// uses up the queue. It holds the snapshot by reference, so the snapshot must outlive it.
class Search {
public:
    Search(const model::MapperSnapshot& snapshot, const map::RoomKey& start,
           std::optional<map::AreaId> target_area)
        : snapshot_(snapshot), start_area_(start.area_id), target_area_(target_area) {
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
            // Testing on pop rather than on discovery makes the result the cheapest match. The
            // test can come before the stale check because a room's cheaper item is popped first
            // and would already have ended the search. The start is tested too, at cost 0.
            if (stop(entry.node)) return popped.entry;
            // A room queued at 7 and later improved to 5 has two items; the one with 7 comes out
            // second, finds 5 in the entry and is dropped.
            if (cost_less(entry.cost, popped.cost)) continue; // stale
            ++expanded_;
            // A copy, since `relax` may append to `entries_` and leave `entry` dangling. Nothing
            // below may use `entry`.
            const map::RoomKey node = entry.node;
            successors(node, edges);
            for (const Edge& edge : edges) {
                relax(popped.entry, edge.to, popped.cost + edge.cost);
            }
        }
        return std::nullopt;
    }

    [[nodiscard]] std::vector<map::RoomKey> route_to(std::size_t entry) const {
        std::vector<map::RoomKey> route;
        for (;;) {
            route.push_back(entries_[entry].node);
            // Entry 0 ends the walk. Its cost is 0 and edge costs are never below 0, so `relax`
            // cannot give the start another parent.
            if (entry == 0) break;
            entry = entries_[entry].parent;
        }
        std::ranges::reverse(route);
        return route;
    }

    [[nodiscard]] std::size_t expanded() const { return expanded_; }

private:
    bool may_enter(const map::AreaId& area) const {
        // With no target area the second comparison is false for every area, so only the start's
        // area is exempt from the disabled check.
        if (area == start_area_ || area == target_area_) return true;
        return !model::snapshot_area_disabled(snapshot_, area);
    }

    void successors(const map::RoomKey& node, std::vector<Edge>& edges) const {
        edges.clear();
        const model::IndexedRoom* const* room = snapshot_.rooms_by_key.get(node);
        // An exit may name a room the snapshot does not hold. Such a room can be reached and end a
        // route, but has no exits to follow.
        if (room == nullptr) return;
        edges.reserve(4);
        for (const model::IndexedExit& exit : (*room)->exits) {
            if (!exit.to_area_id || !exit.to_room_number) continue;
            if (!may_enter(*exit.to_area_id)) continue;
            // A negative weight would let a cycle lower a cost for ever.
            const float weight = exit.weight < 0.0F ? 0.0F : exit.weight;
            const bool own = snapshot_.own_areas.contains(*exit.to_area_id);
            // The factor depends on the area being entered: an exit of weight 2 costs 2 into an
            // own area and 8 into another one.
            edges.push_back({{*exit.to_area_id, *exit.to_room_number},
                             own ? weight : kSharedAreaCostFactor * weight});
        }
    }

    void relax(std::size_t from, const map::RoomKey& to, float cost) {
        // The new position is taken before the push below, so it is exactly where the entry will
        // land. Insertion and push must stay paired or `index_` and `entries_` drift apart.
        const auto [found, inserted] = index_.try_emplace(to, entries_.size());
        if (inserted) {
            entries_.push_back({to, from, cost});
            queue_.push({cost, found->second});
            return;
        }
        Entry& known = entries_[found->second];
        // Strictly cheaper only: at equal cost the first parent found stays, and cycles of
        // zero-weight exits come to an end.
        if (!cost_less(cost, known.cost)) return;
        known.parent = from;
        known.cost = cost;
        queue_.push({cost, found->second});
    }

    const model::MapperSnapshot& snapshot_;
    map::AreaId start_area_;
    std::optional<map::AreaId> target_area_;
    std::vector<Entry> entries_;
    boost::unordered_flat_map<map::RoomKey, std::size_t, model::RoomKeyHash> index_;
    std::priority_queue<Queued, std::vector<Queued>, LaterFirst> queue_;
    std::size_t expanded_ = 0;
};

// Landmark bounds are float sums made in another order than the search's; shrinking them a
// little keeps each one below the cost the search adds up.
constexpr float kBoundShrink = 1.0F - 1.0F / 4096.0F;
// Marks the start, which has no parent, and ends the walk in `route_to`; it can never serve as a
// node number.
constexpr std::uint32_t kNoParent = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kAllLandmarks = (1U << model::RouteIndex::kLandmarks) - 1;

// Search state of one index node. The other fields mean something only while `seen` equals the
// current generation; otherwise they are left over from an earlier search.
struct NodeState {
    float cost = 0;
    float bound = 0;
    std::uint32_t parent = kNoParent;
    std::uint32_t seen = 0;
};

// A cost as an integer that sorts as `cost_less` does: costs here are never below 0 (nor
// -0), and the bits of such floats rise with them, a number's bits below infinity's below
// those of what is not a number.
std::uint32_t cost_order(float cost) { return std::bit_cast<std::uint32_t>(cost); }

struct AimedQueued {
    /// The estimate's order, then the cost's: the lower estimate first, then the cheaper room,
    /// so of routes that cost the same the one the plain search reaches first wins.
    std::uint64_t order;
    // A node number of the route index, used directly as a position in `nodes`.
    std::uint32_t node;

    [[nodiscard]] float cost() const {
        // The cast keeps the low 32 bits, which hold the cost; the estimate sits in the high 32.
        return std::bit_cast<float>(static_cast<std::uint32_t>(order));
    }
};

// Whether `a` is popped after `b`.
struct AimedLater {
    bool operator()(const AimedQueued& a, const AimedQueued& b) const { return a.order > b.order; }
};

// Per thread, reused from search to search: a generation mark tells this search's nodes.
struct AimedWork {
    std::vector<NodeState> nodes;
    std::vector<AimedQueued> queue;
    // Per area: -1 not asked yet, 0 closed, 1 open.
    std::vector<std::int8_t> enterable;
    std::uint32_t generation = 0;

    void reset(std::size_t node_count, std::size_t area_count) {
        if (nodes.size() < node_count) {
            // Growing clears every mark, so counting can restart at 0. A smaller map leaves the
            // vector as it is and uses only its front part.
            nodes.assign(node_count, NodeState{});
            generation = 0;
        }
        // Raising the generation disowns all old states without touching them. When the counter
        // wraps to 0 the marks must be cleared, or a state from a much earlier search could carry
        // a matching number; 0 itself stays reserved for never seen.
        if (++generation == 0) {
            for (NodeState& node : nodes) {
                node.seen = 0;
            }
            generation = 1;
        }
        queue.clear();
        enterable.assign(area_count, -1);
    }
};

// A* over the route index, each room's lower bound the best of its landmark triangle bounds.
class AimedSearch {
public:
    AimedSearch(const model::MapperSnapshot& snapshot, const model::RouteIndex& index,
                const map::RoomKey& start, const map::RoomKey& target, AimedWork& work)
        : snapshot_(snapshot), index_(index), start_(start), target_(target), work_(work) {}

    std::optional<std::vector<map::RoomKey>> run(std::size_t& expanded) {
        const auto start = index_.node_of(start_);
        const auto target = index_.node_of(target_);
        // Neither a room nor named by any exit: nothing leads there, or away.
        if (!start || !target) return std::nullopt;
        const std::uint32_t goal = *target;
        goal_bounds_ = index_.bounds[goal];
        work_.reset(index_.node_count(), index_.areas->size());
        // An infinite bound at the start already proves there is no route, so nothing is expanded.
        if (!reach(*start, 0.0F, kNoParent)) return std::nullopt;
        while (!work_.queue.empty()) {
            std::ranges::pop_heap(work_.queue, AimedLater{});
            const AimedQueued popped = work_.queue.back();
            work_.queue.pop_back();
            // The goal's own bound is 0, so its estimate is its real cost. Every other queued
            // estimate is at least as high by then, which is why the first pop of the goal settles
            // the route.
            if (popped.node == goal) return route_to(goal);
            const float cost = popped.cost();
            if (cost_less(work_.nodes[popped.node].cost, cost)) continue; // stale
            ++expanded;
            const model::RouteIndex::EdgeRange range = index_.out[popped.node];
            const std::uint32_t first = range.first;
            const std::uint32_t end = range.first + range.count;
            // The neighbours' states and bounds lie anywhere in memory: fetch them together.
            for (std::uint32_t e = first; e < end; ++e) {
                const std::uint32_t to = index_.edges[e].to();
                __builtin_prefetch(&work_.nodes[to]);
                __builtin_prefetch(&index_.bounds[to]);
            }
            for (std::uint32_t e = first; e < end; ++e) {
                const model::RouteIndex::Edge& edge = index_.edges[e];
                const std::uint32_t to = edge.to();
                // Only edges flagged as entering an area need the check; the others skip the
                // lookup.
                if (edge.enters_area() && !may_enter(index_.node_area[to])) continue;
                reach(to, cost + edge.cost, popped.node);
            }
        }
        return std::nullopt;
    }

private:
    // Records `cost` for `node` when it is the first or a cheaper one; false when the node
    // cannot lead to the target at all.
    bool reach(std::uint32_t node, float cost, std::uint32_t parent) {
        NodeState& state = work_.nodes[node];
        if (state.seen != work_.generation) {
            // The bound depends only on the node and the goal, so it is computed once per search;
            // the cheaper branch below keeps it and replaces cost and parent.
            state = {cost, bound(node), parent, work_.generation};
        } else if (cost_less(cost, state.cost)) {
            state.cost = cost;
            state.parent = parent;
        } else {
            return true;
        }
        if (std::isinf(state.bound)) return false;
        // With cost 2 and bound 3 the high half holds the bits of 5.0 and the low half those of
        // 2.0. Comparing the whole integers orders by estimate, then by cost.
        work_.queue.push_back(
            {(std::uint64_t{cost_order(cost + state.bound)} << 32) | cost_order(cost), node});
        std::ranges::push_heap(work_.queue, AimedLater{});
        return true;
    }

    // Infinity when some landmark shows the target out of reach. A difference of two
    // infinities is not a number and compares false, so it bounds nothing.
    [[nodiscard]] float bound(std::uint32_t node) const {
        const model::RouteIndex::Bounds& costs = index_.bounds[node];
        float best = 0;
        const bool all_valid =
            index_.valid_to == kAllLandmarks && index_.valid_from == kAllLandmarks;
        for (std::size_t k = 0; k < model::RouteIndex::kLandmarks; ++k) {
            const std::uint32_t bit = 1U << k;
            // Going from the room to the landmark costs no more than going by way of the target.
            // If the room is 10 from the landmark and the target 4, the target is at least 6 away.
            // The test below starts from 0, so negative differences are ignored.
            const float to_landmark = costs.to_landmark[k] - goal_bounds_.to_landmark[k];
            if (to_landmark > best && (all_valid || (index_.valid_to & bit) != 0)) {
                best = to_landmark;
            }
            // The same argument from the landmark outwards: if it reaches the target at 9 and this
            // room at 2, the rest costs at least 7.
            const float from_landmark = goal_bounds_.from_landmark[k] - costs.from_landmark[k];
            if (from_landmark > best && (all_valid || (index_.valid_from & bit) != 0)) {
                best = from_landmark;
            }
        }
        return best * kBoundShrink;
    }

    bool may_enter(std::uint32_t area) {
        // A reference into the cache, so the answer worked out below is stored for the area's
        // later edges.
        std::int8_t& known = work_.enterable[area];
        if (known < 0) {
            const map::AreaId& id = (*index_.areas)[area];
            known = id == start_.area_id || id == target_.area_id ||
                    !model::snapshot_area_disabled(snapshot_, id);
        }
        return known != 0;
    }

    [[nodiscard]] std::vector<map::RoomKey> route_to(std::uint32_t node) const {
        std::vector<map::RoomKey> route;
        for (; node != kNoParent; node = work_.nodes[node].parent) {
            route.push_back(index_.keys[node]);
        }
        std::ranges::reverse(route);
        return route;
    }

    const model::MapperSnapshot& snapshot_;
    const model::RouteIndex& index_;
    // Both keys are held by reference and must outlive the search object.
    const map::RoomKey& start_;
    const map::RoomKey& target_;
    AimedWork& work_;
    model::RouteIndex::Bounds goal_bounds_{};
};

// Tags that normalize to nothing are dropped, so the result can be shorter than the input or
// empty.
std::vector<std::string> normalized_tags(std::span<const std::string> tags) {
    std::vector<std::string> normalized;
    for (const std::string& tag : tags) {
        std::string text = map::normalize_tag(tag);
        if (!text.empty()) normalized.push_back(std::move(text));
    }
    return normalized;
}

} // namespace

std::optional<std::vector<map::RoomKey>> mapper_find_path(const model::MapperSnapshot& snapshot,
                                                          const map::RoomKey& start,
                                                          const map::RoomKey& target) {
    PathSearchStats stats;
    // Held in a local so the index stays alive while the search uses the raw pointer.
    const std::shared_ptr<const model::RouteIndex> index =
        model::snapshot_route_index(snapshot, tarvex_maps::storage::spread_over_pool);
    return mapper_find_path_counted(snapshot, start, target, stats, index.get());
}

std::optional<std::vector<map::RoomKey>>
mapper_find_path_counted(const model::MapperSnapshot& snapshot, const map::RoomKey& start,
                         const map::RoomKey& target, PathSearchStats& stats,
                         const model::RouteIndex* index) {
    // Answered without consulting the snapshot, so even a room it does not hold gets a one-room
    // route, and the stats stay untouched.
    if (start == target) return std::vector<map::RoomKey>{start};
    if (index != nullptr) {
        stats.used_route_index = true;
        // Keeps its buffers between calls on the same thread, so a search must finish before
        // another one starts on that thread.
        thread_local AimedWork work;
        return AimedSearch(snapshot, *index, start, target, work).run(stats.rooms_expanded);
    }
    Search search(snapshot, start, target.area_id);
    const auto found = search.run([&target](const map::RoomKey& node) { return node == target; });
    // Added to the caller's count, not assigned, so one stats object can total several searches.
    stats.rooms_expanded += search.expanded();
    if (!found) return std::nullopt;
    return search.route_to(*found);
}

std::optional<map::RoomKey> mapper_find_nearest_tagged(const model::MapperSnapshot& snapshot,
                                                       const map::RoomKey& start,
                                                       std::span<const std::string> all,
                                                       std::span<const std::string> none) {
    const std::vector<std::string> wanted = normalized_tags(all);
    const std::vector<std::string> refused = normalized_tags(none);
    // With no condition left every known room would match, so the answer is none rather than the
    // start.
    if (wanted.empty() && refused.empty()) return std::nullopt;
    const auto passes = [&](const map::RoomKey& node) {
        const model::IndexedRoom* const* room = snapshot.rooms_by_key.get(node);
        // A room missing from the snapshot has no tags to test; without this it would pass
        // whenever only refused tags were given.
        if (room == nullptr) return false;
        const std::set<std::string>& tags = (*room)->tags();
        return std::ranges::all_of(wanted,
                                   [&tags](const auto& tag) { return tags.contains(tag); }) &&
               std::ranges::none_of(refused,
                                    [&tags](const auto& tag) { return tags.contains(tag); });
    };
    // No target area, so a match inside a disabled area is found only if that is the start's area.
    Search search(snapshot, start, std::nullopt);
    const auto found = search.run(passes);
    if (!found) return std::nullopt;
    return search.route_to(*found).back();
}

} // namespace tarvex_maps::mapper

namespace tarvex_maps::mapper {

std::optional<map::RoomKey> mapper_find_nearest_in_area(const model::MapperSnapshot& snapshot,
                                                        const map::RoomKey& start,
                                                        const map::AreaId& area) {
    const auto in_area = [&](const map::RoomKey& node) {
        // Exits can lead to keys the snapshot lacks; those are passed over and the search goes on
        // to a room that exists. A start already in the area is returned itself.
        return node.area_id == area && snapshot.rooms_by_key.contains(node);
    };
    // Naming the area as the target opens it even when it is disabled; other disabled areas on the
    // way stay closed.
    Search search(snapshot, start, area);
    const auto found = search.run(in_area);
    if (!found) return std::nullopt;
    return search.route_to(*found).back();
}

} // namespace tarvex_maps::mapper
