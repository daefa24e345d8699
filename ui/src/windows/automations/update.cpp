#include "windows/automations/update.hpp"

#include "variant/overloaded.hpp"
#include "windows/automations/folder_page/update.hpp"
#include "windows/automations/item_editor/update.hpp"
#include "windows/automations/module_page/update.hpp"
#include "windows/automations/palette/entries.hpp"
#include "windows/automations/sidebar/rows.hpp"
#include "windows/automations/tasks.hpp"

#include <fmt/format.h>

namespace tarvex_ui::windows::automations {
namespace {

namespace task = tarvex_toolkit::task;
namespace runtime_automations = components::runtime_automations;
using tarvex_core::session::runtime::catalogue::CatalogueNoticeBatch;
using tarvex_platform::variant::Overloaded;

constexpr std::string_view kPaletteInputId = "automations-palette-input";

template <typename T, typename Variant> struct IsAlternative;
template <typename T, typename... Ts>
struct IsAlternative<T, std::variant<Ts...>> : std::bool_constant<(std::is_same_v<T, Ts> || ...)> {
};

// The navigation a message is, if it is one.
std::optional<Navigation> as_navigation(const Message& message) {
    return std::visit(
        []<typename T>(const T& alternative) -> std::optional<Navigation> {
            if constexpr (IsAlternative<T, Navigation>::value) {
                return Navigation(alternative);
            } else {
                return std::nullopt;
            }
        },
        message);
}

// The edits that make the open form or module unsaved, whatever they then change.
bool marks_unsaved(const Message& message) {
    if (const auto* action = std::get_if<EditorAction>(&message)) {
        return tarvex_toolkit::editor::is_edit(action->action);
    }
    return std::holds_alternative<EditName>(message) ||
           std::holds_alternative<EditAliasPattern>(message) ||
           std::holds_alternative<SetItemLanguage>(message) ||
           std::holds_alternative<SetHotkeyChord>(message) ||
           std::holds_alternative<AddPattern>(message) ||
           std::holds_alternative<RemovePattern>(message) ||
           std::holds_alternative<SetPatternKind>(message) ||
           std::holds_alternative<EditPattern>(message);
}

Update show_page(State& state, SidebarSelection selection, AutomationsPage page) {
    reset_editor_state(state);
    state.selection = std::move(selection);
    state.page = std::move(page);
    return {};
}

void toggle_key(std::set<std::string>& keys, const std::string& key) {
    if (!keys.erase(key)) keys.insert(key);
}

Update opening_batch(State& state) {
    return {.task = task::batch<Message>({
                tasks::load_automations(state.home, state.server_name),
                tasks::list_modules(state.home, state.server_name),
            }),
            .request = std::nullopt};
}

// Loading.

Update handle(State& state, LoadAutomations) { return opening_batch(state); }

Update handle(State& state, AutomationsLoaded loaded) {
    take_loaded(state, std::move(loaded.loaded), ErrorsPage::Show);
    return {};
}

Update handle(State& state, ReloadModules) {
    return {.task = tasks::list_modules(state.home, state.server_name), .request = std::nullopt};
}

Update handle(State& state, ModulesLoaded loaded) {
    state.modules = std::move(loaded.modules);
    return {};
}

// The package lists are the package pages' to fill.
Update handle(State&, ReloadLocalPackages) { return {}; }
Update handle(State&, ReloadInstalledPackages) { return {}; }
Update handle(State&, LoadSuggestions) { return {}; }

Update handle(State& state, ReloadAll) {
    Task status = show_status(state, fmt::format("Reloaded scripts for {}.", state.server_name));
    Task all = task::batch<Message>(
        {std::move(status), tasks::read_settings(state.home), opening_batch(state).task});
    return reloading_sessions(state, std::move(all));
}

Update handle(State& state, SettingsRead read) {
    state.advanced_scripting = read.advanced_scripting_features;
    return {};
}

Update handle(State& state, Inspect) {
    return {.task = tasks::launch_inspector(state.session), .request = std::nullopt};
}

Update handle(State& state, InspectorLookedUp looked_up) {
    if (looked_up.launched) return {};
    return {.task = show_status(state, "No inspector yet \u2014 it starts when the session "
                                       "connects. Reconnect this session, then click Inspect "
                                       "again."),
            .request = std::nullopt};
}

// Navigation.

Update handle(State& state, GoHome) {
    return show_page(state, selection::Overview{}, OverviewPage{});
}

Update handle(State& state, SelectPackage open) {
    return show_page(state, selection::LocalPackage{open.name}, PackageEditorPage{open.name});
}

Update handle(State& state, OpenInstalledPackage open) {
    return show_page(state, selection::InstalledPackage{open.reference},
                     PackageDetailPage{open.reference});
}

Update handle(State& state, OpenInstalledPackageRef open) {
    return show_page(state, selection::PackageDependency{open.requiring, open.reference},
                     PackageDetailPage{open.reference});
}

Update handle(State& state, SelectScriptAutomation open) {
    return show_page(state, selection::ScriptAutomation{open.owner, open.name, open.kind},
                     ScriptAutomationPage{open.owner, open.name, open.kind});
}

Update handle(State& state, NewPackage) {
    return show_page(state, selection::Nothing{}, NewPackagePage{});
}

Update handle(State& state, OpenDiscover) {
    return show_page(state, selection::Discover{}, DiscoverPage{});
}

Update handle(State& state, OpenPrivateShared) {
    return show_page(state, selection::PrivateShared{}, PrivateSharedPage{});
}

Update handle(State& state, ShowSessionStore) {
    return show_page(state, selection::SessionStore{}, SessionStorePage{});
}

Update handle(State&, CloseRequested) {
    return {.task = {}, .request = Request(request::CloseWindow{})};
}

// The sidebar.

Update handle(State& state, ToggleSidebarGroup toggle) {
    toggle_key(state.collapsed_folders, toggle.key);
    return {};
}

Update handle(State& state, ToggleScriptGroup toggle) {
    toggle_key(state.expanded_owners, toggle.key);
    return {};
}

Update handle(State& state, ToggleScriptSubgroup toggle) {
    toggle_key(state.owners_in_full, toggle.key);
    return {};
}

Update handle(State& state, ToggleCreateMenu) {
    state.new_menu_open = !state.new_menu_open;
    return {};
}

Update handle(State& state, FilterChanged changed) {
    state.search_query = std::move(changed.text);
    return {};
}

Update handle(State& state, ClearFilter) {
    state.search_query.clear();
    return {};
}

Update handle(State& state, SidebarScrolled scrolled) {
    state.sidebar_scroll = tarvex_toolkit::lists::scrolled(state.sidebar_scroll, scrolled.event,
                                                           *sidebar::sidebar_rows(state)->layout);
    return {};
}

// Whatever changed the selection (a click, a key, a palette jump), its row comes into view.
void reveal_selection(State& state) {
    const std::shared_ptr<const sidebar::SidebarRows> rows = sidebar::sidebar_rows(state);
    if (const std::optional<std::size_t> row = sidebar::selected_row(*rows, state.selection)) {
        state.sidebar_scroll =
            tarvex_toolkit::lists::revealed(state.sidebar_scroll, *row, *rows->layout);
    }
}

Update handle(State& state, SelectSidebarSection section) {
    constexpr std::uint8_t kLastSection = static_cast<std::uint8_t>(SidebarFilter::Packages);
    if (section.section <= kLastSection) {
        state.sidebar_filter = static_cast<SidebarFilter>(section.section);
    }
    return {};
}

// Editing, whatever page is open.

Update handle(State& state, EditorAction edit) {
    state.script_content.perform(edit.action);
    return {};
}

Update handle(State& state, ToggleEnabled) {
    if (auto* item = std::get_if<ItemEditorPage>(&state.page)) {
        return item_editor::toggle_item_enabled(state, *item);
    }
    if (auto* folder = std::get_if<FolderPage>(&state.page)) {
        return folder_page::toggle_folder_enabled(state, *folder);
    }
    return {};
}

Update handle(State& state, DiscardEdits) {
    state.unsaved_changes = false;
    state.pending_navigation.reset();
    return show_page(state, selection::Overview{}, OverviewPage{});
}

Update handle(State& state, DiscardAndContinue) {
    state.unsaved_changes = false;
    std::optional<Navigation> held = std::move(state.pending_navigation);
    state.pending_navigation.reset();
    if (!held) return {};
    Message next =
        std::visit([](auto& navigation) { return Message(std::move(navigation)); }, *held);
    return {.task = task::done(std::move(next)), .request = std::nullopt};
}

Update handle(State& state, KeepEditing) {
    state.pending_navigation.reset();
    return {};
}

// File changes.

Update outcome_of(State& state, const files::FileChange& change,
                  const files::ChangeOutcome& outcome) {
    return std::visit(Overloaded{
                          [&](const files::change::SaveItem& save) {
                              return item_editor::item_saved(state, save, outcome);
                          },
                          [&](const files::change::SetItemFolder& move) {
                              return item_editor::item_moved(state, move, outcome);
                          },
                          [&](const files::change::SetItemEnabled& toggle) {
                              return item_editor::item_switched(state, toggle, outcome);
                          },
                          [&](const files::change::DeleteItems& removal) {
                              return item_editor::items_deleted(state, removal, outcome);
                          },
                          [&](const files::change::CreateFolder& create) {
                              return folder_page::folder_created(state, create, outcome);
                          },
                          [&](const files::change::RenameFolder& rename) {
                              return folder_page::folder_renamed(state, rename, outcome);
                          },
                          [&](const files::change::DeleteFolder& removal) {
                              return folder_page::folder_deleted(state, removal, outcome);
                          },
                          [&](const files::change::SetFolderEnabled& toggle) {
                              return folder_page::folder_switched(state, toggle, outcome);
                          },
                          [&](const files::change::CreateModule& create) {
                              return module_page::module_created(state, create, outcome);
                          },
                          [&](const files::change::SaveModule& save) {
                              return module_page::module_saved(state, save, outcome);
                          },
                      },
                      change);
}

Update handle(State& state, FilesChanged changed) {
    state.change_in_flight = false;
    if (changed.outcome.reloaded) {
        take_loaded(state, std::move(*changed.outcome.reloaded), ErrorsPage::Keep);
    }
    Update update = outcome_of(state, changed.change, changed.outcome);
    if (!state.queued_changes.empty()) {
        files::FileChange next = std::move(state.queued_changes.front());
        state.queued_changes.pop_front();
        update.task.append(start_change(state, std::move(next)));
    }
    return update;
}

// The command palette.

Update handle(State& state, OpenPalette) {
    state.palette_open = true;
    state.palette_query.clear();
    state.palette_selected = 0;
    state.new_menu_open = false;
    Task focus = task::focus(std::string(kPaletteInputId));
    return {.task = std::move(focus).in_window(state.id), .request = std::nullopt};
}

Update handle(State& state, ClosePalette) {
    state.palette_open = false;
    return {};
}

Update handle(State& state, PaletteQueryChanged changed) {
    state.palette_query = std::move(changed.text);
    state.palette_selected = 0;
    return {};
}

Update handle(State& state, PaletteMove move) {
    // Up and Down move nothing else: a text field that leaves them to the window must not
    // move the sidebar's selection under an edit.
    if (!state.palette_open) return {};
    const auto length = static_cast<std::int64_t>(palette::palette_entries(state)->size());
    if (length == 0) {
        state.palette_selected = 0;
        return {};
    }
    const std::int64_t moved =
        (static_cast<std::int64_t>(state.palette_selected) + move.step) % length;
    state.palette_selected = static_cast<std::size_t>(moved < 0 ? moved + length : moved);
    return {};
}

Update run_command(State& state, PaletteCommand command) {
    state.palette_open = false;
    Message next = std::visit([](auto& chosen) { return Message(std::move(chosen)); }, command);
    return {.task = task::done(std::move(next)), .request = std::nullopt};
}

Update handle(State& state, PaletteSubmit) {
    if (!state.palette_open) return {};
    const std::shared_ptr<const palette::PaletteEntries> entries = palette::palette_entries(state);
    if (state.palette_selected >= entries->size()) return {};
    PaletteCommand command = (*entries)[state.palette_selected].command;
    return run_command(state, std::move(command));
}

Update handle(State& state, PaletteActivate activate) {
    if (!state.palette_open) return {};
    state.palette_selected = activate.index;
    return run_command(state, std::move(activate.command));
}

// Status and the session.

Update handle(State& state, StatusExpired expired) {
    components::status_message::expire_status(state.status, expired);
    return {};
}

Update handle(State& state, RuntimeAutomations notices) {
    const CatalogueNoticeBatch& batch = notices.notices;
    if (!batch.notices) return {};
    switch (batch.kind) {
    case CatalogueNoticeBatch::Kind::Snapshot:
        runtime_automations::item_map_rebuild(state.item_map, *batch.notices);
        return {};
    case CatalogueNoticeBatch::Kind::Delta:
        runtime_automations::automation_deltas(state.item_map, *batch.notices);
        return {};
    }
    return {};
}

Update handle(State& state, SessionSnapshot snapshot) {
    state.session_snapshot = std::move(snapshot.snapshot);
    state.snapshot_received_at_ms = snapshot.received_at_ms;
    return {};
}

Update handle(State& state, ToggleParamNode toggle) {
    toggle_key(state.toggled_value_nodes, toggle.key);
    return {};
}

Update handle(State&, OpenLink link) {
    return {.task = {}, .request = Request(request::OpenWebLink{std::move(link.url)})};
}

Update handle(State&, LinkOpened) { return {}; }

using folder_page::handle;
using item_editor::handle;
using module_page::handle;

} // namespace

std::vector<Message> startup_messages() {
    return {LoadAutomations{}, ReloadLocalPackages{}, ReloadInstalledPackages{}, LoadSuggestions{}};
}

Update automations_window_update(State& state, Message message) {
    if (state.unsaved_changes) {
        if (std::optional<Navigation> held = as_navigation(message)) {
            state.pending_navigation = std::move(held);
            return {};
        }
    }
    if (marks_unsaved(message)) state.unsaved_changes = true;
    const SidebarSelection before = state.selection;
    // Every alternative has its `handle` overload: a new message without one does not compile.
    Update update = std::visit(
        [&state](auto& alternative) { return handle(state, std::move(alternative)); }, message);
    if (state.selection != before) reveal_selection(state);
    return update;
}

} // namespace tarvex_ui::windows::automations
