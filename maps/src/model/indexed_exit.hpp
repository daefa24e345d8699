#pragma once

#include "map/color.hpp"
#include "map/exit.hpp"
#include "model/rare_fields.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tarvex_maps::model {

namespace map = tarvex_cloud::map;

using map::AreaId;
using map::Direction;
using map::ExitStyle;
using map::Uuid;

/// The colour of an exit whose colour text is empty or no colour: opaque grey 128/255.
inline constexpr map::RgbaColor kDefaultExitColor{128.0F / 255.0F, 128.0F / 255.0F, 128.0F / 255.0F,
                                                  1.0F};

/// What few exits set: texts, a colour, a line style other than plain.
struct ExitTexts {
    std::optional<std::string> path;
    std::optional<std::string> command;
    /// The colour text as the record held it, even when it does not parse.
    std::optional<std::string> color;
    std::optional<std::string> to_area_token;
    map::RgbaColor draw_color = kDefaultExitColor;
    ExitStyle style = ExitStyle::Normal;

    friend bool operator==(const ExitTexts&, const ExitTexts&) = default;
};

/// The mapper's form of an exit: the record's fields with the empty texts as none, and the
/// colour it is drawn in resolved once. Its texts and looks are rare, so they share one
/// pointer.
struct IndexedExit {
    // Ordered to pack: the one-byte fields fill the optional area id's last word.
    Uuid id;
    std::optional<AreaId> to_area_id;
    bool is_hidden = false;
    bool is_closed = false;
    bool is_locked = false;
    bool to_unknown = false;
    bool is_secret = false;
    Direction from_direction = Direction::North;
    std::optional<Direction> to_direction;
    std::optional<std::int32_t> to_room_number;
    float weight = 0;
    RareFields<ExitTexts> texts{};

    [[nodiscard]] const std::optional<std::string>& path() const { return texts.get().path; }
    [[nodiscard]] const std::optional<std::string>& command() const { return texts.get().command; }
    [[nodiscard]] const std::optional<std::string>& color() const { return texts.get().color; }
    [[nodiscard]] const std::optional<std::string>& to_area_token() const {
        return texts.get().to_area_token;
    }
    [[nodiscard]] const map::RgbaColor& draw_color() const { return texts.get().draw_color; }
    [[nodiscard]] ExitStyle style() const { return texts.get().style; }

    /// Changes the texts through `change`, which edits an `ExitTexts`.
    template <typename Change> void edit_texts(Change change) {
        change(texts.edit());
        texts.settle();
    }

    friend bool operator==(const IndexedExit&, const IndexedExit&) = default;
};

/// `exit` in the mapper's form. An empty `to_area_token` stays empty: only the three plain
/// texts use the empty text for none.
[[nodiscard]] IndexedExit normalize_exit(map::Exit exit);

} // namespace tarvex_maps::model
