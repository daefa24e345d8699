#pragma once

#include "canvas/frame.hpp"
#include "model/mapper_snapshot.hpp"
#include "paint/region.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace tarvex_mapview::paint {

namespace canvas = tarvex_toolkit::canvas;
namespace map = tarvex_cloud::map;

/// The grey of exit lines, arrowheads, dots, level markers and exit texts.
inline constexpr element::Color kExitGrey{164.0F / 255, 164.0F / 255, 164.0F / 255, 1};

// Painters draw in map units into a frame whose transform maps them to pixels; stroke widths
// are pixels. `alpha` multiplies every colour's alpha; `editor` marks secret items.
void draw_room(canvas::Frame& frame, const maps::model::IndexedRoom& room, float alpha,
               bool editor);
void draw_player_marker(canvas::Frame& frame, float x, float y, float alpha);
/// `ghost` while painting a level other than the shown one.
void draw_exit(canvas::Frame& frame, const maps::model::AreaMap& loaded,
               const maps::model::ExitEntry& entry, float alpha, bool editor, bool ghost);
/// A triangle pointing north when `up`, south otherwise.
void draw_level_marker(canvas::Frame& frame, float x, float y, bool up, float alpha);
void draw_label(canvas::Frame& frame, const map::Label& label, float alpha, bool editor);
/// Where `draw_label` sets the label's text, in map units; it may reach past the label's box.
[[nodiscard]] element::Rectangle label_text_box(const map::Label& label);
/// The weight a label's numeric `font_weight` is drawn with.
[[nodiscard]] element::FontWeight label_font_weight(std::int32_t weight);
void draw_shape(canvas::Frame& frame, const map::Shape& shape, float alpha, bool editor);
/// Where the segment from `p` to the room centre `c` enters the room's (slightly larger) box.
[[nodiscard]] element::Point clip_to_room_box(element::Point p, element::Point c);

/// Which rooms a query leaves out (the selection while it is being moved).
using RoomFilter = std::function<bool(const maps::model::IndexedRoom&)>;

/// What drawing a room reads of it, copied out so a draw of thousands reads one short list
/// instead of each room's record.
struct RoomMark {
    element::Point at;
    map::RgbaColor rgba;
    bool is_secret = false;
    const maps::model::IndexedRoom* room = nullptr;

    [[nodiscard]] static RoomMark of(const maps::model::IndexedRoom& room);
};

/// The rooms and exit entries of a band of levels in a region, a list for each level,
/// gathered by one query of each tree. Kept between draws, so the lists keep their room; the
/// pointers are the area's, valid while its snapshot is held.
struct RegionItems {
    std::int32_t first_level = 0;
    std::vector<std::vector<RoomMark>> rooms;
    std::vector<std::vector<const maps::model::ExitEntry*>> exits;

    /// Rooms whose centres lie in `region` and entries whose boxes meet it, edges included,
    /// on levels `first` to `last`, in the spatial index's order (the lists' when the region
    /// holds the whole area).
    void gather(const maps::model::AreaIndex& area, const MapRegion& region, std::int32_t first,
                std::int32_t last);
    [[nodiscard]] std::span<const RoomMark> rooms_of(std::int32_t level) const;
    [[nodiscard]] std::span<const maps::model::ExitEntry* const> exits_of(std::int32_t level) const;
    /// Drops the pointers, keeping the room.
    void clear();

private:
    /// Every room of the area whose room tree is `listed_tree_`, by level in list order: a
    /// whole-area draw takes its levels from here instead of reading each room again.
    std::weak_ptr<const maps::model::RoomTree> listed_tree_;
    std::vector<std::int32_t> listed_levels_;
    std::vector<RoomMark> listed_;
};

/// Draws `rooms` but those `skip` leaves out; answers how many.
std::size_t draw_rooms(canvas::Frame& frame, std::span<const RoomMark> rooms, float alpha,
                       bool editor, const RoomFilter& skip = {});
/// Draws `exits`, their lines gathered by look; answers how many. A link between two rooms
/// in line leaves out its ends `hidden` map units from each room's centre, which the rooms,
/// drawn after, cover opaquely (see `line_hidden_in_rooms`).
std::size_t draw_exits(canvas::Frame& frame, const maps::model::AreaMap& loaded,
                       std::span<const maps::model::ExitEntry* const> exits, float alpha,
                       bool editor, bool ghost, float hidden = 0);
/// How far from its centre each of `rooms`, drawn at `alpha` and `zoom` pixels a unit,
/// paints every pixel opaquely along its axes; 0 unless every one of them is opaque.
[[nodiscard]] float line_hidden_in_rooms(std::span<const RoomMark> rooms, float alpha, float zoom);
/// The rooms of `level` in `region` whose centres are closer than `radius` to `point` on both
/// axes.
[[nodiscard]] std::vector<map::RoomKey> rooms_near_point(const maps::model::AreaIndex& area,
                                                         const MapRegion& region,
                                                         std::int32_t level, element::Point point,
                                                         float radius);

} // namespace tarvex_mapview::paint
