#include "entry/run.hpp"

#include "entry/flags.hpp"
#include "entry/gui.hpp"
#include "entry/session_end.hpp"
#include "logging/log.hpp"
#include "program_engine.hpp"
#include "record_files/home_dir.hpp"
#include "record_files/home_folders.hpp"
#include "server_modules.hpp"
#include "settings/keyring_user_override.hpp"
#include "settings/logging_setup.hpp"
#include "threads/blocking_pool.hpp"
#include "threads/thread_identity.hpp"
#include "typescript/tooling.hpp"
#include "v8_process/v8_platform.hpp"

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace tarvex_app::entry {
namespace {

namespace logging = tarvex_platform::logging;

constexpr logging::Target kLog{"tarvex_app::entry"};
constexpr logging::Target kUiLog{"tarvex_ui"};

// Session runtimes get this long to end once told to close; a runtime stuck in a script must
// not keep the program from exiting.
constexpr std::chrono::seconds kJoinDeadline{10};
// The C library gives each thread that allocates a heap of its own, up to eight a core: with
// some fifty threads, most allocating now and then, each heap keeps freed pages of its own.
// So the heaps are capped: four shared by the threads that allocate now and then, and one for
// each blocking pool worker, which all allocate at once while a map loads (on four heaps they
// spent much of a big map's load waiting on each other's heap locks).
constexpr int kSharedMallocArenas = 4;

void log_home_dir() {
    if (!logging::enabled(logging::Level::Debug)) return;
    const auto home = tarvex_records::record_files::tarvex_home_dir();
    // A failure here was already reported when logging was set up.
    if (!home) return;
    logging::debug(kLog, "home directory {}", home->string());
}

} // namespace

void start_script_tooling() {
    namespace script_engine = tarvex_engine;
    auto home = tarvex_records::record_files::tarvex_home_dir();
    if (!home) return;
    auto tooling = tarvex_jsrt::typescript::Tooling::start(
        {.cache_folder = *home / tarvex_records::record_files::kPackageCacheFolder});
    if (!tooling) {
        logging::error(kLog, "TypeScript tooling not started: {}", tooling.error().full_text());
        return;
    }
    // The snapshot every isolate starts from is built ahead only where a session will make
    // one: a session without scripts makes none.
    if (script_engine::home_uses_scripts(*home)) (*tooling)->prepare_snapshot();
    script_engine::set_program_tooling(std::shared_ptr(std::move(*tooling)));
}

void stop_script_tooling() { tarvex_engine::set_program_tooling(nullptr); }

void name_main_thread() {
    tarvex_platform::threads::set_current_thread_name(
        "main", tarvex_platform::threads::SystemThreadName::Kept);
}

int run(std::span<const std::string> arguments) {
    mallopt(M_ARENA_MAX, kSharedMallocArenas +
                             static_cast<int>(tarvex_platform::threads::blocking_pool_workers()));
    catch_session_end();
    name_main_thread();
    CommandLine command_line = parse_command_line(arguments);
    if (command_line.data_dir) {
        tarvex_records::record_files::set_home_dir_override(std::move(*command_line.data_dir));
    }
    if (command_line.keyring_user) {
        tarvex_records::settings::set_keyring_user_override(std::move(*command_line.keyring_user));
    }
    tarvex_records::settings::init_logging();
    log_home_dir();
    tarvex_jsrt::v8_process::initialize_v8_platform();
    start_script_tooling();
    if (auto ran = run_gui(); !ran) {
        std::fprintf(stderr, "Error: %s\n", ran.error().full_text().c_str());
        return 1;
    }
    logging::info(kUiLog, "Application closing");
    if (!close_sessions_and_join(kJoinDeadline)) {
        logging::error(kLog, "session runtime threads still running after {} s; exiting anyway",
                       kJoinDeadline.count());
        logging::flush();
        std::_Exit(0);
    }
    stop_script_tooling();
    tarvex_engine::set_program_package_client(nullptr);
    tarvex_engine::set_program_secret_store(nullptr);
    return 0;
}

} // namespace tarvex_app::entry
