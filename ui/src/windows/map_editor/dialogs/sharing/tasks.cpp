#include "windows/map_editor/dialogs/sharing/tasks.hpp"

#include "cloud_api/account_client.hpp"
#include "components/cloud_call/cloud_call.hpp"
#include "components/share_picker/tasks.hpp"
#include "shares/client/share_calls.hpp"

#include <optional>
#include <utility>

namespace tarvex_ui::windows::map_editor::dialogs {
namespace {

namespace task = tarvex_toolkit::task;
namespace shares = tarvex_cloud::shares;
namespace cloud_api = tarvex_cloud::cloud_api;
using tarvex_cloud::account::client::CloudAccountHandle;

} // namespace

task::Task<Message>
load_friends(const CloudAccountHandle& cloud,
             std::function<Message(components::share_picker::PickerMessage)> wrap) {
    return components::share_picker::list_friends(cloud, "map editor: list friends")
        .map([wrap = std::move(wrap)](components::share_picker::FriendsLoaded loaded) {
            return wrap(std::move(loaded));
        });
}

task::Task<Message> create_grants(const CloudAccountHandle& cloud,
                                  std::vector<LabelledGrant> grants,
                                  std::function<Message(std::vector<ShareResult>)> wrap) {
    return task::perform(
        "map editor: share",
        [client = *cloud.client, grants = std::move(grants)] {
            std::vector<ShareResult> results;
            for (const LabelledGrant& grant : grants) {
                auto made = tarvex_cloud::account::client::run_cloud_call(
                    shares::client::shares_create_grant(client, grant.request));
                results.push_back(
                    {.label = grant.label,
                     .error = made ? std::nullopt : std::optional(std::move(made.error()))});
            }
            return results;
        },
        std::move(wrap));
}

} // namespace tarvex_ui::windows::map_editor::dialogs
