/*
 * Builders and a recording frame shared by the map view tests. The builders put rooms, labels and
 * shapes at given places and levels for a test to load into a MapperHarness, and ShapeFrame lets
 * painter tests count shapes one by one.
 */
#pragma once

#include "canvas/frame.hpp"
#include "mapper/mapper_harness.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace tarvex_mapview::testing {

namespace map = tarvex_cloud::map;
using tarvex_maps::mapper::testing::area_id;
using tarvex_maps::mapper::testing::area_of;
using tarvex_maps::mapper::testing::exit_id;
using tarvex_maps::mapper::testing::exit_to;
using tarvex_maps::mapper::testing::MapperHarness;

// The point is the room's centre, unlike that of a label or shape, which is the top-left corner.
inline map::RoomWithDetails room_at(std::int32_t number, float x, float y, std::int32_t level = 0,
                                    std::vector<map::Exit> exits = {}) {
    map::RoomWithDetails room = tarvex_maps::mapper::testing::room(number, std::move(exits));
    room.x = x;
    room.y = y;
    room.level = level;
    return room;
}

inline map::Label label_at(std::uint8_t id, float x, float y, float width, float height,
                           std::int32_t level = 0) {
    map::Label label;
    label.id = exit_id(id);
    // Given another first byte than in shape_at, so label 1 and shape 1 have different ids. The id
    // depends on the number alone, which lets tests rebuild it with any geometry.
    label.id.bytes[0] = 0x1a;
    label.level = level;
    label.x = x;
    label.y = y;
    label.width = width;
    label.height = height;
    label.text = "label";
    return label;
}

inline map::Shape shape_at(std::uint8_t id, float x, float y, float width, float height,
                           std::int32_t level = 0) {
    map::Shape shape;
    shape.id = exit_id(id);
    shape.id.bytes[0] = 0x5a;
    shape.level = level;
    shape.x = x;
    shape.y = y;
    shape.width = width;
    shape.height = height;
    return shape;
}

/// Records stamps and batches of lines as the fills and strokes they stand for, one per
/// place and line: what the painters' tests look for.
class ShapeFrame : public tarvex_toolkit::canvas::RecordingFrame {
public:
    using RecordingFrame::RecordingFrame;
    void stroke_lines(std::span<const tarvex_toolkit::canvas::Line> lines,
                      const tarvex_toolkit::canvas::Stroke& stroke) override {
        // The qualified call bypasses RecordingFrame's override; an unqualified one would call
        // this method again without end.
        Frame::stroke_lines(lines, stroke);
    }
    void draw_stamps(const tarvex_toolkit::canvas::Stamp& stamp,
                     std::span<const tarvex_toolkit::canvas::Point> at) override {
        Frame::draw_stamps(stamp, at);
    }
};

} // namespace tarvex_mapview::testing
