#include "windows/map_editor/tasks.hpp"

#include "mapper/mapper.hpp"
#include "mapper/mapper_pool.hpp"
#include "variant/overloaded.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <algorithm>
#include <exception>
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
    auto future =
        boost::asio::co_spawn(mapper::mapper_strand(), std::move(create), boost::asio::use_future);
    try {
        const mapper::CloudResult<Record> created = future.get();
        if (created) return created->id;
        return std::unexpected(cloud_error_text(created.error()));
    } catch (const std::exception& failure) {
        return std::unexpected(std::string(failure.what()));
    }
}

} // namespace

commands::CreationResult run_creation(const std::shared_ptr<mapper::Mapper>& maps,
                                      commands::Creation creation) {
    using tarvex_platform::variant::Overloaded;
    return std::visit(Overloaded{
                          [&](commands::creation::Exit& exit) {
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

task::Task<Message> creation_tasks(std::shared_ptr<mapper::Mapper> maps,
                                   std::vector<commands::Creation> creations) {
    std::vector<task::Task<Message>> tasks;
    tasks.reserve(creations.size());
    for (commands::Creation& creation : creations) {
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
    for (mapper::SecretMarks& set : marks) {
        tasks.push_back(task::perform(
            "map editor: store secret marks",
            [client, set = std::move(set)]() mutable {
                auto stored = client->set_secret_marks(set);
                std::optional<std::string> error;
                if (!stored) error = cloud_error_text(stored.error());
                return SecretMarksStored{std::move(set), std::move(error)};
            },
            [](SecretMarksStored stored) { return Message(std::move(stored)); }));
    }
    return task::batch(std::move(tasks));
}

task::Task<Message> wake_sync(std::shared_ptr<mapper::Mapper> maps) {
    return task::perform(
        "map editor: sync now",
        [maps = std::move(maps)] {
            maps->wake_sync();
            return SyncWoken{};
        },
        [](SyncWoken woken) { return Message(woken); });
}

task::Task<Message> list_servers(std::filesystem::path home) {
    return task::perform(
        "map editor: list servers",
        [home = std::move(home)] {
            auto listed = tarvex_records::server_config::list_server_dirs(home);
            if (!listed) return ServersListed{};
            // The folders come in no particular order; the dialogs list them by name.
            std::ranges::sort(*listed, {}, &tarvex_records::server_config::ServerEntry::name);
            return ServersListed{std::move(*listed)};
        },
        [](ServersListed listed) { return Message(std::move(listed)); }, task::Pool::Blocking);
}

} // namespace tarvex_ui::windows::map_editor
