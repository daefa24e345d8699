#include "packages/client/install_plan.hpp"

#include "package_registry/package_registry.hpp"

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <fmt/format.h>

#include <chrono>
#include <string>
#include <vector>

// Planning an install against a registry 30 ms away: 60 installed packages, and a package whose
// requires reach three levels down.

namespace {

namespace client = tarvex_cloud::packages::client;
using tarvex_testing::maps::RegistryVersion;

void bm_install_plan(benchmark::State& bench) {
    tarvex_testing::HttpServer server;
    tarvex_testing::maps::PackageRegistry registry(server);
    std::vector<tarvex_records::script_packages::LockedPackage> lock;
    for (int i = 0; i < 60; ++i) {
        const std::string name = fmt::format("installed{}", i);
        registry.publish("bo", name,
                         {.version = "1.0.0", .required_packages = {"tarvex://cy/base@^1"}});
        lock.push_back({.specifier = "tarvex://bo/" + name, .last_resolved_version = "1.0.0"});
    }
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
    registry.set_latency(std::chrono::milliseconds(30));
    const auto program = tarvex_platform::semver::parse("1.0.0").value();
    std::size_t before = server.requests().size();
    std::size_t requests = 0;
    std::size_t picked = 0;
    for (auto _ : bench) {
        boost::asio::io_context io;
        auto future = boost::asio::co_spawn(
            io,
            client::plan_install(client::package_api_client_new(
                                     server.url(""), tarvex_cloud::cloud_api::CredentialSlot{}),
                                 "ann", "app", lock, {}, program),
            boost::asio::use_future);
        io.run();
        auto preview = future.get();
        if (!preview || preview->version_conflict) std::abort();
        picked = preview->also_installs.size();
        requests = server.requests().size() - before;
        before = server.requests().size();
    }
    bench.counters["requests"] = static_cast<double>(requests);
    bench.counters["also_installs"] = static_cast<double>(picked);
}
BENCHMARK(bm_install_plan)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
