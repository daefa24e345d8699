#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A test that kills a worker at chosen moments runs one of its own binary's disabled tests as
// the worker: the worker marks each step it ends, and the test kills it after a given count.

namespace tarvex_testing {

/// In the worker: marks one step as ended (a '#' on standard output, flushed at once).
void mark_child_step();

/// Starts this very test binary running only the disabled test `test` ("Suite.DISABLED_Name"),
/// with `environment` added and its output in `progress`, waits until it has marked `steps`
/// steps, then kills it (SIGKILL) and reaps it. Fails when it cannot start, marks too few
/// steps within a minute or does not end.
[[nodiscard]] ::testing::AssertionResult
run_child_test_until_killed(std::string_view test,
                            std::vector<std::pair<std::string, std::string>> environment,
                            const std::filesystem::path& progress, std::ptrdiff_t steps);

} // namespace tarvex_testing
