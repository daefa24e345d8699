#include "windows/automations/private_and_shared/tasks.hpp"

#include "account/client/account_handle.hpp"

namespace tarvex_ui::windows::automations::private_and_shared {
namespace {

namespace task = tarvex_toolkit::task;
namespace packages = tarvex_cloud::packages::client;

template <typename Loaded>
Task list_task(const char* name, packages::PackageApiClient api, std::string path) {
    return task::perform(
        name,
        [api = std::move(api), path = std::move(path)]() -> PackageList {
            return tarvex_cloud::account::client::run_cloud_call(
                packages::packages_list_request(api, path));
        },
        [](PackageList list) { return Message(Loaded{std::move(list)}); }, task::Pool::Blocking);
}

} // namespace

Task load_lists(const packages::PackageApiClient& api) {
    std::vector<Task> tasks;
    tasks.push_back(
        list_task<SharedWithMeLoaded>("shared_with_me", api, "/packages/shared-with-me"));
    tasks.push_back(list_task<MyPackagesLoaded>("my_packages", api, "/packages/mine"));
    return task::batch(std::move(tasks));
}

} // namespace tarvex_ui::windows::automations::private_and_shared
