#include "automations/automation_file.hpp"

#include "automations/aliases.hpp"
#include "fixtures/server_home.hpp"
#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace tarvex_records::automations {
namespace {

using tarvex_testing::IsOk;
using ::testing::StartsWith;

std::function<bool(Aliases&)> put(std::string name, std::string pattern) {
    return [name = std::move(name), pattern = std::move(pattern)](Aliases& aliases) {
        aliases[name] = AliasDefinition{.pattern = pattern};
        return true;
    };
}

class AutomationFileUpdateTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return home_.home() / "ice" / "aliases" / "aliases.json"; }

    fixtures::ServerHome home_;
};

TEST_F(AutomationFileUpdateTest, AChangeCreatesTheFolderAndNoChangeWritesNothing) {
    const auto server = home_.make_server("ice", {});
    auto untouched = update_automation_file<Aliases>(home_.home(), "ice", kAliasesFile,
                                                     [](Aliases&) { return false; });
    ASSERT_THAT(untouched, IsOk());
    EXPECT_FALSE(*untouched);
    EXPECT_TRUE(fixtures::ServerHome::names_in(server).empty());

    auto written =
        update_automation_file<Aliases>(home_.home(), "ice", kAliasesFile, put("k", "^k$"));
    ASSERT_THAT(written, IsOk());
    EXPECT_TRUE(*written);
    auto loaded = load_server_aliases(home_.home(), "ice");
    ASSERT_THAT(loaded, IsOk());
    EXPECT_EQ(*loaded, (Aliases{{"k", AliasDefinition{.pattern = "^k$"}}}));
}

TEST_F(AutomationFileUpdateTest, AFileThatDoesNotLoadIsReportedAndLeftAsItWas) {
    home_.make_server("ice", {"aliases"});
    fixtures::ServerHome::write(file(), R"({"k": {"script": "x"}})");
    auto written =
        update_automation_file<Aliases>(home_.home(), "ice", kAliasesFile, put("j", "^j$"));
    ASSERT_FALSE(written);
    EXPECT_THAT(written.error().full_text(),
                StartsWith("Failed to parse aliases.json for server 'ice': "));
    EXPECT_EQ(fixtures::ServerHome::read(file()), R"({"k": {"script": "x"}})");
}

TEST_F(AutomationFileUpdateTest, ADanglingLinkInTheFoldersPlaceFailsTheCreation) {
    const auto server = home_.make_server("ice", {});
    // It reads as no file, yet no folder can be made in its place.
    std::filesystem::create_directory_symlink(server / "nowhere", server / "aliases");
    auto written =
        update_automation_file<Aliases>(home_.home(), "ice", kAliasesFile, put("j", "^j$"));
    ASSERT_FALSE(written);
    EXPECT_THAT(written.error().full_text(), StartsWith("create " + (server / "aliases").string()));
}

TEST_F(AutomationFileUpdateTest, ConcurrentChangesFromManyThreadsAllLand) {
    home_.make_server("ice", {});
    constexpr int kThreads = 8;
    constexpr int kChangesEach = 25;
    std::latch start(kThreads);
    std::vector<std::jthread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < kChangesEach; ++i) {
                const std::string name = "t" + std::to_string(t) + "-" + std::to_string(i);
                if (!update_automation_file<Aliases>(home_.home(), "ice", kAliasesFile,
                                                     put(name, "^x$"))) {
                    ++failures;
                }
            }
        });
    }
    threads.clear();
    EXPECT_EQ(failures.load(), 0);
    auto loaded = load_server_aliases(home_.home(), "ice");
    ASSERT_THAT(loaded, IsOk());
    EXPECT_EQ(loaded->size(), static_cast<std::size_t>(kThreads * kChangesEach));
}

} // namespace
} // namespace tarvex_records::automations
