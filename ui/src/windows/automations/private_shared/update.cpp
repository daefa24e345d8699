#include "windows/automations/private_shared/update.hpp"

#include "account/client/account_handle.hpp"
#include "account/records/account_snapshot.hpp"
#include "packages/client/registry_calls.hpp"
#include "windows/automations/install/update.hpp"

namespace tarvex_ui::windows::automations::private_shared {
namespace {

namespace task = tarvex_toolkit::task;
namespace packages = tarvex_cloud::packages::client;

template <typename Loaded>
Task list_task(const char* name, packages::PackageApiClient api, std::string path) {
    return task::perform(
        name,
        [api = std::move(api), path = std::move(path)]() -> PackageList {
            auto listed = tarvex_cloud::account::client::run_cloud_call(
                packages::packages_list_request(api, path));
            if (!listed)
                return std::unexpected(tarvex_cloud::cloud_api::cloud_error_text(listed.error()));
            return std::move(*listed);
        },
        [](PackageList list) {
            return automations::Message(PrivateSharedPackages{Loaded{std::move(list)}});
        },
        task::Pool::Blocking);
}

// A failed list is shown empty, so the page leaves its loading state, with the error above.
void take(State& state,
          std::optional<std::vector<tarvex_cloud::packages::records::PackageDetail>>& list,
          PackageList& loaded) {
    if (loaded) {
        list = std::move(*loaded);
        return;
    }
    list.emplace();
    state.private_shared.error = std::move(loaded.error());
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
    (void)show_page(state, selection::PrivateShared{}, PrivateSharedPage{});
    state.private_shared = PrivateSharedState{};
    state.install.consent.reset();
    state.packages.shown_required.reset();
    if (!state.cloud.client || !state.account->signed_in) return {};
    const packages::PackageApiClient api{*state.cloud.client};
    std::vector<Task> tasks;
    tasks.push_back(
        list_task<SharedWithMeLoaded>("shared_with_me", api, "/packages/shared-with-me"));
    tasks.push_back(list_task<MyPackagesLoaded>("my_packages", api, "/packages/mine"));
    return {.task = task::batch(std::move(tasks)), .request = std::nullopt};
}

} // namespace tarvex_ui::windows::automations::private_shared
