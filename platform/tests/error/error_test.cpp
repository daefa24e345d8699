/*
 * Checks how an Error gathers context around its cause, how with_context treats success and
 * failure, and how a system error is worded.
 */
#include "error/error.hpp"

#include <gtest/gtest.h>

namespace tarvex_platform {
namespace {

TEST(Error, ShortTextIsTheLineAndFullTextAppendsEachCause) {
    // Each context() wraps the error before it, so the last one added is the outermost: it alone
    // forms the short text and comes first in the full text.
    Error error = Error("disk on fire").context("write /tmp/a").context("Failed to save settings");
    EXPECT_EQ(error.short_text(), "Failed to save settings");
    EXPECT_EQ(error.full_text(), "Failed to save settings: write /tmp/a: disk on fire");
    ASSERT_NE(error.cause(), nullptr);
    EXPECT_EQ(error.cause()->message(), "write /tmp/a");
}

TEST(Error, WithContextPassesValuesAndWrapsFailures) {
    // A success passes through unchanged, and the context text goes unused.
    EXPECT_EQ(with_context(Result<int>(7), "unused").value(), 7);
    Result<int> failed = with_context(Result<int>(std::unexpected(Error("inner"))), "outer");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().full_text(), "outer: inner");
}

TEST(Error, OsErrorNamesTheCode) {
    // The 2 is the value of ENOENT, and the words before it are the system's own message for that
    // code.
    EXPECT_EQ(os_error(std::make_error_code(std::errc::no_such_file_or_directory)).message(),
              "No such file or directory (os error 2)");
}

} // namespace
} // namespace tarvex_platform
