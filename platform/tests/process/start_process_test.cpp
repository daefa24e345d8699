/*
 * Checks that `start_detached_process` hands arguments to a new program unchanged and gives a
 * clear error when it cannot start one. The success case runs a small shell script that records
 * its arguments in a file. The test has no handle to wait on, so it polls until that file appears.
 */
#include "process/start_process.hpp"

#include "files/read_file.hpp"
#include "testing/matchers.hpp"
#include "testing/run_until.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace tarvex_platform::process {
namespace {

using namespace std::chrono_literals;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;

// A program that writes each argument on a line of its own to `output`, then renames the file
// into place so the test never reads half of it.
std::filesystem::path write_recorder(const std::filesystem::path& folder,
                                     const std::filesystem::path& output) {
    // The blank in the name shows that the program's path is passed whole too.
    const std::filesystem::path program = folder / "record args";
    // The quoted `$@` keeps arguments apart, and printf repeats its format for each of them, so an
    // empty argument still gives an empty line.
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << output.string()
                           << ".part'\nmv '" << output.string() << ".part' '" << output.string()
                           << "'\n";
    // A new file is not executable by default. The stream above is already closed, which matters
    // because Linux refuses to run a file that is open for writing.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    return program;
}

TEST(StartDetachedProcess, PassesEachArgumentWhole) {
    const tarvex_testing::TempDir home;
    const std::filesystem::path output = home.path() / "args.txt";
    const std::filesystem::path program = write_recorder(home.path(), output);
    // The third argument would change if a shell read it, and the empty last one accounts for the
    // second newline at the end of the expected text.
    const std::vector<std::string> arguments = {"127.0.0.1:9229", "two words", "$(touch x); *", ""};

    ASSERT_THAT(start_detached_process(program, arguments), IsOk());

    ASSERT_TRUE(tarvex_testing::wait_until(10s, [&] { return std::filesystem::exists(output); }));
    auto text = files::read_text_file(output);
    ASSERT_THAT(text, IsOk());
    EXPECT_EQ(*text, "127.0.0.1:9229\ntwo words\n$(touch x); *\n\n");
    EXPECT_FALSE(std::filesystem::exists(home.path() / "x"));
}

TEST(StartDetachedProcess, RefusesWhatItCannotStartNamingTheProgram) {
    const tarvex_testing::TempDir home;
    const std::filesystem::path missing = home.path() / "tarvex_inspector";
    const std::filesystem::path not_executable = home.path() / "plain.txt";
    std::ofstream(not_executable) << "text";
    struct Case {
        std::filesystem::path program;
        std::vector<std::string> arguments;
        std::string error;
    };
    // The last row joins a missing program with a bad argument and expects the argument's error,
    // so arguments are checked before the start is tried. Its length of 3 is needed because a
    // plain literal would end at the NUL.
    const Case kCases[] = {
        {missing, {}, "cannot start " + missing.string() + ": No such file or directory"},
        {not_executable, {}, "cannot start " + not_executable.string() + ": Permission denied"},
        {"tarvex_inspector", {}, "tarvex_inspector is not an absolute path"},
        {missing, {std::string("a\0b", 3)}, "holds a NUL byte"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.program);
        EXPECT_THAT(start_detached_process(c.program, c.arguments), HasError(c.error));
    }
}

} // namespace
} // namespace tarvex_platform::process
