/*
 * Draws tag suggestions from a walk one button at a time and compares the tags they send with the
 * tags expected. In each result the node of kind Button is looked up; its message must carry a
 * tag, and its text must be that tag behind "+ ". The walk keeps its place between calls, and an
 * empty result ends the case.
 */
#include "windows/map_editor/inspector/tag_suggestions.hpp"

#include "element/inspect.hpp"
#include "styles/style_set.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_ui::windows::map_editor::inspector {
namespace {

struct AddTag {
    std::string tag;
};

TEST(TagSuggestions, KnownTagsTheRoomLacksBecomeButtonsSendingTheCallersMessage) {
    struct Case {
        std::vector<std::string> room_tags;
        std::vector<std::string> suggested;
    };
    const std::vector<std::string> known = {"SHOP", "BANK"};
    // Tags are compared by exact case, so a room tagged "bank" is still offered BANK, and
    // suggestions keep the order of the known tags.
    const Case cases[] = {
        {{"BANK"}, {"SHOP"}},
        {{"bank"}, {"SHOP", "BANK"}},
        {{}, {"SHOP", "BANK"}},
        {{"SHOP", "BANK"}, {}},
    };
    const tarvex_theme::styles::StyleSet styles{};
    const std::function<AddTag(std::string)> add = [](std::string tag) {
        return AddTag{std::move(tag)};
    };
    for (const Case& c : cases) {
        TagSuggestionWalk walk{.known = known, .room_tags = c.room_tags};
        std::vector<std::string> suggested;
        while (auto button = next_tag_suggestion_button<AddTag>(walk, styles, add)) {
            const auto found = element::find_first<AddTag>(*button, [](const element::Node& node) {
                return node.kind() == element::Kind::Button;
            });
            ASSERT_TRUE(found);
            const std::optional<AddTag> sent = found.message();
            ASSERT_TRUE(sent.has_value());
            EXPECT_EQ(found.text(), "+ " + sent->tag);
            suggested.push_back(sent->tag);
        }
        EXPECT_EQ(suggested, c.suggested);
    }
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::inspector
