#pragma once

#include "mapper/area_index.hpp"
#include "uuid/uuid_hash.hpp"

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_cloud::mapper {

using tarvex_platform::uuid::UuidHash;

struct RoomKeyHash {
    using is_avalanching = std::true_type;
    std::size_t operator()(const RoomKey& key) const noexcept {
        return UuidHash{}(key.area_id) ^
               (static_cast<std::size_t>(static_cast<std::uint32_t>(key.room_number)) *
                0x9e3779b97f4a7c15ULL);
    }
};

/// Hashes texts and text views alike, so lookups by a view build no string.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
        return std::hash<std::string_view>{}(text);
    }
};

/// The key of the searches by text and visible exits.
struct TextAndExits {
    std::uint16_t visible_exits = 0;
    std::string text;

    friend bool operator==(const TextAndExits&, const TextAndExits&) = default;
};

struct TextAndExitsView {
    std::uint16_t visible_exits = 0;
    std::string_view text;
};

struct TextAndExitsHash {
    using is_transparent = void;
    std::size_t operator()(const TextAndExits& key) const noexcept {
        return (*this)(TextAndExitsView{key.visible_exits, key.text});
    }
    std::size_t operator()(const TextAndExitsView& key) const noexcept {
        return TextHash{}(key.text) ^ (std::size_t{key.visible_exits} * 0x9e3779b97f4a7c15ULL);
    }
};

struct TextAndExitsEqual {
    using is_transparent = void;
    template <typename A, typename B> bool operator()(const A& a, const B& b) const noexcept {
        return a.visible_exits == b.visible_exits && std::string_view(a.text) == b.text;
    }
};

/// A room with its area, as the room searches list it.
struct AreaRoom {
    map::AreaId area_id;
    SharedRoom room;
};

using AreaMap = boost::unordered_flat_map<map::AreaId, SharedAreaIndex, UuidHash>;
using AreaSet = boost::unordered_flat_set<map::AreaId, UuidHash>;
using SharedAreaSet = std::shared_ptr<const AreaSet>;
using RoomList = std::vector<AreaRoom>;
template <typename Value>
using TextMap = boost::unordered_flat_map<std::string, Value, TextHash, std::equal_to<>>;

/// Everything the session's map holds at one moment. Never changed once published: every
/// write publishes a new one sharing all it did not change, so a reader may keep one as long
/// as it likes on any thread.
///
/// The room lists and `room_by_external_id` cover only areas that are neither disabled nor
/// scoped out, each list with the rooms of own areas first; `rooms_by_key` and `own_areas`
/// cover every loaded area.
struct MapperSnapshot {
    /// Every loaded area, inactive ones included.
    AreaMap areas;
    boost::unordered_flat_map<TextAndExits, RoomList, TextAndExitsHash, TextAndExitsEqual>
        rooms_by_text_and_exits;
    /// By `search_text`.
    TextMap<RoomList> rooms_by_text;
    TextMap<RoomList> rooms_by_title;
    TextMap<RoomList> rooms_by_description;
    /// One room per external id, a room of an own area preferred.
    TextMap<RoomKey> room_by_external_id;
    /// External ids of the rooms of scoped-out areas.
    TextMap<RoomKey> foreign_room_by_external_id;
    boost::unordered_flat_map<RoomKey, SharedRoom, RoomKeyHash> rooms_by_key;
    /// Loaded areas without an access record or whose record makes the user the owner.
    AreaSet own_areas;
    /// Areas the user switched off.
    SharedAreaSet disabled_areas;
    /// Atlases, and areas, assigned to other servers only.
    SharedAreaSet scoped_out_atlases;
    SharedAreaSet scoped_out_areas;
};

using SharedSnapshot = std::shared_ptr<const MapperSnapshot>;

/// The snapshot of `areas` under the three sets, all its search maps derived.
[[nodiscard]] MapperSnapshot snapshot_build(AreaMap areas, SharedAreaSet disabled_areas,
                                            SharedAreaSet scoped_out_atlases,
                                            SharedAreaSet scoped_out_areas);

/// `current` with the area `id` replaced by `index` (or added).
[[nodiscard]] MapperSnapshot mapper_commit(const MapperSnapshot& current, const map::AreaId& id,
                                           SharedAreaIndex index);
/// `current` without the area `id`; equal to it when the area is not loaded.
[[nodiscard]] MapperSnapshot snapshot_without_area(const MapperSnapshot& current,
                                                   const map::AreaId& id);
/// `current` under another disabled set.
[[nodiscard]] MapperSnapshot snapshot_with_disabled(const MapperSnapshot& current,
                                                    SharedAreaSet disabled_areas);

/// Whether `id` names a scoped-out area, or `index` is filed in a scoped-out atlas.
[[nodiscard]] bool area_scoped_out(const AreaSet& scoped_out_atlases,
                                   const AreaSet& scoped_out_areas, const map::AreaId& id,
                                   const AreaIndex& index);

/// Whether the area is hidden from this session: disabled, scoped out, or filed in a
/// scoped-out atlas (only a loaded area has an atlas to tell).
[[nodiscard]] bool snapshot_area_disabled(const MapperSnapshot& snapshot, const map::AreaId& id);

/// A shared empty id set.
[[nodiscard]] SharedAreaSet empty_area_set();

} // namespace tarvex_cloud::mapper
