/*
 * Turns the editor's work on maps, folders, servers and secret marks into tasks, each ending in a
 * `Message` that brings its outcome back to the window. Storage and cloud calls are coroutines, so
 * the two helpers at the top start them on a strand of the mappers' pool and block the calling
 * thread until they finish, turning exceptions into error results. Edit runs and in-memory secret
 * marks are sent with a reply instead, while the other work goes through `task::perform`. Closures
 * own what they use, by shared pointer or by value, so a task does not depend on the window state
 * that started it. Where an answer carries the published maps, they are read after the work, so
 * that they include it.
 */
#include "windows/map_editor/tasks.hpp"

#include "account/client/account_handle.hpp"
#include "mapper/mapper.hpp"
#include "mapper/mapper_pool.hpp"
#include "shares/client/secret_mark_calls.hpp"
#include "shares/client/share_calls.hpp"
#include "task/send.hpp"
#include "variant/overloaded.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <algorithm>
#include <exception>
#include <set>
#include <string>
#include <utility>

namespace tarvex_ui::windows::map_editor {
namespace {

namespace task = tarvex_toolkit::task;
namespace mapper = tarvex_maps::mapper;
using tarvex_cloud::cloud_api::cloud_error_text;

// Runs a creation of the mapper on a strand of the mappers' pool and waits for its record.
template <typename Record>
commands::CreatedId created_id(boost::asio::awaitable<mapper::CloudResult<Record>> create) {
    // The coroutine starts on the strand while this thread blocks in `get()` below. The caller
    // must therefore not be a thread the coroutine needs in order to go on.
    auto future =
        boost::asio::co_spawn(mapper::mapper_strand(), std::move(create), boost::asio::use_future);
    try {
        // `get()` returns the record or rethrows what the coroutine threw, so a refusal arrives as
        // a value and a breakdown as an exception. Both leave here as plain text.
        const mapper::CloudResult<Record> created = future.get();
        if (created) return created->id;
        return std::unexpected(cloud_error_text(created.error()));
    } catch (const std::exception& failure) {
        return std::unexpected(std::string(failure.what()));
    }
}

// Runs a call of the mapper's storage on a strand of the mappers' pool and waits for it.
template <typename Record>
tarvex_cloud::cloud_api::CloudResult<Record>
wait_for(boost::asio::awaitable<tarvex_cloud::cloud_api::CloudResult<Record>> call) {
    // Works like `created_id`, but hands on the whole record and the error with its kind, which
    // `list_atlases` needs to tell a signed-out user from other failures.
    auto future =
        boost::asio::co_spawn(mapper::mapper_strand(), std::move(call), boost::asio::use_future);
    try {
        return future.get();
    } catch (const std::exception& failure) {
        // An exception becomes a `Network` error holding its text, so callers have one failure
        // path to check: a throw saying "timed out" reaches them as an ordinary failed result.
        return std::unexpected(tarvex_cloud::cloud_api::CloudError{
            .kind = tarvex_cloud::cloud_api::CloudError::Network{failure.what()}});
    }
}

// Bridges the blocking `SecretMarksClient` interface to the cloud's coroutine call: it copies the
// marks into a request record and waits for the answer on the calling thread.
class CloudSecretMarks final : public SecretMarksClient {
public:
    explicit CloudSecretMarks(tarvex_cloud::cloud_api::CloudApiClient api) : api_(std::move(api)) {}

    tarvex_cloud::cloud_api::CloudResult<tarvex_cloud::shares::records::SecretMarksResult>
    set_secret_marks(const mapper::SecretMarks& marks) override {
        namespace records = tarvex_cloud::shares::records;
        // Copied rather than moved, because `marks` is const and the tasks below send the same
        // marks back in their answer. `room_properties` starts empty because its elements are of
        // another type and are converted one by one below.
        records::SecretMarksRequest request{.secret = marks.secret,
                                            .rooms = marks.rooms,
                                            .exits = marks.exits,
                                            .labels = marks.labels,
                                            .shapes = marks.shapes,
                                            .room_properties = {},
                                            .area_properties = marks.area_properties};
        for (const mapper::RoomPropertyName& property : marks.room_properties) {
            request.room_properties.push_back(
                {.room_number = property.room_number, .name = property.name});
        }
        // The area travels beside the request, not in it, so one call covers the marks of one
        // area.
        return wait_for(tarvex_cloud::shares::client::secret_marks_set(api_, marks.area_id,
                                                                       std::move(request)));
    }

private:
    tarvex_cloud::cloud_api::CloudApiClient api_;
};

} // namespace

std::shared_ptr<SecretMarksClient>
cloud_secret_marks_client(const tarvex_cloud::cloud_api::CloudApiClient& client) {
    // The new object holds its own copy of `client`; nothing is sent until `set_secret_marks` is
    // called.
    return std::make_shared<CloudSecretMarks>(client);
}

// Runs the order on the mapper, trims the marks to those of cloud areas, then reads the published
// maps, all in one call on the thread that runs it.
commands::EditRan EditRunner::call(commands::RunOrder order) const {
    commands::RunOutcome outcome = commands::run_order(*mapper, std::move(order));
    // Only the cloud stores the secret flags of properties; other tiers keep them in memory.
    if (!outcome.run.marks.empty()) {
        // The ids are fetched once, and only when there are marks to sort. With marks for areas A
        // and B and only A in the cloud, the set for B is dropped from the outcome and the one for
        // A stays.
        const std::set<AreaId> cloud = mapper->backend()->cloud_area_ids();
        std::erase_if(outcome.run.marks, [&cloud](const mapper::SecretMarks& set) {
            return !cloud.contains(set.area_id);
        });
    }
    // Members are initialised in the order written, and the run is over by now, so `after` is the
    // snapshot that follows the edit.
    return {.outcome = std::move(outcome), .after = mapper->published()};
}

task::Task<Message> run_edit(std::shared_ptr<mapper::Mapper> maps, commands::RunOrder order,
                             canvas::FormAfterRun form) {
    // `form` is captured by value, so the answer carries it as it was when the run was started,
    // whatever the window does in between.
    return task::send_with_reply(std::string(kRunEditTask), EditRunner{std::move(maps)},
                                 std::move(order), [form](commands::EditRan ran) {
                                     return Message(
                                         canvas::RunAnswered{.ran = std::move(ran), .form = form});
                                 });
}

mapper::PublishedSnapshot SecretMarksWriter::call(mapper::SecretMarks marks) const {
    // The marks must be set before `published()` is read, or the answer would show the maps
    // without them.
    mapper::mapper_set_secret_marks(*mapper, marks);
    return mapper->published();
}

task::Task<Message> set_inspector_secret_marks(std::shared_ptr<mapper::Mapper> maps,
                                               mapper::SecretMarks marks) {
    // This changes the mapper's memory only; sending marks to the cloud is the job of
    // `task_inspector_save_secret_marks`.
    return task::send_with_reply(
        std::string(kSetInspectorSecretMarksTask), SecretMarksWriter{std::move(maps)},
        std::move(marks), [](mapper::PublishedSnapshot after) {
            return Message(
                Inspector{inspector::inspector_message::SecretMarksSet{std::move(after)}});
        });
}

namespace {

// Visits the creation by mutable reference so that its parts can be moved into storage calls.
// There is no catch-all case, so a new kind of `Creation` will not compile until it is handled
// here.
commands::CreationResult create_object(const std::shared_ptr<mapper::Mapper>& maps,
                                       commands::Creation creation) {
    using tarvex_platform::variant::Overloaded;
    return std::visit(Overloaded{
                          [&](commands::creation::Exit& exit) {
                              // `result` is initialised first, so the exit has been made or
                              // refused before the remaining members are filled in. The follow-up
                              // is only carried along here; `run_creation` has it written
                              // afterwards.
                              return commands::CreationResult{commands::created::Exit{
                                  .result = created_id(mapper::mapper_create_exit(
                                      maps, exit.room, std::move(exit.exit))),
                                  .follow_up = std::move(exit.follow_up),
                                  .command_id = exit.command_id,
                                  .slot = exit.slot,
                                  .location = exit.room,
                                  .replaces = exit.replaces}};
                          },
                          [&](commands::creation::Label& label) {
                              // `command_id` and `slot` come back unchanged, so the receiver can
                              // match this id to the command and the place in it that asked for
                              // the label.
                              return commands::CreationResult{commands::created::Label{
                                  .result = created_id(mapper::mapper_create_label(
                                      maps, label.area, std::move(label.label))),
                                  .command_id = label.command_id,
                                  .slot = label.slot,
                                  .replaces = label.replaces}};
                          },
                          [&](commands::creation::Shape& shape) {
                              return commands::CreationResult{commands::created::Shape{
                                  .result = created_id(mapper::mapper_create_shape(
                                      maps, shape.area, std::move(shape.shape))),
                                  .command_id = shape.command_id,
                                  .slot = shape.slot,
                                  .replaces = shape.replaces}};
                          },
                      },
                      creation);
}

} // namespace

commands::CreationResult run_creation(const std::shared_ptr<mapper::Mapper>& maps,
                                      commands::Creation creation) {
    // The order matters: the follow-up concerns the exit made here, so it can only be written once
    // the result is known, and the snapshot is read last so that it comes after both writes.
    commands::CreationResult result = create_object(maps, std::move(creation));
    // Called for every kind of result, labels and shapes included.
    commands::write_exit_follow_up(*maps, result);
    result.after = maps->published();
    return result;
}

// Gives each creation a task and a message of its own, so one refusal does not hold back the
// others: two labels and an exit give three `CreationResult` messages.
task::Task<Message> creation_tasks(std::shared_ptr<mapper::Mapper> maps,
                                   std::vector<commands::Creation> creations) {
    std::vector<task::Task<Message>> tasks;
    tasks.reserve(creations.size());
    for (commands::Creation& creation : creations) {
        // `maps` is copied because each pass of the loop needs it, while the creation is moved
        // into its own closure. The closure is mutable and gives its creation away, so it can do
        // its work only once.
        tasks.push_back(task::perform(
            "map editor: create item",
            [maps, creation = std::move(creation)]() mutable {
                return run_creation(maps, std::move(creation));
            },
            [](commands::CreationResult result) { return Message(std::move(result)); }));
    }
    return task::batch(std::move(tasks));
}

task::Task<Message> store_secret_marks(std::shared_ptr<SecretMarksClient> client,
                                       std::vector<mapper::SecretMarks> marks) {
    std::vector<task::Task<Message>> tasks;
    // Each set belongs to one area and gets its own task, so one area's failure is reported
    // without touching the others.
    for (mapper::SecretMarks& set : marks) {
        tasks.push_back(task::perform(
            "map editor: store secret marks",
            [client, set = std::move(set)]() mutable {
                // The client takes the set by const reference, so it is still whole afterwards and
                // can be moved into the answer, telling the receiver which marks the outcome is
                // about.
                auto stored = client->set_secret_marks(set);
                std::optional<std::string> error;
                // No error text means success; the counts the cloud returned are not passed on.
                if (!stored) error = cloud_error_text(stored.error());
                return secrets::SecretMarksStored{std::move(set), std::move(error)};
            },
            [](secrets::SecretMarksStored stored) { return Message(std::move(stored)); }));
    }
    return task::batch(std::move(tasks));
}

task::Task<Message> task_inspector_save_secret_marks(std::shared_ptr<SecretMarksClient> client,
                                                     mapper::SecretMarks marks, bool report) {
    return task::perform(
        "map editor: save inspector secret marks",
        [client = std::move(client), marks = std::move(marks), report]() mutable {
            // The call must finish before `marks` is moved into the answer below. Unlike
            // `store_secret_marks`, the full result goes back, counts or error included.
            auto result = client->set_secret_marks(marks);
            return inspector::inspector_message::SecretMarksSaved{
                .marks = std::move(marks), .result = std::move(result), .report = report};
        },
        [](inspector::inspector_message::SecretMarksSaved saved) {
            return Message(Inspector{inspector::InspectorMessage(std::move(saved))});
        });
}

task::Task<Message> wake_sync(std::shared_ptr<mapper::Mapper> maps) {
    return task::perform(
        "map editor: sync now",
        [maps = std::move(maps)] {
            // `SyncWoken` says that this call returned, not that the sync pass has finished or
            // succeeded.
            maps->wake_sync();
            return servers::SyncWoken{};
        },
        [](servers::SyncWoken woken) { return Message(woken); });
}

task::Task<Message> list_servers(std::filesystem::path home) {
    return task::perform(
        "map editor: list servers",
        [home = std::move(home)] {
            auto listed = tarvex_records::server_config::list_server_dirs(home);
            // A failed listing answers with the default `ServersListed`, so the window cannot tell
            // it from a home without server folders.
            if (!listed) return servers::ServersListed{};
            // The folders come in no particular order; the dialogs list them by name.
            std::ranges::sort(*listed, {}, &tarvex_records::server_config::ServerEntry::name);
            return servers::ServersListed{std::move(*listed)};
        },
        [](servers::ServersListed listed) { return Message(std::move(listed)); },
        task::Pool::Blocking);
}

task::Task<Message> list_atlases(std::shared_ptr<mapper::Mapper> maps, std::uint64_t generation) {
    return task::perform(
        "map editor: list folders",
        [maps = std::move(maps), generation] {
            // One backend is held for the whole closure, so the listing and the cloud's folder ids
            // come from the same storage.
            const auto backend = maps->backend();
            auto listed = wait_for(backend->list_atlases());
            // Runs whether or not the listing succeeded, and before the answer is built.
            maps->announce_store_changes();
            // Starts out as the failed answer. `folders` stays none unless the listing succeeds,
            // which keeps a failure apart from a storage with no folders, where the list is
            // present but empty. The cloud ids and `generation` are filled in either way.
            area_list::AtlasListLoaded loaded{.folders = std::nullopt,
                                              .cloud_atlas_ids = backend->cloud_atlas_ids(),
                                              .error = {},
                                              .signed_out = false,
                                              .generation = generation};
            if (listed) {
                loaded.folders = std::move(*listed);
                return loaded;
            }
            using tarvex_cloud::cloud_api::CloudError;
            // Both a missing sign-in and an unverified email count as signed out. A network
            // failure leaves the flag false, and the error text is set in all these cases.
            loaded.signed_out = listed.error().is<CloudError::NotSignedIn>() ||
                                listed.error().is<CloudError::EmailNotVerified>();
            loaded.error = cloud_error_text(listed.error());
            return loaded;
        },
        [](area_list::AtlasListLoaded loaded) { return Message(std::move(loaded)); },
        task::Pool::Blocking);
}

task::Task<Message> fetch_area_list(tarvex_cloud::cloud_api::CloudApiClient client,
                                    std::shared_ptr<mapper::Mapper> maps,
                                    std::uint64_t generation) {
    return task::perform(
        "map editor: list shared maps",
        [client = std::move(client), maps = std::move(maps), generation] {
            // One after the other: the shares first.
            auto shares = tarvex_cloud::account::client::run_cloud_call(
                tarvex_cloud::shares::client::shares_list(
                    client, tarvex_cloud::shares::records::ShareDirection::Received));
            // Asked even when the shares failed: the two results travel separately in the answer,
            // so either list can be used without the other.
            auto areas = wait_for(maps->backend()->list_areas());
            maps->announce_store_changes();
            return area_list::AreaListLoaded{std::move(shares), std::move(areas), generation};
        },
        [](area_list::AreaListLoaded loaded) { return Message(std::move(loaded)); },
        task::Pool::Blocking);
}

task::Task<Message> create_area_task(std::shared_ptr<mapper::Mapper> maps, std::string name,
                                     std::optional<AtlasId> folder) {
    return task::perform(
        "map editor: create map",
        [maps = std::move(maps), name = std::move(name), folder] {
            // The map is asked for under `name` and, when given, `folder`; without one, `atlas_id`
            // is none.
            auto created = wait_for(mapper::mapper_create_area(
                maps, tarvex_cloud::map::NewArea{.name = name, .atlas_id = folder}));
            // A refusal also carries the published maps, so the receiver gets a snapshot with
            // either outcome.
            if (!created)
                return area_list::AreaCreated{std::unexpected(cloud_error_text(created.error())),
                                              maps->published()};
            return area_list::AreaCreated{*created, maps->published()};
        },
        [](area_list::AreaCreated created) { return Message(std::move(created)); },
        task::Pool::Blocking);
}

task::Task<Message> create_atlas_task(std::shared_ptr<mapper::Mapper> maps, std::string name,
                                      bool local) {
    return task::perform(
        "map editor: create folder",
        [maps = std::move(maps), name = std::move(name), local] {
            using tarvex_maps::storage::LocalAtlasCopy;
            // The cloud-first call is used for both choices; `local` only decides whether it is
            // told to create a copy on this device or to skip it.
            auto created = wait_for(maps->backend()->create_atlas_cloud_first(
                name, local ? LocalAtlasCopy::Create : LocalAtlasCopy::Skip));
            // Comes before the check, so the announcement is made after a refusal too.
            maps->announce_store_changes();
            if (!created)
                return area_list::AtlasCreated{std::unexpected(cloud_error_text(created.error()))};
            return area_list::AtlasCreated{created->id};
        },
        [](area_list::AtlasCreated created) { return Message(std::move(created)); },
        task::Pool::Blocking);
}

namespace {

// A failure's text, or none for success.
template <typename Record>
std::optional<std::string> failure_of(const tarvex_cloud::cloud_api::CloudResult<Record>& result) {
    // The reverse of the usual result: an empty optional is the good outcome, and a text means the
    // call failed.
    if (result) return std::nullopt;
    return cloud_error_text(result.error());
}

} // namespace

task::Task<Message> rename_atlas_task(std::shared_ptr<mapper::Mapper> maps, AtlasId atlas,
                                      std::string name) {
    return task::perform(
        "map editor: rename folder",
        [maps = std::move(maps), atlas, name = std::move(name)] {
            // `atlas` and `name` live in the closure, and `wait_for` blocks until the storage call
            // ends, so they outlast the coroutine that uses them.
            return area_list::AtlasRenamed{
                failure_of(wait_for(maps->backend()->rename_atlas(atlas, name)))};
        },
        [](area_list::AtlasRenamed renamed) { return Message(std::move(renamed)); },
        task::Pool::Blocking);
}

task::Task<Message> delete_atlas_task(std::shared_ptr<mapper::Mapper> maps, AtlasId atlas) {
    return task::perform(
        "map editor: delete folder",
        [maps = std::move(maps), atlas] {
            // The result is kept in a local so that store changes are announced before the answer
            // is made, whether the deletion succeeded or not.
            auto deleted = wait_for(maps->backend()->delete_atlas(atlas));
            maps->announce_store_changes();
            return area_list::AtlasDeleted{failure_of(deleted)};
        },
        [](area_list::AtlasDeleted deleted) { return Message(std::move(deleted)); },
        task::Pool::Blocking);
}

} // namespace tarvex_ui::windows::map_editor
