#pragma once

#include "model/mapper_snapshot.hpp"
#include "model/route_index.hpp"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvex_maps::mapper {

namespace map = tarvex_cloud::map;

/// The cheapest route from `start` to `target`, both included, over the exits that name an
/// area and a room; none when the target cannot be reached. An exit into an area the session
/// hides is not taken, unless that area holds the start or the target; an exit into an area
/// that is not the user's own costs four times its weight, and a negative weight counts as 0.
/// Of routes that cost the same, the one reached first wins. A start equal to the target is
/// the one-step route, whether or not the room exists.
///
/// Aimed at the target by the snapshot's route index once that is built (it starts building
/// on the first search of new areas); until then a plain search over the snapshot.
[[nodiscard]] std::optional<std::vector<map::RoomKey>>
mapper_find_path(const model::MapperSnapshot& snapshot, const map::RoomKey& start,
                 const map::RoomKey& target);

/// What one search did, for the benchmarks.
struct PathSearchStats {
    std::size_t rooms_expanded = 0;
    bool used_route_index = false;
};

/// `mapper_find_path`, counting its work into `stats`: aimed by `index` (the snapshot's own),
/// or a plain search when it is null.
[[nodiscard]] std::optional<std::vector<map::RoomKey>>
mapper_find_path_counted(const model::MapperSnapshot& snapshot, const map::RoomKey& start,
                         const map::RoomKey& target, PathSearchStats& stats,
                         const model::RouteIndex* index = nullptr);

/// The nearest room, by the same costs, whose tags hold every tag of `all` and none of
/// `none` (both trimmed and upper-cased first, empty ones dropped); the start room counts.
/// None when both lists are empty or no room passes.
[[nodiscard]] std::optional<map::RoomKey>
mapper_find_nearest_tagged(const model::MapperSnapshot& snapshot, const map::RoomKey& start,
                           std::span<const std::string> all, std::span<const std::string> none);

/// The nearest room of `area` by the same costs, entering `area` even when the session hides
/// it; the start room counts. None when no room of the area is reachable.
[[nodiscard]] std::optional<map::RoomKey>
mapper_find_nearest_in_area(const model::MapperSnapshot& snapshot, const map::RoomKey& start,
                            const map::AreaId& area);

} // namespace tarvex_maps::mapper
