/*
 * Table-driven checks of how command-line arguments become options, first for a single argument
 * and then for a whole command line. The cursor hands out the arguments in order and flag_value
 * may take one more from it, so the first test checks what the cursor gives next as well as the
 * value. The death test needs a child process, because the parser answers a missing value by
 * ending the program.
 */
#include "entry/flags.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvex_app::entry {
namespace {

TEST(FlagValue, TakesTheValueAfterEqualsOrFromTheNextArgument) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments; // the first is the one examined
        // No value means the argument is not this option; an empty string means the option was
        // given with nothing after the equals sign.
        std::optional<std::string> value;
        std::optional<std::string> next_left; // what the cursor gives afterwards
    };
    const Case cases[] = {
        {"after equals", {"--data-dir=/srv/tarvex", "x"}, "/srv/tarvex", "x"},
        {"value holding equals", {"--data-dir=a=b", "x"}, "a=b", "x"},
        {"empty after equals", {"--data-dir=", "x"}, "", "x"},
        {"next argument", {"--data-dir", "/srv/tarvex", "x"}, "/srv/tarvex", "x"},
        {"next argument looking like an option",
         {"--data-dir", "--keyring-user", "x"},
         "--keyring-user",
         "x"},
        {"longer name", {"--data-dirs", "x"}, std::nullopt, "x"},
        {"longer name with equals", {"--data-directory=/a", "x"}, std::nullopt, "x"},
        {"shortened name", {"--data", "x"}, std::nullopt, "x"},
        {"other option", {"--keyring-user", "x"}, std::nullopt, "x"},
        {"positional", {"/srv/tarvex", "x"}, std::nullopt, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArgumentCursor cursor(c.arguments);
        const std::optional<std::string> argument = cursor.next();
        ASSERT_TRUE(argument.has_value());
        // The examined argument has already left the cursor. For "--data-dir" the value
        // "/srv/tarvex" is taken from the cursor, which then gives "x"; for "--data-dir=a=b" the
        // value is "a=b" and the cursor stays where it was.
        EXPECT_EQ(flag_value("--data-dir", *argument, cursor), c.value);
        EXPECT_EQ(cursor.next(), c.next_left);
    }
}

TEST(ParseCommandLine, AppliesTheFirstValueOfEachOptionAndSkipsEverythingElse) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::optional<std::string> data_dir;
        std::optional<std::string> keyring_user;
    };
    const Case cases[] = {
        {"nothing", {}, std::nullopt, std::nullopt},
        {"both", {"--data-dir", "/d", "--keyring-user=ada"}, "/d", "ada"},
        {"unknown arguments around them",
         {"-v", "--data-dir=/d", "junk", "--keyring-user", "ada", "--verbose"},
         "/d",
         "ada"},
        {"first data dir wins",
         {"--data-dir=/first", "--data-dir", "/second"},
         "/first",
         std::nullopt},
        {"first keyring user wins", {"--keyring-user=a", "--keyring-user=b"}, std::nullopt, "a"},
        // The option takes the next argument whatever it is, and the name after it is then
        // just an unknown argument.
        {"data dir swallows the next option",
         {"--data-dir", "--keyring-user", "name"},
         "--keyring-user",
         std::nullopt},
        {"empty keyring user", {"--keyring-user="}, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This runs in the test's own process, so a case whose option lacks its value would end
        // the whole test program.
        const CommandLine line = parse_command_line(c.arguments);
        EXPECT_EQ(line.data_dir, c.data_dir);
        EXPECT_EQ(line.keyring_user, c.keyring_user);
    }
}

TEST(ParseCommandLineDeathTest, AnOptionWithoutAValueEndsTheProgramWithCodeTwo) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // In the second case a repeated option still needs a value, even though the first one, "ada",
    // would win.
    const Case cases[] = {
        {{"--data-dir"}, "^error: --data-dir requires a value\n$"},
        {{"--keyring-user=ada", "--keyring-user"}, "^error: --keyring-user requires a value\n$"},
        // An empty home folder would be the current folder.
        {{"--data-dir="}, "^error: --data-dir requires a value\n$"},
        {{"--data-dir", ""}, "^error: --data-dir requires a value\n$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        // The message is a regular expression matched against the child's standard error, anchored
        // at both ends so that further output fails the case.
        EXPECT_EXIT((void)parse_command_line(c.arguments), ::testing::ExitedWithCode(2), c.message);
    }
}

} // namespace
} // namespace tarvex_app::entry
