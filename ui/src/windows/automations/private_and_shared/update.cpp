#include "windows/automations/private_and_shared/update.hpp"

#include "account/records/account_snapshot.hpp"
#include "cloud_api/cloud_error.hpp"
#include "windows/automations/install/update.hpp"
#include "windows/automations/private_and_shared/tasks.hpp"

namespace tarvex_ui::windows::automations::private_and_shared {
namespace {

namespace packages = tarvex_cloud::packages::client;

// A failed list is shown empty, so the page leaves its loading state, with the error above.
void take(State& state,
          std::optional<std::vector<tarvex_cloud::packages::records::PackageDetail>>& list,
          PackageList& loaded) {
    if (loaded) {
        list = std::move(*loaded);
        return;
    }
    list.emplace();
    state.private_shared.error = tarvex_cloud::cloud_api::cloud_error_text(loaded.error());
}

Update handle(State& state, MyPackagesLoaded loaded) {
    take(state, state.private_shared.mine, loaded.packages);
    return {};
}

Update handle(State& state, SharedWithMeLoaded loaded) {
    take(state, state.private_shared.shared, loaded.packages);
    return {};
}

Update handle(State& state, InstallPrivateSharedPackage install) {
    if (install.owner.empty()) return {};
    return install::install_update(
        state, InstallCloudPackage{std::move(install.owner), std::move(install.name)});
}

} // namespace

Update private_shared_update(State& state, Message message) {
    return std::visit([&](auto& held) { return handle(state, std::move(held)); }, message);
}

Update open_private_shared(State& state) {
    show_page(state, selection::PrivateShared{}, PrivateSharedPage{});
    state.private_shared = PrivateSharedState{};
    state.install.consent.reset();
    state.packages.shown_required.reset();
    if (!state.cloud.client || !state.account->signed_in) return {};
    return {.task = load_lists(packages::PackageApiClient{*state.cloud.client}),
            .request = std::nullopt};
}

} // namespace tarvex_ui::windows::automations::private_and_shared
