#include "threads/named_thread_pool.hpp"

#include "threads/thread_identity.hpp"

#include <boost/asio/post.hpp>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

namespace tarvex_platform::threads {
namespace {

TEST(NamedThreadPool, RunsPostedWorkOnThreadsNamedForThePool) {
    constexpr int kJobs = 64;
    std::mutex mutex;
    std::set<std::string> system_names;
    std::set<std::string> names;
    std::atomic<int> done = 0;
    {
        NamedThreadPool pool("gui-worker", 3);
        for (int job = 0; job < kJobs; ++job) {
            boost::asio::post(pool.get_executor(), [&] {
                char system_name[16] = {};
                pthread_getname_np(pthread_self(), system_name, sizeof(system_name));
                const std::lock_guard lock(mutex);
                system_names.insert(system_name);
                names.insert(std::string(current_thread_name().value_or("<none>")));
                ++done;
            });
        }
        // Every job posted before the join runs.
        pool.join();
        EXPECT_EQ(done.load(), kJobs);
    }
    EXPECT_EQ(system_names, std::set<std::string>{"gui-worker"});
    EXPECT_EQ(names, std::set<std::string>{"gui-worker"});
}

TEST(NamedThreadPool, StoppingDropsWorkNotYetBegun) {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool release = false;
    std::atomic<int> later = 0;
    NamedThreadPool pool("http-worker", 1);
    boost::asio::post(pool.get_executor(), [&] {
        std::unique_lock lock(mutex);
        started = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    });
    for (int job = 0; job < 10; ++job)
        boost::asio::post(pool.get_executor(), [&] { ++later; });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return started; });
    }
    pool.stop();
    {
        const std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    pool.join();
    EXPECT_EQ(later.load(), 0);
}

} // namespace
} // namespace tarvex_platform::threads
