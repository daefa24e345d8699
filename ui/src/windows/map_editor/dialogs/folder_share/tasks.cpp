/*
 * Makes the cloud calls that list the grants the user gave and revoke one of them. Each task pairs
 * a function that starts the call on a client with one that turns its result into a folder share
 * message, wrapped in `ShareAtlas` so that it reaches the dialog's update. Failures travel inside
 * the same messages as successes.
 */
#include "windows/map_editor/dialogs/folder_share/tasks.hpp"

#include "components/cloud_call/cloud_call.hpp"
#include "shares/client/share_calls.hpp"

#include <utility>
#include <vector>

namespace tarvex_ui::windows::map_editor::dialogs {
namespace {

namespace shares = tarvex_cloud::shares;
namespace cloud_api = tarvex_cloud::cloud_api;

Message folder_share_answer(FolderShareMessage message) { return ShareAtlas{std::move(message)}; }

} // namespace

tarvex_toolkit::task::Task<Message>
load_given_grants(const tarvex_cloud::account::client::CloudAccountHandle& cloud,
                  std::uint64_t request) {
    return components::cloud_call_task<Message>(
        cloud, "map editor: list given shares",
        [](cloud_api::CloudApiClient client) {
            // Asks for the given grants without naming a folder; the dialog's update picks out
            // those of its own folder.
            return shares::client::shares_list(std::move(client),
                                               shares::records::ShareDirection::Given);
        },
        [request](cloud_api::CloudResult<std::vector<shares::records::ShareGrantRow>> grants) {
            // The number goes back with the answer, so the dialog can tell which request it
            // belongs to.
            return folder_share_answer(folder_share::GrantsLoaded{std::move(grants), request});
        });
}

tarvex_toolkit::task::Task<Message>
revoke_folder_grant(const tarvex_cloud::account::client::CloudAccountHandle& cloud, UserId grant) {
    return components::cloud_call_task<Message>(
        cloud, "map editor: revoke share",
        [grant](cloud_api::CloudApiClient client) {
            return shares::client::shares_revoke(std::move(client), grant);
        },
        [](cloud_api::CloudResult<void> result) {
            return folder_share_answer(folder_share::Revoked{std::move(result)});
        });
}

} // namespace tarvex_ui::windows::map_editor::dialogs
