/*
 * Checks the automations window's view at three depths. Many tests build the element tree from a
 * State and look up ids, texts and messages in it without any widget; others read the sidebar's
 * and the palette's rows directly; the rest lay the tree out in real Qt widgets to measure
 * positions or to count widgets made. States are mostly filled by hand, by window_with or through
 * the package index, and not from files. Sidebar rows, palette entries and the sidebar's element
 * are kept between calls, so several tests change the State step by step and check that no old
 * result is shown.
 */
#include "windows/automations/view.hpp"

#include "account/client/account_handle.hpp"
#include "element/inspect.hpp"
#include "reconcile/reconciler.hpp"
#include "windows/automations/automations_home.hpp"
#include "windows/automations/folder_tree/tree_facts.hpp"
#include "windows/automations/item_editor/pattern_checks.hpp"
#include "windows/automations/item_editor/view.hpp"
#include "windows/automations/palette/entries.hpp"
#include "windows/automations/sidebar/rows.hpp"
#include "windows/automations/sidebar/view.hpp"
#include "windows/automations/steps.hpp"
#include "windows/automations/window_driver.hpp"

#include <QCoreApplication>
#include <QWidget>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <set>
#include <tuple>
#include <utility>

namespace tarvex_ui::windows::automations {
namespace {

namespace element = tarvex_toolkit::element;
namespace records = tarvex_records::automations;
using ::testing::Contains;
using ::testing::ElementsAre;

// Puts the given records into a State through take_loaded, with no home directory and no startup
// messages. There are no hotkeys, so a test's counts depend on its aliases, triggers and packages
// alone.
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

// The window in real widgets on a host of its own, answering what its widgets send.
struct Driven {
    // host and sent are declared before the reconciler because it is built on the one and its
    // callback fills the other. Destruction runs the other way round, so the reconciler goes while
    // both still exist.
    QWidget host;
    std::vector<Message> sent;
    // The callback only queues. Applying a message here could change the State while the
    // reconciler is still at work on the view made from it. any_cast throws if a widget sends
    // another type than Message.
    tarvex_toolkit::reconcile::Reconciler reconciler{
        host,
        [this](element::AnyMessage message) { sent.push_back(std::any_cast<Message>(message)); }};

    // The host is shown before the first frame, so the widgets get real sizes and the sidebar's
    // list can report how much room it has.
    Driven(int width, int height) {
        host.resize(width, height);
        host.show();
    }
    // As the runtime does: what the widgets sent is applied, then the window is viewed again.
    void frame(State& state) {
        // Two rounds, because the first view may make widgets send messages, such as the list's
        // room, that change what the view should be. Messages sent in the second round are applied
        // too, but show only in the next frame.
        for (int round = 0; round < 2; ++round) {
            reconciler.reconcile(automations_window_view(state, {}).shared_node());
            // Handling one event can post another, as nested layouts do, so the queue is worked
            // through several times before the messages are collected.
            for (int settle = 0; settle < 4; ++settle) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
            // The queue is emptied before the messages are applied, so one that arrives meanwhile
            // waits for the next round and doesn't change the list being walked.
            for (Message& message : std::exchange(sent, {})) {
                (void)testing::drive(state, std::move(message));
            }
        }
    }
};

// Compares whole texts, not parts of them: a heading that merely contains the word doesn't count.
// Checks that something is not shown are exact in the same way.
bool shows(const element::Element<Message>& view, std::string_view text) {
    const std::vector<std::string> all = element::texts(view);
    return std::ranges::find(all, text) != all.end();
}

TEST(AutomationsView, TheHeaderNamesTheSelectionAndMarksOnlyThePageOnShow) {
    State state = window_with({});
    const auto fresh = automations_window_view(state, {});
    EXPECT_TRUE(element::find_by_id(fresh, "automations-header-title"));
    // The separator between breadcrumb parts is absent, since nothing is selected yet.
    EXPECT_FALSE(shows(fresh, "\u203a"));
    // The inspect button depends on advanced_scripting, which is off in a new State and turned on
    // below.
    EXPECT_FALSE(element::find_by_id(fresh, "automations-toolbar-inspect"));
    EXPECT_FALSE(element::find_by_id(fresh, "automations-unsaved-bar"));

    // The fields are set by hand rather than through messages, as only the view is tested. Page
    // and selection needn't agree for that.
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
    // The active style marks the open page's button and no other; reload stands for the rest of
    // the toolbar here.
    EXPECT_EQ(discover->style, state.look->blocks.styles.toolbar_active);
    EXPECT_EQ(reload->style, state.look->blocks.styles.toolbar);
    EXPECT_TRUE(element::find_by_id(view, "automations-toolbar-inspect"));
    // The folder path is split at its slashes, so "combat/healing" and the item "bind" give three
    // crumbs.
    for (const char* crumb : {"combat", "healing", "bind"}) {
        EXPECT_TRUE(shows(view, crumb)) << crumb;
    }
}

TEST(AutomationsView, AHeldNavigationShowsTheBarAndAStatusTheToast) {
    State state = window_with({});
    // unsaved_changes stays false here: a held navigation is enough to bring up the bar.
    state.pending_navigation = GoHome{};
    state.status.text = "Saved kill.";
    const auto view = automations_window_view(state, {});
    EXPECT_TRUE(shows(view, "You have unsaved changes."));
    EXPECT_TRUE(element::find_by_id(view, "automations-bar-discard").message());
    // The message is looked into, not just checked for presence, because a bar whose two buttons
    // were swapped would pass a test for presence alone.
    EXPECT_TRUE((testing::section_message<Editing, KeepEditing>(
        *element::find_by_id(view, "automations-bar-keep").message())));
    EXPECT_TRUE(shows(view, "Saved kill."));
}

// The window's view put into widgets of `size` and shown.
class LaidOut {
public:
    // For measuring only: messages from the widgets are dropped, so the State stays as given and
    // the view is built once. Use Driven where the widgets' messages matter.
    LaidOut(const State& state, QSize size) : reconciler_(host_, [](element::AnyMessage) {}) {
        host_.resize(size);
        reconciler_.reconcile(automations_window_view(state, {}).shared_node());
        host_.show();
        // Several passes, since sizes settle from the outer layouts to the inner ones and each
        // step may post further events. Positions read earlier could be those from before the
        // layout.
        for (int round = 0; round < 4; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    /// Where the widget of `id` stands in the window; empty when there is none.
    QRect placed(const char* id) const {
        const QWidget* widget = reconciler_.widget_by_id(id);
        // mapTo turns the position into the host's coordinates, so widgets with different parents
        // can be compared with each other.
        return widget == nullptr ? QRect() : QRect(widget->mapTo(&host_, QPoint()), widget->size());
    }

private:
    // Declared before reconciler_, which is built on it and must be destroyed first.
    QWidget host_;
    tarvex_toolkit::reconcile::Reconciler reconciler_;
};

// Laid out at a desktop's size, the toast stands at the foot of the page, clear of the
// sidebar's footer with the server's name.
TEST(AutomationsView, TheToastStandsAtTheFootOfThePageBesideTheSidebar) {
    State state = window_with({});
    // The toast is there only for a status text. It is set directly, so no timer runs that could
    // clear it.
    state.status.text = "Saved kill.";
    constexpr int kHeight = 800;
    const LaidOut laid(state, QSize(1280, kHeight));
    const QRect toast = laid.placed("automations-toast");
    const QRect footer = laid.placed("automations-sidebar-palette");
    // These two checks must come first. The rectangle for a widget that isn't there has its right
    // edge at -1, so a sidebar footer that was never built would let the comparison below pass.
    ASSERT_FALSE(toast.isEmpty());
    ASSERT_FALSE(footer.isEmpty());
    EXPECT_GT(toast.left(), footer.right());
    // The lower half is enough: the top edge must be below 400 of 800, which leaves the exact
    // margin free to change.
    EXPECT_GT(toast.top(), kHeight / 2);
}

// At the program's first size, a new trigger with an error banner and a long place still shows
// its whole Create button, and the palette's key on one line beside the breadcrumb.
TEST(AutomationsView, AtTheFirstSizeCreateAndThePalettesKeyStayWhole) {
    State state = window_with({});
    // A long name in a deep folder makes the breadcrumb as wide as it gets in practice, so it
    // competes with the palette's key for the toolbar's width.
    state.selection = selection::Item{"a trigger with a rather long name indeed",
                                      std::string("combat/healing/potions and salves/strong")};
    // No stored item is set, so this is a new trigger and its save button reads as a creation. The
    // error adds the banner that pushes the button down.
    ItemEditorPage page{.error = std::string("Failed to save: Failed to parse triggers.json"),
                        .fields = item_editor::TriggerFields{{{PatternKind::Match, "hurt"}}}};
    // The checks of the pattern rows are worked out on the page before it is copied into the
    // State; the view shows what it finds there.
    item_editor::refresh_checks(page, "");
    state.page = page;
    // Without an unsaved change a new item's editor has no save button, and there would be nothing
    // to measure.
    state.unsaved_changes = true;
    // One rectangle serves as the window's size and as the area the buttons must lie in, so the
    // two can't drift apart.
    const QRect window(0, 0, 1024, 768);
    const LaidOut laid(state, window.size());
    const QRect create = laid.placed("automations-editor-save");
    ASSERT_FALSE(create.isEmpty());
    EXPECT_TRUE(window.contains(create)) << create.bottom();
    const QRect key = laid.placed("automations-toolbar-palette");
    const QRect reload = laid.placed("automations-toolbar-reload");
    ASSERT_FALSE(key.isEmpty());
    EXPECT_TRUE(window.contains(key));
    // The reload button is the measure of one line: a key whose text had wrapped would be taller
    // than it.
    EXPECT_LE(key.height(), reload.height()) << "the key wrapped";
}

// A package that asks for a lot, with a required package that asks for as much, still shows
// its consent's three buttons at the program's first size on both pages that show a consent.
TEST(AutomationsView, AtTheFirstSizeALongConsentsButtonsAreInSight) {
    // Entries under each heading, so the consent has a long list to show. The same set is used
    // twice below, for the package and for the one it requires, which about doubles the height.
    tarvex_records::script_packages::PackagePermissions lots{
        .net = {"a.example", "b.example", "c.example"},
        .read = {"/etc", "/var/log"},
        .write = {"$DATA/out"},
        .env = {"HOME", "USER", "TOKEN"},
        .import = tarvex_records::script_packages::ImportMode::Any,
        .tarvex = {.aliases = true,
                   .triggers = true,
                   .send = true,
                   .echo = true,
                   .change_display = true,
                   .mapper_read = true,
                   .widgets = true,
                   .interop_read = true,
                   .interop_write = true,
                   .panes = true}};
    State state = window_with({});
    // The preview is placed in the State by hand; no package is fetched. The required package and
    // the note each add lines above the buttons.
    state.install.consent = InstallPreview{.specifier = "tarvex://ann/big",
                                           .publisher = "ann",
                                           .name = "big",
                                           .version = "1.0.0",
                                           .permissions = lots,
                                           .also_installs = {{.specifier = "tarvex://bo/lib",
                                                              .name = "lib",
                                                              .version = "1.0.0",
                                                              .permissions = lots}},
                                           .notes = {"lib is required by big"}};
    const QRect window(0, 0, 1024, 768);
    for (AutomationsPage page :
         {AutomationsPage(DiscoverPage{}), AutomationsPage(PrivateSharedPage{})}) {
        // The consent stays in the State while the page changes, and each page is laid out anew,
        // so the second page isn't measured on the first one's widgets.
        state.page = page;
        const LaidOut laid(state, window.size());
        for (const char* id : {"automations-install-cancel", "automations-install-disabled",
                               "automations-install-enabled"}) {
            const QRect button = laid.placed(id);
            // Tested before the containment, so that a button that was never built is told apart
            // from one that lies below the window's edge.
            ASSERT_FALSE(button.isEmpty()) << id;
            EXPECT_TRUE(window.contains(button)) << id << " at " << button.bottom();
        }
    }
}

// The version hint that comes and goes while a version is typed, and a failed save's message,
// move none of the manifest's fields nor its Save button.
TEST(AutomationsView, TheManifestsHintsAndSaveErrorMoveNoField) {
    testing::AutomationsHome home;
    // This test needs a real file, since the manifest editor is opened and saved through messages
    // and not set up by hand.
    home.write("packages/tools/tarvex.package.json", R"({"version": "1.0.0"})");
    State state = make_state({.id = {}, .server_name = "ice", .home = home.home()});
    (void)testing::drive(state, Navigate{SelectPackage{"tools"}});
    (void)testing::drive(state, PackageEditor{EditManifest{}});
    // Each change goes through the same message that typing sends, so the hints are worked out as
    // they are for a user.
    const auto typed = [&](manifest::ManifestEdit change) {
        (void)testing::drive(state, PackageEditor{ManifestEdited{std::move(change)}});
    };
    const QSize size(1024, 768);
    // Fields from different parts of the form, with the save button last: a shift anywhere above
    // it would show in at least one of them.
    constexpr std::array kFields = {"manifest-description", "manifest-entry", "manifest-list-0-0",
                                    "manifest-save"};
    // The manifest has no list entries, so one is added first; "manifest-list-0-0" would have no
    // widget without it.
    typed(manifest::edit::AddListEntry{manifest::ManifestListKind::Hosts});
    // Each call lays the present State out in new widgets. Equal results therefore mean that the
    // layout itself is the same, not that old widgets were left where they were.
    const auto places = [&] {
        const LaidOut laid(state, size);
        std::vector<QRect> rects;
        for (const char* id : kFields)
            rects.push_back(laid.placed(id));
        return rects;
    };
    const std::vector<QRect> before = places();
    // Checked once, up front: if none of the ids were found, the empty rectangles would equal each
    // other later and the test would pass for nothing.
    for (const QRect& rect : before)
        ASSERT_FALSE(rect.isEmpty());

    // "1." is a version half typed, which brings up the hint. The second change gives the other
    // version field a value as well.
    typed(manifest::edit::ManifestFieldChanged{manifest::ManifestField::Version, "1."});
    typed(manifest::edit::ManifestFieldChanged{manifest::ManifestField::MinVersion, "9.0.0"});
    // Shows that the hint is really on the page, without which the comparison of places would
    // prove nothing.
    ASSERT_TRUE(element::find_by_id(automations_window_view(state, {}), "manifest-version-hint"));
    EXPECT_EQ(places(), before) << "the version hints moved the fields";

    // A blank version makes the save fail, so the error message appears in addition. It is
    // compared with the same first places, not with those taken under the hints.
    typed(manifest::edit::ManifestFieldChanged{manifest::ManifestField::Version, " "});
    (void)testing::drive(state, PackageEditor{SaveManifestPressed{}});
    ASSERT_TRUE(element::find_by_id(automations_window_view(state, {}), "manifest-error"));
    EXPECT_EQ(places(), before) << "the save's error moved the fields";
}

// The aliases and triggers a package made in the session run like the user's own: the tiles
// count them.
TEST(AutomationsView, TheOverviewCountsWhatThePackagesRunAsActive) {
    namespace runtime = components::runtime_automations;
    State state = window_with({{"kill", records::AliasDefinition{.pattern = "k"}}});
    runtime::CreatorAutomations made;
    // Entries made in the session are enabled unless told otherwise, as the expected counts below
    // show; only "quiet" is switched off.
    made.aliases["hello"] = {};
    made.aliases["bye"] = {};
    made.triggers["quiet"].enabled = false;
    // The list pairs each creator with what it made. These never pass through window_with, so the
    // overview must add them to the user's own.
    state.from_session.item_map.creators.emplace_back(
        records::Creator{records::Creator::Package{"ann", "greet", "1.0.0"}}, std::move(made));
    const auto view = automations_window_view(state, {});
    // Gathers the texts inside one tile and returns the last, which is the number. A tile that
    // isn't found gives an empty string and so a failed comparison, rather than a call to back()
    // on an empty list.
    const auto count = [&](const char* tile) {
        const auto found = element::find_by_id(view, tile);
        std::vector<std::string> texts;
        if (found) {
            element::detail::walk(
                *found.node(), [&](const element::Node& node, const element::detail::MapChain&) {
                    if (const auto* text = std::get_if<element::TextProps>(&node.props))
                        texts.push_back(text->content);
                    return false;
                });
        }
        return texts.empty() ? std::string() : texts.back();
    };
    // "kill" from the user, "hello" and "bye" from the package make 3 active; "quiet" is the 1
    // disabled.
    EXPECT_EQ(count("automations-overview-active"), "3");
    EXPECT_EQ(count("automations-overview-disabled"), "1");
}

TEST(AutomationsView, TheSidebarCountsEveryKindAndItsErrorsWhateverTheFilter) {
    // Makes a folder named "off" that is switched off; the alias "quiet" is put into it below.
    folder_tree::PackageTree switches;
    switches["off"].enabled = false;
    // Three patterns are the lone bracket, which doesn't compile, but only two count: "kill" and
    // the trigger "hp". "quiet" is in the switched-off folder and would not run.
    State state = window_with(
        {{"kill", records::AliasDefinition{.pattern = "("}},
         {"quiet", records::AliasDefinition{.pattern = "(", .package = "off"}},
         {"hidden", records::AliasDefinition{.pattern = "x", .package = "fold"}}},
        {{"hp", records::TriggerDefinition{.patterns = std::vector<std::string>{"("}}}}, switches);
    state.sidebar.collapsed_folders.insert("fold");
    const auto view = automations_window_view(state, {});
    EXPECT_EQ(element::find_by_id(view, "automations-sidebar-errors").text(), "2 errors");
    EXPECT_TRUE(element::find_by_id(view, "automations-sidebar-item-/kill"));
    EXPECT_FALSE(element::find_by_id(view, "automations-sidebar-item-fold/hidden"));
    // The create button needs a kind to create, so it is absent while all kinds are listed and
    // appears below once the filter is Triggers.
    EXPECT_FALSE(element::find_by_id(view, "automations-sidebar-create"));

    // A search opens every folder and keeps only what matches; the chips keep their counts.
    state.sidebar.search_query = "HID";
    // "HID" finds "hidden", so case is ignored, and "fold" is opened for it although it is still
    // in collapsed_folders. The folder "off" holds no match and is dropped.
    const auto searched = automations_window_view(state, {});
    EXPECT_TRUE(element::find_by_id(searched, "automations-sidebar-item-fold/hidden"));
    EXPECT_FALSE(element::find_by_id(searched, "automations-sidebar-item-/kill"));
    EXPECT_FALSE(element::find_by_id(searched, "automations-sidebar-folder-off"));

    state.sidebar.search_query.clear();
    state.sidebar.filter = SidebarFilter::Triggers;
    const auto triggers_only = automations_window_view(state, {});
    EXPECT_TRUE(element::find_by_id(triggers_only, "automations-sidebar-item-/hp"));
    EXPECT_FALSE(element::find_by_id(triggers_only, "automations-sidebar-item-/kill"));
    EXPECT_TRUE(element::find_by_id(triggers_only, "automations-sidebar-create"));
    // The button's label follows the filter.
    EXPECT_TRUE(shows(triggers_only, "Create new Trigger"));
}

// Ten thousand items: the list builds the rows in view, and whatever selects a row out of view
// (a jump from the palette, the arrow keys) scrolls it into view.
TEST(AutomationsSidebar, OfTenThousandItemsBuildsTheRowsInViewAndScrollsToTheSelection) {
    records::Aliases aliases;
    for (int i = 0; i < 10000; ++i) {
        // The numbers are padded with zeros so that alphabetical order is also numeric order,
        // which makes alias-00000 the first row and alias-09999 the last.
        aliases.emplace(fmt::format("alias-{:05}", i), records::AliasDefinition{.pattern = "x"});
    }
    State state = window_with(std::move(aliases));
    const auto item_rows = [](const element::Element<Message>& view) {
        return element::find_all(view,
                                 [](const element::Node& node) {
                                     return node.id.starts_with("automations-sidebar-item-");
                                 })
            .size();
    };
    // No widget has reported its size yet, so the list must fall back on a bounded number of rows.
    // Building all of them would be correct but slow, which the limit of 100 catches.
    const auto first = automations_window_view(state, {});
    EXPECT_TRUE(element::find_by_id(first, "automations-sidebar-item-/alias-00000"));
    EXPECT_FALSE(element::find_by_id(first, "automations-sidebar-item-/alias-09999"));
    EXPECT_LT(item_rows(first), 100u);

    // From here on the list knows its room. At most the rows that fit wholly are built, plus one
    // that is cut off at the edge.
    constexpr float kRoom = 460;
    (void)testing::drive(
        state, Sidebar{SidebarScrolled{tarvex_toolkit::lists::list_event::Resized{{258, kRoom}}}});
    EXPECT_LE(item_rows(automations_window_view(state, {})),
              static_cast<std::size_t>(kRoom / sidebar::kListRowHeight) + 1);
    (void)testing::drive(state, Navigate{SelectItem{"alias-09999", std::nullopt}});
    // Selecting is enough to scroll; no scroll message is sent. The first row leaving shows that
    // the window of rows moved and did not merely grow.
    const auto jumped = automations_window_view(state, {});
    EXPECT_TRUE(element::find_by_id(jumped, "automations-sidebar-item-/alias-09999"));
    EXPECT_FALSE(element::find_by_id(jumped, "automations-sidebar-item-/alias-00000"));

    // Up and Down that no field took move only an open palette's highlight: in a name field
    // they must not move the selection away from the item being edited.
    (void)testing::drive(state, PaletteMove{-1});
    EXPECT_EQ(state.selection, SidebarSelection(selection::Item{"alias-09999", std::nullopt}));

    // The wheel scrolls back to the top, where the first row shows again.
    (void)testing::drive(state, Sidebar{SidebarScrolled{tarvex_toolkit::lists::list_event::Wheel{
                                    {element::ScrollDelta::Unit::Pixels, 0, 1e9f}}}});
    // The wheel turns far more than the list's whole length, so the offset has to be clamped at 0
    // rather than become negative.
    EXPECT_EQ(state.sidebar.scroll.offset, 0);
    EXPECT_TRUE(element::find_by_id(automations_window_view(state, {}),
                                    "automations-sidebar-item-/alias-00000"));
}

// Laid out in a window and scrolled part-way down three thousand items in folders: the rows
// stand one under another at the heights the list counts with, and each fits its line.
// TARVEX_PICTURES_DIR, when set, receives a picture of it.
TEST(AutomationsSidebar, ScrolledPartWayItsRowsLineUpAtTheHeightsCountedWith) {
    records::Aliases aliases;
    // Dealt out in turn by i % 3, so a third of the items stand at the top level and the others at
    // two depths of folder.
    const std::array<std::optional<std::string>, 3> folders{
        std::nullopt, std::string("combat/healing"), std::string("travel")};
    // Each 97th alias has a pattern that doesn't compile, so rows that carry an error mark are
    // laid out among the plain ones and must fit the same height.
    for (int i = 0; i < 3000; ++i) {
        aliases.emplace(
            fmt::format("alias-{:04}", i),
            records::AliasDefinition{.pattern = i % 97 == 0 ? "(" : "x",
                                     .package = folders[static_cast<std::size_t>(i % 3)]});
    }
    State state = window_with(std::move(aliases));
    // Driven and not LaidOut, because the list's real room has to come back from the widgets as a
    // message.
    Driven shown(1280, 800);
    const auto frame = [&] { shown.frame(state); };
    frame();
    // Proves that the report arrived. Without it the list would work with its fallback, and the
    // rows compared below might not be those on screen.
    ASSERT_GT(state.sidebar.scroll.room, 300);
    (void)testing::drive(state, Sidebar{SidebarScrolled{tarvex_toolkit::lists::list_event::Wheel{
                                    {element::ScrollDelta::Unit::Lines, 0, -40}}}});
    frame();
    // The list really moved, so the test isn't measuring the top of the list, where an error in
    // the heights would hardly have added up yet.
    EXPECT_GT(state.sidebar.scroll.offset, 0);

    const std::shared_ptr<const sidebar::SidebarRows> rows =
        sidebar::sidebar_rows(state.sidebar, context_of(state));
    // Asks for the rows in view from the same layout, offset and room that the State gives the
    // view, so the loop knows which widgets must exist.
    const tarvex_toolkit::lists::RowWindow window = tarvex_toolkit::lists::rows_in_view(
        *rows->layout, state.sidebar.scroll.offset, state.sidebar.scroll.room);
    // With a handful of rows the loop below would prove little.
    ASSERT_GT(window.last, window.first + 10);
    std::optional<int> first_top;
    std::size_t checked = 0;
    for (std::size_t i = window.first; i < window.last; ++i) {
        const sidebar::ListRow& row = rows->row(i);
        // Headings and folders aren't measured themselves, but their heights are part of the tops
        // counted for the items below them.
        if (row.kind != sidebar::ListRow::Kind::Item) continue;
        // The id joins folder path and name with a slash; for an item at the top level the path is
        // empty and the slash comes first.
        const QWidget* widget =
            shown.reconciler.widget_by_id("automations-sidebar-item-" + row.path + "/" + row.name);
        ASSERT_NE(widget, nullptr) << row.name;
        // The row's own wish for height must not exceed what the list reserves for it, or its
        // content would be cut off or push its neighbours.
        EXPECT_LE(widget->sizeHint().height(), sidebar::kListRowHeight) << row.name;
        const int top = widget->mapTo(&shown.host, QPoint()).y();
        const auto counted =
            static_cast<int>(rows->layout->top(i) - rows->layout->top(window.first));
        // The first item sets the origin, which cancels out where the list stands in the window
        // and how far it is scrolled. With an origin of 120, a row counted 60 below the window's
        // first row must be at 180, give or take one pixel for rounding.
        if (!first_top) first_top = top - counted;
        EXPECT_NEAR(top - *first_top, counted, 1) << row.name;
        ++checked;
    }
    // Guards against a loop that skipped each row as something other than an item and so checked
    // nothing.
    EXPECT_GT(checked, 10u);
    if (const char* pictures = std::getenv("TARVEX_PICTURES_DIR")) {
        // Saving fails if the directory doesn't exist, and that fails the test too instead of
        // passing unnoticed.
        EXPECT_TRUE(
            shown.host.grab().save(QString(pictures) + "/automations_sidebar_scrolled.png"));
    }
}

// Whatever the filter, the search and the folded folders, the lines follow the tree: each
// level's folders, each with what it holds, then the level's items.
TEST(AutomationsSidebar, ListsTheTreeForEachFilterSearchAndFold) {
    // The tree has "deep" in a/b, "mid" in a, the trigger "hp" in c and "top" outside any folder,
    // so nesting, order and both kinds are covered by four items.
    State state =
        window_with({{"top", records::AliasDefinition{.pattern = "t"}},
                     {"deep", records::AliasDefinition{.pattern = "d", .package = "a/b"}},
                     {"mid", records::AliasDefinition{.pattern = "m", .package = "a"}}},
                    {{"hp", records::TriggerDefinition{.patterns = std::vector<std::string>{"h"},
                                                       .package = "c"}}});
    // Writes each row as kind, depth, name and arrow: "F1 b >" is the folder b, one level down and
    // folded. A row that can't be folded has no arrow.
    const auto lines = [&] {
        std::vector<std::string> found;
        const std::shared_ptr<const sidebar::SidebarRows> rows =
            sidebar::sidebar_rows(state.sidebar, context_of(state));
        for (std::size_t i = 0; i < rows->size(); ++i) {
            const sidebar::ListRow& row = rows->row(i);
            using Kind = sidebar::ListRow::Kind;
            const char kind = row.kind == Kind::Section  ? 'S'
                              : row.kind == Kind::Folder ? 'F'
                                                         : 'I';
            const char* chevron = !row.chevron ? "" : row.collapsed ? " >" : " v";
            found.push_back(fmt::format("{}{} {}{}", kind, row.depth, row.name, chevron));
        }
        return found;
    };
    struct Case {
        SidebarFilter filter;
        std::string query;
        std::set<std::string> collapsed;
        std::vector<std::string> lines;
    };
    // For "p" the matches are deep, hp and top, so the folder a stays for what b holds while its
    // own item mid is gone. With "DEE" the folded a is open again, as a search overrides folding.
    // Under Aliases the folded a/b takes deep away although no folder is listed.
    const Case kCases[] = {
        {SidebarFilter::All,
         "",
         {},
         {"S0 Scripts", "F0 a v", "F1 b v", "I2 deep", "I1 mid", "F0 c v", "I1 hp", "I0 top"}},
        {SidebarFilter::All,
         "",
         {"a/b"},
         {"S0 Scripts", "F0 a v", "F1 b >", "I1 mid", "F0 c v", "I1 hp", "I0 top"}},
        {SidebarFilter::All, "", {"a"}, {"S0 Scripts", "F0 a >", "F0 c v", "I1 hp", "I0 top"}},
        // A search opens every folder and keeps the folders that hold a match.
        {SidebarFilter::All, "DEE", {"a"}, {"S0 Scripts", "F0 a v", "F1 b v", "I2 deep"}},
        {SidebarFilter::All,
         "p",
         {},
         {"S0 Scripts", "F0 a v", "F1 b v", "I2 deep", "F0 c v", "I1 hp", "I0 top"}},
        {SidebarFilter::All, "zzz", {}, {}},
        // Folders lists the top-level folders; a kind lists its items flat, folded ones left out.
        {SidebarFilter::Folders, "", {}, {"S0 Scripts", "F0 a", "F0 c"}},
        {SidebarFilter::Folders, "C", {}, {"S0 Scripts", "F0 c"}},
        {SidebarFilter::Aliases, "", {"a/b"}, {"S0 Scripts", "I0 mid", "I0 top"}},
        {SidebarFilter::Triggers, "", {}, {"S0 Scripts", "I0 hp"}},
    };
    // The State is used again from case to case on purpose: rows kept for the previous case must
    // not be shown for the next. Each case therefore sets filter, query and folded folders, all
    // three.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.query + " " + std::to_string(static_cast<int>(c.filter)));
        state.sidebar.filter = c.filter;
        state.sidebar.search_query = c.query;
        state.sidebar.collapsed_folders = c.collapsed;
        EXPECT_EQ(lines(), c.lines);
    }

    // A reload shows the new tree.
    take_loaded(
        state,
        folder_tree::build_loaded_automations(
            {.aliases = records::Aliases{{"fresh", records::AliasDefinition{.pattern = "f"}}},
             .hotkeys = records::Hotkeys{},
             .triggers = records::Triggers{},
             .switches = {}}),
        ErrorsPage::Keep);
    // The last case left the filter on Triggers, which would hide the reloaded alias.
    state.sidebar.filter = SidebarFilter::All;
    state.sidebar.search_query.clear();
    EXPECT_EQ(lines(), (std::vector<std::string>{"S0 Scripts", "I0 fresh"}));
}

// The packages held for consent become exactly `held`.
void hold_for_consent(State& state, std::initializer_list<std::string_view> held) {
    // A copy, because releasing a package changes the set that is being walked.
    const package_index::KeySet before = state.packages.index.consent_blocked();
    for (const std::string& specifier : before)
        state.packages.index.hold_for_consent(specifier, false);
    // Added after everything was released, so the result doesn't depend on what an earlier step
    // had held.
    for (std::string_view specifier : held)
        state.packages.index.hold_for_consent(specifier, true);
}

// Installed packages under "Packages" and local ones under "Local"; same-named ones show their
// owners and a mark, filled for the one that runs, open for the ones that could.
TEST(AutomationsSidebar, ListsPackagesOnceAndMarksTheSameNamedOnes) {
    State state = make_state({.id = {}, .server_name = "ice"});
    // A reference into the State, so a change to the index is at once a change to what the sidebar
    // reads.
    package_index::PackageIndex& index = state.packages.index;
    index.replace_installed(
        {{.specifier = "tarvex://ann/map", .enabled = true},
         {.specifier = "tarvex://bob/Map", .enabled = false},
         {.specifier = "tarvex://local/tools", .enabled = true},
         {.specifier = "tarvex://x/solo", .enabled = true},
         {.specifier = "tarvex://x/geo", .enabled = false, .installed_as_requirement = true}});
    index.replace_local({"map", "tools"});
    // The local packages come without a manifest here, so the pointers are null.
    const std::vector<
        std::pair<std::string, const tarvex_records::script_packages::PackageManifest*>>
        local = {{"map", nullptr}, {"tools", nullptr}};
    index.refresh_records(local);
    // "solo" is on and requires "geo". That gives "geo" a second line beneath "solo", and it is
    // why "geo" isn't marked off below although its own entry is disabled.
    const std::vector<package_index::PackageRequirement> needs_geo = {{"tarvex://x/geo", "^1"}};
    index.record_requirements("tarvex://x/solo", needs_geo);
    state.sidebar.filter = SidebarFilter::Packages;

    // One text for each row: the name, DEP for a line that stands for a requirement, the mark for
    // same-named packages, and the state. No suffix means the package runs normally.
    const auto lines = [&] {
        std::vector<std::string> found;
        const auto rows = sidebar::sidebar_rows(state.sidebar, context_of(state));
        for (std::size_t i = 0; i < rows->size(); ++i) {
            const sidebar::ListRow& row = rows->row(i);
            using Selector = sidebar::ListRow::Selector;
            const char* mark = row.selector == Selector::Active ? " \u25cf"
                               : row.selector == Selector::Open ? " \u25cb"
                                                                : "";
            const char* off = row.status == blocks::StatusKind::Inactive  ? " off"
                              : row.status == blocks::StatusKind::Warning ? " consent"
                              : row.status == blocks::StatusKind::Error   ? " failed"
                                                                          : "";
            const char* dep = row.kind == sidebar::ListRow::Kind::Dependency ? " DEP" : "";
            found.push_back(fmt::format("{}{}{}{}", row.name, dep, mark, off));
        }
        return found;
    };
    // Owners are shown only where the name alone is ambiguous among installed packages. "tools" is
    // listed once under Local, as its installed copy is left out, and it has no mark since nothing
    // else shares its name.
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"Packages", "ann/map \u25cf", "bob/Map \u25cb off", "solo",
                                        "geo DEP", "geo", "Local", "map \u25cf", "tools"}));
    // ann/map, bob/Map, solo, geo and the two local ones make 6. The line for geo beneath solo is
    // not a package of its own and isn't counted.
    EXPECT_EQ(sidebar::package_count(context_of(state)), 6U)
        << "the installed copy of a local one counts once";
    const auto rows = sidebar::sidebar_rows(state.sidebar, context_of(state));
    // Row 0 is the heading and row 1 is ann/map, so this is bob/Map. Its alternatives are the
    // other two of that name and not itself.
    const sidebar::ListRow& bob = rows->row(2);
    EXPECT_EQ(bob.alternatives,
              (std::vector<std::string>{"tarvex://ann/map", "tarvex://local/map"}));
    const std::optional<Message> press = sidebar::row_press(bob);
    ASSERT_TRUE(press);
    const auto* opens = testing::section_message<Navigate, OpenInstalledPackage>(*press);
    ASSERT_NE(opens, nullptr);
    EXPECT_EQ(opens->reference, "tarvex://bob/Map");
    EXPECT_TRUE(sidebar::row_selects(bob, selection::InstalledPackage{"tarvex://bob/Map"}));
    // The requirement's line goes with the pair of packages. Selecting geo by itself must not
    // light it up as well, or two rows would be highlighted for one selection.
    const sidebar::ListRow& dependency = rows->row(4);
    EXPECT_TRUE(sidebar::row_selects(
        dependency, selection::PackageDependency{"tarvex://x/solo", "tarvex://x/geo"}));
    EXPECT_FALSE(sidebar::row_selects(dependency, selection::InstalledPackage{"tarvex://x/geo"}));

    // Waiting for consent marks what runs, a running dependency too; what does not run is off.
    hold_for_consent(state, {"tarvex://ann/map", "tarvex://bob/Map", "tarvex://x/geo"});
    // bob/Map is held too but shows off, since it wouldn't run even with consent. Both lines of
    // geo show the same state.
    EXPECT_EQ(lines(), (std::vector<std::string>{"Packages", "ann/map \u25cf consent",
                                                 "bob/Map \u25cb off", "solo", "geo DEP consent",
                                                 "geo consent", "Local", "map \u25cf", "tools"}));
    // The palette's dot says needed too, and waiting, as the row does: geo is off in the lock,
    // but solo requires it.
    state.palette.query = "geo";
    const std::shared_ptr<const palette::PaletteEntries> jumps = palette::palette_entries(state);
    // The palette lists geo once: its line beneath solo is a matter for the sidebar only.
    ASSERT_EQ(jumps->size(), 1U);
    EXPECT_EQ((*jumps)[0].status, blocks::StatusKind::Warning);
    // With solo off nothing that runs requires geo any more, so geo falls back to its own disabled
    // flag. The query is unchanged, so a palette that kept its entries by query alone would still
    // show the warning.
    index.set_enabled_flag("tarvex://x/solo", false);
    EXPECT_EQ((*palette::palette_entries(state))[0].status, blocks::StatusKind::Inactive)
        << "worked out again once the index changed";
    EXPECT_EQ(lines()[3], "solo off");
    index.set_enabled_flag("tarvex://x/solo", true);
    hold_for_consent(state, {});
    state.palette.query.clear();

    // What the session's build left out is marked failed where it would run; waiting for
    // consent says more, and a package that is off shows off.
    const auto left_out = [&](std::vector<std::string> specifiers) {
        (void)testing::drive(state, Session{testing::left_out_build(std::move(specifiers))});
    };
    // One package for each outcome: ann/map is left out and held, solo is simply left out, bob/Map
    // is off, and geo is off itself but required.
    hold_for_consent(state, {"tarvex://ann/map"});
    left_out({"tarvex://ann/map", "tarvex://x/solo", "tarvex://bob/Map", "tarvex://x/geo"});
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"Packages", "ann/map \u25cf consent", "bob/Map \u25cb off",
                                        "solo failed", "geo DEP failed", "geo failed", "Local",
                                        "map \u25cf", "tools"}));
    hold_for_consent(state, {});
    left_out({});
    // The list of left-out packages is replaced by each build, not added to, so an empty one
    // clears the failed marks.
    EXPECT_EQ(lines()[3], "solo") << "the next build loaded it";

    state.sidebar.search_query = "GEO";
    // Both lines of geo match. solo doesn't, but it stays so that its requirement isn't listed
    // without the package it belongs to.
    EXPECT_EQ(lines(), (std::vector<std::string>{"Packages", "solo", "geo DEP", "geo"}))
        << "a package that requires what is searched for stays";
    state.sidebar.filter = SidebarFilter::Modules;
    state.sidebar.search_query.clear();
    // There are no modules, and an empty section shows no heading either.
    EXPECT_EQ(lines(), (std::vector<std::string>{}));
}

// Typed key by key, the list narrows what the last keystroke found; it must list what a search
// made afresh lists, through a letter that matches nothing, a deleted letter, a query that does
// not hold the last one and a reload between two letters.
TEST(AutomationsSidebar, TypedKeyByKeyListsWhatAFreshSearchLists) {
    // An empty folder text means the top level and becomes nullopt, as an empty package name would
    // be a different thing from none.
    const auto aliases = [](std::initializer_list<std::pair<const char*, const char*>> named) {
        records::Aliases made;
        for (const auto& [name, folder] : named) {
            made.emplace(
                name, records::AliasDefinition{
                          .pattern = "x",
                          .package = *folder ? std::optional<std::string>(folder) : std::nullopt});
        }
        return made;
    };
    State state = window_with(aliases({{"heal", "combat/magic"},
                                       {"heal-all", "combat"},
                                       {"hello", ""},
                                       {"shield", "combat/magic"},
                                       {"walk", "travel"}}));
    // Takes the State as a parameter so that it can list the original and the copy made by fresh
    // alike. The folder path is included, since two items may share a name.
    const auto lines = [](const State& of) {
        std::vector<std::string> found;
        const std::shared_ptr<const sidebar::SidebarRows> rows =
            sidebar::sidebar_rows(of.sidebar, context_of(of));
        for (std::size_t i = 0; i < rows->size(); ++i) {
            const sidebar::ListRow& row = rows->row(i);
            found.push_back(fmt::format("{} {} {}/{}", static_cast<int>(row.kind), row.depth,
                                        row.path, row.name));
        }
        return found;
    };
    // Copying keeps the sidebar's memo, so it is reset in the copy: that search starts from the
    // whole tree, and the original keeps its memo for the next keystroke.
    const auto fresh = [&] {
        State copy = state;
        copy.sidebar.memo.reset();
        return lines(copy);
    };
    struct Step {
        std::string query;
        std::size_t items;
    };
    // "heal-x" finds nothing, and going back to "heal-" must find heal-all again, though the last
    // result was empty. "l" is not an extension of "HEL", so all five names must be searched.
    // "ield" extends "ld" at the front, and both find shield.
    const Step kTyped[] = {{"h", 4},     {"he", 3},     {"hea", 2},   {"heal", 2},
                           {"heal-", 1}, {"heal-x", 0}, {"heal-", 1}, {"he", 3},
                           {"HEL", 1},   {"l", 5},      {"ld", 1},    {"ield", 1}};
    for (const Step& step : kTyped) {
        SCOPED_TRACE(step.query);
        (void)testing::drive(state, Sidebar{FilterChanged{step.query}});
        // The rows are listed after each letter, which is what fills the memo the next letter
        // starts from.
        const std::vector<std::string> typed = lines(state);
        EXPECT_EQ(typed, fresh());
        // The count is pinned as well, because a fault shared by both searches would pass the
        // comparison. Only item lines count; headings and folders are left out.
        EXPECT_EQ(std::ranges::count_if(
                      typed,
                      [](const std::string& line) {
                          return line.starts_with(
                              std::to_string(static_cast<int>(sidebar::ListRow::Kind::Item)) + " ");
                      }),
                  step.items);
    }

    // A reload between two letters: the next one searches the new tree, not what the old one
    // matched.
    (void)testing::drive(state, Sidebar{FilterChanged{"wa"}});
    // Leaves the memo with what "wa" found in the old tree, which is walk alone.
    EXPECT_EQ(lines(state), fresh());
    take_loaded(state,
                folder_tree::build_loaded_automations(
                    {.aliases = aliases({{"wander", "travel"}, {"walk", "travel"}, {"wave", ""}}),
                     .hotkeys = records::Hotkeys{},
                     .triggers = records::Triggers{},
                     .switches = {}}),
                ErrorsPage::Keep);
    (void)testing::drive(state, Sidebar{FilterChanged{"wan"}});
    // "wan" extends "wa", so narrowing the old result would find nothing: wander came in with the
    // reload. It must be searched for in the new tree.
    EXPECT_EQ(lines(state), fresh());
    EXPECT_THAT(lines(state), Contains("2 1 travel/wander"));
    (void)testing::drive(state, Sidebar{FilterChanged{"wa"}});
    EXPECT_EQ(lines(state).size(), 5u) << "Scripts, travel, wander, walk and wave";
}

// Scrolled one row down a list of packages each followed by what it requires, every row in view
// comes to show the other kind of line. The rows' widgets stay: each takes its new line.
TEST(AutomationsSidebar, RowsInViewKeepTheirWidgetsWhenTheyShowOtherLines) {
    State state = make_state({.id = {}, .server_name = "ice"});
    package_index::PackageIndex& index = state.packages.index;
    constexpr int kPackages = 80;
    // Two digits, so that the packages are listed in numeric order and the row after a given one
    // is known.
    const auto specifier = [](int i) { return fmt::format("tarvex://owner/pkg-{:02}", i); };
    std::vector<tarvex_records::script_packages::LockedPackage> lock;
    for (int i = 0; i < kPackages; ++i) {
        lock.push_back({.specifier = specifier(i), .enabled = true});
    }
    index.replace_installed(std::move(lock));
    // Each package requires the next, and the last one requires the first. All packages are thus
    // followed by exactly one requirement line, and the two kinds of row alternate down the whole
    // list.
    for (int i = 0; i < kPackages; ++i) {
        const std::vector<package_index::PackageRequirement> needs = {
            {specifier((i + 1) % kPackages), "^1"}};
        index.record_requirements(specifier(i), needs);
    }
    state.sidebar.filter = SidebarFilter::Packages;

    Driven shown(1280, 800);
    const auto frame = [&] { shown.frame(state); };
    frame();
    // The list must know its real room first; otherwise the next frame would make widgets for
    // newly found room, and they would be counted as if scrolling had made them.
    ASSERT_GT(state.sidebar.scroll.room, 300);
    // A running total, so the widgets made by scrolling are the difference from here.
    const std::size_t made = shown.reconciler.stats().created;
    // Past the section's label and the first package: the rows in view start at a dependency.
    const float step = static_cast<float>(sidebar::kListSectionHeight + sidebar::kListRowHeight +
                                          2 * sidebar::kListSpacing);
    (void)testing::drive(state, Sidebar{SidebarScrolled{tarvex_toolkit::lists::list_event::Wheel{
                                    {element::ScrollDelta::Unit::Pixels, 0, -step}}}});
    frame();
    // An exact match is expected: the step is made of the heading, one row and the spacing after
    // each, so the view begins right at a row's edge.
    ASSERT_EQ(state.sidebar.scroll.offset, step);
    // At most the widgets of the one row more that may come into view at the bottom.
    EXPECT_LE(shown.reconciler.stats().created - made, 12u);
    // Lookup by id follows the new lines even though the widgets are the old ones: package 0 has
    // left at the top, its requirement now comes first, and package 1 comes after it.
    EXPECT_NE(shown.reconciler.widget_by_id("automations-sidebar-dependency-" + specifier(0) + "-" +
                                            specifier(1)),
              nullptr);
    EXPECT_EQ(shown.reconciler.widget_by_id("automations-sidebar-package-" + specifier(0)),
              nullptr);
    EXPECT_NE(shown.reconciler.widget_by_id("automations-sidebar-package-" + specifier(1)),
              nullptr);
}

// The package lines are kept across searches: a change of the installed or local packages, or
// of the nickname that names the local ones, still shows in the next keystroke's rows.
TEST(AutomationsSidebar, PackageRowsFollowThePackagesAndTheNicknameBetweenKeystrokes) {
    State state = make_state({.id = {}, .server_name = "ice"});
    state.packages.index.replace_installed(
        {{.specifier = "tarvex://ann/map", .enabled = true},
         {.specifier = "tarvex://local/tools", .enabled = true}});
    state.packages.index.replace_local({"tools"});
    state.sidebar.filter = SidebarFilter::Packages;
    // Sets the query and lists the rows, so each call acts as one keystroke. The specifier is
    // printed beside the name because that is what changes with the nickname.
    const auto lines = [&](std::string query) {
        state.sidebar.search_query = std::move(query);
        std::vector<std::string> found;
        const auto rows = sidebar::sidebar_rows(state.sidebar, context_of(state));
        for (std::size_t i = 0; i < rows->size(); ++i) {
            const sidebar::ListRow& row = rows->row(i);
            const bool marked = row.selector != sidebar::ListRow::Selector::None;
            found.push_back(fmt::format("{}{}{}{}", row.name, row.path.empty() ? "" : " ", row.path,
                                        marked ? " *" : ""));
        }
        return found;
    };
    // "t" finds tools but not map, although map's specifier begins with a "t": the search does not
    // go through the specifier's scheme.
    EXPECT_EQ(lines("t"), (std::vector<std::string>{"Local", "tools tarvex://local/tools"}));
    EXPECT_EQ(lines(""), (std::vector<std::string>{"Packages", "map tarvex://ann/map", "Local",
                                                   "tools tarvex://local/tools"}));

    state.packages.index.put_installed({.specifier = "tarvex://bob/map", .enabled = true});
    // The new package makes map ambiguous, so both lines now carry owner and mark. Lines kept from
    // the last search would still show a bare "map".
    EXPECT_EQ(lines("m"), (std::vector<std::string>{"Packages", "ann/map tarvex://ann/map *",
                                                    "bob/map tarvex://bob/map *"}));

    state.packages.index.replace_local({"tools", "map"});
    // Adding the local map gives a third package of that name. With nobody signed in, local
    // packages go by the owner "local".
    EXPECT_EQ(lines("ma"), (std::vector<std::string>{"Packages", "ann/map tarvex://ann/map *",
                                                     "bob/map tarvex://bob/map *", "Local",
                                                     "map tarvex://local/map *"}));

    // Signed in as ann: her installed map is the local one, and the installed copy under
    // "local" is no longer a local package's.
    namespace cloud_account = tarvex_cloud::account::client;
    state.cloud =
        cloud_account::cloud_account_handle("http://127.0.0.1:9", cloud_account::CredentialSlot());
    // The snapshot is filled in by hand; what matters for the rows is its nickname.
    auto signed_in = std::make_shared<tarvex_cloud::account::records::CloudAccountSnapshot>();
    signed_in->account = tarvex_records::settings::AccountInfo{.user_id = std::nullopt,
                                                               .email = "ann@example.org",
                                                               .nickname = "ann",
                                                               .email_verified = true,
                                                               .needs_nickname = false};
    state.account = signed_in;
    EXPECT_EQ(lines("m"), (std::vector<std::string>{"Packages", "bob/map tarvex://bob/map *",
                                                    "Local", "map tarvex://ann/map *"}));
    EXPECT_EQ(lines("t"),
              (std::vector<std::string>{"Packages", "local/tools tarvex://local/tools *", "Local",
                                        "tools tarvex://ann/tools *"}));
}

// Ten thousand entries: the palette builds the lines in view, and the highlighted entry is
// among them wherever the arrows take it.
TEST(AutomationsPalette, OfTenThousandEntriesBuildsTheLinesAroundTheHighlight) {
    records::Aliases aliases;
    for (int i = 0; i < 10000; ++i) {
        aliases.emplace(fmt::format("alias-{:05}", i), records::AliasDefinition{.pattern = "x"});
    }
    State state = window_with(std::move(aliases));
    (void)testing::drive(state, OpenPalette{});
    // Reads the entries' indexes off their ids. They are places in the whole list, not in the part
    // that was built, so the first and last id tell which part is on show.
    const auto entry_ids = [](const element::Element<Message>& view) {
        std::vector<std::string> ids;
        for (const auto& found : element::find_all(view, [](const element::Node& node) {
                 return node.id.starts_with("automations-palette-entry-");
             })) {
            ids.push_back(found.id());
        }
        return ids;
    };
    const std::vector<std::string> first = entry_ids(automations_window_view(state, {}));
    // A palette shows few lines at a time, so building more than that would be work for nothing on
    // each keystroke.
    EXPECT_LT(first.size(), 20u);
    EXPECT_EQ(first.front(), "automations-palette-entry-0");

    (void)testing::drive(state, PaletteMove{-1});
    // One step up from the first entry wraps to the last, which is outside the lines built before.
    const std::vector<std::string> last = entry_ids(automations_window_view(state, {}));
    EXPECT_LT(last.size(), 20u);
    // The 10000 aliases and ten other entries make 10010, so the last index is 10009. Adding or
    // removing a command that the palette offers in this state changes this number.
    EXPECT_EQ(last.back(), "automations-palette-entry-10009");

    // Typing narrows the list; the highlight goes back to its first entry.
    (void)testing::drive(state, Palette{PaletteQueryChanged{"alias-0999"}});
    // The text fits alias-09990 to alias-09999, ten names. All ten are built, as they are fewer
    // than the palette shows at once.
    EXPECT_EQ(palette::palette_entries(state)->size(), 10u);
    EXPECT_EQ(entry_ids(automations_window_view(state, {})).size(), 10u);
}

// What the sidebar shows did not change: the same element, passed over by the reconciler.
TEST(AutomationsSidebar, IsTheSameElementWhileWhatItShowsIsUnchanged) {
    State state = window_with({{"kill", records::AliasDefinition{.pattern = "k"}}});
    // Compared by address below. Holding the pointer also keeps the node alive, so a new node
    // can't come to stand at the same address and look like the old one.
    const element::NodePtr before = sidebar::automations_sidebar_view(state).shared_node();
    (void)testing::drive(state, Editing{EditorAction{tarvex_toolkit::editor::Insert{"x"}}});
    // Typing into the script editor changes the State but nothing that the sidebar shows, so the
    // very same node must come back.
    EXPECT_EQ(sidebar::automations_sidebar_view(state).shared_node(), before);
    // A copy of the window shows the same; a change to either shows the change.
    State copy = state;
    // The copy starts with whatever the original had kept. Its own query must still win, and
    // viewing it must not alter what the original shows afterwards.
    copy.sidebar.search_query = "zzz";
    EXPECT_FALSE(element::find_by_id(sidebar::automations_sidebar_view(copy),
                                     "automations-sidebar-item-/kill"));
    EXPECT_TRUE(element::find_by_id(sidebar::automations_sidebar_view(state),
                                    "automations-sidebar-item-/kill"));
    state.sidebar.collapsed_folders.insert("x");
    // No folder named "x" exists, so the list would look the same, yet a new node is made: what
    // goes into the view is compared, not what comes out.
    EXPECT_NE(sidebar::automations_sidebar_view(state).shared_node(), before);
}

TEST(AutomationsView, ANewItemsEditorOffersCreateOnlyOnceEditedAndNoDelete) {
    State state = window_with({});
    // A page without a stored item is a new one; the kind is taken from the fields it holds.
    state.page = ItemEditorPage{.fields = item_editor::AliasFields{}};
    const auto fresh = automations_window_view(state, {});
    EXPECT_TRUE(shows(fresh, "New alias"));
    EXPECT_TRUE(shows(fresh, "Alias"));
    // There is no record yet that a delete could remove.
    EXPECT_FALSE(element::find_by_id(fresh, "automations-editor-delete"));
    EXPECT_FALSE(element::find_by_id(fresh, "automations-editor-save"));
    state.unsaved_changes = true;
    EXPECT_EQ(
        element::find_by_id(automations_window_view(state, {}), "automations-editor-save").text(),
        "Create alias");
}

TEST(AutomationsView, AStoredTriggerWithABrokenRowShowsTheErrorAndItsPlace) {
    State state = window_with({}, {}, {});
    // A stored trigger in a folder, with one row whose lone bracket doesn't compile and a script
    // in TypeScript.
    ItemEditorPage page{.name = "hp",
                        .stored = ItemRef{ItemKind::Trigger, "hp", std::string("combat")},
                        .fields = item_editor::TriggerFields{{{PatternKind::Match, "("}}},
                        .folder = std::string("combat"),
                        .language = ScriptLang::TS};
    // The row's error is worked out here and then shown by the view, so the page must be copied
    // into the State after this call.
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
        // props gives null when the element is not there or is not a radio, so that is ruled out
        // before the field is read.
        const auto* radio = element::find_by_id(view, id).props<element::RadioProps>();
        ASSERT_NE(radio, nullptr);
        EXPECT_FALSE(radio->selected);
    }
}

TEST(AutomationsView, TheFolderPickerListsTheTopLevelTheFoldersAndAGoneOneLast) {
    // No item is directly in "a", but "a/x" implies it, so the picker must offer it too.
    const State state =
        window_with({{"x", records::AliasDefinition{.pattern = "x", .package = "b"}},
                     {"y", records::AliasDefinition{.pattern = "y", .package = "a/x"}}});
    // "old" is no longer in the tree. It is added at the end so that the item's present folder can
    // still be shown as the chosen one. A folder that does exist, such as "a" below, must not be
    // listed a second time.
    EXPECT_THAT(item_editor::folder_options(state, std::string("old")),
                ElementsAre("(top level)", "a", "a/x", "b", "old"));
    EXPECT_THAT(item_editor::folder_options(state, std::string("a")),
                ElementsAre("(top level)", "a", "a/x", "b"));
}

TEST(AutomationsView, TheOverviewCountsAndOpensTheFirstFailingItem) {
    // Both patterns are broken. The names are chosen so that alphabetical order would put "a"
    // first, though it is in the folder z.
    State state = window_with({{"b", records::AliasDefinition{.pattern = "("}},
                               {"a", records::AliasDefinition{.pattern = "(", .package = "z"}}});
    const auto view = automations_window_view(state, {});
    const auto errors = element::find_by_id(view, "automations-overview-errors");
    const std::optional<Message> press = errors.message();
    ASSERT_TRUE(press);
    const auto* open = testing::section_message<Navigate, SelectItem>(*press);
    ASSERT_NE(open, nullptr);
    // The item at the top level comes before the one inside a folder.
    EXPECT_EQ(open->name, "b");
    // There is no session in this State, so a dash fills the brackets after the server's name.
    EXPECT_TRUE(shows(view, "Profile \u00b7 ice (\u2014)"));
    EXPECT_TRUE(shows(view, "ERRORS"));
}

// A package the session left out counts as an error where it would run, in the overview's tile,
// the sidebar's footer and the palette's dots alike; the tile opens the first failing item
// before any package.
TEST(AutomationsView, EveryCountOfErrorsCountsAPackageTheSessionLeftOut) {
    State state = window_with({{"b", records::AliasDefinition{.pattern = "b"}}});
    // One package for each case: switched off, meant to run, and waiting for consent. A local one
    // joins them below.
    state.packages.index.replace_installed({{.specifier = "tarvex://ann/off", .enabled = false},
                                            {.specifier = "tarvex://ann/map", .enabled = true},
                                            {.specifier = "tarvex://ann/held", .enabled = true}});
    state.packages.index.replace_local({"tools"});
    const std::vector<
        std::pair<std::string, const tarvex_records::script_packages::PackageManifest*>>
        local = {{"tools", nullptr}};
    state.packages.index.refresh_records(local);
    hold_for_consent(state, {"tarvex://ann/held"});
    // The tile's count and what it opens.
    const auto errors_tile = [&] {
        // The view is built again on each call, since the State changes between the checks.
        const auto view = automations_window_view(state, {});
        const auto tile = element::find_by_id(view, "automations-overview-errors");
        std::vector<std::string> texts;
        // A lambda can't refer to itself by name, so it is handed itself as an argument to walk
        // down through the children.
        const auto below = [&](const auto& self, const element::Found<Message>& found) -> void {
            if (const auto* text = found.props<element::TextProps>())
                texts.push_back(text->content);
            for (const auto& child : found.children())
                self(self, child);
        };
        below(below, tile);
        return std::pair{texts, tile.message()};
    };
    const auto left_out = [&](std::vector<std::string> specifiers) {
        (void)testing::drive(state, Session{testing::left_out_build(std::move(specifiers))});
    };

    // Neither is an error: the one that is off wasn't meant to run, and the one that is held is
    // waiting for the user.
    left_out({"tarvex://ann/off", "tarvex://ann/held"});
    EXPECT_THAT(errors_tile().first, Contains("0")) << "one is off, one waits for consent";

    // The same two and two more. Only ann/map and the local tools would run, so the count is 2.
    left_out({"tarvex://ann/off", "tarvex://ann/map", "tarvex://ann/held", "tarvex://local/tools"});
    auto [texts, press] = errors_tile();
    EXPECT_THAT(texts, Contains("2")) << "a local one too";
    ASSERT_TRUE(press);
    const auto* opens = testing::section_message<Navigate, OpenInstalledPackage>(*press);
    ASSERT_NE(opens, nullptr);
    // With no failing item, the tile opens the first failing package, and the installed one comes
    // before the local one.
    EXPECT_EQ(opens->reference, "tarvex://ann/map");
    EXPECT_EQ(element::find_by_id(automations_window_view(state, {}), "automations-sidebar-errors")
                  .text(),
              "2 errors");
    struct Dot {
        std::string title;
        blocks::StatusKind kind;
    };
    const Dot dots[] = {{"off", blocks::StatusKind::Inactive},
                        {"map", blocks::StatusKind::Error},
                        {"held", blocks::StatusKind::Warning},
                        {"tools", blocks::StatusKind::Error}};
    // Kept in a variable for the whole loop: its entries are pointers, and the search below hands
    // out positions in its list.
    const auto palette = palette::palette_entries(state);
    for (const Dot& dot : dots) {
        SCOPED_TRACE(dot.title);
        // The group is compared too, so a command or a link that happens to have the same title
        // isn't taken for the package.
        const auto entry = std::ranges::find_if(palette->entries, [&](const auto* listed) {
            return listed->group == "Jump to" && listed->title == dot.title;
        });
        ASSERT_NE(entry, palette->entries.end());
        EXPECT_EQ((*entry)->status, dot.kind);
    }

    // A whole new State takes the old one's place, its package index included, so the installed
    // package is entered again. Now one item and one package fail.
    state = window_with({{"b", records::AliasDefinition{.pattern = "("}}});
    state.packages.index.replace_installed({{.specifier = "tarvex://ann/map", .enabled = true}});
    state.packages.index.refresh_records({});
    left_out({"tarvex://ann/map"});
    std::tie(texts, press) = errors_tile();
    EXPECT_THAT(texts, Contains("2"));
    ASSERT_TRUE(press);
    // The same count of 2 as before, but the tile now opens the broken alias, as items come before
    // packages.
    const auto* opens_item = testing::section_message<Navigate, SelectItem>(*press);
    ASSERT_NE(opens_item, nullptr);
    EXPECT_EQ(opens_item->name, "b");
    EXPECT_EQ(element::find_by_id(automations_window_view(state, {}), "automations-sidebar-errors")
                  .text(),
              "2 errors");
}

TEST(AutomationsView, TheOverviewSaysConnectedOnlyWhileItsSessionIs) {
    State state = window_with({});
    // The view looks for the session by this number among the records, so the record made below
    // has to use the same one.
    state.session = 3;
    sessions::SessionRecords sessions;
    sessions[3].id = 3;
    // Having a record isn't enough: the session exists here but is not connected.
    EXPECT_FALSE(shows(automations_window_view(state, sessions), "Connected"));
    sessions[3].data.connected = true;
    EXPECT_TRUE(shows(automations_window_view(state, sessions), "Connected"));
}

TEST(AutomationsView, TheOverviewShowsTheFirstThreeResultsOfTheLastSearch) {
    State state = window_with({});
    EXPECT_TRUE(shows(automations_window_view(state, {}),
                      "Browse the tarvex cloud for packages to install."));
    // Five results, two more than are shown, so the cut after the third can be seen.
    for (const char* name : {"one", "two", "three", "four", "five"}) {
        state.discover.results.push_back({.package_id = {}, .owner_nickname = "ann", .name = name});
    }
    const auto view = automations_window_view(state, {});
    EXPECT_TRUE(shows(view, "three"));
    EXPECT_FALSE(shows(view, "four"));
    // The invitation to browse is for an empty search only and gives way to the results.
    EXPECT_FALSE(shows(view, "Browse the tarvex cloud for packages to install."));
    EXPECT_TRUE(shows(view, "See more \u2192"));
}

TEST(AutomationsView, TheLoadErrorsPageListsEveryText) {
    State state = window_with({});
    // The page shares a constant list, so it can be copied with the State without copying the
    // texts. The rows' ids are the places in that list, counted from 0.
    state.page = LoadErrorsPage{std::make_shared<const std::vector<std::string>>(
        std::vector<std::string>{"first", "second"})};
    const auto view = automations_window_view(state, {});
    EXPECT_EQ(element::find_by_id(view, "automations-errors-0").text(), "first");
    EXPECT_EQ(element::find_by_id(view, "automations-errors-1").text(), "second");
}

} // namespace
} // namespace tarvex_ui::windows::automations
