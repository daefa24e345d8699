#pragma once

#include "canvas/frame.hpp"
#include "mapper/mapper_snapshot.hpp"
#include "paint/region.hpp"

#include <cstddef>
#include <vector>

namespace tarvex_mapview::paint {

namespace canvas = tarvex_toolkit::canvas;
namespace map = tarvex_cloud::map;

/// The grey of exit lines, arrowheads, dots, level markers and exit texts.
inline constexpr element::Color kExitGrey{164.0F / 255, 164.0F / 255, 164.0F / 255, 1};

// Painters draw in map units into a frame whose transform maps them to pixels; stroke widths
// are pixels. `alpha` multiplies every colour's alpha; `editor` marks secret items.
void draw_room(canvas::Frame& frame, const mapper::IndexedRoom& room, float alpha, bool editor);
void draw_player_marker(canvas::Frame& frame, float x, float y, float alpha);
/// `ghost` while painting a level other than the shown one.
void draw_exit(canvas::Frame& frame, const mapper::AreaMap& loaded, const mapper::ExitEntry& entry,
               float alpha, bool editor, bool ghost);
/// A triangle pointing north when `up`, south otherwise.
void draw_level_marker(canvas::Frame& frame, float x, float y, bool up, float alpha);
void draw_label(canvas::Frame& frame, const map::Label& label, float alpha, bool editor);
/// The weight a label's numeric `font_weight` is drawn with.
[[nodiscard]] element::FontWeight label_font_weight(std::int32_t weight);
void draw_shape(canvas::Frame& frame, const map::Shape& shape, float alpha, bool editor);
/// Where the segment from `p` to the room centre `c` enters the room's (slightly larger) box.
[[nodiscard]] element::Point clip_to_room_box(element::Point p, element::Point c);

/// Which rooms a query leaves out (the selection while it is being moved).
using RoomFilter = std::function<bool(const mapper::IndexedRoom&)>;

/// Draws the rooms of `level` whose centres lie in `region`; answers how many.
std::size_t draw_rooms_in_region(const mapper::AreaIndex& area, const MapRegion& region,
                                 std::int32_t level, float alpha, bool editor, canvas::Frame& frame,
                                 const RoomFilter& skip = {});
/// Draws the exit entries of `level` whose boxes meet `region`; answers how many.
std::size_t draw_exits_in_region(const mapper::AreaIndex& area, const MapRegion& region,
                                 std::int32_t level, const mapper::AreaMap& loaded, float alpha,
                                 bool editor, bool ghost, canvas::Frame& frame);
/// The rooms of `level` in `region` whose centres are closer than `radius` to `point` on both
/// axes.
[[nodiscard]] std::vector<map::RoomKey> rooms_near_point(const mapper::AreaIndex& area,
                                                         const MapRegion& region,
                                                         std::int32_t level, element::Point point,
                                                         float radius);

} // namespace tarvex_mapview::paint
