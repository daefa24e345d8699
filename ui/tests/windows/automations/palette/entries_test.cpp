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
    for (const PaletteEntry& entry : automations_palette_view(state)) {
        found.push_back(entry.title);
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
    const std::vector<PaletteEntry> entries = automations_palette_view(state);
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
        state.palette_query = c.query;
        EXPECT_EQ(automations_palette_view(state).size(), c.count);
    }
}

} // namespace
} // namespace tarvex_ui::windows::automations::palette
