#include "windows/automations/context.hpp"

namespace tarvex_ui::windows::automations {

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
            .package_page = state.package_page,
            .editing_package = state.package_editor.editing_package};
}

std::optional<std::string> nickname_of(const AutomationsContext& context) {
    if (!context.cloud.client) return std::nullopt;
    auto nickname = tarvex_cloud::account::records::cloud_account_nickname(context.account);
    if (nickname && nickname->empty()) return std::nullopt;
    return nickname;
}

} // namespace tarvex_ui::windows::automations
