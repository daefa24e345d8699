// The real program killed outright, with no chance to close anything: what its session showed
// is in the session log already.
#include "program_stage/program_stage.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tarvex_app::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string text_of_files_in(const fs::path& folder) {
    std::string all;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::ifstream file(entry.path(), std::ios::binary);
        all.append(std::istreambuf_iterator<char>(file), {});
    }
    return all;
}

TEST(ProgramKillRunTest, ALineShownBeforeTheProgramIsKilledIsInTheSessionLog) {
    tarvex_testing::ProgramStage stage(TARVEX_PROGRAM);
    ASSERT_EQ(stage.error(), "");
    const std::string last = "The bell tolls once over the quiet square.";
    stage.mud().send_line("Welcome to the test realm.");
    stage.mud().send_line(last);
    auto program =
        stage.open_session([&] { return stage.mud().has_client() && stage.mud().script_done(); });
    ASSERT_TRUE(program) << stage.error();

    // The server goes quiet after the line; a second later the program is killed.
    stage.wait(1500ms, [] { return false; });
    ASSERT_EQ(::kill(program->pid(), SIGKILL), 0);
    EXPECT_EQ(program->wait_for(10s), 128 + SIGKILL);
    const std::string logged = text_of_files_in(stage.home() / "ice" / "logs");
    EXPECT_THAT(logged, ::testing::HasSubstr("Welcome to the test realm."));
    EXPECT_THAT(logged, ::testing::HasSubstr(last));
}

} // namespace
} // namespace tarvex_app::e2e
