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
    const map::RgbaColor draw_color = map::parse_color(exit.color).value_or(kDefaultExitColor);
    return {
        .id = exit.id,
        .from_direction = exit.from_direction,
        .to_area_id = exit.to_area_id,
        .to_room_number = exit.to_room_number,
        .to_direction = exit.to_direction,
        .path = unless_empty(std::move(exit.path)),
        .is_hidden = exit.is_hidden,
        .is_closed = exit.is_closed,
        .is_locked = exit.is_locked,
        .weight = exit.weight,
        .command = unless_empty(std::move(exit.command)),
        .style = exit.style,
        .color = unless_empty(std::move(exit.color)),
        .to_unknown = exit.to_unknown,
        .to_area_token = std::move(exit.to_area_token),
        .is_secret = exit.is_secret,
        .draw_color = draw_color,
    };
}

} // namespace tarvex_cloud::mapper
