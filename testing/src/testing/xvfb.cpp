#include "testing/xvfb.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <system_error>

namespace tarvex_testing {
namespace {

using tarvex_platform::Error;
using tarvex_platform::Result;

// The descriptor number under which the server gets the pipe it names its display on.
constexpr int kDisplayFd = 3;
constexpr std::string_view kScreen = "1280x1024x24";

Error os_failure(const std::string& what) {
    return Error(what, tarvex_platform::os_error(std::error_code(errno, std::generic_category())));
}

// Reads the display number the server writes once it listens; none at end of file or time-out.
std::optional<int> read_display_number(int fd, std::chrono::milliseconds timeout) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd readable{.fd = fd, .events = POLLIN, .revents = 0};
        if (poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
        std::array<char, 32> chunk{};
        const ssize_t got = read(fd, chunk.data(), chunk.size());
        if (got <= 0) return std::nullopt;
        text.append(chunk.data(), static_cast<std::size_t>(got));
    }
    int number = -1;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (failure != std::errc() || number < 0) return std::nullopt;
    return number;
}

} // namespace

bool Xvfb::is_installed() { return find_program("Xvfb").has_value(); }

Result<Xvfb> Xvfb::start(std::chrono::milliseconds timeout) {
    const std::optional<std::filesystem::path> program = find_program("Xvfb");
    if (!program) return std::unexpected(Error("Xvfb is not installed (not found on PATH)"));
    std::array<int, 2> pipe_ends{};
    if (pipe2(pipe_ends.data(), O_CLOEXEC) != 0) {
        return std::unexpected(os_failure("cannot make a pipe for Xvfb"));
    }
    // With -displayfd the server picks the first free display number itself and writes it
    // to the pipe once it accepts connections, so parallel tests never race for a number.
    auto server = ChildProcess::start(
        *program, ChildOptions{.arguments = {"-displayfd", std::to_string(kDisplayFd), "-screen",
                                             "0", std::string(kScreen), "-nolisten", "tcp"},
                               .output = std::filesystem::path("/dev/null"),
                               .passed_fd = std::pair{pipe_ends[1], kDisplayFd}});
    close(pipe_ends[1]);
    if (!server) {
        close(pipe_ends[0]);
        return std::unexpected(std::move(server.error()));
    }
    const std::optional<int> number = read_display_number(pipe_ends[0], timeout);
    close(pipe_ends[0]);
    if (!number) {
        return std::unexpected(Error("Xvfb did not report a display within " +
                                     std::to_string(timeout.count()) + " ms"));
    }
    return Xvfb(std::move(*server), ":" + std::to_string(*number));
}

Result<void> save_window_picture(const std::string& display, const std::string& window,
                                 const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    auto saved = run_tool("import", {"-display", display, "-window", window, file.string()});
    if (!saved)
        return std::unexpected(std::move(saved.error()).context("cannot save " + file.string()));
    return {};
}

Result<void> save_settled_window_picture(const std::string& display, const std::string& window,
                                         const std::filesystem::path& file,
                                         std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto grab = [&] {
        return run_tool("import", {"-display", display, "-window", window, "rgb:-"});
    };
    auto last = grab();
    while (std::chrono::steady_clock::now() < deadline) {
        auto next = grab();
        if (last && next && *last == *next) break;
        last = std::move(next);
    }
    return save_window_picture(display, window, file);
}

} // namespace tarvex_testing
