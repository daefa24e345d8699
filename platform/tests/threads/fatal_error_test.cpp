/*
 * Checks how a fatal error is described, how text is built in a fixed buffer, and how the
 * installed handler is called before the process dies. append_fatal_description writes the same
 * text to a std::string and to a SignalSafeText. The death tests install a handler in a child
 * process, bring that process down with an uncaught exception or a raised signal, and match its
 * stderr and the signal that ended it.
 */
#include "threads/fatal_error.hpp"

#include "threads/thread_identity.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

namespace tarvex_platform::threads {
namespace {

TEST(FatalErrorDescription, NamesThePlaceAndTheMessageWhenThereIsOne) {
    struct Case {
        const char* name;
        FatalError error;
        std::string_view expected;
    };
    // Without a message, the description stops after the column, with neither the closing colon
    // nor the newline. An unknown place still prints its zeros.
    const Case cases[] = {
        {"with message",
         {.context = FatalContext::Thread,
          .file = "src/session.cpp",
          .line = 42,
          .column = 7,
          .message = "index out of range",
          .frames = {}},
         "panicked at src/session.cpp:42:7:\nindex out of range"},
        {"without message",
         {.context = FatalContext::Thread,
          .file = kUnknownFile,
          .line = 0,
          .column = 0,
          .message = std::nullopt,
          .frames = {}},
         "panicked at <unknown>:0:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        append_fatal_description(text, c.error);
        EXPECT_EQ(text, c.expected);

        std::array<char, 128> storage;
        SignalSafeText fixed(storage);
        append_fatal_description(fixed, c.error);
        EXPECT_EQ(fixed.view(), c.expected);
    }
}

// 3 letters and 5 digits fill the 8 bytes exactly, and that does not count as truncation. The next
// character is dropped and sets the flag, while the text already written stays.
TEST(SignalSafeText, DropsWhatDoesNotFitAndSaysSo) {
    std::array<char, 8> storage;
    SignalSafeText text(storage);
    text.append("abc");
    text.append_decimal(12345);
    EXPECT_EQ(text.view(), "abc12345");
    EXPECT_FALSE(text.truncated());
    text.append('x');
    EXPECT_EQ(text.view(), "abc12345");
    EXPECT_TRUE(text.truncated());
}

TEST(SignalSafeText, WritesHexWithLeadingZeros) {
    std::array<char, 64> storage;
    SignalSafeText text(storage);
    // The second argument is a minimum number of digits, not a maximum: beef is padded to eight,
    // and the last value below prints all sixteen although it asks for four.
    text.append_hex(0xbeef, 8);
    text.append(' ');
    text.append_hex(0);
    text.append(' ');
    text.append_hex(0xffffffffffffffffu, 4);
    EXPECT_EQ(text.view(), "0x0000beef 0x0 0xffffffffffffffff");
}

TEST(RawStackTrace, ListsEachFrameAsAnIndexedAddress) {
    // Made-up addresses that serve only as numbers to print. Each comes out padded to 16 digits,
    // so the lines have equal width.
    const std::array<const void*, 2> frames = {reinterpret_cast<const void*>(0x1234),
                                               reinterpret_cast<const void*>(0xabcdef)};
    std::array<char, 256> storage;
    SignalSafeText text(storage);
    append_raw_stack_trace(text, frames);
    EXPECT_EQ(text.view(), "   0: 0x0000000000001234\n   1: 0x0000000000abcdef\n");
}

// Fatal errors end the process, so each one runs in a child process of its own. (A statement
// run by EXPECT_EXIT is guarded by a catch, so exceptions are thrown on a thread of their own.)
class FatalErrorDeathTest : public ::testing::Test {
protected:
    // The threadsafe style starts the test binary afresh for the child instead of continuing from
    // a bare fork, which suits tests that start threads. It is set in the constructor so that it
    // holds before any EXPECT_EXIT runs.
    FatalErrorDeathTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// noinline keeps this function as a frame of its own, so that its name can appear in the trace
// matched below.
[[noreturn]] __attribute__((noinline)) void throw_from_named_function() {
    throw std::runtime_error("the invariant broke");
}

TEST_F(FatalErrorDeathTest, DefaultHandlerPrintsTheThreadAndWhereAnExceptionWasThrown) {
    // Taking the handler and setting it again leaves the default in place, which shows that a
    // taken handler still works. The exception escapes the thread and ends the process, so join
    // does not return. The pattern leaves the line number open but expects column 0.
    EXPECT_EXIT(
        {
            set_fatal_handler(take_fatal_handler());
            std::thread([] { throw_from_named_function(); }).join();
        },
        ::testing::KilledBySignal(SIGABRT),
        "thread '<unnamed>' panicked at [^\n]*fatal_error_test\\.cpp:[0-9]+:0:\n"
        "the invariant broke\n");
}

TEST_F(FatalErrorDeathTest, HandlersSeeTheNamedThreadAndASymbolisedTrace) {
    EXPECT_EXIT(
        {
            set_fatal_handler([](const FatalError& error) {
                // This handler runs in the thread context, where building strings and using stdio
                // is possible; the signal test below keeps to a fixed buffer and write.
                const std::string trace = format_stack_trace(error.frames);
                std::fprintf(stderr, "name=%s context=%s\n%s",
                             std::string(current_thread_name().value_or("?")).c_str(),
                             error.context == FatalContext::Thread ? "thread" : "signal",
                             trace.c_str());
            });
            spawn_named_thread("worker", [] { throw_from_named_function(); }).join();
        },
        ::testing::KilledBySignal(SIGABRT),
        "name=worker context=thread\n(.|\n)*throw_from_named_function");
}

TEST_F(FatalErrorDeathTest, ATakenHandlerCanBeCalledByItsReplacement) {
    EXPECT_EXIT(
        {
            set_fatal_handler([](const FatalError&) { std::fputs("first\n", stderr); });
            FatalHandler previous = take_fatal_handler();
            set_fatal_handler([previous](const FatalError& error) {
                // The replacement holds the earlier handler by value and calls it after its own
                // output, hence "second" before "first". The earlier one has to be taken before
                // the new one is set.
                std::fputs("second\n", stderr);
                previous(error);
            });
            std::thread([] { throw std::logic_error("unreachable state"); }).join();
        },
        ::testing::KilledBySignal(SIGABRT), "second\nfirst\n");
}

TEST_F(FatalErrorDeathTest, SignalIsReportedInSignalContextThenRaisedAgain) {
    EXPECT_EXIT(
        {
            set_fatal_handler([](const FatalError& error) {
                // Other contexts print nothing, so the expected output can come only from the
                // report made in the signal context.
                if (error.context != FatalContext::Signal) return;
                // A signal handler may not allocate or use stdio, because the signal can interrupt
                // code that holds their locks. The text is therefore built on the stack and sent
                // with write, which is async-signal-safe.
                std::array<char, 512> storage;
                SignalSafeText text(storage);
                append_fatal_description(text, error);
                text.append(error.frames.empty() ? "\nno frames\n" : "\nframes\n");
                (void)::write(2, text.view().data(), text.view().size());
            });
            std::raise(SIGILL);
        },
        ::testing::KilledBySignal(SIGILL),
        "panicked at <unknown>:0:0:\nfatal signal SIGILL \\(illegal instruction\\)\nframes\n");
}

TEST_F(FatalErrorDeathTest, AbortAfterAnUncaughtExceptionIsReportedOnce) {
    // An uncaught exception leads to abort, whose SIGABRT could trigger a second report. The
    // anchors ^ and $ make the single thread line the whole of stderr, so a further "report
    // signal" would fail the match.
    EXPECT_EXIT(
        {
            set_fatal_handler([](const FatalError& error) {
                std::fprintf(stderr, "report %s\n",
                             error.context == FatalContext::Thread ? "thread" : "signal");
            });
            std::thread([] { throw std::runtime_error("boom"); }).join();
        },
        ::testing::KilledBySignal(SIGABRT), "^report thread\n$");
}

} // namespace
} // namespace tarvex_platform::threads
