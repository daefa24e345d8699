#include "process/start_process.hpp"

#include "process/windows_command_line.hpp"
#include "threads/thread_identity.hpp"

#include <fmt/format.h>

#ifdef _WIN32
#include "text/utf16.hpp"

#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

#ifndef _WIN32
extern char** environ;
#endif

namespace tarvex_platform::process {
namespace {

#ifdef _WIN32
std::string display_name(const std::filesystem::path& program) {
    const std::wstring& wide = program.native();
    return text::utf16_to_wtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

Result<void> spawn(const std::filesystem::path& program, std::span<const std::string> arguments) {
    auto command_line = text::wtf8_to_utf16(windows_command_line(display_name(program), arguments));
    if (!command_line) return std::unexpected(std::move(command_line.error()));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    // The command line buffer must be writable; the program path is given separately so the
    // first token of the line is never used to search for the program.
    if (!CreateProcessW(program.c_str(), reinterpret_cast<wchar_t*>(command_line->data()), nullptr,
                        nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started)) {
        return std::unexpected(
            os_error(std::error_code(static_cast<int>(GetLastError()), std::system_category())));
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return {};
}
#else
std::string display_name(const std::filesystem::path& program) { return program.string(); }

struct SpawnAttributes {
    posix_spawnattr_t value{};
    SpawnAttributes() { posix_spawnattr_init(&value); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&value); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

// The child starts clean of what this process changed for itself (ignored SIGPIPE, blocked
// signals) and in a session of its own, so closing our terminal does not end it.
void prepare(SpawnAttributes& attributes) {
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes.value, &none);
    posix_spawnattr_setsigdefault(&attributes.value, &defaults);
    posix_spawnattr_setflags(&attributes.value,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
}

// Someone must collect the child's exit status or it stays a zombie until we exit.
void reap_in_background(pid_t child) {
    try {
        threads::spawn_named_thread("child-reaper", [child] {
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread the child is collected when we exit; it runs all the same.
    }
}

Result<void> spawn(const std::filesystem::path& program, std::span<const std::string> arguments) {
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    SpawnAttributes attributes;
    prepare(attributes);
    pid_t child = 0;
    const int code =
        posix_spawn(&child, program.c_str(), nullptr, &attributes.value, argv.data(), environ);
    if (code != 0) return std::unexpected(os_error(std::error_code(code, std::system_category())));
    reap_in_background(child);
    return {};
}
#endif

bool holds_nul(const std::string& argument) { return argument.find('\0') != std::string::npos; }

} // namespace

Result<void> start_detached_process(const std::filesystem::path& program,
                                    std::span<const std::string> arguments) {
    const std::string name = display_name(program);
    if (!program.is_absolute()) {
        return std::unexpected(Error(fmt::format("{} is not an absolute path", name)));
    }
    if (std::ranges::any_of(arguments, holds_nul)) {
        return std::unexpected(Error(fmt::format("an argument for {} holds a NUL byte", name)));
    }
    return with_context(spawn(program, arguments), fmt::format("cannot start {}", name));
}

} // namespace tarvex_platform::process
