#include "windows/automations/steps.hpp"

#include "windows/automations/context.hpp"
#include "windows/automations/loading/update.hpp"

namespace tarvex_ui::windows::automations {

void reset_editor_state(State& state) {
    state.sidebar.new_menu_open = false;
    state.folders.delete_confirm = false;
}

void show_page(State& state, SidebarSelection selection, AutomationsPage page) {
    reset_editor_state(state);
    // A package page reads its settings section again once it is on show.
    state.package_settings.settings_for.reset();
    state.package_settings.settings.reset();
    state.packages.page_notice.reset();
    state.uninstall.confirmation.reset();
    state.selection = std::move(selection);
    state.page = std::move(page);
}

void toggle_key(std::set<std::string>& keys, const std::string& key) {
    if (!keys.erase(key)) keys.insert(key);
}

Task show_status(State& state, std::string text, StatusTone tone) {
    state.status_tone = tone;
    return components::status_message::set_status(
        state.status, std::move(text), [](StatusExpired expired) { return Message(expired); });
}

Task start_change(State& state, files::FileChange change) {
    return loading::start_change(state.loading, std::move(change), context_of(state))
        .map(wrapped_in<Loading>());
}

void refresh_tree(State& state) {
    state.tree_revision = std::make_shared<const int>(0);
    state.summary =
        folder_tree::refresh_tree_facts(state.folder_tree, state.package_tree, state.pattern_cache);
}

void take_loaded(State& state, folder_tree::LoadedAutomations loaded, ErrorsPage page) {
    state.folder_tree = std::move(loaded.tree);
    state.package_tree = std::move(loaded.switches);
    state.package_tree_error = std::move(loaded.switches_error);
    state.load_errors = std::move(loaded.errors);
    refresh_tree(state);
    if (auto* shown = std::get_if<LoadErrorsPage>(&state.page)) shown->errors = state.load_errors;
    // Unsaved edits are never dropped for the errors page: it stays reachable from the rest.
    if (page == ErrorsPage::Show && !state.load_errors->empty() && !state.unsaved_changes &&
        !state.package_editor.manifest_dirty) {
        state.page = automations::LoadErrorsPage{state.load_errors};
    }
}

Update reloading_sessions(const State& state, Task task) {
    return Update{.task = std::move(task),
                  .request = Request(request::ReloadSessions{state.server_name})};
}

std::optional<std::string> placement_error(const FolderTree& tree,
                                           const std::optional<std::string>& folder) {
    if (!folder) return std::nullopt;
    const FolderTree* level = &tree;
    std::size_t start = 0;
    while (level) {
        const std::size_t slash = folder->find('/', start);
        const auto found = level->find(folder->substr(start, slash - start));
        if (found == level->end()) return std::nullopt;
        const auto* sub = std::get_if<folder_tree::Folder>(&found->second.value);
        if (!sub) {
            return "Failed to load a script which belongs in '" + folder->substr(0, slash) +
                   "', which is not a folder";
        }
        if (slash == std::string::npos) return std::nullopt;
        level = &sub->entries;
        start = slash + 1;
    }
    return std::nullopt;
}

} // namespace tarvex_ui::windows::automations
