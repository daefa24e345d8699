/*
 * Gathers the window's state into the one view that its pages read, and derives the account's
 * nickname from that view. Most fields are bound by reference and follow the state, while the ids
 * and the scripting switch are copied as they stand at the call.
 */
#include "windows/automations/context.hpp"

#include "windows/automations/palette/entries.hpp"

namespace tarvex_ui::windows::automations {

// The account and the look are dereferenced unchecked, so both must be set in the state before a
// context is made.
AutomationsContext context_of(const State& state) {
    return {.home = state.home,
            .server_name = state.server_name,
            .server_host = state.server_host,
            .cloud = state.cloud,
            .account = *state.account,
            .look = *state.look,
            .advanced_scripting = state.advanced_scripting,
            .packages = state.packages.index,
            .credentials = state.packages.credentials,
            .page = state.page,
            .selection = state.selection,
            .updates = state.updates,
            .discover = state.discover,
            .session_id = state.session,
            .from_session = state.from_session,
            .starting_package = state.starting_package,
            .modules = state.modules,
            .script = state.script_content,
            .folder_tree = state.folder_tree,
            .package_tree = state.package_tree,
            .pending_navigation = state.pending_navigation,

            .window = state.id,
            .unsaved_changes = state.unsaved_changes,
            .palette_entries = [&state] { return palette::palette_entries(state); },
            .package_settings = state.package_settings.settings,

            .package_page = state.package_page,
            .editing_package = state.package_editor.editing_package,
            .tree_revision = state.tree_revision,
            .summary = state.summary};
}

std::optional<std::string> nickname_of(const AutomationsContext& context) {
    // Without a client the nickname is withheld even if the account record has one.
    if (!context.cloud.client) return std::nullopt;
    auto nickname = tarvex_cloud::account::records::cloud_account_nickname(context.account);
    // An empty nickname counts as none, so callers need only one test.
    if (nickname && nickname->empty()) return std::nullopt;
    return nickname;
}

} // namespace tarvex_ui::windows::automations
