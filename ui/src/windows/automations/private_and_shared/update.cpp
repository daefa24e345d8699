#include "windows/automations/private_and_shared/update.hpp"

#include "account/records/account_snapshot.hpp"
#include "cloud_api/cloud_error.hpp"
#include "windows/automations/private_and_shared/tasks.hpp"

namespace tarvex_ui::windows::automations::private_and_shared {
namespace {

namespace packages = tarvex_cloud::packages::client;

// A failed list is shown empty, so the page leaves its loading state, with the error above.
void take(PrivateSharedState& state,
          std::optional<std::vector<tarvex_cloud::packages::records::PackageDetail>>& list,
          PackageList& loaded) {
    if (loaded) {
        list = std::move(*loaded);
        return;
    }
    list.emplace();
    state.error = tarvex_cloud::cloud_api::cloud_error_text(loaded.error());
}

PageUpdate handle(PrivateSharedState& state, MyPackagesLoaded loaded) {
    take(state, state.mine, loaded.packages);
    return {};
}

PageUpdate handle(PrivateSharedState& state, SharedWithMeLoaded loaded) {
    take(state, state.shared, loaded.packages);
    return {};
}

// The install page makes the install, its consent and its errors.
PageUpdate handle(PrivateSharedState&, InstallPrivateSharedPackage install) {
    if (install.owner.empty()) return {};
    return {.steps = {window_step::Forward{automations::Message(
                Install{InstallCloudPackage{std::move(install.owner), std::move(install.name)}})}}};
}

} // namespace

PageUpdate private_shared_update(PrivateSharedState& state, Message message,
                                 const AutomationsContext&) {
    return std::visit([&](auto& held) { return handle(state, std::move(held)); }, message);
}

Update open_private_shared(State& state) {
    show_page(state, selection::PrivateShared{}, PrivateSharedPage{});
    state.private_shared = PrivateSharedState{};
    state.install.consent.reset();
    state.package_settings.shown_required.reset();
    if (!state.cloud.client || !state.account->signed_in) return {};
    return {.task = load_lists(packages::PackageApiClient{*state.cloud.client})
                        .map(wrapped_in<PrivateSharedPackages>()),
            .request = std::nullopt};
}

} // namespace tarvex_ui::windows::automations::private_and_shared
