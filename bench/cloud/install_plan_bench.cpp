/*
 * Times a whole install plan and reports how many requests it sent, how many of them were repeats
 * and how many overlapped. A first plan without latency becomes the reference, and each timed plan
 * must equal it, so a faster but different plan fails the benchmark. The server's handler stamps
 * each arrival in a shared, locked list, which is cleared before a round and evaluated after it.
 */
#include "packages/client/install_plan.hpp"

#include "package_registry/package_registry.hpp"

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Planning an install against a registry 30 ms away: 60 installed packages, and a package whose
// requires reach three levels down.

namespace {

namespace client = tarvex_cloud::packages::client;
using tarvex_testing::services::RegistryVersion;
using Clock = std::chrono::steady_clock;

// When each registry request arrived. Every answer waits the same latency after its arrival,
// so the requests in flight at an arrival are those that arrived within one latency before it.
class Arrivals {
public:
    // The lock allows stamps to come from server handlers while another thread runs the planner.
    void note() {
        const std::lock_guard lock(mutex_);
        times_.push_back(Clock::now());
    }
    // For each arrival, counts the arrivals in the window that ends with it, itself included, and
    // returns the largest count, or 0 if there were none. With a latency of 30 ms and arrivals at
    // 0, 10 and 35 ms the counts are 1, 2 and 2, so the result is 2.
    std::size_t most_in_flight(std::chrono::milliseconds latency) const {
        const std::lock_guard lock(mutex_);
        std::size_t most = 0;
        for (std::size_t i = 0; i < times_.size(); ++i) {
            const auto waiting = std::ranges::count_if(times_, [&](Clock::time_point other) {
                // The strict comparison treats a request that arrived exactly one latency earlier
                // as already answered.
                return other <= times_[i] && times_[i] - other < latency;
            });
            most = std::max(most, static_cast<std::size_t>(waiting));
        }
        return most;
    }
    void clear() {
        const std::lock_guard lock(mutex_);
        times_.clear();
    }

private:
    // Mutable so that the const most_in_flight can lock it.
    mutable std::mutex mutex_;
    std::vector<Clock::time_point> times_;
};

void bm_install_plan(benchmark::State& bench) {
    // Declared before the server because the handler below keeps a reference to it: locals are
    // destroyed in reverse order, so it outlives the server.
    Arrivals arrivals;
    tarvex_testing::HttpServer server;
    tarvex_testing::services::PackageRegistry registry(server);
    std::vector<tarvex_records::script_packages::LockedPackage> lock;
    // Every installed package requires base as well, so the planner has 60 existing requirements
    // to reconcile with the one the new package brings in.
    for (int i = 0; i < 60; ++i) {
        const std::string name = fmt::format("installed{}", i);
        registry.publish("bo", name,
                         {.version = "1.0.0", .required_packages = {"tarvex://cy/base@^1"}});
        lock.push_back({.specifier = "tarvex://bo/" + name, .last_resolved_version = "1.0.0"});
    }
    // All three versions satisfy ^1, which leaves the planner a choice.
    for (const char* version : {"1.0.0", "1.1.0", "1.2.0"})
        registry.publish("cy", "base", {.version = version});
    registry.publish(
        "cy", "middle",
        RegistryVersion{.version = "2.0.0", .required_packages = {"tarvex://cy/base@^1"}});
    registry.publish(
        "cy", "top",
        RegistryVersion{.version = "1.0.0", .required_packages = {"tarvex://cy/middle@^2"}});
    registry.publish(
        "ann", "app",
        RegistryVersion{.version = "1.0.0", .required_packages = {"tarvex://cy/top@^1"}});
    // The registry's own handler has to be fetched before the next call replaces it; the wrapper
    // stamps the arrival and then passes the request on.
    const tarvex_testing::HttpServer::Handler registry_answer = server.fallback_for("/packages");
    server.fallback("/packages",
                    [&arrivals, registry_answer](const tarvex_testing::RecordedRequest& request) {
                        arrivals.note();
                        return registry_answer(request);
                    });
    const auto program = tarvex_platform::semver::parse("1.0.0").value();
    // Each plan gets a new context and a new client, so no round profits from a client used
    // earlier.
    const auto plan = [&] {
        boost::asio::io_context io;
        auto future = boost::asio::co_spawn(
            io,
            client::plan_install(client::package_api_client_new(
                                     server.url(""), tarvex_cloud::cloud_api::CredentialSlot{}),
                                 "ann", "app", lock, {}, program),
            boost::asio::use_future);
        io.run();
        return future.get();
    };
    // The plan with answers that come at once: the slow registry's must be the same.
    const auto expected = plan();
    // app requires top, top requires middle and middle requires base, which makes three further
    // packages; app itself is not among them.
    if (!expected || !std::holds_alternative<client::Planned>(expected->outcome) ||
        expected->also_installs.size() != 3) {
        bench.SkipWithError("the plan without latency is not top, middle and base");
        return;
    }
    constexpr std::chrono::milliseconds kLatency{30};
    registry.set_latency(kLatency);
    // The server's request list keeps growing, so the count so far marks where the next round
    // begins. The requests of the reference plan are left out this way.
    std::size_t before = server.requests().size();
    std::size_t requests = 0;
    std::size_t repeated = 0;
    std::size_t in_flight = 0;
    for (auto _ : bench) {
        arrivals.clear();
        auto preview = plan();
        if (!preview || *preview != *expected) {
            bench.SkipWithError("the plan differs from the one without latency");
            return;
        }
        const std::vector<tarvex_testing::RecordedRequest> seen = server.requests();
        requests = seen.size() - before;
        std::set<std::string> targets;
        repeated = 0;
        for (std::size_t i = before; i < seen.size(); ++i) {
            // insert() reports false for a method and target already seen, so three equal requests
            // count as two repeats.
            if (!targets.insert(seen[i].method + " " + seen[i].target).second) ++repeated;
        }
        before = seen.size();
        in_flight = arrivals.most_in_flight(kLatency);
    }
    // The request counters hold the figures of the last round, not sums over all rounds.
    bench.counters["requests"] = static_cast<double>(requests);
    bench.counters["repeated_requests"] = static_cast<double>(repeated);
    bench.counters["max_in_flight"] = static_cast<double>(in_flight);
    bench.counters["also_installs"] = static_cast<double>(expected->also_installs.size());
}
BENCHMARK(bm_install_plan)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
