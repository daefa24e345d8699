#pragma once

#include "element/element.hpp"
#include "styles/style_set.hpp"

#include <functional>
#include <optional>
#include <span>
#include <string>

namespace tarvex_ui::windows::map_editor::inspector {

namespace element = tarvex_toolkit::element;

/// The text size of a tag suggestion.
inline constexpr float kTagSuggestionTextSize = 11;

/// A walk over the known tags for those a room lacks; borrows both lists.
struct TagSuggestionWalk {
    std::span<const std::string> known;
    std::span<const std::string> room_tags;
    std::size_t next = 0;
};

/// The next known tag that equals none of the room's tags byte for byte.
[[nodiscard]] std::optional<std::string> next_suggested_tag(TagSuggestionWalk& walk);

/// A "+ TAG" button in the secondary style for the next suggested tag, sending what `add_tag`
/// makes of the tag.
template <typename M>
[[nodiscard]] std::optional<element::Element<M>>
next_tag_suggestion_button(TagSuggestionWalk& walk, const tarvex_theme::styles::StyleSet& styles,
                           const std::function<M(std::string)>& add_tag) {
    std::optional<std::string> tag = next_suggested_tag(walk);
    if (!tag) return std::nullopt;
    return element::button<M>(element::text("+ " + *tag).size(kTagSuggestionTextSize))
        .style(styles.secondary)
        .on_press(add_tag(std::move(*tag)));
}

} // namespace tarvex_ui::windows::map_editor::inspector
