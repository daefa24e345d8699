/*
 * Checks that draining the runtime thread list waits for each appended thread even when some fail,
 * hands back a single failure, and leaves the list empty for the next drain.
 */
#include "session/registry/runtime_thread_list.hpp"

#include "testing/matchers.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace tarvex_core::session::registry {
namespace {

using tarvex_testing::HasError;
using tarvex_testing::IsOk;

TEST(RuntimeThreadList, JoinsEveryThreadThenReportsTheFirstFailure) {
    std::atomic<int> finished = 0;
    // The count goes up before the outcome runs, so a body that throws or returns an error is
    // counted like one that succeeds.
    auto counted = [&finished](auto outcome) {
        return [&finished, outcome]() -> Result<void> {
            ++finished;
            return outcome();
        };
    };
    runtime_thread_list_append(
        start_runtime_thread("session-1", counted([]() -> Result<void> { return {}; })));
    runtime_thread_list_append(start_runtime_thread("session-2", counted([]() -> Result<void> {
                                                        throw std::runtime_error("engine exploded");
                                                    })));
    runtime_thread_list_append(start_runtime_thread(
        "session-3",
        counted([]() -> Result<void> { return std::unexpected(Error("socket gone")); })));

    // Newest first: the error result is found before the exception.
    EXPECT_THAT(runtime_thread_list_drain_and_join(), HasError("socket gone"));
    EXPECT_EQ(finished.load(), 3);
    // The first drain took the threads off the list, so the exception from session-2 does not
    // surface here either.
    EXPECT_THAT(runtime_thread_list_drain_and_join(), IsOk());
}

} // namespace
} // namespace tarvex_core::session::registry
