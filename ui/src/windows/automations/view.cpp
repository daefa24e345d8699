/*
 * Turns the window's state into one element tree and changes nothing itself: presses leave as
 * messages carried by the buttons. The window function looks up the session, lets the page held in
 * `state.page` fill a scrolling area, and sets the header, the unsaved bar and any footers around
 * it, with the sidebar beside them. The breadcrumb is built from `state.selection`, while the page
 * body and the highlighted toolbar button come from `state.page`, so the update code has to keep
 * those two in step. Toast and palette are extra stack layers, drawn over the rest when their
 * state calls for them.
 */
#include "windows/automations/view.hpp"

#include "blocks/page_heading.hpp"
#include "blocks/page_parts.hpp"
#include "variant/overloaded.hpp"
#include "windows/automations/discover/view.hpp"
#include "windows/automations/edit_copy/view.hpp"
#include "windows/automations/folder_page/view.hpp"
#include "windows/automations/install/view.hpp"
#include "windows/automations/item_editor/view.hpp"
#include "windows/automations/module_page/view.hpp"
#include "windows/automations/overview/view.hpp"
#include "windows/automations/package_editor/view.hpp"
#include "windows/automations/package_page/view.hpp"
#include "windows/automations/package_updates/view.hpp"
#include "windows/automations/palette/view.hpp"
#include "windows/automations/private_and_shared/view.hpp"
#include "windows/automations/session_store/view.hpp"
#include "windows/automations/sidebar/view.hpp"
#include "windows/automations/view_parts.hpp"

#include <vector>

namespace tarvex_ui::windows::automations {
namespace {

namespace icons = tarvex_theme::icons;
namespace metrics = tarvex_theme::look;
using tarvex_platform::variant::Overloaded;

constexpr double kCrumbSpacing = 6;
// Used both between the toolbar's buttons and between the glyph and label inside the palette
// button, so a change here moves both.
constexpr double kToolbarSpacing = 6;
constexpr double kToolbarGlyphSpacing = 7;
constexpr double kHeaderHeight = 62;

// Gives the text after the last slash, or the whole text when there is none: "a/b/c" becomes "c"
// and "c" stays "c". Text that ends in a slash gives an empty string.
std::string last_segment(std::string_view text) {
    const std::size_t slash = text.rfind('/');
    return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

// Splits at every slash and keeps empty pieces, so "a//b" gives "a", "" and "b". Empty text gives
// one empty piece, not an empty list.
std::vector<std::string> split_pieces(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = text.find('/', start);
        // On the last piece `slash` is npos, so the count is far larger than what is left and
        // `substr` cuts it at the end of the text. `start` is at most `text.size()`, even after a
        // trailing slash, so `substr` does not throw.
        pieces.emplace_back(text.substr(start, slash - start));
        if (slash == std::string_view::npos) return pieces;
        start = slash + 1;
    }
}

// Shortens a script's owner to a readable name by its prefix: "module:lights" becomes "lights" and
// "package:a/b" becomes "b". A module name is kept whole even if it holds slashes, and an owner
// with neither prefix is shown as it is.
std::string owner_crumb(std::string_view owner) {
    constexpr std::string_view kModule = "module:";
    constexpr std::string_view kPackage = "package:";
    if (owner.starts_with(kModule)) return std::string(owner.substr(kModule.size()));
    if (owner.starts_with(kPackage)) return last_segment(owner.substr(kPackage.size()));
    return std::string(owner);
}

// Lists the breadcrumb pieces below the "Automations" root, outermost first, with the selected
// thing last. An empty list means the root stands alone. There is no catch-all handler, so a new
// kind of selection does not compile until it is given its pieces here, and each handler has to
// return the same `Crumbs` type for `std::visit`.
std::vector<std::string> crumbs(const SidebarSelection& selected) {
    using Crumbs = std::vector<std::string>;
    return std::visit(
        Overloaded{
            [](const selection::Nothing&) { return Crumbs{}; },
            [](const selection::Overview&) { return Crumbs{}; },
            [](const selection::Item& item) {
                // The item's name is added after its folder's pieces and is not split: folder
                // "a/b" with name "c" gives "a", "b", "c". An item outside any folder gives its
                // name alone.
                Crumbs pieces = item.folder ? split_pieces(*item.folder) : Crumbs{};
                pieces.push_back(item.name);
                return pieces;
            },
            [](const selection::Folder& folder) { return split_pieces(folder.path); },
            [](const selection::Module& module) {
                return Crumbs{"Modules", module.name};
            },
            [](const selection::LocalPackage& package) { return Crumbs{package.name}; },
            [](const selection::InstalledPackage& package) {
                // Only the end of the reference is shown, so two packages whose references differ
                // before the last slash have the same crumb.
                return Crumbs{last_segment(package.reference)};
            },
            [](const selection::PackageDependency& dependency) {
                return Crumbs{last_segment(dependency.package),
                              last_segment(dependency.dependency)};
            },
            [](const selection::ScriptAutomation& automation) {
                return Crumbs{owner_crumb(automation.owner), automation.name};
            },
            [](const selection::Discover&) { return Crumbs{"Discover"}; },
            [](const selection::PrivateShared&) { return Crumbs{"Private & Shared"}; },
            [](const selection::SessionStore&) { return Crumbs{"Session Store"}; },
        },
        selected);
}

// The root is a button that sends a `Navigate`, so going home can be held back by unsaved edits
// like other navigations. The pieces after it are plain text and send nothing.
Element breadcrumb(const State& state) {
    const blocks::BlockLook& look = state.look->blocks;
    auto row = element::row<Message>({element::button<Message>(body_text("Automations", look.muted))
                                          .id("automations-header-title")
                                          .padding(2)
                                          .style(look.styles.tab)
                                          .on_press(Navigate{GoHome{}})})
                   .spacing(kCrumbSpacing)
                   .align_y(element::Alignment::Center);
    const std::vector<std::string> pieces = crumbs(state.selection);
    // A separator goes before each piece, which also sets the first one off from the root button.
    // The last piece gets the full text colour: with two pieces, i = 0 is muted (1 is not 2) and i
    // = 1 is not (2 equals 2).
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        row.push(body_text("\u203a", look.faint));
        row.push(body_text(pieces[i], i + 1 == pieces.size() ? look.text : look.muted));
    }
    return row;
}

// Shared shape of the toolbar's labelled buttons. `active` changes the style only; a highlighted
// button still sends its message when pressed. The label never wraps, which keeps the toolbar at
// one line.
Element toolbar_button(const State& state, char32_t glyph, std::string label, std::string id,
                       Message press, bool active) {
    constexpr double kPadY = 5;
    constexpr double kPadX = 9;
    const auto& styles = state.look->blocks.styles;
    return element::button<Message>(element::row<Message>({icon(glyph, metrics::kBodyTextSize),
                                                           element::text(std::move(label))
                                                               .size(metrics::kBodyTextSize)
                                                               .wrapping(element::Wrapping::None)})
                                        .spacing(kToolbarGlyphSpacing)
                                        .align_y(element::Alignment::Center))
        .id(std::move(id))
        .padding(element::Padding::axes(kPadY, kPadX))
        .style(active ? styles.toolbar_active : styles.toolbar)
        .on_press(std::move(press));
}

// The button does not look at the session's connection and can be pressed without one, so the
// tooltip is where the user learns what the inspector needs.
Element inspect_button(const State& state) {
    Element button = toolbar_button(state, icons::kCrosshair, "Inspect",
                                    "automations-toolbar-inspect", Session{Inspect{}}, false);
    return element::tooltip<Message>(
               button, element::text("Open the script inspector for this server's active session "
                                     "(requires a connected, debug-enabled session)"))
        .gap(0)
        .padding(5)
        .style(state.look->blocks.styles.transparent);
}

// Built by hand and not through `toolbar_button` because its glyph and label have their own
// smaller sizes and muted colour. The shortcut is just the label here; a press sends
// `OpenPalette`.
Element palette_button(const State& state) {
    constexpr double kGlyphSize = 11;
    constexpr double kLabelSize = 12;
    const blocks::BlockLook& look = state.look->blocks;
    return element::button<Message>(
               element::row<Message>(
                   {icon(icons::kSearch, kGlyphSize).color(look.muted),
                    body_text("Ctrl+P", look.muted, kLabelSize).wrapping(element::Wrapping::None)})
                   .spacing(kToolbarSpacing)
                   .align_y(element::Alignment::Center))
        .id("automations-toolbar-palette")
        .padding(element::Padding::axes(4, 9))
        .style(look.styles.subtle)
        .on_press(OpenPalette{});
}

// The page buttons compare against `state.page`, which holds one page at a time, so at most one of
// them is highlighted. Reload and Inspect have no page to match and pass false.
Element toolbar(const State& state) {
    auto row = element::row<Message>().spacing(kToolbarSpacing).align_y(element::Alignment::Center);
    row.push(toolbar_button(state, icons::kCloudCheck, "Discover", "automations-toolbar-discover",
                            Navigate{OpenDiscover{}},
                            std::holds_alternative<DiscoverPage>(state.page)));
    row.push(toolbar_button(state, icons::kPersonDash, "Private & Shared",
                            "automations-toolbar-private-shared", Navigate{OpenPrivateShared{}},
                            std::holds_alternative<PrivateSharedPage>(state.page)));
    row.push(toolbar_button(state, icons::kDatabase, "Store", "automations-toolbar-store",
                            Navigate{ShowSessionStore{}},
                            std::holds_alternative<SessionStorePage>(state.page)));
    row.push(toolbar_button(state, icons::kArrowRepeat, "Reload", "automations-toolbar-reload",
                            ReloadAll{}, false));
    if (state.advanced_scripting) row.push(inspect_button(state));
    // A fixed gap on top of the row's own spacing, to set the palette button apart from the
    // buttons before it.
    row.push(element::space(element::fixed(8), element::shrink));
    row.push(palette_button(state));
    return row;
}

Element header(const State& state) {
    auto bar = element::container<Message>(
                   // The toolbar keeps its one line; a long breadcrumb takes what is left.
                   element::row<Message>(
                       {element::container<Message>(breadcrumb(state)).width(element::fill),
                        toolbar(state)})
                       .align_y(element::Alignment::Center))
                   .width(element::fill)
                   .height(element::fixed(kHeaderHeight))
                   .padding(element::Padding::sides(16, 14, 0, 18));
    // The rule is a separate child below the bar, so its thickness adds to `kHeaderHeight` and is
    // not taken out of it.
    return element::column<Message>(
        {bar, element::horizontal_rule(1).style(state.look->blocks.styles.rule)});
}

// Shown once a navigation is waiting in `pending_navigation`, not as soon as something is edited;
// its two buttons are the answers to that wait. Otherwise it returns an element of zero height, so
// the caller can place it in the column without a condition.
Element unsaved_bar(const State& state) {
    if (!state.pending_navigation) return element::space(element::shrink, element::fixed(0));
    const blocks::BlockLook& look = state.look->blocks;
    constexpr double kDotSize = 10;
    auto row = element::row<Message>(
                   {body_text("\u25cf", look.theme.danger, kDotSize),
                    body_text("You have unsaved changes.", look.text), element::horizontal_space(),
                    action_button("Discard", "automations-bar-discard",
                                  Editing{DiscardAndContinue{}}, look.styles.secondary),
                    action_button("Keep editing", "automations-bar-keep", Editing{KeepEditing{}},
                                  look.styles.primary)})
                   .spacing(10)
                   .align_y(element::Alignment::Center);
    return element::container<Message>(row)
        .id("automations-unsaved-bar")
        .width(element::fill)
        .padding(element::Padding::axes(8, 18))
        .style(state.look->unsaved_bar);
}

// Shows one line per load error, in list order. `page.errors` is dereferenced without a check, so
// the page must be made with a list; an empty list gives an empty padded column. The ids come from
// the position, "automations-errors-0" first, so they belong to the place in the list and not to a
// particular error.
Element load_errors_view(const State& state, const LoadErrorsPage& page) {
    auto column = element::column<Message>().spacing(8).padding(28);
    for (std::size_t i = 0; i < page.errors->size(); ++i) {
        column.push(body_text((*page.errors)[i], state.look->blocks.theme.danger)
                        .id("automations-errors-" + std::to_string(i)));
    }
    return column;
}

// Chooses the body by the page held in `state.page`. As in `crumbs`, a new page type has to be
// handled here before the code compiles. `link` is passed on to the overview alone; the other
// pages are given the state and, where they need it, their page's own data.
Element content(const State& state, overview::SessionLink link) {
    return std::visit(
        Overloaded{
            [&](const OverviewPage&) { return overview::overview_view(state, link); },
            [&](const LoadErrorsPage& page) { return load_errors_view(state, page); },
            [&](const ItemEditorPage& page) { return item_editor::item_editor_view(state, page); },
            [&](const FolderPage& page) { return folder_page::folder_view(state, page); },
            [&](const ModulePage& page) { return module_page::module_view(state, page); },
            [&](const PackageEditorPage&) { return package_editor::package_editor_view(state); },
            [&](const NewPackagePage& page) {
                return package_editor::new_package_view(state, page);
            },
            [&](const PackageDetailPage& page) {
                return package_page::package_detail_view(state, page.reference);
            },
            [&](const ScriptAutomationPage& page) {
                return session_store::script_automation_view(state, page);
            },
            [&](const DiscoverPage&) { return discover::discover_view(state); },
            [&](const PrivateSharedPage&) {
                return private_and_shared::private_shared_view(state);
            },
            [&](const SessionStorePage&) { return session_store::session_store_view(state); },
        },
        state.page);
}

// Needs `state.status.text` to be set, since it is dereferenced here; the caller tests it first.
// Any tone other than `Failed` gets the check mark and the normal text colour.
Element toast(const State& state) {
    const blocks::BlockLook& look = state.look->blocks;
    const bool failed = state.status_tone == StatusTone::Failed;
    auto card = element::container<Message>(
                    element::row<Message>(
                        {failed ? body_text("\u2715", look.theme.danger)
                                : body_text("\u2713", look.theme.success),
                         body_text(*state.status.text, failed ? look.theme.danger : look.text)})
                        .spacing(8))
                    .id("automations-toast")
                    .padding(element::Padding::axes(8, 16))
                    .style(look.styles.floating_panel);
    // At the foot of the page, beside the sidebar (over it, it would hide the footer's server
    // name and error count) and above an editor's action bar.
    constexpr double kMargin = 20;
    // The outer container fills the whole layer, which gives the vertical space room to push the
    // card down to the foot; the margin then keeps it off the edges.
    return element::container<Message>(element::column<Message>({element::vertical_space(), card}))
        .width(element::fill)
        .height(element::fill)
        .padding(kMargin);
}

} // namespace

Element automations_window_view(const State& state, const sessions::SessionRecords& sessions) {
    const auto session = sessions.find(state.session);
    // A session with no record counts as disconnected, the same as one that is recorded but not
    // connected. The test against `end()` has to come first, because the iterator may not be
    // dereferenced when nothing was found.
    const overview::SessionLink link = session != sessions.end() && session->second.data.connected
                                           ? overview::SessionLink::Connected
                                           : overview::SessionLink::Disconnected;
    // The scrolling area is the bottom layer of a stack and the toast is pushed above it, outside
    // the scrollable, so the toast stays in place while the page scrolls.
    auto page = element::stack<Message>({element::scrollable<Message>(content(state, link))
                                             .id(std::string(kPageScrollId))
                                             .height(element::fill)
                                             .style(state.look->blocks.styles.scrollable)});
    if (state.status.text) page.push(toast(state));
    // The page container takes the height left over by its neighbours. Footers pushed after it
    // shorten the page and do not cover it, and the toast, being inside that container, ends above
    // them.
    auto main = element::column<Message>(
        {header(state), unsaved_bar(state),
         element::container<Message>(page).width(element::fill).height(element::fill)});
    // An item's Save or Create stays in sight however long the form, and so do a consent's
    // buttons however long its list.
    if (const auto* editor = std::get_if<ItemEditorPage>(&state.page)) {
        main.push(item_editor::item_editor_footer(state, *editor));
    }
    // The result is empty when there is no consent to show. Pushed last, it sits below the item
    // editor's footer if both are present.
    if (auto consent = install::install_consent_footer(state)) main.push(std::move(*consent));
    auto body = element::container<Message>(
                    element::row<Message>({sidebar::automations_sidebar_view(state), main})
                        .height(element::fill))
                    .width(element::fill)
                    .height(element::fill)
                    .style(state.look->body);
    // The palette goes in as the last layer over the finished body, so it lies above the sidebar
    // and header as well as the page.
    auto layers = element::stack<Message>({body});
    if (state.palette.open) layers.push(palette::palette_overlay(state));
    return layers;
}

} // namespace tarvex_ui::windows::automations
