#pragma once

#include "map/color.hpp"
#include "map/exit.hpp"
#include "mapper/optional_text.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tarvex_cloud::mapper {

using map::AreaId;
using map::Direction;
using map::ExitStyle;
using map::Uuid;

/// The mapper's form of an exit: the record's fields with the empty texts as none, and the
/// colour it is drawn in resolved once. Its texts are rare, so each takes a pointer's room.
struct IndexedExit {
    // Ordered to pack: the texts, then the wider fields, then the one-byte ones.
    OptionalText path;
    OptionalText command;
    /// The colour text as the record held it, even when it does not parse.
    OptionalText color;
    OptionalText to_area_token;
    Uuid id;
    map::RgbaColor draw_color;
    std::optional<std::int32_t> to_room_number;
    float weight = 0;
    std::optional<AreaId> to_area_id;
    Direction from_direction = Direction::North;
    std::optional<Direction> to_direction;
    ExitStyle style = ExitStyle::Normal;
    bool is_hidden = false;
    bool is_closed = false;
    bool is_locked = false;
    bool to_unknown = false;
    bool is_secret = false;

    friend bool operator==(const IndexedExit&, const IndexedExit&) = default;
};

/// The colour of an exit whose colour text is empty or no colour: opaque grey 128/255.
inline constexpr map::RgbaColor kDefaultExitColor{128.0F / 255.0F, 128.0F / 255.0F, 128.0F / 255.0F,
                                                  1.0F};

/// `exit` in the mapper's form. An empty `to_area_token` stays empty: only the three plain
/// texts use the empty text for none.
[[nodiscard]] IndexedExit normalize_exit(map::Exit exit);

} // namespace tarvex_cloud::mapper
