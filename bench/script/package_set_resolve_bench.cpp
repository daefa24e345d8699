// Resolving and fetching an installed package set as a session start does: the set walk over
// the roots' closures, then one fetch per package with its importer, from a loopback registry.
#include "fake_registry.hpp"
#include "run_task.hpp"
#include "script_packages/package_lock.hpp"
#include "testing/temp_dir.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace provider_ns = tarvex_engine::package_state;
using provider_ns::testing::FakeDependency;
using provider_ns::testing::FakeRegistry;
using provider_ns::testing::FakeVersion;
using tarvex_script::module_loader::PackageRef;
using tarvex_script::module_loader::PackageReferrer;

constexpr int kRoots = 3;

std::string package_name(int index) { return fmt::format("p{}", index); }

// `count` packages in a chain, each also needing the one after next: a closure as deep as the
// set, which reaches most packages along two paths. Two modules each.
void publish_chain(FakeRegistry& registry, int count) {
    for (int i = 0; i < count; ++i) {
        FakeVersion version{
            .version = "1.0.0",
            .modules = {{"index.js", fmt::format("export const v = {};\n", i)},
                        {"app/extra.js", fmt::format("export const w = {};\n", i)}}};
        for (int next : {i + 1, i + 2}) {
            if (next < count)
                version.dependencies.push_back({"bench", package_name(next), "^1.0.0", "1.0.0"});
        }
        registry.publish("bench", package_name(i), std::move(version));
    }
}

// The walk from the first roots, then every package fetched for the package that imports it.
bool resolve_and_fetch(provider_ns::PackageProviderState& provider, int count) {
    std::vector<std::string> roots;
    for (int i = 0; i < std::min(kRoots, count); ++i)
        roots.push_back("tarvex://bench/" + package_name(i));
    auto task = [&]() -> boost::asio::awaitable<bool> {
        auto walk = provider.resolve_package_set(roots);
        co_await std::move(walk);
        for (int i = 0; i < count; ++i) {
            std::optional<PackageReferrer> importer;
            if (i >= kRoots) importer = PackageReferrer{"bench", package_name(i - 1), "1.0.0"};
            // Named first: GCC 12 frees a temporary of a co_await expression twice.
            auto future = provider.resolve_package(PackageRef{"bench", package_name(i)}, importer);
            auto fetched = co_await std::move(future);
            if (!fetched) co_return false;
        }
        co_return true;
    };
    return tarvex_script::testing::run_task(task()).value_or(false);
}

// args: packages, registry latency (ms), warm blob cache (1) or cold (0).
void bm_package_set_resolve(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool warm = state.range(2) != 0;
    FakeRegistry registry;
    publish_chain(registry, count);
    tarvex_testing::TempDir home;
    // The first run fills the blob cache for the warm runs.
    if (!resolve_and_fetch(*provider_ns::testing::make_provider(registry.base_url(), home.path()),
                           count)) {
        state.SkipWithError("the package set did not resolve");
        return;
    }
    registry.set_latency(std::chrono::milliseconds(state.range(1)));
    const std::size_t before = registry.requests().size();
    const int resolves_before = registry.resolves();
    const int downloads_before = registry.downloads();
    for (auto _ : state) {
        state.PauseTiming();
        // Each run starts from a fresh lock; a cold one from an empty cache too.
        (void)tarvex_records::script_packages::package_lock_save(home.path(),
                                                                 provider_ns::testing::kServer, {});
        if (!warm) std::filesystem::remove_all(home.path() / "cache");
        auto provider = provider_ns::testing::make_provider(registry.base_url(), home.path());
        state.ResumeTiming();
        if (!resolve_and_fetch(*provider, count)) {
            state.SkipWithError("the package set did not resolve");
            return;
        }
    }
    const auto per_run = [&](double total) {
        return benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    };
    state.counters["requests"] = per_run(static_cast<double>(registry.requests().size() - before));
    state.counters["resolves"] = per_run(registry.resolves() - resolves_before);
    state.counters["downloads"] = per_run(registry.downloads() - downloads_before);
}
BENCHMARK(bm_package_set_resolve)
    ->ArgNames({"packages", "latency_ms", "warm"})
    ->ArgsProduct({{5, 20, 50}, {0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(bm_package_set_resolve)
    ->ArgNames({"packages", "latency_ms", "warm"})
    ->ArgsProduct({{5, 20, 50}, {50}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

} // namespace
