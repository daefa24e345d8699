#include "threads/thread_identity.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

namespace tarvex_platform::threads {
namespace {

TEST(ThreadIdentity, MainThreadIsNumberOne) { EXPECT_EQ(current_thread_number(), 1u); }

TEST(ThreadIdentity, SpawnedThreadsAreNumberedInCreationOrderNotStartOrder) {
    std::atomic<bool> second_has_run{false};
    std::uint64_t first_number = 0;
    std::uint64_t second_number = 0;
    std::thread first = spawn_named_thread("first", [&] {
        // Asks only after the second thread has asked, so a number handed out on first use
        // would put the two the wrong way round.
        while (!second_has_run.load())
            std::this_thread::yield();
        first_number = current_thread_number();
    });
    std::thread second = spawn_named_thread("second", [&] {
        second_number = current_thread_number();
        second_has_run.store(true);
    });
    first.join();
    second.join();
    EXPECT_GT(first_number, 1u);
    EXPECT_EQ(second_number, first_number + 1);
}

TEST(ThreadIdentity, PlainThreadGetsAStableNumberAndNoName) {
    std::uint64_t number = 0;
    std::uint64_t again = 0;
    std::optional<std::string> name = "unset";
    std::thread plain([&] {
        number = current_thread_number();
        again = current_thread_number();
        const std::optional<std::string_view> found = current_thread_name();
        name = found ? std::optional<std::string>(*found) : std::nullopt;
    });
    plain.join();
    EXPECT_GT(number, 1u);
    EXPECT_EQ(number, again);
    EXPECT_EQ(name, std::nullopt);
}

TEST(ThreadIdentity, NamesAreKeptWholeButTheSystemSeesAtMostFifteenBytes) {
    struct Case {
        std::string name;
        std::string system_name;
    };
    const Case cases[] = {
        {"main", "main"},
        {"session-runtime-42", "session-runtime"},
        // Nine two-byte letters: the cut falls inside the eighth, which is dropped whole.
        {"ééééééééé", "ééééééé"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string seen_name;
        char system_name[16] = {};
        std::thread named = spawn_named_thread(c.name, [&] {
            seen_name = std::string(current_thread_name().value_or("<none>"));
            pthread_getname_np(pthread_self(), system_name, sizeof(system_name));
        });
        named.join();
        EXPECT_EQ(seen_name, c.name);
        EXPECT_EQ(std::string(system_name), c.system_name);
    }
}

TEST(ThreadIdentity, RenamingAPlainThreadKeepsItsNumber) {
    std::uint64_t before = 0;
    std::uint64_t after = 0;
    std::string name;
    std::thread plain([&] {
        before = current_thread_number();
        set_current_thread_name("worker");
        after = current_thread_number();
        name = std::string(current_thread_name().value_or("<none>"));
    });
    plain.join();
    EXPECT_EQ(before, after);
    EXPECT_EQ(name, "worker");
}

// The main thread is "main" in the program's records, while the system goes on showing the
// program's own name.
TEST(ThreadIdentity, AKeptSystemNameLeavesWhatTheSystemShows) {
    std::string seen_name;
    char system_name[16] = {};
    std::thread named = spawn_named_thread("tarvex", [&] {
        set_current_thread_name("main", SystemThreadName::Kept);
        seen_name = std::string(current_thread_name().value_or("<none>"));
        pthread_getname_np(pthread_self(), system_name, sizeof(system_name));
    });
    named.join();
    EXPECT_EQ(seen_name, "main");
    EXPECT_EQ(std::string(system_name), "tarvex");
}

TEST(ThreadIdentity, AHelperCarriesTheNumberThatEndsItsStartersName) {
    struct Case {
        std::string starter;
        std::string helper;
    };
    const Case cases[] = {
        {"session-3", "session-log-3"}, {"session-12", "session-log-12"},
        {"gui-worker", "session-log"},  {"session-", "session-log"},
        {"session-3a", "session-log"},  {"", "session-log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.starter);
        std::string helper;
        std::thread starter =
            spawn_named_thread(c.starter, [&] { helper = helper_thread_name("session-log"); });
        starter.join();
        EXPECT_EQ(helper, c.helper);
    }
    std::string unnamed;
    std::thread plain([&] { unnamed = helper_thread_name("inspector"); });
    plain.join();
    EXPECT_EQ(unnamed, "inspector");
}

} // namespace
} // namespace tarvex_platform::threads
