/*
 * Starts the inspector program as a detached process and logs how that went. The public entry
 * looks up the path beside our own executable and hands it to the launch by path, which turns the
 * endpoint into the one argument. Both launch functions return nothing, so a failure at either
 * step shows only as a warning in the log and the caller carries on.
 */
#include "components/inspector_launch/inspector_launch.hpp"

#include "logging/log.hpp"
#include "process/own_executable.hpp"
#include "process/start_process.hpp"

#include <vector>

namespace tarvex_ui::components {
namespace {

namespace logging = tarvex_platform::logging;

// The target it always logged under, which saved logs and their filters name.
constexpr logging::Target kLog{"tarvex_ui::windows::main_window"};
constexpr std::string_view kInspectorProgram = "tarvex_inspector";

} // namespace

std::string inspector_address_text(const boost::asio::ip::tcp::endpoint& address) {
    const std::string host = address.address().to_string();
    const std::string port = std::to_string(address.port());
    if (address.address().is_v6()) return "[" + host + "]:" + port;
    return host + ":" + port;
}

void launch_inspector_program(const std::filesystem::path& program,
                              const boost::asio::ip::tcp::endpoint& address) {
    const std::vector<std::string> arguments{inspector_address_text(address)};
    if (auto started = tarvex_platform::process::start_detached_process(program, arguments);
        !started) {
        logging::warn(kLog, "Failed to launch {}: {}", program.string(),
                      started.error().full_text());
        return;
    }
    logging::info(kLog, "Launched tarvex_inspector for {}", arguments.front());
}

void launch_inspector(const boost::asio::ip::tcp::endpoint& address) {
    auto program = tarvex_platform::process::executable_beside_own(kInspectorProgram);
    if (!program) {
        logging::warn(kLog, "Failed to launch {}: {}", kInspectorProgram,
                      program.error().full_text());
        return;
    }
    launch_inspector_program(*program, address);
}

} // namespace tarvex_ui::components
