#pragma once

#include "cloud_api/cloud_api_client.hpp"
#include "cloud_api/cloud_error.hpp"
#include "shares/records/secret_entity.hpp"
#include "task/task.hpp"
#include "windows/map_editor/commands/command_run.hpp"
#include "windows/map_editor/message.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_ui::windows::map_editor {

/// The cloud's call that stores the secret flags of an area's rows (the flags of properties,
/// which no other call carries): how many of each kind it changed. Blocking: worker threads
/// only.
class SecretMarksClient {
public:
    virtual ~SecretMarksClient() = default;
    [[nodiscard]] virtual tarvex_cloud::cloud_api::CloudResult<
        tarvex_cloud::shares::records::SecretMarksResult>
    set_secret_marks(const tarvex_maps::mapper::SecretMarks& marks) = 0;
};

/// The secret-marks call of the application's cloud client, under its credential; it asks
/// nothing until it is used.
[[nodiscard]] std::shared_ptr<SecretMarksClient>
cloud_secret_marks_client(const tarvex_cloud::cloud_api::CloudApiClient& client);

/// Makes one object of a command in storage and then in the snapshot, waiting for it, and
/// writes a made exit's follow-up: worker threads only. The id, or the text of the refusal,
/// and the maps after it.
[[nodiscard]] commands::CreationResult
run_creation(const std::shared_ptr<tarvex_maps::mapper::Mapper>& mapper,
             commands::Creation creation);

/// Where a map edit's run goes: the mapper, written on the GUI thread in the order of the
/// updates that started the runs.
struct EditRunner {
    std::shared_ptr<tarvex_maps::mapper::Mapper> mapper;
    /// Runs `order` and answers with its outcome (the secret marks only those the cloud is to
    /// store) and the snapshot after it.
    [[nodiscard]] commands::EditRan call(commands::RunOrder order) const;
};

/// The name of `run_edit`'s task.
inline constexpr std::string_view kRunEditTask = "map editor: run edit";

/// Runs `order` on `mapper` before the window's next message, answering `RunAnswered` (with
/// `form`) before any message queued meanwhile.
[[nodiscard]] tarvex_toolkit::task::Task<Message>
run_edit(std::shared_ptr<tarvex_maps::mapper::Mapper> mapper, commands::RunOrder order,
         canvas::FormAfterRun form);

/// Where secret marks go in memory: the mapper, on the GUI thread.
struct SecretMarksWriter {
    std::shared_ptr<tarvex_maps::mapper::Mapper> mapper;
    /// Sets `marks` and answers with the maps after them.
    [[nodiscard]] tarvex_maps::mapper::PublishedSnapshot
    call(tarvex_maps::mapper::SecretMarks marks) const;
};

/// The name of `set_inspector_secret_marks`'s task.
inline constexpr std::string_view kSetInspectorSecretMarksTask =
    "map editor: set inspector secret marks";

/// Sets `marks` in the mapper's memory before the window's next message, answering the
/// inspector's `SecretMarksSet` before any message queued meanwhile.
[[nodiscard]] tarvex_toolkit::task::Task<Message>
set_inspector_secret_marks(std::shared_ptr<tarvex_maps::mapper::Mapper> mapper,
                           tarvex_maps::mapper::SecretMarks marks);

/// One task a creation of `creations`, each answering its `CreationResult`.
[[nodiscard]] tarvex_toolkit::task::Task<Message>
creation_tasks(std::shared_ptr<tarvex_maps::mapper::Mapper> mapper,
               std::vector<commands::Creation> creations);

/// Stores each set of marks through `client`, answering `SecretMarksStored` for each.
[[nodiscard]] tarvex_toolkit::task::Task<Message>
store_secret_marks(std::shared_ptr<SecretMarksClient> client,
                   std::vector<tarvex_maps::mapper::SecretMarks> marks);

/// Stores the inspector's marks of one area through `client`, answering the inspector's
/// `SecretMarksSaved` with the marks as sent, the outcome and `report`.
[[nodiscard]] tarvex_toolkit::task::Task<Message>
task_inspector_save_secret_marks(std::shared_ptr<SecretMarksClient> client,
                                 tarvex_maps::mapper::SecretMarks marks, bool report);

/// Wakes the mapper's sync engine for a pass at once, answering `SyncWoken`.
[[nodiscard]] tarvex_toolkit::task::Task<Message>
wake_sync(std::shared_ptr<tarvex_maps::mapper::Mapper> mapper);

/// Lists the server folders of `home`, answering `ServersListed` (empty when the listing
/// failed).
[[nodiscard]] tarvex_toolkit::task::Task<Message> list_servers(std::filesystem::path home);

/// Lists the folders of the mapper's storage and which of them the cloud holds, answering
/// `AtlasListLoaded` with `generation` (the sync generation the caller saw).
[[nodiscard]] tarvex_toolkit::task::Task<Message>
list_atlases(std::shared_ptr<tarvex_maps::mapper::Mapper> mapper, std::uint64_t generation);

/// The grants the user received, then the areas the mapper's storage lists, answering
/// `AreaListLoaded` with both and `generation`.
[[nodiscard]] tarvex_toolkit::task::Task<Message>
fetch_area_list(tarvex_cloud::cloud_api::CloudApiClient client,
                std::shared_ptr<tarvex_maps::mapper::Mapper> mapper, std::uint64_t generation);

/// Makes a map of `name` (in `folder` when given) in storage and then, empty, in the snapshot,
/// answering `AreaCreated`.
[[nodiscard]] tarvex_toolkit::task::Task<Message>
create_area_task(std::shared_ptr<tarvex_maps::mapper::Mapper> mapper, std::string name,
                 std::optional<AtlasId> folder);

/// Makes a folder, on this device when `local` (or when the cloud is out of reach), else in
/// the cloud, answering `AtlasCreated`.
[[nodiscard]] tarvex_toolkit::task::Task<Message>
create_atlas_task(std::shared_ptr<tarvex_maps::mapper::Mapper> mapper, std::string name,
                  bool local);

/// Renames a folder in the tier that keeps it, answering `AtlasRenamed`.
[[nodiscard]] tarvex_toolkit::task::Task<Message>
rename_atlas_task(std::shared_ptr<tarvex_maps::mapper::Mapper> mapper, AtlasId atlas,
                  std::string name);

/// Deletes a folder (its maps become loose maps), answering `AtlasDeleted`.
[[nodiscard]] tarvex_toolkit::task::Task<Message>
delete_atlas_task(std::shared_ptr<tarvex_maps::mapper::Mapper> mapper, AtlasId atlas);

} // namespace tarvex_ui::windows::map_editor
