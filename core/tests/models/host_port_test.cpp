/*
 * Checks how a port is parsed and how an address is split into host and port. The split accepts
 * the same port forms, a leading plus included, and leaves the text whole when no port follows the
 * last colon.
 */
#include "models/host_port.hpp"

#include <gtest/gtest.h>

namespace tarvex_core::models {
namespace {

TEST(ParsePort, TakesDigitsAfterOnePlusUpTo65535) {
    struct Case {
        std::string_view text;
        std::optional<std::uint16_t> port;
    };
    // 65535 and 65536 mark the limit of 16 bits, and 99999999999 exceeds 32 bits as well, so an
    // overflow on the way must not wrap into a valid port.
    const Case kCases[] = {
        {"0", 0},
        {"4000", 4000},
        {"+23", 23},
        {"0080", 80},
        {"65535", 65535},
        {"65536", std::nullopt},
        {"99999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"++1", std::nullopt},
        {"-1", std::nullopt},
        {" 80", std::nullopt},
        {"80 ", std::nullopt},
        {"8o", std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_port(c.text), c.port);
    }
}

TEST(SplitHostPort, SplitsAtTheLastColonOnlyBeforeAPort) {
    struct Case {
        std::string_view text;
        std::string_view host;
        std::optional<std::uint16_t> port;
    };
    // The host keeps its case and its brackets, and may be empty. With "ice.example:70000" the
    // suffix is no port, so it stays part of the host.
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
} // namespace tarvex_core::models
