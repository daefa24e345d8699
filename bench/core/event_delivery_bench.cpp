/*
 * Measures how fast received lines reach script listeners spread over several isolates. A session
 * fixture writes the main isolate's module and the package lock to a temporary home, builds the
 * engine with in-memory package providers, and deals the listeners out. The benchmark queues
 * prepared lines, times only the run loop, and afterwards asks each isolate for its own counter.
 * The summed counters must equal lines times listeners, or the run is reported as an error instead
 * of a rate.
 */
#include "api_entry.hpp"
#include "engine.hpp"
#include "fake_provider.hpp"
#include "script_packages/package_lock.hpp"
#include "session/styled_line.hpp"
#include "support/run_loop_session.hpp"
#include "support/script_tooling.hpp"
#include "testing/temp_dir.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace records = tarvex_records;
namespace script_engine = tarvex_engine;
using tarvex_core::session::runtime::ScriptCall;
using tarvex_core::session::runtime::ScriptCallEnd;
using tarvex_records::terminal_text::SharedText;
using tarvex_script::module_loader::PackageRef;
using tarvex_script::testing::FakeProvider;

constexpr int kPackages = 10;
constexpr std::size_t kLines = 2'000;
constexpr std::size_t kLinesPerChunk = 20;

// Gives p00 to p09. The same name goes into the lock's specifier, the key of `providers` and the
// isolate's id, and these must agree for a package to be found.
std::string package_name(int index) { return fmt::format("p{:02}", index); }

// `count` listeners of "sys:receive", each counting the lines it heard in `heard`.
std::string listeners(int count) {
    // Doubled braces are format escapes. With a count of 0 the module still sets `heard` to 0, so
    // an isolate without listeners answers "0" when asked.
    return fmt::format("import {{ events }} from 'tarvex:core';\n"
                       "globalThis.heard = 0;\n"
                       "for (let i = 0; i < {}; ++i)\n"
                       "    events.lookup('sys', 'receive').on((line) => {{\n"
                       "        if (line.text.length > 0) globalThis.heard += 1;\n"
                       "    }});\n",
                       count);
}

// A session with the main isolate and ten sandboxed package isolates, allowed to subscribe to
// events; `subscribers` listeners of received lines dealt round the eleven isolates, the main
// one first.
struct DeliverySession {
    // The lock is saved before the engine is built. If either step fails, `scripts` stays empty,
    // and the caller has to test for that before using the session.
    explicit DeliverySession(int subscribers) {
        session.state().home = home.path();
        session.state().server_name = SharedText("ice");
        // Slot 0 is the main isolate and slot i + 1 is package i. With 20 subscribers, the main
        // isolate and p00 to p07 get two each, p08 and p09 one each; with 5, the main isolate and
        // p00 to p03 get one each; with 1, only the main isolate listens.
        std::vector<int> per_isolate(kPackages + 1, 0);
        for (int n = 0; n < subscribers; ++n)
            ++per_isolate[static_cast<std::size_t>(n % (kPackages + 1))];
        // The folder bears the session's server name, "ice", which is also the name the lock is
        // saved under; change them together.
        const std::filesystem::path folder = home.path() / "ice" / "modules";
        std::filesystem::create_directories(folder);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, well before the engine is built.
        std::ofstream(folder / "listen.js") << listeners(per_isolate[0]);
        records::script_packages::PackagePermissions consent;
        consent.tarvex.interop_read = true;
        std::vector<records::script_packages::LockedPackage> lock;
        for (int i = 0; i < kPackages; ++i) {
            const std::string name = package_name(i);
            lock.push_back({.specifier = fmt::format("tarvex://bench/{}", name),
                            .consented_permissions = consent});
            tarvex_script::package_provider::ProvidedPackage package{
                .owner = "bench", .name = name, .version = "1.0.0"};
            package.modules = {
                {"index.js", listeners(per_isolate[static_cast<std::size_t>(i) + 1])}};
            auto provider = std::make_shared<FakeProvider>();
            provider->add(std::move(package));
            providers.emplace(name, std::move(provider));
            isolates.push_back({records::automations::IsolateId::Package{
                SharedText("bench"), SharedText(name), SharedText("1.0.0")}});
        }
        isolates.insert(isolates.begin(), records::automations::IsolateId{});
        if (!records::script_packages::package_lock_save(home.path(), "ice", lock)) return;
        // The factory captures `this` and looks providers up in the members, so the fixture must
        // stay where it was constructed. A request without a package gets the `main` provider, and
        // a name that is not in the map gets a null one.
        config.provider_factory = [this](const std::optional<PackageRef>& package) {
            if (!package) return script_engine::IsolatePackages{.provider = main};
            auto found = providers.find(package->name);
            return script_engine::IsolatePackages{
                .provider = found == providers.end() ? nullptr : found->second};
        };
        auto built = script_engine::build_session_engine(
            tarvex_core::session::runtime::script_session(session.state()), [] {}, config);
        if (built) session.state().scripts = std::move(*built);
    }

    // The lines every isolate's listeners heard, summed; none when one could not be asked.
    std::optional<long> heard() {
        // Each isolate has its own `globalThis`, so the counters are read one by one with a small
        // compiled script and added up. `scripts` is dereferenced unchecked: call this only after
        // the engine is known to exist.
        long total = 0;
        auto& engine = *session.state().scripts;
        for (const records::automations::IsolateId& isolate : isolates) {
            auto body = engine.add_script(isolate, "String(globalThis.heard)");
            if (!body) return std::nullopt;
            auto end = engine.run_compiled_body(ScriptCall{isolate, *body, {}, 0});
            const auto* text =
                end ? std::get_if<ScriptCallEnd::ReturnedText>(&end->value) : nullptr;
            if (text == nullptr) return std::nullopt;
            total += std::stol(text->text);
        }
        return total;
    }

    // Declared first and so destroyed last, after the session whose state refers to its path.
    tarvex_testing::TempDir home;
    tarvex_bench::RunLoopSession session;
    std::shared_ptr<FakeProvider> main = std::make_shared<FakeProvider>();
    std::map<std::string, std::shared_ptr<FakeProvider>> providers;
    std::vector<records::automations::IsolateId> isolates;
    script_engine::EngineConfig config{.entries = script_engine::api_entry_modules(),
                                       .tooling = tarvex_bench::script_tooling()};
};

// Received lines through the session's run loop, each raising "sys:receive" to `subscribers`
// listeners over the main isolate and ten package isolates: every listener is a script call in
// its own isolate. One iteration is one run of 2,000 lines to `Close`; the engine build is not
// timed.
void bm_event_delivery(benchmark::State& state) {
    const int subscribers = static_cast<int>(state.range(0));
    // The lines are built once and shared by all iterations. None has empty text, so the
    // listeners' length test counts every one.
    std::vector<tarvex_core::session::SharedLine> lines;
    for (std::size_t n = 0; n < kLines; ++n) {
        lines.push_back(std::make_shared<const tarvex_core::session::StyledLine>(
            tarvex_core::session::StyledLine{.text = fmt::format("The rat bites you ({}).", n)}));
    }
    double seconds = 0;
    long heard = 0;
    for (auto _ : state) {
        DeliverySession delivery(subscribers);
        // Covers both a constructor that gave up early and an engine in which no module
        // subscribed.
        if (!delivery.session.state().scripts ||
            !delivery.session.state().scripts->has_listeners("sys:receive")) {
            state.SkipWithError("no listener subscribed");
            return;
        }
        delivery.session.queue_lines(lines, kLinesPerChunk);
        // The clock spans the run loop alone; queueing comes before it, and reading the counters
        // back comes after it.
        const auto started = std::chrono::steady_clock::now();
        delivery.session.run();
        const double run =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.SetIterationTime(run);
        seconds += run;
        const auto counted = delivery.heard();
        if (!counted) {
            state.SkipWithError("the listeners could not be asked what they heard");
            return;
        }
        heard += *counted;
    }
    const double delivered = static_cast<double>(kLines) * static_cast<double>(state.iterations());
    // With 20 subscribers, one iteration must add 40,000 to `heard`. A lost or doubled delivery
    // thus ends in an error, not in a misleading rate.
    if (heard != static_cast<long>(delivered) * subscribers) {
        state.SkipWithError(fmt::format("heard {} of {} deliveries", heard,
                                        static_cast<long>(delivered) * subscribers)
                                .c_str());
        return;
    }
    state.counters["lines_per_second"] = delivered / seconds;
    state.counters["deliveries_per_second"] = delivered * subscribers / seconds;
}
// With manual time the library uses only what `SetIterationTime` reports, so each completed
// iteration has to call it.
BENCHMARK(bm_event_delivery)
    ->ArgName("subscribers")
    ->Arg(1)
    ->Arg(5)
    ->Arg(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
