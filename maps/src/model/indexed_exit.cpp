#include "model/indexed_exit.hpp"

#include <utility>

namespace tarvex_maps::model {

namespace map = tarvex_cloud::map;
namespace {

std::optional<std::string> indexed_exit_unless_empty(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

} // namespace

IndexedExit normalize_exit(map::Exit exit) {
    IndexedExit indexed{
        .id = exit.id,
        .to_area_id = exit.to_area_id,
        .is_hidden = exit.is_hidden,
        .is_closed = exit.is_closed,
        .is_locked = exit.is_locked,
        .to_unknown = exit.to_unknown,
        .is_secret = exit.is_secret,
        .from_direction = exit.from_direction,
        .to_direction = exit.to_direction,
        .to_room_number = exit.to_room_number,
        .weight = exit.weight,
    };
    // Most exits have no texts: they make no block.
    if (exit.path.empty() && exit.command.empty() && exit.color.empty() && !exit.to_area_token &&
        exit.style == map::ExitStyle::Normal) {
        return indexed;
    }
    indexed.edit_texts([&exit](ExitTexts& texts) {
        texts.draw_color = map::parse_color(exit.color).value_or(kDefaultExitColor);
        texts.path = indexed_exit_unless_empty(std::move(exit.path));
        texts.command = indexed_exit_unless_empty(std::move(exit.command));
        texts.color = indexed_exit_unless_empty(std::move(exit.color));
        texts.to_area_token = std::move(exit.to_area_token);
        texts.style = exit.style;
    });
    return indexed;
}

} // namespace tarvex_maps::model
