/*
 * Makes the tasks behind the secrets list: one writes marks into the maps in memory, one lists an
 * area's secrets from the cloud, one stores an unmark there. Each ends in a message for the
 * window, and the two cloud tasks turn a failure into text within that message. The answers carry
 * the area or the marks they were asked for, so the update can tell which dialog they belong to.
 */
#include "windows/map_editor/dialogs/secrets/tasks.hpp"

#include "components/cloud_call/cloud_call.hpp"
#include "shares/client/secret_mark_calls.hpp"
#include "task/send.hpp"
#include "windows/map_editor/tasks.hpp"

#include <string>
#include <utility>
#include <vector>

namespace tarvex_ui::windows::map_editor::dialogs {
namespace {

namespace task = tarvex_toolkit::task;
namespace cloud_api = tarvex_cloud::cloud_api;
namespace mapper = tarvex_maps::mapper;
using tarvex_cloud::account::client::CloudAccountHandle;
using tarvex_cloud::shares::records::SecretEntity;

} // namespace

task::Task<Message> write_secret_marks(std::shared_ptr<mapper::Mapper> maps,
                                       mapper::SecretMarks marks) {
    return task::send_with_reply(std::string(kWriteSecretMarksTask),
                                 SecretMarksWriter{std::move(maps)}, std::move(marks),
                                 [](mapper::PublishedSnapshot after) {
                                     return Message(secrets::SecretMarksWritten{std::move(after)});
                                 });
}

// `area` is captured by value in both functions, since they run after this call has returned and
// the caller's reference may be gone.
task::Task<Message> load_secrets(const CloudAccountHandle& cloud, const AreaId& area) {
    return components::cloud_call_task<Message>(
        cloud, "map editor: list secrets",
        [area](cloud_api::CloudApiClient client) {
            return tarvex_cloud::shares::client::secret_entities_list(std::move(client), area);
        },
        [area](cloud_api::CloudResult<std::vector<SecretEntity>> listed) {
            // Names the area on failure too, as `secrets_loaded` drops an answer whose area is not
            // the open dialog's.
            secrets::SecretsLoaded loaded{.area = area, .result = {}};
            if (listed) {
                loaded.result = std::move(*listed);
            } else {
                loaded.result = std::unexpected(cloud_api::cloud_error_text(listed.error()));
            }
            return Message(std::move(loaded));
        });
}

// `cloud.client` is dereferenced while the task is being built, not when it runs, so it must be
// set at the call.
task::Task<Message> store_unmark(const CloudAccountHandle& cloud, mapper::SecretMarks marks) {
    return task::perform(
        "map editor: unmark secret",
        [client = cloud_secret_marks_client(*cloud.client), marks] {
            return client->set_secret_marks(marks);
        },
        [marks](const cloud_api::CloudResult<tarvex_cloud::shares::records::SecretMarksResult>&
                    stored) {
            // The marks go back with the answer because `secret_unmarked` needs them to put the
            // mark back after a failure.
            secrets::SecretUnmarked unmarked{.marks = marks, .error = std::nullopt};
            if (!stored) unmarked.error = cloud_api::cloud_error_text(stored.error());
            return Message(std::move(unmarked));
        });
}

} // namespace tarvex_ui::windows::map_editor::dialogs
