/*
 * Checks how a program and its arguments are joined into the single command line that Windows
 * passes on, so that the receiver splits it back into the same arguments. It compares strings and
 * starts no process.
 */
#include "process/windows_command_line.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tarvex_platform::process {
namespace {

// Expected forms follow the documented splitting rules of the Windows C runtime.
TEST(QuoteWindowsArgument, SurvivesTheRuntimesSplitting) {
    struct Case {
        std::string_view argument;
        std::string_view quoted;
    };
    // Backslashes are doubled only in front of a quote. `C:\my dir\` ends in two because the
    // closing quote follows, while the pair inside `a\\b c` stays as it is. In `a\"b` the
    // backslash becomes two and a third escapes the quote.
    const Case kCases[] = {
        {"127.0.0.1:9229", "127.0.0.1:9229"},
        {"", R"("")"},
        {"a b", R"("a b")"},
        {"tab\there", "\"tab\there\""},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(C:\dir\)", R"(C:\dir\)"},
        {R"(C:\my dir\)", R"("C:\my dir\\")"},
        {R"(a\"b)", R"("a\\\"b")"},
        {R"(a\\b c)", R"("a\\b c")"},
        {R"(" & calc)", R"("\" & calc")"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(quote_windows_argument(c.argument), c.quoted);
    }
}

TEST(WindowsCommandLine, QuotesProgramAndEachArgument) {
    const std::vector<std::string> arguments = {"[::1]:9229", "two words"};
    EXPECT_EQ(windows_command_line(R"(C:\Program Files\tarvex\tarvex_inspector.exe)", arguments),
              R"("C:\Program Files\tarvex\tarvex_inspector.exe" [::1]:9229 "two words")");
}

} // namespace
} // namespace tarvex_platform::process
