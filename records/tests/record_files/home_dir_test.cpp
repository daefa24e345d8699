#include "record_files/home_dir.hpp"

#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace tarvex_records::record_files {
namespace {

// The override is a process-wide cell filled once, so each case runs in a child process (a
// fork: it shares this test's temporary folder) and reports what it saw on standard error.
class HomeDirTest : public ::testing::Test {
protected:
    HomeDirTest() { GTEST_FLAG_SET(death_test_style, "fast"); }

    static void print_home_dir() {
        const auto home = tarvex_home_dir();
        if (home) {
            std::fprintf(stderr, "home=%s\n", home->c_str());
        } else {
            std::fprintf(stderr, "error=%s\n", home.error().full_text().c_str());
        }
    }

    tarvex_testing::TempDir dir_;
};

TEST_F(HomeDirTest, OverrideIsCreatedWithItsParentsAndNothingInDocuments) {
    const std::filesystem::path home = dir_.path() / "users" / "ada" / "data";
    const std::filesystem::path user_home = dir_.path() / "user";
    EXPECT_EXIT(
        {
            ::setenv("HOME", user_home.c_str(), 1);
            set_home_dir_override(home);
            print_home_dir();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "home=" + home.string() + "\n");
    EXPECT_TRUE(std::filesystem::is_directory(home));
    EXPECT_FALSE(std::filesystem::exists(user_home));
}

TEST_F(HomeDirTest, FirstOverrideWins) {
    EXPECT_EXIT(
        {
            set_home_dir_override(dir_.path() / "first");
            set_home_dir_override(dir_.path() / "second");
            print_home_dir();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "home=" + (dir_.path() / "first").string() + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "second"));
}

TEST_F(HomeDirTest, WithoutOverrideItIsTarvexInTheDocumentsFolder) {
    EXPECT_EXIT(
        {
            ::setenv("HOME", dir_.path().c_str(), 1);
            ::unsetenv("XDG_CONFIG_HOME");
            print_home_dir();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "home=" + (dir_.path() / "Documents" / "tarvex").string());
    EXPECT_TRUE(std::filesystem::is_directory(dir_.path() / "Documents" / "tarvex"));
}

TEST_F(HomeDirTest, IsMadeAgainWhenItDisappears) {
    const std::filesystem::path home = dir_.path() / "home";
    EXPECT_EXIT(
        {
            set_home_dir_override(home);
            print_home_dir();
            std::filesystem::remove(home);
            print_home_dir();
            std::exit(std::filesystem::is_directory(home) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "home=.*\nhome=");
}

TEST_F(HomeDirTest, ReportsWhyTheFolderCannotBeMade) {
    const std::filesystem::path blocker = dir_.path() / "blocker";
    std::ofstream(blocker) << "a file where a folder should be";
    EXPECT_EXIT(
        {
            set_home_dir_override(blocker / "home");
            print_home_dir();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "error=Failed to create tarvex directory at " + (blocker / "home").string() +
            ": Not a directory \\(os error 20\\)\n");
}

TEST_F(HomeDirTest, FailsWithoutADocumentsFolder) {
    EXPECT_EXIT(
        {
            ::unsetenv("HOME");
            print_home_dir();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^error=Failed to get user document directory\n$");
}

} // namespace
} // namespace tarvex_records::record_files
