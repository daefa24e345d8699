#pragma once

#include "model/area_index.hpp"
#include "model/area_map.hpp"
#include "model/persistent_map.hpp"
#include "model/room_key_hash.hpp"
#include "model/room_list.hpp"
#include "model/route_cell.hpp"
#include "uuid/uuid_hash.hpp"

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_maps::model {

namespace map = tarvex_cloud::map;

using tarvex_platform::uuid::UuidHash;

/// Hashes texts and text views alike, so lookups by a view build no string.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return text_hash(text); }
};

/// Which text of a room a search map keys on.
enum class RoomTextField : std::uintptr_t { Title, Description, SearchText };

/// A text of a room as the snapshot's maps key on it, in one word: the room's text block,
/// which a room the map lists holds, and which of its texts (in the pointer's low bits). The
/// block's own hash of the text serves, so neither hashing nor comparing reads the room. Look
/// them up by any text.
class RoomText {
public:
    RoomText() = default;
    RoomText(const IndexedRoom& room, RoomTextField field)
        : bits_(reinterpret_cast<std::uintptr_t>(&room.texts.block()) |
                static_cast<std::uintptr_t>(field)) {}

    [[nodiscard]] const RoomTextBlock& block() const {
        return *reinterpret_cast<const RoomTextBlock*>(bits_ & ~kFieldBits);
    }
    [[nodiscard]] RoomTextField field() const {
        return static_cast<RoomTextField>(bits_ & kFieldBits);
    }
    [[nodiscard]] std::string_view text() const {
        switch (field()) {
        case RoomTextField::Title:
            return block().title();
        case RoomTextField::Description:
            return block().description();
        case RoomTextField::SearchText:
            break;
        }
        return block().search_text();
    }
    [[nodiscard]] std::size_t hash() const {
        switch (field()) {
        case RoomTextField::Title:
            return block().title_hash;
        case RoomTextField::Description:
            return block().description_hash;
        case RoomTextField::SearchText:
            break;
        }
        return block().search_text_hash;
    }
    /// Whether this names `room`'s own block, so the key must move when that room leaves.
    [[nodiscard]] bool held_by(const IndexedRoom& room) const {
        return &block() == &room.texts.block();
    }

private:
    static constexpr std::uintptr_t kFieldBits = 3;

    std::uintptr_t bits_ = 0;
};

struct RoomTextHash {
    using is_transparent = void;
    std::size_t operator()(const RoomText& key) const noexcept { return key.hash(); }
    std::size_t operator()(std::string_view text) const noexcept { return text_hash(text); }
};

struct RoomTextEqual {
    using is_transparent = void;
    static std::string_view text(const RoomText& key) { return key.text(); }
    static std::string_view text(std::string_view text) { return text; }
    template <typename A, typename B> bool operator()(const A& a, const B& b) const noexcept {
        return text(a) == text(b);
    }
};

/// The key of the searches by text and visible exits: a room's search text, with that room's
/// visible exits.
struct TextAndExits {
    RoomText text;
    std::uint16_t visible_exits = 0;

    explicit TextAndExits(const IndexedRoom& room)
        : text(room, RoomTextField::SearchText), visible_exits(room.visible_exits) {}
};

struct TextAndExitsView {
    std::uint16_t visible_exits = 0;
    std::string_view text;
};

struct TextAndExitsHash {
    using is_transparent = void;
    static std::size_t mix(std::size_t hash, std::uint16_t visible_exits) {
        return hash ^ (std::size_t{visible_exits} * 0x9e3779b97f4a7c15ULL);
    }
    std::size_t operator()(const TextAndExits& key) const noexcept {
        return mix(key.text.hash(), key.visible_exits);
    }
    std::size_t operator()(const TextAndExitsView& key) const noexcept {
        return mix(text_hash(key.text), key.visible_exits);
    }
};

struct TextAndExitsEqual {
    using is_transparent = void;
    template <typename A, typename B> bool operator()(const A& a, const B& b) const noexcept {
        return a.visible_exits == b.visible_exits &&
               RoomTextEqual::text(a.text) == RoomTextEqual::text(b.text);
    }
};

using RoomsByText =
    PersistentMap<RoomText, RoomList, RoomTextHash, RoomTextEqual, kRoomMapLevelBits>;
using RoomsByTextAndExits =
    PersistentMap<TextAndExits, RoomList, TextAndExitsHash, TextAndExitsEqual, kRoomMapLevelBits>;
/// An external id as its maps key on it: a room holding it, which the map names and the
/// snapshot holds, with the room's number and a short id's text kept beside the pointer, so
/// a lookup and `external_id_room_key` need not read the room (on a big map that read is a
/// cache miss of its own). Look them up by the id's text.
class ExternalIdRoom {
public:
    const IndexedRoom* room = nullptr;

    ExternalIdRoom() = default;
    explicit ExternalIdRoom(const IndexedRoom* held) : room(held), number_(held->room_number) {
        const std::string& id = *held->external_id;
        if (id.size() > kShortId) {
            short_length_ = kLongId;
            return;
        }
        short_length_ = static_cast<std::uint8_t>(id.size());
        std::memcpy(short_id_, id.data(), id.size());
    }

    [[nodiscard]] std::string_view id() const {
        if (short_length_ <= kShortId) return {short_id_, short_length_};
        return *room->external_id;
    }
    [[nodiscard]] RoomNumber room_number() const { return number_; }

private:
    // The room's number and id fill the rest of three words.
    static constexpr std::size_t kShortId = 11;
    static constexpr std::uint8_t kLongId = 0xff;

    RoomNumber number_ = 0;
    std::uint8_t short_length_ = 0;
    char short_id_[kShortId] = {};
};
static_assert(sizeof(ExternalIdRoom) == 3 * sizeof(void*));

struct ExternalIdHash {
    using is_transparent = void;
    std::size_t operator()(const ExternalIdRoom& key) const noexcept { return text_hash(key.id()); }
    std::size_t operator()(std::string_view text) const noexcept { return text_hash(text); }
};

struct ExternalIdEqual {
    using is_transparent = void;
    static std::string_view view(const ExternalIdRoom& key) { return key.id(); }
    static std::string_view view(std::string_view text) { return text; }
    template <typename A, typename B> bool operator()(const A& a, const B& b) const noexcept {
        return view(a) == view(b);
    }
};

/// One room per external id: the room as the key, its area as the value.
using RoomByExternalId =
    PersistentMap<ExternalIdRoom, map::AreaId, ExternalIdHash, ExternalIdEqual, kRoomMapLevelBits>;
/// Rooms by external id, each keyed on one of the rooms it lists.
using RoomsByExternalId =
    PersistentMap<ExternalIdRoom, RoomList, ExternalIdHash, ExternalIdEqual, kRoomMapLevelBits>;

/// The key of the room an entry of a `RoomByExternalId` names.
[[nodiscard]] inline map::RoomKey external_id_room_key(const RoomByExternalId::value_type& entry) {
    return {entry.second, entry.first.room_number()};
}
/// Each room is held by its area in the same snapshot's `areas`.
using RoomsByKey = PersistentMap<map::RoomKey, const IndexedRoom*, RoomKeyHash, std::equal_to<>,
                                 kRoomMapLevelBits>;

/// Everything the session's map holds at one moment. Never changed once published: every
/// write publishes a new one sharing all it did not change (the maps share their nodes, so a
/// write copies only the entries of the rooms it changed), so a reader may keep one as long
/// as it likes on any thread.
///
/// The room lists and `room_by_external_id` cover only areas that are neither disabled nor
/// scoped out, each list with the rooms of own areas first; `rooms_by_key` and `own_areas`
/// cover every loaded area.
struct MapperSnapshot {
    /// Every loaded area, inactive ones included.
    AreaMap areas{};
    RoomsByTextAndExits rooms_by_text_and_exits{};
    /// By `room_search_text`.
    RoomsByText rooms_by_text{};
    RoomsByText rooms_by_title{};
    RoomsByText rooms_by_description{};
    /// One room per external id, a room of an own area preferred.
    RoomByExternalId room_by_external_id{};
    /// External ids of the rooms of scoped-out areas.
    RoomByExternalId foreign_room_by_external_id{};
    /// The other rooms of an external id that names more than one, beside the one the map
    /// above gives (to take its place when it goes).
    RoomsByExternalId more_rooms_by_external_id{};
    RoomsByExternalId more_foreign_rooms_by_external_id{};
    RoomsByKey rooms_by_key{};
    /// Loaded areas without an access record or whose record makes the user the owner.
    AreaSet own_areas{};
    /// Areas the user switched off.
    SharedAreaSet disabled_areas{};
    /// Atlases, and areas, assigned to other servers only.
    SharedAreaSet scoped_out_atlases{};
    SharedAreaSet scoped_out_areas{};
    /// The route index of `areas`: a new cell whenever `areas` changes.
    std::shared_ptr<RouteCell> routes{};
};

using SharedSnapshot = std::shared_ptr<const MapperSnapshot>;

/// The snapshot of `areas` under the three sets, all its search maps derived.
[[nodiscard]] MapperSnapshot snapshot_build(AreaMap areas, SharedAreaSet disabled_areas,
                                            SharedAreaSet scoped_out_atlases,
                                            SharedAreaSet scoped_out_areas);

/// How many snapshots of one or more areas `snapshot_build` has made in this process. A whole build
/// costs time in proportion to every loaded room, so a start-up load is to make one and a write
/// none.
[[nodiscard]] std::uint64_t snapshot_builds();

/// `current` with the area `id` replaced by `index` (or added).
[[nodiscard]] MapperSnapshot mapper_commit(const MapperSnapshot& current, const map::AreaId& id,
                                           SharedAreaIndex index);
/// `current` without the area `id`; equal to it when the area is not loaded.
[[nodiscard]] MapperSnapshot snapshot_without_area(const MapperSnapshot& current,
                                                   const map::AreaId& id);
/// `current` under another disabled set.
[[nodiscard]] MapperSnapshot snapshot_with_disabled(const MapperSnapshot& current,
                                                    SharedAreaSet disabled_areas);
/// `current` under other disabled and scoped sets: only areas whose standing changes are
/// indexed again. The route index is kept.
[[nodiscard]] MapperSnapshot snapshot_with_sets(const MapperSnapshot& current,
                                                SharedAreaSet disabled_areas,
                                                SharedAreaSet scoped_out_atlases,
                                                SharedAreaSet scoped_out_areas);

/// The rooms of the snapshot with an exit into `to` (whatever their area's standing), each key
/// once: what a deletion unlinks, found without a walk over every exit.
[[nodiscard]] std::span<const IncomingSource> snapshot_incoming(const MapperSnapshot& snapshot,
                                                                const map::RoomKey& to);

/// `built`, a snapshot made from the areas and sets of `from` with more areas put in, brought
/// to `to`, a later snapshot of the same mapper: each area `to` holds otherwise than `from` is
/// put in as `to` holds it, each area it dropped is taken out, and its sets replace `from`'s;
/// no search map is built whole, so a slow build that lost a race to writers is not redone.
[[nodiscard]] MapperSnapshot snapshot_catch_up(const MapperSnapshot& built,
                                               const MapperSnapshot& from,
                                               const MapperSnapshot& to);

/// Whether `id` names a scoped-out area, or `index` is filed in a scoped-out atlas.
[[nodiscard]] bool area_scoped_out(const AreaSet& scoped_out_atlases,
                                   const AreaSet& scoped_out_areas, const map::AreaId& id,
                                   const AreaIndex& index);

/// Whether the area is hidden from this session: disabled, scoped out, or filed in a
/// scoped-out atlas (only a loaded area has an atlas to tell).
[[nodiscard]] bool snapshot_area_disabled(const MapperSnapshot& snapshot, const map::AreaId& id);

/// A shared empty id set.
[[nodiscard]] SharedAreaSet empty_area_set();

} // namespace tarvex_maps::model

namespace tarvex_maps::model {

/// The ids a sync pass has sorted the areas into.
struct RelinkSets {
    /// Areas the storage's sync listing names; an empty listing names none.
    const AreaSet& listing;
    const AreaSet& refetched;
    const AreaSet& deferred;
    /// Areas that vanished from storage in this pass.
    const AreaSet& gone;
};

/// Walks a snapshot's areas for those whose links must be fetched again: listed, neither
/// refetched nor deferred, and with an exit into an unknown area or into one that is gone.
/// Keeps the snapshot it walks alive.
class RelinkCandidates {
public:
    explicit RelinkCandidates(SharedSnapshot snapshot)
        : snapshot_(std::move(snapshot)), next_(snapshot_->areas.begin()) {}

    /// The next such area, or null once the walk is over.
    [[nodiscard]] SharedAreaIndex next(const RelinkSets& sets);

private:
    SharedSnapshot snapshot_;
    AreaMap::const_iterator next_;
};

/// `RelinkCandidates::next`, as the sync engine names it.
[[nodiscard]] SharedAreaIndex relink_candidates_next(RelinkCandidates& candidates,
                                                     const RelinkSets& sets);

} // namespace tarvex_maps::model
