#include "entry/run.hpp"

#include "entry/flags.hpp"
#include "logging/log.hpp"
#include "models/home_dir.hpp"
#include "models/keyring_user_override.hpp"
#include "models/logging_setup.hpp"
#include "process/v8_platform.hpp"
#include "threads/thread_identity.hpp"

namespace tarvex_app::entry {
namespace {

namespace logging = tarvex_platform::logging;

constexpr logging::Target kLog{"tarvex_app::entry"};

void log_home_dir() {
    if (!logging::enabled(logging::Level::Debug)) return;
    const auto home = tarvex_core::models::tarvex_home_dir();
    // A failure here was already reported when logging was set up.
    if (!home) return;
    logging::debug(kLog, "home directory {}", home->string());
}

} // namespace

int run(std::span<const std::string> arguments) {
    tarvex_platform::threads::set_current_thread_name("main");
    CommandLine command_line = parse_command_line(arguments);
    if (command_line.data_dir) {
        tarvex_core::models::set_home_dir_override(std::move(*command_line.data_dir));
    }
    if (command_line.keyring_user) {
        tarvex_core::models::set_keyring_user_override(std::move(*command_line.keyring_user));
    }
    tarvex_core::models::init_logging();
    log_home_dir();
    tarvex_jsrt::process::initialize_v8_platform();
    return 0;
}

} // namespace tarvex_app::entry
