/*
 * Advances a cursor held by the caller through the known tags, so repeated calls give each tag the
 * room lacks, then nothing.
 */
#include "windows/map_editor/inspector/tag_suggestions.hpp"

#include <algorithm>

namespace tarvex_ui::windows::map_editor::inspector {

std::optional<std::string> next_suggested_tag(TagSuggestionWalk& walk) {
    while (walk.next < walk.known.size()) {
        const std::string& tag = walk.known[walk.next++];
        if (std::ranges::find(walk.room_tags, tag) == walk.room_tags.end()) return tag;
    }
    return std::nullopt;
}

} // namespace tarvex_ui::windows::map_editor::inspector
