#pragma once

#include "map/area_with_details.hpp"
#include "map/color.hpp"
#include "map/map_changes.hpp"
#include "model/chunked_vector.hpp"
#include "model/indexed_exit.hpp"
#include "model/persistent_map.hpp"
#include "model/placed_sequence.hpp"
#include "model/rare_fields.hpp"
#include "model/room_texts.hpp"

#include <boost/unordered/unordered_flat_map.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tarvex_maps::model {

namespace map = tarvex_cloud::map;

using map::AtlasId;
using map::RoomKey;
using RoomNumber = std::int32_t;

struct PropertyValue {
    std::string value;
    bool is_secret = false;

    friend bool operator==(const PropertyValue&, const PropertyValue&) = default;
};

/// Named properties of a room or an area: each name once, names compared byte for byte. Held
/// flat in first-insertion order (rooms carry a handful, so a scan beats a table's memory).
using Properties = std::vector<std::pair<std::string, PropertyValue>>;

/// The value named `name`, or none.
[[nodiscard]] const PropertyValue* find_property(const Properties& properties,
                                                 std::string_view name);
/// Gives `name` the value `value`: an existing property keeps its secrecy, a new one is not
/// secret.
void set_property(Properties& properties, std::string_view name, std::string value);

/// The grey of a room or exit whose colour text is empty or no colour.
inline constexpr map::RgbaColor kDefaultRoomColor = kDefaultExitColor;

/// The fields few rooms set: a colour, properties, tags.
struct RoomExtras {
    std::string color;
    /// `color` parsed, or the default grey.
    map::RgbaColor rgba = kDefaultRoomColor;
    Properties properties;
    /// Byte order; the tag writes store each trimmed and upper-cased.
    std::set<std::string> tags;

    friend bool operator==(const RoomExtras&, const RoomExtras&) = default;
};

/// One room as the mapper holds it. Shared by every index, tree, exit entry and snapshot
/// that refers to it and never changed once shared: an edit makes a new room.
struct IndexedRoom {
    RoomTexts texts;
    std::vector<IndexedExit> exits;
    std::optional<std::string> external_id;
    RareFields<RoomExtras> extras;
    RoomNumber room_number = 0;
    std::int32_t level = 0;
    float x = 0;
    float y = 0;
    /// One bit per direction of an exit that is not hidden (`direction_bit`).
    std::uint16_t visible_exits = 0;
    bool is_secret = false;

    [[nodiscard]] std::string_view title() const { return texts.title(); }
    [[nodiscard]] std::string_view description() const { return texts.description(); }
    [[nodiscard]] const std::string& color() const { return extras.get().color; }
    [[nodiscard]] const map::RgbaColor& rgba() const { return extras.get().rgba; }
    [[nodiscard]] const Properties& properties() const { return extras.get().properties; }
    [[nodiscard]] const std::set<std::string>& tags() const { return extras.get().tags; }

    /// Changes the colour, properties or tags through `change`, which edits a `RoomExtras`.
    template <typename Change> void edit_extras(Change change) {
        change(extras.edit());
        extras.settle();
    }
};

/// `title`, CR LF, `description`: the key of the text searches.
[[nodiscard]] inline std::string_view room_search_text(const IndexedRoom& room) {
    return room.texts.search_text();
}

using SharedRoom = std::shared_ptr<const IndexedRoom>;

/// The bit of `direction` in a visible-exit mask: North 1, East 2, South 4, West 8, Up 16,
/// Down 32, Northeast 64, Southeast 128, Southwest 256, Northwest 512, In 1024, Out 2048,
/// Special 4096, Other 8192.
[[nodiscard]] std::uint16_t direction_bit(map::Direction direction);
/// The mask of the exits of `exits` that are not hidden.
[[nodiscard]] std::uint16_t visible_exit_mask(std::span<const IndexedExit> exits);

/// One drawable exit line of an area: a two-way pair is one entry, an exit changing level
/// two (one drawn on each level).
struct ExitEntry {
    struct None {};
    struct SelfLoop {};
    /// The exit names an area whose room is not in this index.
    struct OtherArea {
        map::AreaId area_id;
    };
    /// The token views the exit's, which the room holds.
    struct Unknown {
        std::string_view area_token;
    };
    struct LevelChange {
        map::Direction to_direction = map::Direction::Other;
        std::int32_t to_level = 0;
        float to_x = 0;
        float to_y = 0;
        const IndexedRoom* to_room = nullptr;
    };
    struct SameLevel {
        map::Direction to_direction = map::Direction::Other;
        float to_x = 0;
        float to_y = 0;
        const IndexedRoom* to_room = nullptr;
    };
    using Destination = std::variant<None, SelfLoop, OtherArea, Unknown, LevelChange, SameLevel>;

    /// The rooms an entry names are held by the area version holding the entry.
    const IndexedRoom* from_room = nullptr;
    std::int32_t from_level = 0;
    float from_x = 0;
    float from_y = 0;
    map::Direction from_direction = map::Direction::North;
    map::ExitStyle style = map::ExitStyle::Normal;
    bool two_way = false;
    bool secret = false;
    Destination destination;
};

/// An area's lines, shared in chunks between its versions.
using ExitEntries = ChunkedVector<ExitEntry, 128>;

// The area's trees by position (`area_trees.hpp`): only the few sources that build or search
// them include their geometry, which is a large part of every compile that reads this header.
struct RoomTree;
struct ExitTree;
/// An area's rooms in order, shared in chunks between versions.
using AreaRooms = PlacedSequence<SharedRoom>;

/// Spreads room numbers over the whole hash, as the trie's levels take it five bits at a time.
struct RoomNumberHash {
    std::size_t operator()(RoomNumber number) const noexcept {
        std::uint64_t mixed = static_cast<std::uint32_t>(number);
        mixed = (mixed ^ (mixed >> 30)) * 0xbf58476d1ce4e5b9ULL;
        mixed = (mixed ^ (mixed >> 27)) * 0x94d049bb133111ebULL;
        return static_cast<std::size_t>(mixed ^ (mixed >> 31));
    }
};

/// Shared between the area's versions: a write copies only the path to the numbers it sets.
/// Each room is held by the `rooms` of the area version holding the map (or, while a write
/// builds one, by the rooms it passes along).
using RoomsByNumber =
    PersistentMap<RoomNumber, const IndexedRoom*, RoomNumberHash, std::equal_to<>>;
/// A count or a place per room number, shared between the area's versions like the rooms.
using NumberCounts = PersistentMap<RoomNumber, std::uint32_t, RoomNumberHash, std::equal_to<>>;

/// One loaded area. Shared between snapshots until the area changes and never changed once
/// shared; its trees are shared too while an edit leaves them as they are.
struct AreaIndex {
    std::optional<std::int64_t> copied_from_rev;
    std::optional<std::string> owner_nickname;
    std::optional<std::string> atlas_name;
    std::optional<std::string> content_hash;
    std::optional<map::UtcTime> copied_at;
    /// None when the area's rights are not restricted.
    std::optional<map::AreaAccess> access;
    std::optional<map::Uuid> user_id;
    std::optional<AtlasId> atlas_id;
    std::optional<map::AreaId> copied_from_area_id;
    std::string name;
    /// Record order; a room replaced by a write moves to the end.
    AreaRooms rooms;
    ExitEntries exit_entries;
    std::vector<map::Label> labels;
    std::vector<map::Shape> shapes;
    std::shared_ptr<const RoomTree> room_tree;
    std::shared_ptr<const ExitTree> exit_tree;
    /// Of two rooms with one number, the later in `rooms`.
    RoomsByNumber rooms_by_number;
    /// Where in `rooms` the room `rooms_by_number` gives for each number stands, so a write
    /// takes it out without a walk.
    NumberCounts room_places;
    /// How many exits of the rooms name each number of this area that no room has: a new
    /// room's number is looked for among the lines only when some exit waits for it.
    NumberCounts dangling_exits;
    Properties properties;
    map::AreaId id;
    /// The record's, raised by one on every rebuild here.
    std::int64_t rev = 0;
    /// The greatest room number (signed); 0 without rooms.
    RoomNumber highest_room_number = 0;
    bool has_secrets = false;
};

using SharedAreaIndex = std::shared_ptr<const AreaIndex>;

/// Whether the area has no access record or its record makes the user the owner.
[[nodiscard]] bool area_is_own(const AreaIndex& index);

/// Areas of at least this many rooms build their index's pieces side by side on the blocking
/// pool: one big area would otherwise keep a start-up load waiting while other workers idle.
inline constexpr std::size_t kAreaBuildSideBySideRooms = 8192;

/// The index of `area`, taking its records over; built side by side from `side_by_side_from`
/// rooms on (the same index either way).
[[nodiscard]] AreaIndex area_index_build(map::AreaWithDetails area,
                                         std::size_t side_by_side_from = kAreaBuildSideBySideRooms);
/// The same index of an area only read (a tier's shared copy), its records copied.
[[nodiscard]] AreaIndex
area_index_build_from(const map::AreaWithDetails& area,
                      std::size_t side_by_side_from = kAreaBuildSideBySideRooms);

/// The drawable lines of the exits of the rooms `rooms_by_number` holds, which all belong to
/// `area`. `rooms` gives the order they are visited in (a room the map does not hold under its
/// number is passed over), so the same rooms always give the same lines.
[[nodiscard]] std::vector<ExitEntry> exit_entries_build(const map::AreaId& area,
                                                        const RoomsByNumber& rooms_by_number,
                                                        std::span<const SharedRoom> rooms);
[[nodiscard]] std::vector<ExitEntry> exit_entries_build(const map::AreaId& area,
                                                        const RoomsByNumber& rooms_by_number,
                                                        const AreaRooms& rooms);

/// A copy sharing the rooms and trees, for edits of the area's own fields.
[[nodiscard]] AreaIndex clone_area_index(const AreaIndex& index);

/// `index` with `room` in place of any room of its number (the new one last in `rooms`).
[[nodiscard]] AreaIndex area_index_replace_room(const AreaIndex& index, RoomNumber number,
                                                SharedRoom room);

/// `index` over new rooms: entries and trees built again from them, `rev` raised by one, the
/// area's own fields copied (`has_secrets` too).
[[nodiscard]] AreaIndex area_index_rebuild(const AreaIndex& index, RoomsByNumber rooms_by_number,
                                           std::vector<SharedRoom> rooms,
                                           RoomNumber highest_room_number);

/// A new room numbered `number` with the empty defaults: no texts, grey, at (0, 0) on level 0.
[[nodiscard]] IndexedRoom new_indexed_room(RoomNumber number);

/// A copy of `room` with `exit` in place of any exit of its id, last in the list.
[[nodiscard]] IndexedRoom room_with_exit(const IndexedRoom& room, IndexedExit exit);

/// A copy of `room` with each value `update` gives; exits, tags and properties stay.
[[nodiscard]] IndexedRoom indexed_room_apply_patch(const IndexedRoom& room,
                                                   const tarvex_cloud::map::RoomUpdate& update);

/// A copy of `room` whose exits named in `exits` have `is_secret` equal to `secret`, or none
/// when none of them changes.
[[nodiscard]] SharedRoom room_with_exit_secret_marks(const IndexedRoom& room, bool secret,
                                                     std::span<const map::Uuid> exits);

/// Whether any room, exit, room property, label, shape or area property is secret.
[[nodiscard]] bool area_has_secrets(const AreaIndex& index);

/// The room numbered `number`, or none.
[[nodiscard]] SharedRoom area_find_room(const AreaIndex& index, RoomNumber number);
[[nodiscard]] std::optional<std::string> room_property_get(const IndexedRoom& room,
                                                           std::string_view name);
[[nodiscard]] std::optional<std::string> area_property_get(const AreaIndex& index,
                                                           std::string_view name);
/// Whether `tags` hold `query` once it is trimmed and upper-cased as the tag writes store it.
[[nodiscard]] bool room_has_tag(const std::set<std::string>& tags, std::string_view query);

} // namespace tarvex_maps::model
