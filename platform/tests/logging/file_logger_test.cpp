/*
 * Pins down the text of log lines and how `FileLogger` treats its file. The layout tests call
 * `format_log_line` with a fixed time and thread number and compare exact strings. The logger
 * tests write to a file in a temporary folder, read it back and match patterns, because the clock
 * and the thread number differ from run to run.
 */
#include "logging/file_logger.hpp"

#include "testing/matchers.hpp"
#include "testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace tarvex_platform::logging {
namespace {

using tarvex_testing::IsOk;

// 2023-11-14 22:13:20 UTC.
constexpr std::int64_t kSomeEvening = 1'700'000'000;

// Binary mode keeps line endings as they were written. A file that cannot be opened gives an empty
// string, so a test then fails on the content it expected.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return std::move(text).str();
}

TEST(LogLineLayout, AddsThreadAndTargetForDebugAndTheSourcePlaceForTrace) {
    const std::source_location here = std::source_location::current();
    // The expected place comes from the same object that goes into the record, so the test holds
    // when this line moves.
    const std::string place = std::string(here.file_name()) + ":" + std::to_string(here.line());
    struct Case {
        Level level;
        std::string expected;
    };
    const Case cases[] = {
        {Level::Error, "22:13:20 [ERROR] disk full\n"},
        {Level::Warn, "22:13:20 [WARN] disk full\n"},
        {Level::Info, "22:13:20 [INFO] disk full\n"},
        {Level::Debug, "22:13:20 [DEBUG] (7) tarvex_core::files: disk full\n"},
        {Level::Trace, "22:13:20 [TRACE] (7) tarvex_core::files: [" + place + "] disk full\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(level_name(c.level));
        const Record record{c.level, "tarvex_core::files", "disk full", here};
        EXPECT_EQ(format_log_line(record, kSomeEvening, 7), c.expected);
    }
}

TEST(LogLineLayout, WritesUtcTimeOfDayWithTwoDigitFields) {
    struct Case {
        std::int64_t unix_seconds;
        std::string_view time;
    };
    // The last case passes midnight: 86,400 + 3,661 seconds drops one full day, and the remaining
    // 3,661 seconds are one hour, one minute and one second.
    constexpr Case kCases[] = {{0, "00:00:00"}, {86'399, "23:59:59"}, {86'400 + 3'661, "01:01:01"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.unix_seconds);
        const Record record{Level::Info, "t", "m", std::source_location::current()};
        EXPECT_EQ(format_log_line(record, c.unix_seconds, 1), std::string(c.time) + " [INFO] m\n");
    }
}

TEST(LogLineLayout, TraceWithoutALineNumberSaysUnknown) {
    // A default source location stands for an unknown place. The expected text has nothing before
    // the colon, where the file name would be, and `<unknown>` in place of the line number.
    const Record record{Level::Trace, "t", "m", std::source_location()};
    EXPECT_EQ(format_log_line(record, kSomeEvening, 2), "22:13:20 [TRACE] (2) t: [:<unknown>] m\n");
}

TEST(FileLogger, EmptiesAnEarlierFileAndWritesOnlyRecordsAtItsLevel) {
    const tarvex_testing::TempDir dir;
    const std::filesystem::path path = dir.path() / "tarvex.log";
    // Old content that `create` has to remove. The pattern at the end must match the whole file,
    // so a single leftover byte would fail it.
    std::ofstream(path) << "left over from the last run\n";

    auto logger = FileLogger::create(path, Level::Info);
    ASSERT_THAT(logger, IsOk());
    // Only the first of the three records may reach the file. Debug is more detailed than the
    // logger's Info level, and a record marked Off is dropped too.
    const auto here = std::source_location::current();
    (*logger)->write(Record{Level::Info, "t", "kept", here});
    (*logger)->write(Record{Level::Debug, "t", "dropped", here});
    (*logger)->write(Record{Level::Off, "t", "dropped too", here});
    (*logger)->flush();

    // The time is matched loosely as eight digits or colons; the layout tests above check its
    // exact form.
    EXPECT_THAT(read_file(path), ::testing::MatchesRegex("[0-9:]{8} \\[INFO\\] kept\n"));
}

TEST(FileLogger, LinesFromManyThreadsNeverInterleave) {
    constexpr int kThreads = 4;
    constexpr int kLinesPerThread = 300;
    const tarvex_testing::TempDir dir;
    const std::filesystem::path path = dir.path() / "tarvex.log";
    auto logger = FileLogger::create(path, Level::Debug);
    ASSERT_THAT(logger, IsOk());

    // Long lines give the threads more chance to cut into each other if a line were written in
    // pieces.
    const std::string long_message(500, 'x');
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Capturing by reference works because the threads are joined before the logger and the
        // message go out of scope.
        threads.emplace_back([&] {
            for (int i = 0; i < kLinesPerThread; ++i) {
                (*logger)->write(
                    Record{Level::Debug, "tarvex_test", long_message, std::source_location()});
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    // Nothing calls flush before this read and the logger is still open, so a line held back in
    // memory after `write` returned would make the count too low.
    std::istringstream lines(read_file(path));
    const auto whole_line =
        ::testing::MatchesRegex("[0-9:]{8} \\[DEBUG\\] \\([0-9]+\\) tarvex_test: x{500}");
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        ASSERT_THAT(line, whole_line) << "line " << count;
    }
    // With 4 threads of 300 lines each, 1,200 whole lines are expected; the pattern catches mixed
    // lines and the count catches lost ones.
    EXPECT_EQ(count, kThreads * kLinesPerThread);
}

TEST(FileLogger, SignalSafeWritesUseTheSameLayout) {
    const tarvex_testing::TempDir dir;
    const std::filesystem::path path = dir.path() / "tarvex.log";
    // At this level the Error and Debug lines pass and the Trace line is dropped, so the
    // signal-safe path has to apply the level as `write` does. The Debug line must also carry the
    // thread number and target.
    auto logger = FileLogger::create(path, Level::Debug);
    ASSERT_THAT(logger, IsOk());
    (*logger)->write_signal_safe(Level::Error, "tarvex_core", "thread 'main' panicked");
    (*logger)->write_signal_safe(Level::Debug, "tarvex_core", "detail");
    (*logger)->write_signal_safe(Level::Trace, "tarvex_core", "above the level");
    EXPECT_THAT(read_file(path), ::testing::MatchesRegex(
                                     "[0-9:]{8} \\[ERROR\\] thread 'main' panicked\n"
                                     "[0-9:]{8} \\[DEBUG\\] \\([0-9]+\\) tarvex_core: detail\n"));
}

TEST(FileLogger, FailsWithTheSystemErrorWhenTheFolderIsMissing) {
    const tarvex_testing::TempDir dir;
    // The folder "missing" is never made, so opening the file fails and the system's own message
    // must come through.
    EXPECT_THAT(FileLogger::create(dir.path() / "missing" / "tarvex.log", Level::Info),
                tarvex_testing::HasError("No such file or directory"));
}

} // namespace
} // namespace tarvex_platform::logging
