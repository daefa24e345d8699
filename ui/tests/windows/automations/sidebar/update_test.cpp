#include "windows/automations/sidebar/update.hpp"

#include "windows/automations/update.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvex_ui::windows::automations {
namespace {

const std::string kKit = "tarvex://ann/kit";
const std::string kGeo = "tarvex://ann/geo";

// A window with `geo` installed, its New menu open and the open form's edits not saved.
State window_with_unsaved_edits() {
    State state = make_state({.id = {}, .server_name = "ice", .session = 3});
    state.packages.index.replace_installed({{.specifier = kGeo}});
    state.sidebar.new_menu_open = true;
    state.unsaved_changes = true;
    return state;
}

TEST(AutomationsSidebar, ADependencyRowOpensItsInstalledPageWithoutWaitingForUnsavedEdits) {
    State state = window_with_unsaved_edits();
    (void)automations_window_update(state, Sidebar{OpenInstalledPackageRef{kKit, kGeo}});
    EXPECT_FALSE(state.pending_navigation);
    EXPECT_TRUE(state.unsaved_changes) << "the edits stay";
    EXPECT_EQ(state.selection, SidebarSelection(selection::PackageDependency{kKit, kGeo}));
    const auto* page = std::get_if<PackageDetailPage>(&state.page);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->reference, kGeo);
    EXPECT_FALSE(state.sidebar.new_menu_open) << "the page left closes its menus";
    // The installed page opens as from its own row: its load and its settings section.
    EXPECT_EQ(state.package_page.specifier, kGeo);
    EXPECT_EQ(state.package_settings.settings_for, kGeo);

    // A package's own row is a navigation, which the same edits hold.
    (void)automations_window_update(state, Navigate{OpenInstalledPackage{kKit}});
    EXPECT_TRUE(state.pending_navigation);
    EXPECT_EQ(state.package_page.specifier, kGeo);
}

TEST(AutomationsSidebar, AScriptsAutomationRowOpensItsPageWithoutWaitingForUnsavedEdits) {
    State state = window_with_unsaved_edits();
    (void)automations_window_update(state,
                                    Sidebar{SelectScriptAutomation{"module:combat", "heal", 1}});
    EXPECT_FALSE(state.pending_navigation);
    EXPECT_EQ(state.selection,
              SidebarSelection(selection::ScriptAutomation{"module:combat", "heal", 1}));
    const auto* page = std::get_if<ScriptAutomationPage>(&state.page);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->owner, "module:combat");
    EXPECT_EQ(page->name, "heal");
    EXPECT_EQ(page->kind, 1);
    EXPECT_FALSE(state.sidebar.new_menu_open);
}

} // namespace
} // namespace tarvex_ui::windows::automations
