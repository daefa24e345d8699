/*
 * Checks that init_logging picks a level from TARVEX_LOG, starts a fresh tarvex.log in the home
 * folder and hooks fatal errors so that they reach the log before the process dies. Most cases run
 * the set-up in a forked child, which reports on standard error and through its exit status. The
 * parent then reads the log file the child left on disk. Failed set-ups are covered too: they
 * print a reason, leave logging off or with the logger already there, and do not stop the program.
 */
#include "settings/logging_setup.hpp"

#include "logging/log.hpp"
#include "record_files/home_dir.hpp"
#include "testing/temp_dir.hpp"
#include "threads/thread_identity.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tarvex_records::settings {
namespace {

namespace logging = tarvex_platform::logging;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(LogLevelFromText, NamesALevelInAnyCaseAndEverythingElseIsDebug) {
    struct Case {
        std::string_view text;
        logging::Level level;
    };
    // The text is compared whole, without trimming, so " info" and "warn " fall back to Debug. So
    // does "off": it is not accepted as a level name, although Level::Off exists.
    constexpr Case kCases[] = {
        {"error", logging::Level::Error}, {"WARN", logging::Level::Warn},
        {"Info", logging::Level::Info},   {"debug", logging::Level::Debug},
        {"TrAcE", logging::Level::Trace}, {"", logging::Level::Debug},
        {" info", logging::Level::Debug}, {"warn ", logging::Level::Debug},
        {"off", logging::Level::Debug},   {"verbose", logging::Level::Debug},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(log_level_from_text(c.text), c.level);
    }
}

TEST(StartLine, NamesTheBuild) {
    // MatchesRegex has to match the whole line, so extra text before or after it fails too.
    EXPECT_THAT(start_line(), ::testing::MatchesRegex(
                                  "tarvex started; version [a-z0-9_-]+ \\([0-9.]+, built on "
                                  "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\)"));
}

// A file that cannot be opened gives an empty string, the same result as an empty file.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return std::move(text).str();
}

std::string level_text(logging::Level level) {
    switch (level) {
    case logging::Level::Off:
        return "off";
    case logging::Level::Error:
        return "error";
    case logging::Level::Warn:
        return "warn";
    case logging::Level::Info:
        return "info";
    case logging::Level::Debug:
        return "debug";
    case logging::Level::Trace:
        return "trace";
    }
    return "?";
}

// Logging is set up once per process and a fatal error ends it, so every case runs in a
// child process (a fork, sharing this test's temporary home) and reports on standard error.
class InitLoggingTest : public ::testing::Test {
protected:
    // The fast style forks and runs the statement straight away, so child and parent share dir_.
    // The threadsafe style would start the test program again and build a new fixture in the
    // child, and the parent would look for the log in another folder.
    InitLoggingTest() { GTEST_FLAG_SET(death_test_style, "fast"); }

    std::filesystem::path log_file() const { return dir_.path() / "tarvex.log"; }

    // In the child: sets the home folder and TARVEX_LOG, then sets up logging.
    void start(std::optional<std::string> level_variable) const {
        // Unsetting matters as much as setting: the child inherits the environment of whoever runs
        // the tests.
        if (level_variable) {
            ::setenv("TARVEX_LOG", level_variable->c_str(), 1);
        } else {
            ::unsetenv("TARVEX_LOG");
        }
        // Must come before init_logging, which looks up the home folder to place the log.
        record_files::set_home_dir_override(dir_.path());
        init_logging();
    }

    // Prints the variable as well as the level, because init_logging may rewrite the variable.
    static void print_state() {
        const char* variable = std::getenv("TARVEX_LOG");
        std::fprintf(stderr, "TARVEX_LOG=%s level=%s\n", variable ? variable : "<unset>",
                     level_text(logging::max_level()).c_str());
    }

    tarvex_testing::TempDir dir_;
};

TEST_F(InitLoggingTest, LevelComesFromTarvexLogAndAMissingValueBecomesDebug) {
    struct Case {
        std::optional<std::string> variable;
        std::string expected_state;
        bool start_line_written;
    };
    // A variable that is unset or not valid UTF-8 is replaced by "debug". Any other text stays as
    // it was, even when it names no level: " info" is kept while the level becomes debug. The
    // start line is an info record, so warn and error leave the log empty.
    const Case cases[] = {
        {std::nullopt, "TARVEX_LOG=debug level=debug", true},
        {"\xff\xfe", "TARVEX_LOG=debug level=debug", true},
        {"WARN", "TARVEX_LOG=WARN level=warn", false},
        {"error", "TARVEX_LOG=error level=error", false},
        {"info", "TARVEX_LOG=info level=info", true},
        {" info", "TARVEX_LOG= info level=debug", true},
        {"", "TARVEX_LOG= level=debug", true},
        {"Trace", "TARVEX_LOG=Trace level=trace", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable.value_or("<unset>"));
        // The cases share one folder, so the log of the case before is removed; what is read below
        // can only come from this child.
        std::filesystem::remove(log_file());
        EXPECT_EXIT(
            {
                start(c.variable);
                print_state();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "^" + c.expected_state + "\n$");
        const std::string log = read_file(log_file());
        if (c.start_line_written) {
            EXPECT_THAT(log, ::testing::MatchesRegex("[0-9:]{8} \\[INFO\\] tarvex started; "
                                                     "version [^\n]+ built on [^\n]+\\)\n"));
        } else {
            EXPECT_EQ(log, "");
        }
    }
}

TEST_F(InitLoggingTest, EmptiesTheLogOfAnEarlierRun) {
    // The temporary stream closes at the end of this statement, so the old text is on disk before
    // the child starts.
    std::ofstream(log_file()) << "12:00:00 [INFO] from the run before\n";
    EXPECT_EXIT(
        {
            start("info");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const std::string log = read_file(log_file());
    EXPECT_THAT(log, Not(HasSubstr("from the run before")));
    EXPECT_THAT(log, HasSubstr("tarvex started"));
}

TEST_F(InitLoggingTest, ReportsAHomeFolderThatCannotBeMadeAndLogsNothing) {
    const std::filesystem::path blocker = dir_.path() / "blocker";
    std::ofstream(blocker) << "not a folder";
    // Calls init_logging directly, since start() would point the home back at dir_. TARVEX_LOG is
    // not set here, so the pattern accepts any lower-case word for it.
    EXPECT_EXIT(
        {
            record_files::set_home_dir_override(blocker / "home");
            init_logging();
            print_state();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "^Failed to initialize logging: Failed to get tarvex home directory for logging\n"
        "TARVEX_LOG=[a-z]+ level=off\n$");
}

TEST_F(InitLoggingTest, ReportsALogFileThatCannotBeCreated) {
    // A folder with the log's own name makes creating the file fail while the home folder itself
    // is usable. The level ends up off even though the variable asks for info.
    std::filesystem::create_directories(log_file());
    EXPECT_EXIT(
        {
            start("info");
            print_state();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "^Failed to initialize logging: Failed to create log file at " + log_file().string() +
            "\nTARVEX_LOG=info level=off\n$");
}

// Marks each message on standard error, which shows the parent which logger received it. The
// length is passed explicitly, so the text need not end in a zero byte.
class KeepingLogger : public logging::Logger {
public:
    void write(const logging::Record& record) override {
        std::fprintf(stderr, "earlier logger: %.*s\n", static_cast<int>(record.message.size()),
                     record.message.data());
    }
    void flush() override {}
};

TEST_F(InitLoggingTest, KeepsALoggerThatIsAlreadyInstalled) {
    // The order matters: the logger installed first stays. init_logging reports its failure, and
    // its start line then goes to the earlier logger instead of the file.
    EXPECT_EXIT(
        {
            (void)logging::install_logger(std::make_unique<KeepingLogger>());
            start("info");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "^Failed to initialize logging: Failed to initialize file logger\n"
        "earlier logger: tarvex started; version ");
    EXPECT_EQ(read_file(log_file()), "");
}

// Kept out of line so that it has a stack frame of its own; the test below looks for its name in
// the backtrace.
[[noreturn]] __attribute__((noinline)) void lose_the_map() {
    throw std::runtime_error("the map is gone");
}

TEST_F(InitLoggingTest, FatalErrorInAnUnnamedThreadIsLoggedThenThePreviousHandlerRuns) {
    // An exception that leaves a thread's function calls std::terminate, which ends in SIGABRT.
    // The log is checked separately below, because standard error shows only that the previous
    // handler ran.
    EXPECT_EXIT(
        {
            start("info");
            std::thread([] { lose_the_map(); }).join();
        },
        ::testing::KilledBySignal(SIGABRT),
        // The previous handler's report: it ran after the hook.
        "thread '<unnamed>' panicked at [^\n]*logging_setup_test\\.cpp:[0-9]+:0:\n"
        "the map is gone\n");
    const std::string log = read_file(log_file());
    EXPECT_THAT(log, ::testing::ContainsRegex(
                         "\\[ERROR\\] thread '<unnamed>' panicked at [^\n]*logging_setup_test"
                         "\\.cpp:[0-9]+:0:\nthe map is gone\nstack backtrace:\n +0: "));
    EXPECT_THAT(log, HasSubstr("lose_the_map()"));
}

TEST_F(InitLoggingTest, FatalSignalOnTheMainThreadIsLoggedWithBareAddresses) {
    // At level warn the start line is filtered out, so the error is the first record and the log
    // pattern can be anchored with ^. The name is set inside the child because the report quotes
    // it.
    EXPECT_EXIT(
        {
            tarvex_platform::threads::set_current_thread_name("main");
            start("warn");
            std::raise(SIGILL);
        },
        ::testing::KilledBySignal(SIGILL),
        "thread 'main' panicked at <unknown>:0:0:\nfatal signal SIGILL \\(illegal instruction\\)");
    EXPECT_THAT(
        read_file(log_file()),
        ::testing::ContainsRegex("^[0-9:]{8} \\[ERROR\\] thread 'main' panicked at "
                                 "<unknown>:0:0:\nfatal signal SIGILL \\(illegal "
                                 "instruction\\)\nstack backtrace:\n   0: 0x[0-9a-f]{16}\n"));
}

// An unmapped address that is not null, so sanitizers let the store reach the hardware.
volatile std::uintptr_t g_unmapped_address = 16;

void write_to_unmapped_memory() { *reinterpret_cast<volatile int*>(g_unmapped_address) = 1; }

// Read at run time, so the compiler cannot tell that the recursion never ends.
volatile int g_unreachable_depth = -1;

// The volatile array makes each call take at least 512 bytes, so 8 MiB of stack lasts for fewer
// than 16,384 calls. Reading frame[0] after the inner call keeps the compiler from turning the
// recursion into a loop, which would never use up the stack.
__attribute__((noinline)) int recurse_forever(int depth) {
    if (depth == g_unreachable_depth) return 0;
    volatile char frame[512] = {};
    frame[0] = static_cast<char>(depth);
    return recurse_forever(depth + 1) + frame[0];
}

void overflow_the_stack() { (void)recurse_forever(0); }

TEST_F(InitLoggingTest, RealFaultsInNamedThreadsAreLoggedBeforeTheProcessDies) {
    struct Case {
        const char* name;
        void (*fault)();
    };
    constexpr Case kCases[] = {
        {"invalid memory access", write_to_unmapped_memory},
        // Reported from the thread's alternate signal stack, as its own stack is used up.
        {"stack overflow", overflow_the_stack},
    };
    // A sanitizer's own handler, when there is one, runs after ours and exits with its code.
    const auto died_of_the_fault = [](int status) {
        // Any signal or non-zero exit code counts; a child that survives the fault and exits with
        // 0 fails the case.
        return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(log_file());
        // join() keeps the child's main thread waiting, so the process cannot finish before the
        // fault happens.
        EXPECT_EXIT(
            {
                start("info");
                tarvex_platform::threads::spawn_named_thread("session-7", c.fault).join();
            },
            died_of_the_fault, "");
        EXPECT_THAT(read_file(log_file()),
                    ::testing::ContainsRegex("\\[ERROR\\] thread 'session-7' panicked at "
                                             "<unknown>:0:0:\nfatal signal SIGSEGV"));
    }
}

TEST_F(InitLoggingTest, FatalErrorAfterAFailedSetUpStillReachesThePreviousHandler) {
    const std::filesystem::path blocker = dir_.path() / "blocker";
    std::ofstream(blocker) << "not a folder";
    // Set-up fails as there is no home folder, yet the uncaught exception must still be reported
    // and end the process with SIGABRT.
    EXPECT_EXIT(
        {
            record_files::set_home_dir_override(blocker / "home");
            init_logging();
            std::thread([] { throw std::runtime_error("late failure"); }).join();
        },
        ::testing::KilledBySignal(SIGABRT), "thread '<unnamed>' panicked at .*\nlate failure\n");
    // The failed set-up must leave nothing behind, neither at the blocked path nor in the
    // fixture's own folder.
    EXPECT_FALSE(std::filesystem::exists(blocker / "home"));
    EXPECT_FALSE(std::filesystem::exists(log_file()));
}

} // namespace
} // namespace tarvex_records::settings
