#include "windows/map_editor/tasks.hpp"

#include "server_config/server_config.hpp"
#include "testing/temp_dir.hpp"
#include "windows/map_editor/editor_fixture.hpp"
#include "windows/map_editor/message_of.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tarvex_ui::windows::map_editor::tasks_test {
namespace {

using testing::area_record;
using testing::EditorFixture;
using ::testing::HasSubstr;
using testing::room_at;
namespace mapper = tarvex_maps::mapper;
namespace cloud_api = tarvex_cloud::cloud_api;
namespace map = tarvex_cloud::map;

const AreaId kTown = testing::area_id(1);
const AreaId kGone = testing::area_id(9);

// Every task of `task`, run in order; the messages they answer.
std::vector<Message> run_all(const tarvex_toolkit::task::Task<Message>& task) {
    std::vector<Message> answers;
    task.run_now([&](Message message) { answers.push_back(std::move(message)); });
    return answers;
}

TEST(MapEditorTasks, EachCreationAnswersForItsOwnSlotWithTheIdOrTheRefusal) {
    EditorFixture f({area_record(kTown, "Town", {room_at(1, 0, 0)})});
    std::vector<commands::Creation> creations;
    creations.emplace_back(commands::creation::Label{
        .area = kTown,
        .label = {.x = 1, .y = 2, .width = 2, .height = 1, .text = "Gate"},
        .command_id = 4,
        .slot = 0});
    creations.emplace_back(
        commands::creation::Shape{.area = kGone,
                                  .shape = {.x = 0, .y = 0, .width = 1, .height = 1},
                                  .command_id = 4,
                                  .slot = 1});
    creations.emplace_back(commands::creation::Exit{.room = {kTown, 1},
                                                    .exit = {.from_direction = map::Direction::Up},
                                                    .follow_up = {},
                                                    .command_id = 5,
                                                    .slot = 2});
    const auto task = creation_tasks(f.shared_mapper(), std::move(creations));
    const std::vector<Message> answers = run_all(task);
    ASSERT_EQ(answers.size(), 3U);

    const auto& label = std::get<commands::created::Label>(
        testing::message_of<commands::CreationResult>(answers[0]).item);
    EXPECT_EQ(label.command_id, 4U);
    EXPECT_EQ(label.slot, 0U);
    ASSERT_TRUE(label.result.has_value());
    ASSERT_EQ(f.area(kTown).labels.size(), 1U);
    EXPECT_EQ(f.area(kTown).labels[0].id, *label.result) << "the snapshot holds it already";

    const auto& shape = std::get<commands::created::Shape>(
        testing::message_of<commands::CreationResult>(answers[1]).item);
    EXPECT_EQ(shape.slot, 1U);
    ASSERT_FALSE(shape.result.has_value()) << "an area storage lacks refuses the shape";
    EXPECT_FALSE(shape.result.error().empty());

    const auto& exit = std::get<commands::created::Exit>(
        testing::message_of<commands::CreationResult>(answers[2]).item);
    EXPECT_EQ(exit.command_id, 5U);
    EXPECT_EQ(exit.location, (map::RoomKey{kTown, 1}));
    ASSERT_TRUE(exit.result.has_value());
    ASSERT_EQ(f.room(kTown, 1)->exits.size(), 1U);
    EXPECT_EQ(f.room(kTown, 1)->exits[0].id, *exit.result);
}

TEST(MapEditorTasks, ServersAreListedByNameAndAMissingHomeListsNone) {
    tarvex_testing::TempDir home;
    for (const char* name : {"ice", "fire"}) {
        std::filesystem::create_directories(home.path() / name);
        ASSERT_TRUE(tarvex_records::server_config::update_server_config(
            home.path(), name, {.host = std::string(name) + ".example", .port = 23}));
    }
    std::filesystem::create_directories(home.path() / "not a server");
    const auto listed = run_all(list_servers(home.path()));
    ASSERT_EQ(listed.size(), 1U);
    std::vector<std::string> names;
    for (const auto& entry : testing::message_of<servers::ServersListed>(listed[0]).servers) {
        names.push_back(entry.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"fire", "ice"}));

    const auto none = run_all(list_servers(home.path() / "missing"));
    ASSERT_EQ(none.size(), 1U);
    EXPECT_TRUE(testing::message_of<servers::ServersListed>(none[0]).servers.empty());
}

// Refuses the marks of one area, stores every other.
class RefusingClient : public SecretMarksClient {
public:
    explicit RefusingClient(AreaId refused) : refused_(refused) {}
    cloud_api::CloudResult<tarvex_cloud::shares::records::SecretMarksResult>
    set_secret_marks(const mapper::SecretMarks& marks) override {
        if (marks.area_id == refused_) {
            return std::unexpected(
                cloud_api::CloudError{cloud_api::CloudError::Network{"connection reset"}});
        }
        return tarvex_cloud::shares::records::SecretMarksResult{};
    }

private:
    AreaId refused_;
};

TEST(MapEditorTasks, EachSetOfSecretMarksAnswersWhetherTheCloudStoredIt) {
    std::vector<mapper::SecretMarks> marks(2);
    marks[0].area_id = kTown;
    marks[0].rooms = {1};
    marks[1].area_id = kGone;
    const auto answers =
        run_all(store_secret_marks(std::make_shared<RefusingClient>(kGone), marks));
    ASSERT_EQ(answers.size(), 2U);
    const auto& stored = testing::message_of<secrets::SecretMarksStored>(answers[0]);
    EXPECT_EQ(stored.marks.rooms, (std::vector<std::int32_t>{1}));
    EXPECT_FALSE(stored.error.has_value());
    const auto& refused = testing::message_of<secrets::SecretMarksStored>(answers[1]);
    EXPECT_EQ(refused.marks.area_id, kGone);
    ASSERT_TRUE(refused.error.has_value());
    EXPECT_THAT(*refused.error, HasSubstr("connection reset"));
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::tasks_test
