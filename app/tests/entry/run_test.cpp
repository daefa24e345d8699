/*
 * Starts the built program as a child process and judges it from outside, by its exit code, its
 * standard error and its log file. run_program spawns the child and polls it, sending SIGTERM once
 * the caller's condition holds and killing it after 60 seconds. The fixture's run supplies the
 * usual condition, while the test of the emptied log brings its own. Standard error goes to a file
 * in the test's temporary folder, which both the condition and the final result read.
 */
#include "testing/temp_dir.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace tarvex_app::entry {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct Outcome {
    // Stays -1 when the program could not be spawned or was ended by a signal, which no real exit
    // code can equal.
    int exit_code = -1;
    std::string standard_error;
};

// A file that cannot be opened gives an empty string.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return std::move(text).str();
}

using Ready = std::function<bool()>;

constexpr const char* kUnshare = "/usr/bin/unshare";

// Runs the built program with `arguments` and TARVEX_LOG set to `level` (or removed), its
// standard error captured in a file under `scratch`. Once `ready` holds, the program is sent
// SIGTERM, as when the desktop session ends, which closes its windows.
Outcome run_program(const std::vector<std::string>& arguments,
                    const std::optional<std::string>& level, const std::filesystem::path& scratch,
                    const Ready& ready) {
    // The caller's own TARVEX_LOG is left out of the copy, so that no level really means unset and
    // a given level is the only entry.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!std::string_view(*entry).starts_with("TARVEX_LOG=")) environment.emplace_back(*entry);
    }
    if (level) environment.push_back("TARVEX_LOG=" + *level);
    std::vector<std::string> argv_text;
    // The program checks the cloud service at start; these runs have none, so where a network
    // namespace of its own can be made the program gets one with no way out.
    if (geteuid() == 0 && access(kUnshare, X_OK) == 0) argv_text = {kUnshare, "--net"};
    // unshare replaces itself with the program without forking, so the child's id, the signals
    // sent to it and its exit code are still the program's.
    argv_text.emplace_back(TARVEX_PROGRAM);
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());

    // The pointers lead into the strings' own buffers, so both lists of texts must stay unchanged
    // until the spawn. The closing null pointer marks the end of the list for posix_spawn.
    const auto pointers = [](std::vector<std::string>& texts) {
        std::vector<char*> result;
        for (std::string& text : texts)
            result.push_back(text.data());
        result.push_back(nullptr);
        return result;
    };
    std::vector<char*> argv = pointers(argv_text);
    std::vector<char*> envp = pointers(environment);

    const std::filesystem::path error_file = scratch / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Truncating matters when one test starts the program several times: text left by the run
    // before would count as this run's output.
    posix_spawn_file_actions_addopen(&actions, 2, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t child = 0;
    Outcome outcome;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        bool signalled = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // WNOHANG makes waitpid return 0 while the child runs, which leaves room to check the
        // deadline and the condition. A child that ends by itself is reaped by this same call.
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(child, SIGKILL);
                // Reaps the killed child; its status then tells of a signal, so the exit code
                // stays -1.
                waitpid(child, &status, 0);
                break;
            }
            // The condition usually still holds while the program is closing, so the flag keeps
            // the signal to a single one.
            if (!signalled && ready()) {
                kill(child, SIGTERM);
                signalled = true;
            }
            std::this_thread::yield();
        }
        if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    outcome.standard_error = read_file(error_file);
    return outcome;
}

constexpr std::string_view kStartLine = "[INFO] tarvex started; version ";

class ProgramTest : public ::testing::Test {
protected:
    // Runs the program until its log file `log` exists (or something was reported on
    // standard error), then ends its desktop session.
    Outcome run(const std::vector<std::string>& arguments,
                const std::optional<std::string>& level = std::nullopt,
                const std::optional<std::filesystem::path>& log = std::nullopt) const {
        // Must be the path that run_program opens under its scratch folder.
        const std::filesystem::path error_file = dir_.path() / "stderr.txt";
        return run_program(arguments, level, dir_.path(), [log, error_file] {
            std::error_code error;
            // When the size cannot be read, file_size returns the largest value, which is above 0
            // as well, so the error has to be checked too.
            if (std::filesystem::file_size(error_file, error) > 0 && !error) return true;
            // Without a log path only output on standard error brings the signal.
            return log && std::filesystem::exists(*log);
        });
    }

    tarvex_testing::TempDir dir_;
};

TEST_F(ProgramTest, StartsInTheDataDirWithItsMissingParentsAndWritesTheStartLine) {
    const std::filesystem::path home = dir_.path() / "a" / "b" / "home";
    const Outcome outcome = run({"--data-dir", home.string()}, std::nullopt, home / "tarvex.log");
    EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_error;
    EXPECT_EQ(outcome.standard_error, "");
    const std::string log = read_file(home / "tarvex.log");
    EXPECT_THAT(log, HasSubstr(kStartLine));
    // This line and exit code 0 show that SIGTERM led to an orderly close; the signal's default
    // action would have left neither.
    EXPECT_THAT(log, HasSubstr("[INFO] Application closing"));
    EXPECT_THAT(log, ::testing::ContainsRegex("\\[DEBUG\\] \\(1\\) tarvex_app::entry: home "
                                              "directory " +
                                              home.string()));
}

TEST_F(ProgramTest, FirstDataDirWinsAndUnknownArgumentsAreSkipped) {
    const std::filesystem::path first = dir_.path() / "first";
    const std::filesystem::path second = dir_.path() / "second";
    const Outcome outcome =
        run({"--verbose", "--data-dir=" + first.string(), "extra", "--data-dir", second.string()},
            std::nullopt, first / "tarvex.log");
    EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_error;
    EXPECT_EQ(outcome.standard_error, "");
    EXPECT_THAT(read_file(first / "tarvex.log"), HasSubstr(kStartLine));
    // The ignored folder must not even be created.
    EXPECT_FALSE(std::filesystem::exists(second));
}

TEST_F(ProgramTest, AnOptionWithoutAValueStopsTheProgramWithCodeTwo) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"--data-dir"}, "error: --data-dir requires a value\n"},
        {{"--keyring-user"}, "error: --keyring-user requires a value\n"},
        {{"--data-dir="}, "error: --data-dir requires a value\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        // No log path is passed, as the program is expected to stop before it has one.
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.exit_code, 2);
        EXPECT_EQ(outcome.standard_error, c.message);
    }
}

TEST_F(ProgramTest, TarvexLogChoosesWhatReachesTheLog) {
    struct Case {
        std::optional<std::string> level;
        bool start_line;
        bool debug_records;
    };
    // Level names work in upper and lower case but are not trimmed: " info" gives the same result
    // as no level, debug records included, while "info" leaves them out.
    const Case cases[] = {
        {std::nullopt, true, true},
        {"WARN", false, false},
        {"info", true, false},
        {" info", true, true},
    };
    const std::filesystem::path home = dir_.path() / "home";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level.value_or("<unset>"));
        // A log left by the case before would satisfy the condition at once, and SIGTERM would
        // arrive before the program had started up.
        std::filesystem::remove(home / "tarvex.log");
        const Outcome outcome = run({"--data-dir", home.string()}, c.level, home / "tarvex.log");
        EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_error;
        const std::string log = read_file(home / "tarvex.log");
        EXPECT_EQ(log.find(kStartLine) != std::string::npos, c.start_line) << log;
        EXPECT_EQ(log.find("[DEBUG]") != std::string::npos, c.debug_records) << log;
    }
}

TEST_F(ProgramTest, EmptiesTheLogOfTheRunBefore) {
    const std::filesystem::path home = dir_.path() / "home";
    std::filesystem::create_directories(home);
    // The temporary stream closes at the end of the statement, so the old text is in the file
    // before the program starts.
    std::ofstream(home / "tarvex.log") << "09:00:00 [INFO] from yesterday\n";
    const std::filesystem::path log = home / "tarvex.log";
    // The fixture's run would not do here, since the log exists from the beginning; the condition
    // waits for it to become empty instead. The level "warn" keeps the start line out, which could
    // otherwise fill the file again before the size is polled.
    const Outcome outcome = run_program({"--data-dir", home.string()}, "warn", dir_.path(),
                                        [log] { return std::filesystem::file_size(log) == 0; });
    EXPECT_EQ(outcome.exit_code, 0) << outcome.standard_error;
    EXPECT_THAT(read_file(log), Not(HasSubstr("from yesterday")));
}

TEST_F(ProgramTest, ReportsALogThatCannotBeSetUpAndRunsOn) {
    const std::filesystem::path blocker = dir_.path() / "blocker";
    std::ofstream(blocker) << "a file where the home folder's parent should be";
    // No folder can be made beneath a regular file, so the log setup fails. The message on
    // standard error is then what triggers SIGTERM, and exit code 0 shows the failure did not end
    // the program.
    const Outcome outcome = run({"--data-dir", (blocker / "home").string()});
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.standard_error,
              "Failed to initialize logging: Failed to get tarvex home directory for logging\n");
}

} // namespace
} // namespace tarvex_app::entry
