#include "packages/client/publish_upload.hpp"

#include "account_service/account_service.hpp"
#include "cloud_api/account_client.hpp"
#include "package_registry/package_registry.hpp"
#include "packages/client/registry_calls.hpp"

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <fmt/format.h>

#include <cstdlib>
#include <string>
#include <vector>

// Sending one version of 500 modules, 5 MB in all, to the registry stand-in on this machine:
// begin, a PUT a body, finalize. Each round's bodies are new, so every one is uploaded.

namespace {

namespace client = tarvex_cloud::packages::client;

// Each call drives the task on an `io_context` of its own. `run()` returns once no work is left,
// so the future is ready when `get()` is reached; an exception thrown inside the task comes out
// there.
template <typename T> T run(boost::asio::awaitable<T> task) {
    boost::asio::io_context io;
    auto future = boost::asio::co_spawn(io, std::move(task), boost::asio::use_future);
    io.run();
    return future.get();
}

void bm_publish_upload(benchmark::State& bench) {
    tarvex_testing::HttpServer server;
    tarvex_testing::services::AccountService accounts(server);
    tarvex_testing::services::PackageRegistry registry(server);
    tarvex_cloud::cloud_api::CredentialSlot slot{
        tarvex_cloud::cloud_api::CloudCredential{accounts.sign_in_elsewhere("ann@example.org")}};
    if (!run(tarvex_cloud::cloud_api::me_save_nickname(
            tarvex_cloud::cloud_api::cloud_api_client_new(server.url(""), slot), "ann"))) {
        std::abort();
    }
    const client::PackageApiClient api = client::package_api_client_new(server.url(""), slot);
    auto made = run(client::packages_create(api, "bench", ""));
    if (!made) std::abort();
    const std::string id = tarvex_platform::uuid::format_uuid(made->id);
    constexpr std::size_t kModules = 500;
    // Integer division gives 10,485 bytes a module, so a version carries 5,242,500 bytes rather
    // than the full 5,242,880.
    constexpr std::size_t kModuleBytes = 5 * 1024 * 1024 / kModules;
    std::size_t round = 0;
    std::int64_t bytes = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        client::VersionUpload upload{.package_id = id,
                                     .version = fmt::format("1.0.{}", round),
                                     .manifest = tarvex_platform::json::Object{},
                                     .modules = {},
                                     .dependencies = {},
                                     .readme = std::nullopt};
        for (std::size_t i = 0; i < kModules; ++i) {
            // Round and index lead the text, so bodies differ within a round as well as between
            // rounds; `resize` then only pads.
            std::string body = fmt::format("// round {} module {}\n", round, i);
            body.resize(kModuleBytes, 'x');
            upload.modules.push_back({.subpath = fmt::format("src/m{}.ts", i),
                                      .bytes = std::move(body),
                                      .media_type = "application/typescript",
                                      .is_entry = i == 0});
        }
        ++round;
        bench.ResumeTiming();
        auto published = run(client::publish_version_upload(api, std::move(upload)));
        if (!published) std::abort();
        bytes += static_cast<std::int64_t>(kModules * kModuleBytes);
    }
    bench.SetBytesProcessed(bytes);
}
// Three iterations publish versions 1.0.0 to 1.0.2. Real time also counts the waits on the server,
// which this thread's CPU time would leave out.
BENCHMARK(bm_publish_upload)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
