/*
 * Checks that the program finds its own file and can name a neighbour in the same folder, refusing
 * names that could lead elsewhere.
 */
#include "process/own_executable.hpp"

#include "testing/matchers.hpp"

#include <gtest/gtest.h>

namespace tarvex_platform::process {
namespace {

using tarvex_testing::HasError;
using tarvex_testing::IsOk;

TEST(OwnExecutablePath, IsTheRunningTestProgram) {
    const Result<std::filesystem::path> own = own_executable_path();
    ASSERT_THAT(own, IsOk());
    EXPECT_TRUE(own->is_absolute());
    // The name of the test binary is fixed here, so renaming the build target means changing this
    // line.
    EXPECT_EQ(own->filename(), "tarvex_platform_tests");
    EXPECT_TRUE(std::filesystem::is_regular_file(*own));
}

TEST(ExecutableBesideOwn, StaysInOurOwnFolder) {
    const Result<std::filesystem::path> own = own_executable_path();
    ASSERT_THAT(own, IsOk());
    const Result<std::filesystem::path> inspector = executable_beside_own("tarvex_inspector");
    ASSERT_THAT(inspector, IsOk());
    // Only the paths are compared; the test does not look for a neighbour on disk.
    EXPECT_EQ(*inspector, own->parent_path() / "tarvex_inspector");

    // Backslashes and drive prefixes are refused as well, even on systems where they are ordinary
    // characters in a file name.
    for (const std::string_view name : {"", ".", "..", "../tarvex_inspector", "bin/tool",
                                        "..\\tool", "C:tool", "/usr/bin/tool"}) {
        SCOPED_TRACE(name);
        EXPECT_THAT(executable_beside_own(name), HasError("is not a plain program name"));
    }
}

} // namespace
} // namespace tarvex_platform::process
