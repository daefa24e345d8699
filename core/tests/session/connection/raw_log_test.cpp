/*
 * Covers the raw log from its file name to its contents. `raw_log_path` builds a path from server,
 * character and time or refuses the names, and `RawLog` is created on such a file, written in
 * pieces and closed. The file is read back only after `close`, when all the bytes must be there.
 */
#include "session/connection/raw_log.hpp"

#include "testing/matchers.hpp"
#include "testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

namespace tarvex_core::session::connection {
namespace {

using tarvex_testing::HasError;
using tarvex_testing::IsOk;
using ::testing::MatchesRegex;

std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

TEST(RawLogPath, NamesTheFileByCharacterAndLocalTimeUnderTheServersLogs) {
    // The last three digits are the milliseconds, which must appear as ".123" in the name. Date
    // and time are matched only by shape, since local time depends on the machine's time zone.
    const auto now =
        std::chrono::system_clock::time_point(std::chrono::milliseconds(1'700'000'000'123));
    const auto path = raw_log_path("/home/u/.tarvex", "aardmud", "Ana", now);
    ASSERT_THAT(path, IsOk());
    EXPECT_EQ(path->parent_path(), std::filesystem::path("/home/u/.tarvex/aardmud/logs"));
    EXPECT_THAT(path->filename().string(),
                MatchesRegex(
                    R"(Ana-[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}\.123\.raw\.log)"));
}

TEST(RawLogPath, RefusesNamesThatWouldLeaveTheFolder) {
    const auto now = std::chrono::system_clock::now();
    struct Case {
        const char* server;
        const char* character;
    };
    constexpr Case kCases[] = {
        {"..", "Ana"}, {"a/b", "Ana"}, {"aardmud", "../../x"}, {"aardmud", "a\nb"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.server) + " " + c.character);
        EXPECT_FALSE(raw_log_path("/home/u/.tarvex", c.server, c.character, now).has_value());
    }
}

TEST(RawLog, KeepsEveryByteInOrderAcrossTheBuffer) {
    tarvex_testing::TempDir folder;
    const auto path = folder.path() / "x.raw.log";
    auto log = RawLog::create(path);
    ASSERT_THAT(log, IsOk());
    std::string expected;
    // The letter changes with each piece, so lost or swapped pieces show in the comparison. These
    // 100,000 bytes arrive in small writes, followed by 70,000 in a single one and a short tail
    // that must still land behind it.
    for (int i = 0; i < 100; ++i) {
        const std::string piece(1000, static_cast<char>('a' + i % 26));
        ASSERT_THAT(log->write(piece), IsOk());
        expected += piece;
    }
    const std::string big(70'000, '\xFF');
    ASSERT_THAT(log->write(big), IsOk());
    expected += big;
    ASSERT_THAT(log->write("tail"), IsOk());
    expected += "tail";
    ASSERT_THAT(log->close(), IsOk());
    EXPECT_EQ(read_file(path), expected);
    // Writing after `close` must report an error instead of dropping the bytes silently.
    EXPECT_THAT(log->write(std::string(70'000, 'x')), HasError("raw log is closed"));
}

} // namespace
} // namespace tarvex_core::session::connection
