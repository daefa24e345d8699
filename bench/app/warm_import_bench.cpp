// The real program's session importing the npm packages scripts use (the seeded set of
// npm_import_bench.cpp, from a loopback registry): a user module imports each of the 39. The
// figures are the player's waits from the click on the profile's connect button: until the game
// server has the session's connection, the module runs, the first import, the median one and the
// last one settle, and what is left of that last wait once connected. The first start fills the
// home's npm cache (cold); the second starts on the same home and asks the registry nothing
// (warm), as a player's second session does. The argument is the registry's latency in ms.
#include "program_stage/program_stage.hpp"
#include "server_config/server_config.hpp"
#include "testing/mud_server.hpp"
#include "testing/npm_package_set.hpp"
#include "testing/npm_registry.hpp"

#include <benchmark/benchmark.h>
#include <boost/asio/io_context.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// A cold start downloads the whole set; a warm one must be far quicker.
constexpr auto kSettleDeadline = 120s;
// What the user module's log lines begin with, after the log's own prefix.
constexpr std::string_view kMarker = "npm-bench: ";
constexpr std::string_view kDoneLine = "imports done";
// How often the program's log is read.
constexpr auto kLogReadInterval = 20ms;

const char* measured_program() {
    const char* other = std::getenv("TARVEX_MEASURED_PROGRAM");
    return other != nullptr && *other != '\0' ? other : TARVEX_PROGRAM;
}

double since_ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The user module: every package imported on its own. Each import's end goes to the program's
// log as a line with the wall clock's time (which this program reads too; a line sent to the game
// before the session has connected would be lost), and a last line once all have settled, so a
// start that hangs shows which imports never did.
std::string user_module(const std::vector<std::string>& packages) {
    std::string names;
    for (const std::string& name : packages)
        names += fmt::format("'{}',", name);
    return fmt::format(R"js(const names = [{0}];
const started = Date.now();
const tell = (text) => console.warn("{1}" + text);
Promise.allSettled(names.map((name, index) =>
    import("npm:" + name).then(
        (module) => {{
            if (!(module.value > index)) throw new Error(name + " gave " + module.value);
            tell("import " + index + " settled " + Date.now());
        }}).catch((error) => {{
            tell("import " + index + " failed " + String(error).replaceAll("\n", " "));
        }})))
    .then(() => tell("{2} " + started));
)js",
                       names, kMarker, kDoneLine);
}

// What one start's module sent so far.
struct Report {
    std::optional<Clock::time_point> started = {};
    std::vector<std::optional<Clock::time_point>> settled;
    std::vector<std::string> failed = {};
    bool done = false;
};

Clock::time_point wall_time(std::string_view millis) {
    return Clock::time_point(std::chrono::milliseconds(std::stoll(std::string(millis))));
}

void read_report_line(std::string_view logged, Report& report) {
    const std::size_t marker = logged.find(kMarker);
    if (marker == std::string_view::npos) return;
    const std::string_view line = logged.substr(marker + kMarker.size());
    std::istringstream in{std::string(line)};
    std::string word;
    std::string what;
    in >> word >> what;
    if (line.starts_with(kDoneLine)) {
        report.done = true;
        report.started = wall_time(line.substr(kDoneLine.size() + 1));
    } else if (std::size_t index = 0; word == "import" && (std::istringstream(what) >> index) &&
                                      index < report.settled.size()) {
        in >> word;
        std::string rest;
        std::getline(in, rest);
        if (word == "settled") {
            report.settled[index] = wall_time(rest);
        } else {
            report.failed.push_back(fmt::format("import {}: {}", index, rest));
        }
    }
}

// One start of the program on the stage's home, its session served by a game server of its own:
// when it connected, ran the module and settled each import (sorted); none with the reason in
// `error`.
struct StartFigures {
    /// From the click on the profile's connect button, as the player waits.
    double connected_ms = 0;
    double module_started_ms = 0;
    std::vector<double> settled_ms = {};
};

// Each start reads a log of its own. With TARVEX_BENCH_LOGS naming a folder, each start's log
// is kept there as "<label>.log", to see where its time went (TARVEX_LOG sets how much it logs).
void move_log_aside(const fs::path& home, std::string_view label) {
    std::error_code error;
    const char* folder = std::getenv("TARVEX_BENCH_LOGS");
    if (folder != nullptr && *folder != '\0') {
        fs::create_directories(folder, error);
        fs::copy_file(home / "tarvex.log", fs::path(folder) / fmt::format("{}.log", label),
                      fs::copy_options::overwrite_existing, error);
    }
    fs::remove(home / "tarvex.log", error);
}

std::optional<StartFigures> start_once(tarvex_testing::ProgramStage& stage, std::string_view label,
                                       std::size_t imports, std::string& error) {
    boost::asio::io_context io;
    tarvex_testing::MudServer mud(io);
    if (!tarvex_records::server_config::update_server_config(stage.home(), "ice",
                                                             {.host = "127.0.0.1",
                                                              .port = mud.port(),
                                                              .trusted_link_hosts = {},
                                                              .trust_all_links = false})) {
        error = "the server's config could not be written";
        return std::nullopt;
    }
    mud.send_line("Welcome to the test realm.");
    // The stage's clicks block its thread, so the game server is served on a thread of its own
    // until the session has connected: the connection is timed as it is accepted.
    std::atomic<Clock::rep> connected_at{0};
    std::atomic<bool> serving{true};
    std::thread server([&] {
        while (serving && connected_at == 0) {
            if (io.stopped()) io.restart();
            io.run_for(1ms);
            if (mud.has_client()) connected_at = Clock::now().time_since_epoch().count();
        }
    });
    auto program = stage.open_session([&] { return connected_at != 0; });
    serving = false;
    server.join();
    if (!program) {
        error = stage.error();
        return std::nullopt;
    }
    const Clock::time_point connected{Clock::duration(connected_at.load())};
    const auto serve = [&] { io.poll(); };
    // On the wall clock the module's times are on.
    const Clock::time_point clicked =
        Clock::now() - std::chrono::duration_cast<Clock::duration>(
                           std::chrono::steady_clock::now() - stage.connect_clicked_at());
    Report report{.settled = std::vector<std::optional<Clock::time_point>>(imports)};
    std::ifstream log;
    auto next_read = Clock::now();
    stage.wait(kSettleDeadline, [&] {
        serve();
        if (Clock::now() < next_read) return false;
        next_read = Clock::now() + kLogReadInterval;
        if (!log.is_open()) log.open(stage.home() / "tarvex.log");
        // A line not yet ended is read again once it is.
        for (std::string line; log.is_open();) {
            const std::streampos at = log.tellg();
            if (!std::getline(log, line) || log.eof()) {
                log.clear();
                log.seekg(at);
                break;
            }
            read_report_line(line, report);
        }
        return report.done || !program->is_running();
    });
    const bool ran = program->is_running();
    program->stop();
    move_log_aside(stage.home(), label);
    const auto settled =
        std::ranges::count_if(report.settled, [](const auto& at) { return at.has_value(); });
    if (!report.failed.empty()) {
        error = "imports failed: " + report.failed.front();
        return std::nullopt;
    }
    if (!report.done) {
        error = fmt::format("{} of {} imports settled{}", settled, imports,
                            ran ? ", the others not in time" : " before the program ended");
        return std::nullopt;
    }
    if (static_cast<std::size_t>(settled) != imports) {
        error = fmt::format("{} of {} imports settled", settled, imports);
        return std::nullopt;
    }
    StartFigures figures{.connected_ms = since_ms(clicked, connected),
                         .module_started_ms = since_ms(clicked, *report.started)};
    for (const auto& at : report.settled)
        figures.settled_ms.push_back(since_ms(clicked, *at));
    std::ranges::sort(figures.settled_ms);
    return figures;
}

struct ScopedRegistry {
    explicit ScopedRegistry(const std::string& url) {
        ::setenv("NPM_CONFIG_REGISTRY", url.c_str(), 1);
    }
    ~ScopedRegistry() { ::unsetenv("NPM_CONFIG_REGISTRY"); }
    ScopedRegistry(const ScopedRegistry&) = delete;
    ScopedRegistry& operator=(const ScopedRegistry&) = delete;
};

void set_counters(benchmark::State& state, std::string_view prefix, const StartFigures& figures) {
    const std::vector<double>& settled = figures.settled_ms;
    state.counters[fmt::format("{}_connected_ms", prefix)] = figures.connected_ms;
    state.counters[fmt::format("{}_module_ms", prefix)] = figures.module_started_ms;
    state.counters[fmt::format("{}_first_ms", prefix)] = settled.front();
    state.counters[fmt::format("{}_median_ms", prefix)] = settled[settled.size() / 2];
    state.counters[fmt::format("{}_all_ms", prefix)] = settled.back();
    // The wait the player has once the game's first lines show: none when the imports had all
    // settled by then.
    state.counters[fmt::format("{}_after_connected_ms", prefix)] =
        std::max(0.0, settled.back() - figures.connected_ms);
}

void bm_program_npm_import(benchmark::State& state) {
    tarvex_testing::NpmRegistryFixture registry;
    const tarvex_testing::NpmPackageSet set = tarvex_testing::publish_npm_package_set(registry, {});
    registry.server().set_latency(std::chrono::milliseconds(state.range(0)));
    // The program reads the registry from its environment, which it takes from this one.
    const ScopedRegistry registry_variable(registry.url());
    tarvex_testing::ProgramStage stage(measured_program());
    if (!stage.error().empty()) {
        state.SkipWithError(stage.error().c_str());
        return;
    }
    const fs::path modules = stage.home() / "ice" / "modules";
    fs::create_directories(modules);
    std::ofstream(modules / "main.js") << user_module(set.imported);
    std::string error;
    for (auto _ : state) {
        const auto cold = start_once(stage, "cold", set.imported.size(), error);
        if (!cold) {
            state.SkipWithError(("cold start: " + error).c_str());
            return;
        }
        const std::size_t requests = registry.requests().size();
        const auto warm = start_once(stage, "warm", set.imported.size(), error);
        if (!warm) {
            state.SkipWithError(("warm start: " + error).c_str());
            return;
        }
        if (registry.requests().size() != requests) {
            state.SkipWithError("the warm start asked the registry");
            return;
        }
        set_counters(state, "cold", *cold);
        set_counters(state, "warm", *warm);
        // Each import's wait, to show how they settle.
        std::string waits;
        for (const double ms : warm->settled_ms)
            waits += fmt::format(" {:.0f}", ms);
        state.SetLabel("warm imports settled after the click at (ms):" + waits);
    }
}
BENCHMARK(bm_program_npm_import)
    ->Arg(0)
    ->Arg(50)
    ->ArgName("latency_ms")
    ->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
