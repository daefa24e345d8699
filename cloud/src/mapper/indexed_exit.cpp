/*
 * Turns an exit record into the mapper's form in one pass, moving its texts out and resolving its
 * draw colour on the way.
 */
#include "mapper/indexed_exit.hpp"

#include <utility>

namespace tarvex_cloud::mapper {
namespace {

std::optional<std::string> unless_empty(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

} // namespace

IndexedExit normalize_exit(map::Exit exit) {
    // Parsed before the initializer below moves `exit.color` away. A text that yields no colour
    // falls back to the default here, though unless empty it is still kept in `color`.
    const map::RgbaColor draw_color = map::parse_color(exit.color).value_or(kDefaultExitColor);
    return {
        .path = unless_empty(std::move(exit.path)),
        .command = unless_empty(std::move(exit.command)),
        .color = unless_empty(std::move(exit.color)),
        .to_area_token = std::move(exit.to_area_token),
        .id = exit.id,
        .draw_color = draw_color,
        .to_room_number = exit.to_room_number,
        .weight = exit.weight,
        .to_area_id = exit.to_area_id,
        .from_direction = exit.from_direction,
        .to_direction = exit.to_direction,
        .style = exit.style,
        .is_hidden = exit.is_hidden,
        .is_closed = exit.is_closed,
        .is_locked = exit.is_locked,
        .to_unknown = exit.to_unknown,
        .is_secret = exit.is_secret,
    };
}

} // namespace tarvex_cloud::mapper
