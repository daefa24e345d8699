/*
 * Times script calls that read and write saved aliases and package parameters, run inside a real
 * script isolate over files in a temporary folder. SavedSession writes the files and the secret
 * first, then builds the extensions and the isolate that expose the ops. Each benchmark hands a
 * line of JavaScript to run_per_call, which sets up its own session, runs the line in batches and
 * reports the time of one call.
 */
#include "automations/aliases.hpp"
#include "extensions.hpp"
#include "record_files/credential_entries.hpp"
#include "runtime/runtime.hpp"
#include "script_packages/package_params.hpp"
#include "support/run_loop_session.hpp"
#include "testing/fake_credential_store.hpp"
#include "testing/temp_dir.hpp"

#include <benchmark/benchmark.h>
#include <boost/asio/io_context.hpp>
#include <fmt/format.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace records = tarvex_records;
namespace runtime = tarvex_core::session::runtime;
namespace script_engine = tarvex_engine;
using tarvex_records::terminal_text::SharedText;

// The benchmark scripts name 'alias 0500', package p25 and 'key5' directly, so these counts must
// stay above 500, 25 and 5 for those entries to exist.
constexpr int kSavedAliases = 1000;
constexpr int kPackages = 50;
constexpr int kKeysEach = 10;

// The ops as `ops`, in the main isolate of a session of server "ice" whose folder holds 1,000
// saved aliases and the parameter values of 50 packages; secrets come from an in-memory store.
struct SavedSession {
    SavedSession() {
        session.state().home = home.path();
        session.state().server_name = SharedText("ice");
        std::filesystem::create_directories(home.path() / "ice" / "aliases");
        records::automations::Aliases aliases;
        // Names are padded to four digits: i = 500 is saved as "alias 0500" with the pattern "^go
        // 500$".
        for (int i = 0; i < kSavedAliases; ++i)
            aliases[fmt::format("alias {:04}", i)] = {.pattern = fmt::format("^go {}$", i),
                                                      .script = "north;east"};
        (void)records::automations::save_server_aliases(home.path(), "ice", aliases);
        // Package numbers are not padded, and each value is its key's number, so p25 holds key5 =
        // 5. No package gets a key called token, which leaves that one to the secret store.
        records::script_packages::PackageParamValues values;
        for (int p = 0; p < kPackages; ++p) {
            for (int k = 0; k < kKeysEach; ++k)
                values[fmt::format("tarvex://bench/p{}", p)][fmt::format("key{}", k)] = k;
        }
        (void)records::script_packages::package_params_save(home.path() / "ice", values);
        (void)secrets->set_password(
            records::record_files::package_secret_entry("ice", "tarvex://bench/p7", "token"),
            "s3cret");

        // The home folder and server name are already set when script_session receives the state.
        // The ops_source entry publishes the ops module as globalThis.ops, which is how the
        // benchmark scripts reach it.
        script_engine::EngineSharedHandles shared{
            .session_id = 1,
            .session = std::make_shared<const runtime::ScriptSession>(
                runtime::script_session(session.state())),
            .current_line =
                std::make_shared<std::weak_ptr<const tarvex_core::session::StyledLine>>(),
            .event_subscribers =
                std::make_shared<script_engine::EventSubscriberMap::element_type>(),
            .singleton_keys = std::make_shared<script_engine::SingletonKeys::element_type>(),
            .home_isolates = std::make_shared<runtime::HomeIsolateMap>(),
            .entries = {.ops_source =
                            "import * as all from \"ext:core/ops\"; globalThis.ops = all;",
                        .mapper_source = "export {};"},
            .extension_factory = {},
            .secrets = secrets,
        };
        shared.home_isolates->insert("bench", "p7", runtime::HomeIsolate::Main);
        auto built = script_engine::build_script_extensions(shared, {}, script_engine::all_grants(),
                                                            home.path() / "ice");
        auto made = tarvex_jsrt::runtime::Runtime::create(
            {.role = tarvex_jsrt::runtime::RuntimeRole::UserMain,
             .extensions = std::move(built.extensions),
             .io = &io});
        // On failure the isolate stays null. Callers must test it before run, which dereferences
        // it.
        if (made) isolate = std::move(*made);
    }

    // Runs `code` `count` times in one script; false when it threw.
    bool run(std::string_view code, int count) {
        // The doubled braces become the loop's own, while braces inside `code` are left alone
        // because it is an argument, not part of the format. The closing 0 makes the script's
        // result a plain number instead of the last op's return value.
        auto done = isolate->execute_script(
            "", fmt::format("for (let i = 0; i < {}; ++i) {{ {} }} 0", count, code));
        // Emptied after a throw too, so that actions queued by one batch do not pile up over the
        // iterations.
        session.state().script_actions.clear();
        return done.has_value();
    }

    // Members are destroyed in reverse order, so the isolate goes before the io context it points
    // to, and the folder goes last. Their initializers run before the constructor body, which
    // already uses the secret store.
    tarvex_testing::TempDir home;
    tarvex_bench::RunLoopSession session;
    boost::asio::io_context io{1};
    std::shared_ptr<tarvex_testing::FakeCredentialStore> secrets =
        std::make_shared<tarvex_testing::FakeCredentialStore>();
    std::unique_ptr<tarvex_jsrt::runtime::Runtime> isolate;
};

void run_per_call(benchmark::State& state, std::string_view code) {
    // Starting a script has a cost of its own; twenty calls in each one spread it thinly.
    constexpr int kCallsPerScript = 20;
    SavedSession session;
    if (!session.isolate) {
        state.SkipWithError("isolate not built");
        return;
    }
    for (auto _ : state) {
        if (!session.run(code, kCallsPerScript)) {
            state.SkipWithError("the op threw");
            return;
        }
    }
    // The rate is calls per second, and inverting it gives seconds per call: 100 iterations make
    // 2,000 calls, which in 0.5 s is 0.00025.
    state.counters["seconds_per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kCallsPerScript,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Each save changes the pattern, so every one rewrites the file of 1,000 aliases.
void bm_saved_alias_save(benchmark::State& state) {
    // Uses a name saved during setup, so the save targets an existing alias.
    run_per_call(state, "ops.op_tarvex_save_user_alias('alias 0500', {pattern: '^x' + "
                        "Math.random() + '$'});");
}

void bm_saved_alias_get(benchmark::State& state) {
    run_per_call(state, "ops.op_tarvex_get_user_alias('alias 0500');");
}

void bm_param_get_values_file(benchmark::State& state) {
    run_per_call(state, "ops.op_tarvex_param_get('tarvex://bench/p25', 'key5');");
}

// Missing from the values file, so the store is asked.
void bm_param_get_secret(benchmark::State& state) {
    run_per_call(state, "ops.op_tarvex_param_get('tarvex://bench/p7', 'token');");
}

} // namespace

// The time column covers a whole script of 20 calls, so 200 µs there means 10 µs a call;
// seconds_per_call has the division done.
BENCHMARK(bm_saved_alias_save)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_saved_alias_get)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_param_get_values_file)->Unit(benchmark::kMicrosecond);
BENCHMARK(bm_param_get_secret)->Unit(benchmark::kMicrosecond);
