/*
 * Opens one new database file from 8 threads at a time, without a script runtime, and checks that
 * no connection fails and no item is lost. Threads wait at a latch, open their own LocalStorage
 * and store their items; after the join, a further connection counts the result. Errors are kept
 * as text and compared on the test's own thread.
 */
#include "web/local_storage.hpp"

#include "testing/temp_dir.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace tarvex_jsrt::web {
namespace {

// The lock conflicts SQLite reports without waiting come when connections meet on a file that
// is still being set up, so every round starts a fresh file and lets all its openers go at once.
TEST(LocalStorage, ConnectionsOpeningAFreshFileTogetherEachStoreTheirItems) {
    constexpr int kRounds = 200;
    constexpr int kConnections = 8;
    constexpr int kItemsEach = 3;
    tarvex_testing::TempDir home;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // A new name for the round, so that the openers again meet a file that does not exist yet.
        const std::filesystem::path file = home.path() / fmt::format("round-{}.sqlite3", round);
        std::latch start(kConnections);
        std::vector<std::string> failures(kConnections);
        auto connection = [&](int index) {
            start.arrive_and_wait();
            auto storage = LocalStorage::open(file);
            if (!storage) {
                failures[index] = storage.error().full_text();
                return;
            }
            for (int item = 0; item < kItemsEach; ++item) {
                auto stored = storage->set(fmt::format("c{}-{}", index, item), "v");
                if (!stored) {
                    failures[index] = stored.error().full_text();
                    return;
                }
            }
        };
        std::vector<std::thread> threads;
        for (int index = 0; index < kConnections; ++index) {
            threads.emplace_back(connection, index);
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        // A connection that succeeded leaves its text empty.
        EXPECT_EQ(failures, std::vector<std::string>(kConnections));
        auto reader = LocalStorage::open(file);
        ASSERT_TRUE(reader.has_value()) << reader.error().full_text();
        auto length = reader->length();
        ASSERT_TRUE(length.has_value()) << length.error().full_text();
        // Expects 8 * 3 = 24; the index in the key keeps the threads' items apart.
        EXPECT_EQ(*length, static_cast<std::uint32_t>(kConnections * kItemsEach));
    }
}

} // namespace
} // namespace tarvex_jsrt::web
