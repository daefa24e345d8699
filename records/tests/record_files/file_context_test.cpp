#include "record_files/file_context.hpp"

#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace tarvex_records::record_files {
namespace {

using tarvex_platform::Error;
using tarvex_platform::Result;

TEST(FileContext, WrapsAFailureWithTheOperationAndPathAndPassesSuccessThrough) {
    using Wrapper = std::function<Result<void>(Result<void>, const std::filesystem::path&)>;
    struct Case {
        const char* name;
        Wrapper wrap;
        std::string message;
    };
    const Case cases[] = {
        {"write", context_write_path, "write /data/settings.json"},
        {"create", context_create_path, "create /data/settings.json"},
        {"tsconfig", context_write_tsconfig, "write /data/settings.json/tsconfig.json"},
    };
    const std::filesystem::path path = "/data/settings.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(c.wrap(Result<void>(), path), tarvex_testing::IsOk());

        const Result<void> failed =
            c.wrap(std::unexpected(Error("Permission denied (os error 13)")), path);
        ASSERT_FALSE(failed.has_value());
        EXPECT_EQ(failed.error().short_text(), c.message);
        EXPECT_EQ(failed.error().full_text(), c.message + ": Permission denied (os error 13)");
    }
}

} // namespace
} // namespace tarvex_records::record_files
