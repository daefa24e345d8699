#pragma once

#include "error/error.hpp"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvex_testing {

/// How a child process is started.
struct ChildOptions {
    std::vector<std::string> arguments{};
    /// Variables set (or replaced) on top of our own environment.
    std::vector<std::pair<std::string, std::string>> environment{};
    /// Variables left out of the child's environment.
    std::vector<std::string> unset{};
    /// Where standard output and standard error go; none: inherited.
    std::optional<std::filesystem::path> output{};
    /// A descriptor of ours that gets standard output and standard error instead.
    std::optional<int> output_fd{};
    /// A descriptor of ours that the child gets under the number `passed_fd.second`.
    std::optional<std::pair<int, int>> passed_fd{};
};

/// A program the test started and waits for. Dying, it kills the program if it still runs and
/// reaps it, so a failing test leaves nothing behind.
class ChildProcess {
public:
    /// Starts `program` (an absolute path; nothing is looked up on PATH).
    [[nodiscard]] static tarvex_platform::Result<ChildProcess>
    start(const std::filesystem::path& program, ChildOptions options);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t pid() const { return pid_; }
    /// Whether the program has not ended yet.
    bool is_running();
    /// Waits at most `timeout` for the end; its exit code, or 128 plus the signal that ended
    /// it; none when it still runs.
    std::optional<int> wait_for(std::chrono::milliseconds timeout);
    /// Asks the program to end (SIGTERM), then kills it when it has not ended within `grace`.
    void stop(std::chrono::milliseconds grace = std::chrono::seconds(5));

private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    bool reap(int options);

    pid_t pid_ = -1;
    std::optional<int> exit_code_;
};

/// The full path of `name` found on PATH, when there is one.
[[nodiscard]] std::optional<std::filesystem::path> find_program(const std::string& name);

/// Runs the tool `name` from PATH to its end (at most `timeout`) and gives its standard output;
/// fails, with its output, when it cannot be found or started, times out or exits non-zero.
[[nodiscard]] tarvex_platform::Result<std::string>
run_tool(const std::string& name, std::vector<std::string> arguments,
         std::vector<std::pair<std::string, std::string>> environment = {},
         std::chrono::milliseconds timeout = std::chrono::seconds(30));

} // namespace tarvex_testing
