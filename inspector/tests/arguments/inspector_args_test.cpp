/*
 * Checks how the command line is read: which argument becomes the address, when the print flag
 * counts, and the error when no address is left. Both tests run a table of argument lists through
 * `parse_inspector_args`, which gets them without the program name.
 */
#include "arguments/inspector_args.hpp"

#include "testing/matchers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvex_inspector::arguments {
namespace {

using tarvex_testing::HasError;

TEST(InspectorArgs, TakesTheFirstNonOptionAsTheAddressAndTheFlagAnywhere) {
    struct Case {
        std::vector<std::string> arguments;
        bool print_url;
        std::string address;
    };
    const Case cases[] = {
        {{"127.0.0.1:9229"}, false, "127.0.0.1:9229"},
        {{"--print-url", "127.0.0.1:9229"}, true, "127.0.0.1:9229"},
        {{"127.0.0.1:9229", "--print-url"}, true, "127.0.0.1:9229"},
        // Only the exact flag counts; other options are ignored.
        {{"--print-url=1", "127.0.0.1:9229"}, false, "127.0.0.1:9229"},
        {{"--verbose", "[::1]:9229", "--print-url"}, true, "[::1]:9229"},
        // A single dash, or an empty argument, is an address like any other.
        {{"-x", "127.0.0.1:9229"}, false, "-x"},
        {{"", "127.0.0.1:9229"}, false, ""},
        {{"127.0.0.1:1", "127.0.0.1:2"}, false, "127.0.0.1:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        auto parsed = parse_inspector_args(c.arguments);
        // Stops the test here on a failure, since the lines below read the parsed value.
        ASSERT_TRUE(parsed.has_value()) << parsed.error().full_text();
        EXPECT_EQ(parsed->print_url, c.print_url);
        EXPECT_EQ(parsed->inspector_addr, c.address);
    }
}

TEST(InspectorArgs, WithoutAnAddressFailsWithTheUsageLine) {
    const std::vector<std::vector<std::string>> cases = {
        {}, {"--print-url"}, {"--print-url", "--other"}};
    for (const auto& arguments : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        auto parsed = parse_inspector_args(arguments);
        EXPECT_THAT(parsed, HasError("usage: tarvex_inspector [--print-url] "
                                     "<inspector-http-addr e.g. 127.0.0.1:9229>"));
        ASSERT_FALSE(parsed.has_value());
        // Without a cause the report is a single line, with no "Caused by:" part.
        EXPECT_EQ(parsed.error().cause(), nullptr);
    }
}

} // namespace
} // namespace tarvex_inspector::arguments
