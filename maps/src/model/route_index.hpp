#pragma once

#include "model/chunked_vector.hpp"
#include "model/mapper_snapshot.hpp"
#include "model/route_cell.hpp"

#include <boost/unordered/unordered_flat_map.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tarvex_platform::threads {
class NamedThreadPool;
}

namespace tarvex_maps::model {

/// Calls `work(i)` for every `i` below `count`, side by side where it can, and returns once
/// every call has ended. Empty: the calls are made in turn on the calling thread.
using SpreadWork =
    std::function<void(std::size_t count, const std::function<void(std::size_t)>& work)>;

namespace map = tarvex_cloud::map;

/// A big array in fixed chunks that copies share: a copy costs one count per chunk, a change
/// copies the one chunk it falls in, and a read is two steps (the chunk, then the item).
template <typename T, std::size_t kChunk> class ChunkArray {
public:
    ChunkArray() = default;
    explicit ChunkArray(const std::vector<T>& items) : size_(items.size()) {
        chunks_.reserve((items.size() + kChunk - 1) / kChunk);
        for (std::size_t start = 0; start < items.size(); start += kChunk) {
            auto chunk = std::make_shared<Chunk>();
            std::copy(items.begin() + static_cast<std::ptrdiff_t>(start),
                      items.begin() +
                          static_cast<std::ptrdiff_t>(std::min(items.size(), start + kChunk)),
                      chunk->begin());
            chunks_.push_back(std::move(chunk));
        }
    }

    [[nodiscard]] std::size_t size() const { return size_; }
    const T& operator[](std::size_t i) const { return (*chunks_[i / kChunk])[i % kChunk]; }

    /// The item at `i`, for a change: its chunk copied first when a copy shares it.
    T& change(std::size_t i) { return owned_copy(chunks_[i / kChunk])[i % kChunk]; }

    void push_back(const T& item) {
        if (size_ % kChunk == 0) chunks_.push_back(std::make_shared<Chunk>());
        ++size_;
        change(size_ - 1) = item;
    }

    [[nodiscard]] std::size_t bytes() const {
        return chunks_.capacity() * sizeof(chunks_[0]) + chunks_.size() * sizeof(Chunk);
    }

private:
    using Chunk = std::array<T, kChunk>;
    std::vector<std::shared_ptr<Chunk>> chunks_;
    std::size_t size_ = 0;
};

/// The route graph of one set of loaded areas, numbered densely, with each room's costs to
/// and from a few landmark rooms: the lower bounds of a goal-directed search. Every room and
/// every room an exit names is a node; an edge costs what the search pays for it. Made for
/// one snapshot's areas and never changed: a later snapshot's index is derived from it (the
/// copies share all they do not change).
struct RouteIndex {
    static constexpr std::size_t kLandmarks = 8;

    /// A room's costs to and from each landmark (infinity when there is no route), over every
    /// exit whether or not its area is hidden. They need not be the exact costs: every edge
    /// x -> y of cost c keeps to(x) <= c + to(y) and from(y) <= from(x) + c, which is what
    /// makes them lower bounds. One cache line.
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

    /// A node's edges: `count` edges of a pool from `first`.
    struct EdgeRange {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };

    using NodeIds = boost::unordered_flat_map<map::RoomKey, std::uint32_t, RoomKeyHash>;

    ChunkArray<map::RoomKey, 1024> keys;
    /// The nodes of the build; `added_ids` those derived indexes added since.
    std::shared_ptr<const NodeIds> ids;
    PersistentMap<map::RoomKey, std::uint32_t, RoomKeyHash, std::equal_to<>> added_ids;
    /// The place of each node's area in `areas`.
    ChunkArray<std::uint32_t, 4096> node_area;
    std::shared_ptr<const std::vector<map::AreaId>> areas;
    /// Each node's edges in exit order, and each node's edges into it (their `to` naming the
    /// edge's start), in pools a derived index adds to.
    ChunkArray<EdgeRange, 2048> out;
    ChunkArray<Edge, 2048> edges;
    ChunkArray<EdgeRange, 2048> in;
    ChunkArray<Edge, 2048> reverse_edges;
    ChunkArray<Bounds, 256> bounds;
    /// The landmarks whose costs to (and from) still bound every room: a write whose repair
    /// would touch too many rooms drops that landmark's side instead.
    std::uint32_t valid_to = (1U << kLandmarks) - 1;
    std::uint32_t valid_from = (1U << kLandmarks) - 1;

    [[nodiscard]] std::optional<std::uint32_t> node_of(const map::RoomKey& key) const;
    [[nodiscard]] std::size_t node_count() const { return keys.size(); }
};

/// The index of `areas`, `own` naming the areas whose exits cost their plain weight; null
/// once `abandoned` answers true (asked between the landmarks' walks). Each landmark's two
/// walks go through `spread`.
[[nodiscard]] std::shared_ptr<const RouteIndex>
route_index_build(const AreaMap& areas, const AreaSet& own,
                  const std::function<bool()>& abandoned = {}, const SpreadWork& spread = {});

/// The index of `after` made from `base`, the index of `before`, changing only the rooms the
/// two area maps do not share; null when areas came or went or changed owner, or too many
/// rooms changed (then a whole build is cheaper). Costs follow the rooms written.
[[nodiscard]] std::shared_ptr<const RouteIndex> route_index_derive(const RouteIndex& base,
                                                                   const AreaMap& before,
                                                                   const AreaMap& after,
                                                                   const AreaSet& own);

/// The snapshot's route index when it is ready or derived at once from an earlier one;
/// otherwise starts building it in the background (once per cell, on a thread of the index's
/// own, spreading through `spread`) and answers null.
[[nodiscard]] std::shared_ptr<const RouteIndex> snapshot_route_index(const MapperSnapshot& snapshot,
                                                                     const SpreadWork& spread = {});

/// Starts building the snapshot's route index on `pool`, unless it is there or on its way;
/// for a snapshot whose first search is yet to come (a load's). Never waits.
void snapshot_route_index_start(const MapperSnapshot& snapshot,
                                tarvex_platform::threads::NamedThreadPool& pool,
                                const SpreadWork& spread = {});

/// The snapshot's route index, built on this thread when it is not ready (tests, benchmarks).
[[nodiscard]] std::shared_ptr<const RouteIndex>
snapshot_route_index_now(const MapperSnapshot& snapshot, const SpreadWork& spread = {});

} // namespace tarvex_maps::model
