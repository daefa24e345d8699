#include "windows/automations/view.hpp"

#include "element/inspect.hpp"
#include "reconcile/reconciler.hpp"
#include "windows/automations/folder_tree/tree_facts.hpp"
#include "windows/automations/item_editor/pattern_checks.hpp"
#include "windows/automations/item_editor/view.hpp"
#include "windows/automations/steps.hpp"

#include <QCoreApplication>
#include <QWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_ui::windows::automations {
namespace {

namespace element = tarvex_toolkit::element;
namespace records = tarvex_records::automations;
using ::testing::ElementsAre;

State window_with(records::Aliases aliases, records::Triggers triggers = {},
                  folder_tree::PackageTree switches = {}) {
    State state = make_state({.id = {}, .server_name = "ice"});
    take_loaded(state,
                folder_tree::build_loaded_automations({.aliases = std::move(aliases),
                                                       .hotkeys = records::Hotkeys{},
                                                       .triggers = std::move(triggers),
                                                       .switches = std::move(switches)}),
                ErrorsPage::Keep);
    return state;
}

bool shows(const element::Element<Message>& view, std::string_view text) {
    const std::vector<std::string> all = element::texts(view);
    return std::ranges::find(all, text) != all.end();
}

TEST(AutomationsView, TheHeaderNamesTheSelectionAndMarksOnlyThePageOnShow) {
    State state = window_with({});
    const auto fresh = automations_window_view(state, {});
    EXPECT_TRUE(element::find_by_id(fresh, "automations-header-title"));
    EXPECT_FALSE(shows(fresh, "\u203a"));
    EXPECT_FALSE(element::find_by_id(fresh, "automations-toolbar-inspect"));
    EXPECT_FALSE(element::find_by_id(fresh, "automations-unsaved-bar"));

    state.page = DiscoverPage{};
    state.selection = selection::Item{"bind", std::string("combat/healing")};
    state.advanced_scripting = true;
    const auto view = automations_window_view(state, {});
    const auto* discover =
        element::find_by_id(view, "automations-toolbar-discover").props<element::ButtonProps>();
    const auto* reload =
        element::find_by_id(view, "automations-toolbar-reload").props<element::ButtonProps>();
    ASSERT_NE(discover, nullptr);
    ASSERT_NE(reload, nullptr);
    EXPECT_EQ(discover->style, state.look->blocks.styles.toolbar_active);
    EXPECT_EQ(reload->style, state.look->blocks.styles.toolbar);
    EXPECT_TRUE(element::find_by_id(view, "automations-toolbar-inspect"));
    for (const char* crumb : {"combat", "healing", "bind"}) {
        EXPECT_TRUE(shows(view, crumb)) << crumb;
    }
}

TEST(AutomationsView, AHeldNavigationShowsTheBarAndAStatusTheToast) {
    State state = window_with({});
    state.pending_navigation = GoHome{};
    state.status.text = "Saved kill.";
    const auto view = automations_window_view(state, {});
    EXPECT_TRUE(shows(view, "You have unsaved changes."));
    EXPECT_TRUE(element::find_by_id(view, "automations-bar-discard").message());
    EXPECT_TRUE(std::holds_alternative<KeepEditing>(
        *element::find_by_id(view, "automations-bar-keep").message()));
    EXPECT_TRUE(shows(view, "Saved kill."));
}

// Laid out at a desktop's size, the toast stands at the foot of the page, clear of the
// sidebar's footer with the server's name.
TEST(AutomationsView, TheToastStandsAtTheFootOfThePageBesideTheSidebar) {
    State state = window_with({});
    state.status.text = "Saved kill.";
    QWidget host;
    constexpr int kHeight = 800;
    host.resize(1280, kHeight);
    tarvex_toolkit::reconcile::Reconciler reconciler(host, [](element::AnyMessage) {});
    reconciler.reconcile(automations_window_view(state, {}).shared_node());
    host.show();
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    const auto placed = [&](const char* id) {
        const QWidget* widget = reconciler.widget_by_id(id);
        return widget == nullptr ? QRect() : QRect(widget->mapTo(&host, QPoint()), widget->size());
    };
    const QRect toast = placed("automations-toast");
    const QRect footer = placed("automations-sidebar-palette");
    ASSERT_FALSE(toast.isEmpty());
    ASSERT_FALSE(footer.isEmpty());
    EXPECT_GT(toast.left(), footer.right());
    EXPECT_GT(toast.top(), kHeight / 2);
}

TEST(AutomationsView, TheSidebarCountsEveryKindAndItsErrorsWhateverTheFilter) {
    folder_tree::PackageTree switches;
    switches["off"].enabled = false;
    State state = window_with(
        {{"kill", records::AliasDefinition{.pattern = "("}},
         {"quiet", records::AliasDefinition{.pattern = "(", .package = "off"}},
         {"hidden", records::AliasDefinition{.pattern = "x", .package = "fold"}}},
        {{"hp", records::TriggerDefinition{.patterns = std::vector<std::string>{"("}}}}, switches);
    state.collapsed_folders.insert("fold");
    const auto view = automations_window_view(state, {});
    EXPECT_EQ(element::find_by_id(view, "automations-sidebar-errors").text(), "2 errors");
    EXPECT_TRUE(element::find_by_id(view, "automations-sidebar-item-/kill"));
    EXPECT_FALSE(element::find_by_id(view, "automations-sidebar-item-fold/hidden"));
    EXPECT_FALSE(element::find_by_id(view, "automations-sidebar-create"));

    // A search opens every folder and keeps only what matches; the chips keep their counts.
    state.search_query = "HID";
    const auto searched = automations_window_view(state, {});
    EXPECT_TRUE(element::find_by_id(searched, "automations-sidebar-item-fold/hidden"));
    EXPECT_FALSE(element::find_by_id(searched, "automations-sidebar-item-/kill"));
    EXPECT_FALSE(element::find_by_id(searched, "automations-sidebar-folder-off"));

    state.search_query.clear();
    state.sidebar_filter = SidebarFilter::Triggers;
    const auto triggers_only = automations_window_view(state, {});
    EXPECT_TRUE(element::find_by_id(triggers_only, "automations-sidebar-item-/hp"));
    EXPECT_FALSE(element::find_by_id(triggers_only, "automations-sidebar-item-/kill"));
    EXPECT_TRUE(element::find_by_id(triggers_only, "automations-sidebar-create"));
    EXPECT_TRUE(shows(triggers_only, "Create new Trigger"));
}

TEST(AutomationsView, ANewItemsEditorOffersCreateOnlyOnceEditedAndNoDelete) {
    State state = window_with({});
    state.page = ItemEditorPage{.fields = item_editor::AliasFields{}};
    const auto fresh = automations_window_view(state, {});
    EXPECT_TRUE(shows(fresh, "New alias"));
    EXPECT_TRUE(shows(fresh, "Alias"));
    EXPECT_FALSE(element::find_by_id(fresh, "automations-editor-delete"));
    EXPECT_FALSE(element::find_by_id(fresh, "automations-editor-save"));
    state.unsaved_changes = true;
    EXPECT_EQ(
        element::find_by_id(automations_window_view(state, {}), "automations-editor-save").text(),
        "Create alias");
}

TEST(AutomationsView, AStoredTriggerWithABrokenRowShowsTheErrorAndItsPlace) {
    State state = window_with({}, {}, {});
    ItemEditorPage page{.name = "hp",
                        .stored = ItemRef{ItemKind::Trigger, "hp", std::string("combat")},
                        .fields = item_editor::TriggerFields{{{PatternKind::Match, "("}}},
                        .folder = std::string("combat"),
                        .language = ScriptLang::TS};
    item_editor::refresh_checks(page, "");
    state.page = page;
    const auto view = automations_window_view(state, {});
    EXPECT_TRUE(
        shows(view, "One or more patterns won't compile \u2014 check the highlighted rows."));
    EXPECT_TRUE(shows(view, "Trigger \u00b7 in combat"));
    EXPECT_TRUE(shows(view, "TypeScript"));
    EXPECT_TRUE(element::find_by_id(view, "automations-editor-delete"));
    // Neither radio is chosen for a TypeScript body.
    for (const char* id : {"automations-editor-behavior-text", "automations-editor-behavior-js"}) {
        const auto* radio = element::find_by_id(view, id).props<element::RadioProps>();
        ASSERT_NE(radio, nullptr);
        EXPECT_FALSE(radio->selected);
    }
}

TEST(AutomationsView, TheFolderPickerListsTheTopLevelTheFoldersAndAGoneOneLast) {
    const State state =
        window_with({{"x", records::AliasDefinition{.pattern = "x", .package = "b"}},
                     {"y", records::AliasDefinition{.pattern = "y", .package = "a/x"}}});
    EXPECT_THAT(item_editor::folder_options(state, std::string("old")),
                ElementsAre("(top level)", "a", "a/x", "b", "old"));
    EXPECT_THAT(item_editor::folder_options(state, std::string("a")),
                ElementsAre("(top level)", "a", "a/x", "b"));
}

TEST(AutomationsView, TheOverviewCountsAndOpensTheFirstFailingItem) {
    State state = window_with({{"b", records::AliasDefinition{.pattern = "("}},
                               {"a", records::AliasDefinition{.pattern = "(", .package = "z"}}});
    const auto view = automations_window_view(state, {});
    const auto errors = element::find_by_id(view, "automations-overview-errors");
    const std::optional<Message> press = errors.message();
    ASSERT_TRUE(press);
    const auto* open = std::get_if<SelectItem>(&*press);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->name, "b");
    EXPECT_TRUE(shows(view, "Profile \u00b7 ice (\u2014)"));
    EXPECT_TRUE(shows(view, "ERRORS"));
}

TEST(AutomationsView, TheOverviewSaysConnectedOnlyWhileItsSessionIs) {
    State state = window_with({});
    state.session = 3;
    app::SessionRecords sessions;
    sessions[3].id = 3;
    EXPECT_FALSE(shows(automations_window_view(state, sessions), "Connected"));
    sessions[3].data.connected = true;
    EXPECT_TRUE(shows(automations_window_view(state, sessions), "Connected"));
}

TEST(AutomationsView, TheLoadErrorsPageListsEveryText) {
    State state = window_with({});
    state.page = LoadErrorsPage{std::make_shared<const std::vector<std::string>>(
        std::vector<std::string>{"first", "second"})};
    const auto view = automations_window_view(state, {});
    EXPECT_EQ(element::find_by_id(view, "automations-errors-0").text(), "first");
    EXPECT_EQ(element::find_by_id(view, "automations-errors-1").text(), "second");
}

} // namespace
} // namespace tarvex_ui::windows::automations
