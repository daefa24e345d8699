/*
 * Checks the read, change and write cycle that runs as one step under the lock of a path. The
 * update function receives the current text, or nothing when the file is missing, and answers with
 * new text to save, with nothing to leave the file alone, or with an error that is passed to the
 * caller. The tests cover threads that compete for one file, each kind of answer, and an update
 * that moves the file away before new content is saved.
 */
#include "files/update_file.hpp"

#include "files/keep_aside.hpp"
#include "files/read_file.hpp"
#include "testing/matchers.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace tarvex_platform::files {
namespace {

namespace fs = std::filesystem;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;

// A missing file counts as 0, so the first call gives "1" and a file holding "41" would become
// "42". Text that does not start with a number, such as "kept", becomes an error.
Result<std::optional<std::string>> increment(std::optional<std::string> current) {
    int value = 0;
    if (current) {
        const auto [end, error] =
            std::from_chars(current->data(), current->data() + current->size(), value);
        if (error != std::errc()) return std::unexpected(Error("not a number: " + *current));
    }
    return std::to_string(value + 1);
}

TEST(UpdateFileLocked, ConcurrentIncrementsThroughDifferentSpellingsLoseNothing) {
    constexpr int kThreads = 4;
    constexpr int kIncrementsPerThread = 50;
    const tarvex_testing::TempDir home;
    // The folder must really exist, because the system resolves "sub/.." by going through "sub".
    fs::create_directory(home.path() / "sub");
    const fs::path spellings[kThreads] = {
        home.path() / "counter",
        home.path() / "." / "counter",
        home.path() / "sub" / ".." / "counter",
        home.path() / "sub/../counter",
    };
    // Each thread writes only its own slot, so the vector needs no lock while the threads run.
    std::vector<std::string> failures(kThreads);
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kIncrementsPerThread; ++i) {
                if (auto done = update_file_locked(spellings[t], increment); !done) {
                    // The error is stored as text and checked on the main thread once all the
                    // threads are done.
                    failures[t] = done.error().full_text();
                    return;
                }
            }
        });
    }
    // Destroying a jthread joins it, so this waits for all the work. It has to come before
    // failures and the counter are read.
    threads.clear();
    for (const std::string& failure : failures)
        EXPECT_EQ(failure, "");
    // 4 threads with 50 increments each must end at 200; if two updates read the same value, one
    // would be lost and the total would be lower.
    EXPECT_EQ(read_text_file(home.path() / "counter").value(),
              std::to_string(kThreads * kIncrementsPerThread));
}

TEST(UpdateFileLocked, NothingOrAnErrorFromTheUpdateLeavesTheFileAsItWas) {
    const tarvex_testing::TempDir home;
    const fs::path file = home.path() / "state.json";
    ASSERT_THAT(write_file_atomic(file, "kept"), IsOk());
    // An update that returns nothing is a success, not a failure, and simply skips the write.
    EXPECT_THAT(update_file_locked(
                    file,
                    [](std::optional<std::string> current) -> Result<std::optional<std::string>> {
                        EXPECT_EQ(current, "kept");
                        return std::nullopt;
                    }),
                IsOk());
    // The file still holds "kept", which increment cannot parse, so its own error must reach the
    // caller and no write may follow.
    EXPECT_THAT(update_file_locked(file, increment), HasError("not a number: kept"));
    EXPECT_EQ(read_text_file(file).value(), "kept");
}

TEST(UpdateFileLocked, MissingFileStartsFromNothing) {
    const tarvex_testing::TempDir home;
    const fs::path file = home.path() / "new";
    ASSERT_THAT(update_file_locked(file, increment), IsOk());
    EXPECT_EQ(read_text_file(file).value(), "1");
}

TEST(UpdateFileLocked, UnparsableFileCanBeKeptAsideBeforeSavingDefaults) {
    const tarvex_testing::TempDir home;
    const fs::path file = home.path() / "settings.json";
    std::ofstream(file) << "{broken";
    fs::path kept;
    const auto reset_if_broken =
        [&](std::optional<std::string> current) -> Result<std::optional<std::string>> {
        if (current == "{broken") {
            // The rename happens inside the update, before its result is saved. The broken text
            // has therefore left the path by the time "{}" is written, and the write cannot
            // destroy it.
            auto moved = keep_aside(file);
            // Returning the error here stops the save, so defaults never replace a file that could
            // not be kept.
            if (!moved) return std::unexpected(std::move(moved.error()));
            kept = *moved;
        }
        return std::string("{}");
    };
    ASSERT_THAT(update_file_locked(file, reset_if_broken), IsOk());
    EXPECT_EQ(read_text_file(file).value(), "{}");
    EXPECT_EQ(read_text_file(kept).value(), "{broken");
}

} // namespace
} // namespace tarvex_platform::files
