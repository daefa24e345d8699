#include "testing/child_test.hpp"

#include "files/read_file.hpp"
#include "process/own_executable.hpp"
#include "testing/child_process.hpp"
#include "testing/run_until.hpp"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>

namespace tarvex_testing {

using namespace std::chrono_literals;

void mark_child_step() {
    std::fputc('#', stdout);
    std::fflush(stdout);
}

::testing::AssertionResult
run_child_test_until_killed(std::string_view test,
                            std::vector<std::pair<std::string, std::string>> environment,
                            const std::filesystem::path& progress, std::ptrdiff_t steps) {
    auto program = tarvex_platform::process::own_executable_path();
    if (!program) return ::testing::AssertionFailure() << program.error().full_text();
    std::error_code ignored;
    std::filesystem::remove(progress, ignored);
    auto child = ChildProcess::start(*program, {.arguments = {"--gtest_filter=" + std::string(test),
                                                              "--gtest_also_run_disabled_tests"},
                                                .environment = std::move(environment),
                                                .output = progress});
    if (!child) return ::testing::AssertionFailure() << child.error().full_text();
    const bool marked = wait_until(60s, [&] {
        auto output = tarvex_platform::files::read_text_file(progress);
        return output && std::ranges::count(*output, '#') >= steps;
    });
    ::kill(child->pid(), SIGKILL);
    if (!child->wait_for(10s)) return ::testing::AssertionFailure() << "the child did not end";
    if (!marked) {
        auto output = tarvex_platform::files::read_text_file(progress);
        return ::testing::AssertionFailure()
               << "the child marked fewer than " << steps
               << " steps: " << (output ? *output : std::string("(no output)"));
    }
    return ::testing::AssertionSuccess();
}

} // namespace tarvex_testing
