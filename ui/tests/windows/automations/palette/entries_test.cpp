#include "windows/automations/palette/entries.hpp"

#include "windows/automations/steps.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_ui::windows::automations::palette {
namespace {

namespace records = tarvex_records::automations;
using ::testing::ElementsAre;

State window_with_tree() {
    State state = make_state({.id = {}, .server_name = "ice"});
    folder_tree::PackageTree switches;
    switches["off"].enabled = false;
    take_loaded(
        state,
        folder_tree::build_loaded_automations(
            {.aliases =
                 records::Aliases{
                     {"kill", records::AliasDefinition{.pattern = "k", .package = "combat"}},
                     {"zap", records::AliasDefinition{.pattern = "z", .package = "off"}}},
             .hotkeys = records::Hotkeys{},
             .triggers = records::Triggers{},
             .switches = switches}),
        ErrorsPage::Keep);
    return state;
}

std::vector<std::string> titles(const State& state) {
    std::vector<std::string> found;
    const std::shared_ptr<const PaletteEntries> entries = palette_entries(state);
    for (std::size_t i = 0; i < entries->size(); ++i) {
        found.push_back((*entries)[i].title);
    }
    return found;
}

TEST(PaletteEntries, CommandsThenMovesOfTheSelectedItemThenJumpsDepthFirst) {
    State state = window_with_tree();
    EXPECT_THAT(titles(state),
                ElementsAre("Create alias", "Create trigger", "Create hotkey", "Create folder",
                            "Create module", "Create package", "Discover packages",
                            "Private & shared packages", "Session store & events",
                            "Reload all scripts", "combat", "kill", "off", "zap"));
    state.selection = selection::Item{"kill", std::string("combat")};
    const PaletteEntries& entries = *palette_entries(state);
    EXPECT_EQ(entries[10].title, "Move kill to top level");
    EXPECT_EQ(entries[11].title, "Move kill to off");
    EXPECT_EQ(entries[11].status, blocks::StatusKind::Inactive);
    EXPECT_EQ(entries[12].group, "Jump to");
}

TEST(PaletteEntries, AQueryKeepsTitlesOrGroupsThatHoldItButNeverMatchesTheBadge) {
    State state = window_with_tree();
    struct Case {
        std::string query;
        std::size_t count;
    };
    const Case kCases[] = {
        {"GO", 4},     // the group "Go"
        {"jump", 4},   // every jump entry by its group
        {"folder", 1}, // "Create folder"; folders' jump entries are not titled so
        {" ", 14},     // every command title holds a blank, and so does "Jump to"
        {"KILL", 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.query);
        state.palette.query = c.query;
        EXPECT_EQ(palette_entries(state)->size(), c.count);
    }
}

// Typing on narrows the last list; a deleted letter, another selected item or a reload starts
// again: each list is the one a window that never showed the palette lists.
TEST(PaletteEntries, ANarrowedListIsTheListAFreshWindowShows) {
    State state = window_with_tree();
    state.selection = selection::Item{"kill", std::string("combat")};
    const auto fresh_titles = [&] {
        State fresh = state;
        fresh.sidebar.memo.reset();
        return titles(fresh);
    };
    for (const char* query : {"", "k", "ki", "kil", "ki", "o", "of", "off", "move", "move k",
                              "MOVE K", "", "z", "za"}) {
        SCOPED_TRACE(query);
        state.palette.query = query;
        EXPECT_EQ(titles(state), fresh_titles());
    }
    state.palette.query = "kil";
    EXPECT_THAT(titles(state), ElementsAre("Move kill to top level", "Move kill to off", "kill"));
    state.selection = selection::Nothing{};
    EXPECT_THAT(titles(state), ElementsAre("kill"));

    take_loaded(
        state,
        folder_tree::build_loaded_automations(
            {.aliases = records::Aliases{{"kilt", records::AliasDefinition{.pattern = "k"}}},
             .hotkeys = records::Hotkeys{},
             .triggers = records::Triggers{},
             .switches = {}}),
        ErrorsPage::Keep);
    EXPECT_THAT(titles(state), ElementsAre("kilt"));
}

} // namespace
} // namespace tarvex_ui::windows::automations::palette
