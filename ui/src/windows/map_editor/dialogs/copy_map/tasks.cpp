/*
 * Wraps the two cloud copy requests as tasks that run off the dialog's state and come back as
 * messages. Each hands `cloud_call_task` one callback that makes the request and one that wraps
 * the result, success or error alike, so the update code decides what a failure means.
 */
#include "windows/map_editor/dialogs/copy_map/tasks.hpp"

#include "cloud_api/account_client.hpp"
#include "cloud_api/request_operations.hpp"
#include "components/cloud_call/cloud_call.hpp"

#include <optional>
#include <utility>

namespace tarvex_ui::windows::map_editor::dialogs {

namespace cloud_api = tarvex_cloud::cloud_api;

tarvex_toolkit::task::Task<Message>
copy_area(const tarvex_cloud::account::client::CloudAccountHandle& cloud, AreaId area,
          std::string name, bool duplicate) {
    // `duplicate` is not part of the request: it rides along in the second callback, so
    // `CopyFinished` can tell a duplicate from a shared map's copy even if the dialog has closed
    // by then.
    return components::cloud_call_task<Message>(
        cloud, "map editor: copy area",
        [area, name = std::move(name)](cloud_api::CloudApiClient client) {
            return cloud_api::area_copy(std::move(client), area, name);
        },
        [duplicate](cloud_api::CloudResult<AreaId> copied) {
            return Message(CopyFinished{std::move(copied), duplicate});
        });
}

tarvex_toolkit::task::Task<Message>
copy_atlas(const tarvex_cloud::account::client::CloudAccountHandle& cloud, AtlasId atlas) {
    return components::cloud_call_task<Message>(
        cloud, "map editor: copy folder",
        [atlas](cloud_api::CloudApiClient client) {
            return cloud_api::atlas_copy(std::move(client), atlas, std::nullopt);
        },
        [](cloud_api::CloudResult<cloud_api::AtlasCopyReport> copied) {
            return Message(AtlasCopyFinished{std::move(copied)});
        });
}

} // namespace tarvex_ui::windows::map_editor::dialogs
