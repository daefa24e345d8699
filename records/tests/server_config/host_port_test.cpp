/*
 * Runs split_host_port over a table of texts and checks the host and the optional port.
 */
#include "server_config/host_port.hpp"

#include <gtest/gtest.h>

namespace tarvex_records::server_config {
namespace {

TEST(SplitHostPort, SplitsAtTheLastColonOnlyBeforeAPort) {
    struct Case {
        std::string_view text;
        std::string_view host;
        std::optional<std::uint16_t> port;
    };
    // The port must fit 16 bits: 70000 is above 65535, so the whole text stays the host. A colon
    // with nothing after it stays too, while "+7" counts as 7.
    const Case kCases[] = {
        {"Ice.Example:4000", "Ice.Example", 4000},
        {"[::1]:443", "[::1]", 443},
        {"a:b:+7", "a:b", 7},
        {"ice.example", "ice.example", std::nullopt},
        {"ice.example:", "ice.example:", std::nullopt},
        {"ice.example:70000", "ice.example:70000", std::nullopt},
        {":80", "", 80},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const HostPort split = split_host_port(c.text);
        EXPECT_EQ(split.host, c.host);
        EXPECT_EQ(split.port, c.port);
    }
}

} // namespace
} // namespace tarvex_records::server_config
