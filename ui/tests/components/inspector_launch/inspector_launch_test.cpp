/*
 * Checks how an inspector address is written as text, and that launching a program passes it that
 * text and logs the outcome. A small shell script stands in for the program and writes its
 * arguments to a file that the test reads back.
 */
#include "components/inspector_launch/inspector_launch.hpp"

#include "support/log_lines.hpp"
#include "testing/run_until.hpp"
#include "testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>

namespace tarvex_ui::components {
namespace {

namespace ip = boost::asio::ip;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::StartsWith;

TEST(InspectorAddress, IsTheAddressAndPortWithIpv6InBrackets) {
    EXPECT_EQ(inspector_address_text({ip::make_address("127.0.0.1"), 9229}), "127.0.0.1:9229");
    EXPECT_EQ(inspector_address_text({ip::make_address("::1"), 9230}), "[::1]:9230");
}

TEST(InspectorLaunch, StartsTheProgramWithTheAddressAndLogsAMissingOne) {
    tarvex_testing::TempDir dir;
    const auto program = dir.path() / "tarvex_inspector";
    const auto seen = dir.path() / "argument";
    {
        // The inner scope closes the stream before the launch: the script must be fully written,
        // and Linux refuses to execute a file that is still open for writing.
        std::ofstream script(program);
        // "$*" joins all arguments, so a surplus one would show up in the comparison. Writing to a
        // ".part" file and renaming it means that `seen` exists only once its content is complete.
        script << "#!/bin/sh\nprintf '%s' \"$*\" > '" << seen.string() << ".part'\nmv '"
               << seen.string() << ".part' '" << seen.string() << "'\n";
    }
    // A newly written file has no execute permission, and the launch would fail without it.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    (void)testing::take_log_lines();

    launch_inspector_program(program, {ip::make_address("127.0.0.1"), 9229});
    EXPECT_THAT(testing::take_log_lines(),
                ElementsAre("INFO tarvex_ui::windows::main_window: Launched tarvex_inspector "
                            "for 127.0.0.1:9229"));
    // The script runs as a separate process, so its result is polled for instead of being expected
    // at once.
    ASSERT_TRUE(tarvex_testing::wait_until(10s, [&] { return std::filesystem::exists(seen); }));
    std::ifstream in(seen);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "127.0.0.1:9229");

    launch_inspector_program(dir.path() / "missing", {ip::make_address("::1"), 1});
    // Only the start is compared, as the reason after the colon is left open.
    EXPECT_THAT(testing::take_log_lines(),
                ElementsAre(StartsWith("WARN tarvex_ui::windows::main_window: Failed to launch " +
                                       (dir.path() / "missing").string() + ": ")));
}

} // namespace
} // namespace tarvex_ui::components
