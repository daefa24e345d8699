/*
 * Measures the HTTP clients end to end against an in-process server, and separately the steps that
 * need no network: reading answers, hashing a module and computing an uninstall impact. Servers,
 * clients and bodies are set up before the timed loop, so a round covers just the call under test.
 * Calls are coroutines spawned on a local io_context, which makes progress only while the
 * benchmark thread runs it. The uninstall benchmarks share one synthetic dependency graph, which
 * the fake registry serves and the computation gets directly.
 */
#include "cloud_api/request_operations.hpp"
#include "crypto/sha256.hpp"
#include "packages/client/package_api_client.hpp"
#include "packages/client/uninstall_impact.hpp"
#include "packages/records/package_detail.hpp"
#include "packages/records/package_search_result.hpp"
#include "testing/http_server.hpp"
#include "url/encode.hpp"

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

// The cloud clients' request path against a loopback server: requests in a row, many at once,
// reading large answers, fetching and checking a module, and the uninstall impact.

namespace {

namespace cloud_api = tarvex_cloud::cloud_api;
namespace packages = tarvex_cloud::packages;
namespace http = tarvex_platform::http;
using namespace std::chrono_literals;

// Runs one coroutine to its end on the calling thread and returns its result; an exception thrown
// in the task comes out of get().
template <typename T> T run_on(boost::asio::io_context& io, boost::asio::awaitable<T> task) {
    auto future = boost::asio::co_spawn(io, std::move(task), boost::asio::use_future);
    // A context whose run() has ended for lack of work stays stopped. Without restart() the next
    // run() would return at once and get() would wait forever.
    io.restart();
    io.run();
    return future.get();
}

cloud_api::CloudApiClient signed_in_client(const tarvex_testing::HttpServer& server) {
    return cloud_api::cloud_api_client_new(
        server.url(""), cloud_api::CredentialSlot(cloud_api::CloudCredential{"bench"}));
}

// One authorised GET after another over a kept-alive connection.
void bm_cloud_api_requests(benchmark::State& bench) {
    tarvex_testing::HttpServer server;
    server.route("GET", "/me", tarvex_testing::json_reply(200, R"({"data":"ok"})"));
    const cloud_api::CloudApiClient client = signed_in_client(server);
    boost::asio::io_context io;
    // The client and the context outlive the rounds, so a connection opened in one round can serve
    // the next.
    for (auto _ : bench) {
        if (!run_on(io, cloud_api::cloud_get<std::string>(client, "/me"))) std::abort();
    }
}
BENCHMARK(bm_cloud_api_requests)->Iterations(1'000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// 50 calls at once from 10 per-task clients while the server takes 50 ms to answer each.
void bm_cloud_api_concurrent(benchmark::State& bench) {
    constexpr int kClients = 10;
    constexpr int kCalls = 50;
    tarvex_testing::HttpServer server;
    server.route("GET", "/me", tarvex_testing::json_reply(200, R"({"data":"ok"})"));
    server.set_latency(50ms);
    std::vector<cloud_api::CloudApiClient> clients;
    for (int i = 0; i < kClients; ++i)
        clients.push_back(signed_in_client(server));
    boost::asio::io_context io;
    // Taken once before the loop, so the counter reports the connections opened over all rounds
    // together, not per round.
    const std::size_t connections_before = server.connections();
    for (auto _ : bench) {
        std::vector<std::future<cloud_api::CloudResult<std::string>>> calls;
        // Calls go round the clients in turn: calls 0, 10, 20, 30 and 40 all use client 0, which
        // gives each client five calls at once.
        for (int call = 0; call < kCalls; ++call) {
            calls.push_back(boost::asio::co_spawn(
                io, cloud_api::cloud_get<std::string>(clients[call % kClients], "/me"),
                boost::asio::use_future));
        }
        // The spawned calls only wait in the queue until run(), so all 50 are there before the
        // first one starts. run() returns once they have finished, and the get() calls below then
        // do not block.
        io.restart();
        io.run();
        for (auto& call : calls) {
            if (!call.get()) std::abort();
        }
    }
    bench.counters["connections"] = static_cast<double>(server.connections() - connections_before);
}
BENCHMARK(bm_cloud_api_concurrent)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// The remainders vary the field values from result to result. For i = 100 the id ends in
// 000000000064 (hexadecimal), the owner is owner3, the version 1.9.0, the second host
// mud2.example, the rating 4.0, and the two counts are 300 and 1100.
std::string search_answer(int results) {
    std::string text = R"({"data":[)";
    for (int i = 0; i < results; ++i) {
        if (i > 0) text += ',';
        text += fmt::format(
            R"({{"package_id":"67e55044-10b1-426f-9247-{:012x}","owner_nickname":"owner{}",)"
            R"("name":"package-{}","description":"Maps, aliases and triggers for the north wing",)"
            R"("latest_version":"1.{}.0","aligned_hosts":["mud.example","mud{}.example"],)"
            R"("host_agnostic":false,"avg_rating":4.{},"rating_count":{},"install_count":{}}})",
            i, i % 97, i, i % 13, i % 7, i % 10, i * 3, i * 11);
    }
    return text + "]}";
}

// The raw string keeps the backslashes of the readme, so the JSON holds escape sequences that the
// parser has to decode. The two timestamps also differ in form: one is in UTC, the other has a
// fraction and an offset.
std::string detail_answer(int entries) {
    std::string text = R"({"data":[)";
    for (int i = 0; i < entries; ++i) {
        if (i > 0) text += ',';
        text += fmt::format(
            R"({{"id":"67e55044-10b1-426f-9247-{:012x}","owner_id":"0f4a2b3c-0000-4000-8000-00000000abcd",)"
            R"("name":"package-{}","description":"A package","is_public":true,)"
            R"("created_at":"2026-01-02T03:04:05Z","updated_at":"2026-01-03T03:04:05.25+01:00",)"
            R"("owner_nickname":"ann","latest_version":"2.{}.1","version_count":{},)"
            R"("aligned_hosts":["mud.example"],"avg_rating":3.5,"rating_count":{},)"
            R"("install_count":{},"readme":"# Package\n\nIt maps the north wing.","viewer_can_admin":false}})",
            i, i, i % 9, i % 40, i, i * 7);
    }
    return text + "]}";
}

template <typename T> void read_answer(benchmark::State& bench, const std::string& body) {
    // The response is made by hand and reused, so no transfer time enters the result.
    const http::Response answer{.status = 200, .body = body};
    for (auto _ : bench) {
        auto read = cloud_api::cloud_read_data<T>(answer);
        if (!read) std::abort();
        benchmark::DoNotOptimize(read->data());
    }
    bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(body.size()));
}

// A 5,000-result search answer and a 1,000-entry package list, parsed and read.
void bm_cloud_answer_read_search(benchmark::State& bench) {
    // The body is a temporary that lives until read_answer returns, so its generation stays
    // outside the timed loop.
    read_answer<std::vector<packages::records::PackageSearchResult>>(bench, search_answer(5'000));
}
BENCHMARK(bm_cloud_answer_read_search)->Unit(benchmark::kMillisecond);

void bm_cloud_answer_read_package_details(benchmark::State& bench) {
    read_answer<std::vector<packages::records::PackageDetail>>(bench, detail_answer(1'000));
}
BENCHMARK(bm_cloud_answer_read_package_details)->Unit(benchmark::kMillisecond);

constexpr std::size_t kModuleBytes = 10 * 1024 * 1024;

std::string module_body() {
    std::string body;
    body.reserve(kModuleBytes);
    // Whole lines are added until the size is reached or passed, then resize() cuts the last one.
    // The body is thus exactly 10,485,760 bytes, though its last line may be incomplete.
    while (body.size() < kModuleBytes)
        body += "export const room = (n) => `Room ${n} of the north wing`;\n";
    body.resize(kModuleBytes);
    return body;
}

// A 10 MB module fetched from the loopback server and checked against its digest.
void bm_module_fetch(benchmark::State& bench) {
    tarvex_testing::HttpServer server;
    const std::string body = module_body();
    // The expected digest is the word sha256, a hyphen and the hex digest of the very body the
    // server sends. It has to be computed from the same bytes, or the fetch would fail its check
    // and abort the run.
    const std::string hash = "sha256-" + tarvex_platform::crypto::sha256_hex(body);
    server.route("GET", "/module", tarvex_testing::HttpReply{.status = 200, .body = body});
    const packages::client::PackageApiClient client =
        packages::client::package_api_client_new(server.url(""), cloud_api::CredentialSlot());
    boost::asio::io_context io;
    for (auto _ : bench) {
        // The fetch is told the expected digest and the exact size along with the address.
        auto fetched = run_on(io, packages::client::packages_fetch_module(
                                      client, server.url("/module"), hash, body.size()));
        if (!fetched) std::abort();
    }
    bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(bm_module_fetch)->UseRealTime()->Unit(benchmark::kMillisecond);

// The digest alone over the same body.
void bm_module_fetch_digest(benchmark::State& bench) {
    // The same bytes as in bm_module_fetch, so the two results can be set side by side to see how
    // much of a fetch is hashing.
    const std::string body = module_body();
    for (auto _ : bench)
        benchmark::DoNotOptimize(tarvex_platform::crypto::sha256_hex(body));
    bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(bm_module_fetch_digest)->Unit(benchmark::kMillisecond);

// A lock of `count` packages: every third one installed as a requirement, each requiring the
// next two.
std::vector<tarvex_records::script_packages::LockedPackage> bench_lock(int count) {
    // Only the specifier and the flag are set here. Packages 0, 3, 6 and so on carry the flag; the
    // requirements themselves come from requirements_of, which must be given the same count.
    std::vector<tarvex_records::script_packages::LockedPackage> lock;
    for (int i = 0; i < count; ++i) {
        lock.push_back({.specifier = fmt::format("tarvex://ann/package-{}", i),
                        .installed_as_requirement = i % 3 == 0});
    }
    return lock;
}

// Requirements point only to higher numbers, so the graph has no cycles, and the end of the list
// cuts them short. With a count of 500, package 250 requires 251 and 252, package 498 requires
// only 499, and package 499 requires nothing.
std::vector<std::string> requirements_of(int index, int count) {
    std::vector<std::string> required;
    for (int next = index + 1; next <= index + 2 && next < count; ++next)
        required.push_back(fmt::format("tarvex://ann/package-{}", next));
    return required;
}

// 500 locked packages resolved against a registry that takes 20 ms per answer, at most
// `range(0)` at once.
void bm_uninstall_impact(benchmark::State& bench) {
    constexpr int kEntries = 500;
    tarvex_testing::HttpServer server;
    server.set_latency(20ms);
    server.route("GET", "/packages/resolve", [](const tarvex_testing::RecordedRequest& request) {
        // If the target has no question mark, find() gives npos, and adding one wraps to 0, so the
        // whole target is read as the query.
        const std::string_view query =
            std::string_view(request.target).substr(request.target.find('?') + 1);
        std::string name;
        for (const auto& pair : tarvex_platform::url::parse_form_urlencoded(query)) {
            if (pair.name == "name") name = pair.value;
        }
        // The number after the last hyphen is the package's place in the graph: package-250 gives
        // 250. A name without a number there makes stoi throw, so the names must keep the form
        // that bench_lock writes.
        const int index = std::stoi(name.substr(name.rfind('-') + 1));
        std::string requires_list;
        // Puts each specifier in quotes, with a comma before all but the first. The last package
        // yields an empty string and so an empty JSON array.
        for (const std::string& required : requirements_of(index, kEntries))
            requires_list += (requires_list.empty() ? "\"" : ",\"") + required + "\"";
        return tarvex_testing::json_reply(
            200, fmt::format(R"({{"data":{{"package_id":"67e55044-10b1-426f-9247-bb680e5fe0c8",)"
                             R"("owner_nickname":"ann","name":"{}","version":"1.0.0",)"
                             R"("manifest":{{"version":"1.0.0","requires":[{}]}},"modules":[]}}}})",
                             name, requires_list));
    });
    const packages::client::PackageApiClient client =
        packages::client::package_api_client_new(server.url(""), cloud_api::CredentialSlot());
    const auto lock = bench_lock(kEntries);
    const packages::client::ResolveOptions options{.max_in_flight =
                                                       static_cast<std::size_t>(bench.range(0))};
    boost::asio::io_context io;
    for (auto _ : bench) {
        // In this graph packages 248 and 249 are the ones that directly require package 250.
        auto impact = run_on(io, packages::client::resolve_installed_package_refs(
                                     client, lock, "tarvex://ann/package-250", {}, options));
        benchmark::DoNotOptimize(impact.dependents.data());
    }
}
// With 20 ms per answer, 500 answers take about 10 s one at a time and about 1.3 s eight at a
// time, so each argument gets a single round.
BENCHMARK(bm_uninstall_impact)
    ->ArgName("in_flight")
    ->Arg(1)
    ->Arg(8)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The computation alone over 2,000 entries whose requirements are known.
void bm_uninstall_impact_computation(benchmark::State& bench) {
    constexpr int kEntries = 2'000;
    const auto lock = bench_lock(kEntries);
    // Entry i holds the requirements of lock entry i. Both lists are filled in the same order and
    // must stay aligned.
    packages::client::LearnedRequirements learned;
    for (int i = 0; i < kEntries; ++i)
        learned.emplace_back(requirements_of(i, kEntries));
    for (auto _ : bench) {
        // Package 1000 requires 1001 and 1002. Of these only 1002, a multiple of three, is marked
        // as installed as a requirement.
        auto impact =
            packages::client::uninstall_impact(lock, learned, "tarvex://ann/package-1000");
        benchmark::DoNotOptimize(impact.orphans.data());
    }
}
BENCHMARK(bm_uninstall_impact_computation)->Unit(benchmark::kMillisecond);

} // namespace
