/*
 * Starts child programs, follows them to their end and collects their output. ChildProcess owns a
 * pid from start until reap has stored its exit code; after that the pid is neither signalled nor
 * waited for again. Destroying or overwriting an owner stops a child that is still running.
 * run_tool builds on this with a PATH search, a pipe for the output and a deadline.
 */
#include "testing/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <thread>

extern char** environ;

namespace tarvex_testing {
namespace {

using tarvex_platform::Error;
using tarvex_platform::Result;

// Follows the shell convention: a child ended by SIGKILL, signal 9, reports 137.
constexpr int kSignalExitBase = 128;
// A tool that closed its output is ending; this bounds the wait for its exit status.
constexpr std::chrono::seconds kEndAfterOutput{5};

// Copies this process's environment without the replaced and unset names, then adds the options'
// own pairs. Dropping the inherited entry avoids having the same name twice. A name given in both
// lists ends up set.
std::vector<std::string> child_environment(const ChildOptions& options) {
    const auto is_replaced = [&options](std::string_view entry) {
        // Cuts at the first equals sign, so "A=b=c" has the name A.
        const std::string_view name = entry.substr(0, entry.find('='));
        return std::ranges::any_of(options.environment,
                                   [name](const auto& pair) { return pair.first == name; }) ||
               std::ranges::find(options.unset, name) != options.unset.end();
    };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!is_replaced(*entry)) environment.emplace_back(*entry);
    }
    for (const auto& [name, value] : options.environment) {
        environment.push_back(name + "=" + value);
    }
    return environment;
}

// The pointers refer into texts, which must stay alive and unchanged while they are used. The
// closing null marks the end of the list for posix_spawn.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

Result<pid_t> spawn(const std::filesystem::path& program, const ChildOptions& options) {
    std::vector<std::string> argv_text = {program.string()};
    argv_text.insert(argv_text.end(), options.arguments.begin(), options.arguments.end());
    std::vector<std::string> environment = child_environment(options);
    std::vector<char*> argv = pointers(argv_text);
    std::vector<char*> envp = pointers(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // An output file takes precedence over output_fd. Standard error is duplicated from standard
    // output, so both share one file position and do not overwrite each other.
    if (options.output) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.output->c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    } else if (options.output_fd) {
        posix_spawn_file_actions_adddup2(&actions, *options.output_fd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, *options.output_fd, STDERR_FILENO);
    }
    // A descriptor made by dup2 stays open across exec, so the child gets it under the chosen
    // number even if the original is close-on-exec.
    if (options.passed_fd) {
        posix_spawn_file_actions_adddup2(&actions, options.passed_fd->first,
                                         options.passed_fd->second);
    }
    pid_t pid = -1;
    // posix_spawn does not search PATH and returns the error number itself instead of setting
    // errno.
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        return std::unexpected(
            Error("cannot start " + program.string(),
                  tarvex_platform::os_error(std::error_code(failed, std::generic_category()))));
    }
    return pid;
}

int exit_code_of(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return kSignalExitBase + WTERMSIG(status);
    return -1;
}

} // namespace

Result<ChildProcess> ChildProcess::start(const std::filesystem::path& program,
                                         ChildOptions options) {
    auto pid = spawn(program, options);
    if (!pid) return std::unexpected(std::move(pid.error()));
    return ChildProcess(*pid);
}

// The source keeps no pid, so its destructor does not stop the child that has moved here.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), exit_code_(other.exit_code_) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this == &other) return *this;
    // Stops the child held so far; otherwise it would be left running with no owner.
    if (pid_ > 0 && !exit_code_) stop();
    pid_ = std::exchange(other.pid_, -1);
    exit_code_ = other.exit_code_;
    return *this;
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !exit_code_) stop();
}

// Tells whether the child has ended and keeps its exit code. A stored code answers later calls,
// which matters because waitpid can collect a child just once. With WNOHANG a running child yields
// 0, hence false.
bool ChildProcess::reap(int options) {
    if (exit_code_) return true;
    int status = 0;
    if (waitpid(pid_, &status, options) != pid_) return false;
    exit_code_ = exit_code_of(status);
    return true;
}

bool ChildProcess::is_running() { return pid_ > 0 && !reap(WNOHANG); }

// Tries at least once, so a timeout of zero still notices a child that has already ended. An empty
// result means it was still running at the deadline.
std::optional<int> ChildProcess::wait_for(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!reap(WNOHANG)) {
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::yield();
    }
    return exit_code_;
}

// Asks with SIGTERM, allows the grace period, then forces the end with SIGKILL. The last reap
// blocks, so that no zombie remains.
void ChildProcess::stop(std::chrono::milliseconds grace) {
    if (pid_ <= 0 || reap(WNOHANG)) return;
    kill(pid_, SIGTERM);
    if (wait_for(grace)) return;
    kill(pid_, SIGKILL);
    reap(0);
}

std::optional<std::filesystem::path> find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::string_view rest = path;
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        // For "/usr/bin:/bin" this tries /usr/bin first, then /bin. Without a further colon,
        // substr takes all that is left.
        const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

Result<std::string> run_tool(const std::string& name, std::vector<std::string> arguments,
                             std::vector<std::pair<std::string, std::string>> environment,
                             std::chrono::milliseconds timeout) {
    const std::optional<std::filesystem::path> program = find_program(name);
    if (!program) return std::unexpected(Error(name + " is not installed (not found on PATH)"));
    std::array<int, 2> pipe_ends{};
    // Close-on-exec keeps the original pipe ends out of the tool, which gets just the copies on
    // its standard output and error.
    if (pipe2(pipe_ends.data(), O_CLOEXEC) != 0) {
        return std::unexpected(
            Error("cannot make a pipe for " + name,
                  tarvex_platform::os_error(std::error_code(errno, std::generic_category()))));
    }
    auto child = ChildProcess::start(*program, ChildOptions{.arguments = std::move(arguments),
                                                            .environment = std::move(environment),
                                                            .output_fd = pipe_ends[1]});
    // The parent must give up its write end, or the read below would never see the end of the
    // output.
    close(pipe_ends[1]);
    if (!child) {
        close(pipe_ends[0]);
        return std::unexpected(std::move(child.error()));
    }

    // Read until the tool closes its end, so a chatty tool never blocks on a full pipe.
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool timed_out = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Checked before each poll, so a tool that keeps writing cannot run past the deadline.
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        pollfd readable{.fd = pipe_ends[0], .events = POLLIN, .revents = 0};
        // A poll without a result returns to the top, where the deadline decides.
        if (poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
        std::array<char, 4096> chunk{};
        const ssize_t got = read(pipe_ends[0], chunk.data(), chunk.size());
        if (got <= 0) break;
        output.append(chunk.data(), static_cast<std::size_t>(got));
    }
    close(pipe_ends[0]);
    // After a timeout there is no further wait: returning destroys child, and its destructor stops
    // the tool.
    const std::optional<int> code = timed_out ? std::nullopt : child->wait_for(kEndAfterOutput);
    if (!code) return std::unexpected(Error(name + " did not finish in time: " + output));
    if (*code != 0) {
        return std::unexpected(
            Error(name + " ended with code " + std::to_string(*code) + ": " + output));
    }
    return output;
}

} // namespace tarvex_testing
