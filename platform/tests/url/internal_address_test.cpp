#include "url/internal_address.hpp"

#include <gtest/gtest.h>

namespace tarvex_platform::url {
namespace {

TEST(InternalHostLiteral, TellsThisMachineAndPrivateNetworksFromPublicAddresses) {
    struct Case {
        std::string_view host;
        std::optional<bool> internal;
    };
    const Case kCases[] = {
        {"127.0.0.1", true},
        {"127.255.1.2", true},
        {"0.0.0.0", true},
        {"0.1.2.3", true},
        {"10.1.2.3", true},
        {"172.16.0.1", true},
        {"172.31.255.255", true},
        {"172.32.0.1", false},
        {"192.168.1.1", true},
        {"169.254.169.254", true},
        {"100.64.0.1", true},
        {"100.128.0.1", false},
        {"224.0.0.1", true},
        {"255.255.255.255", true},
        {"8.8.8.8", false},
        {"93.184.216.34", false},
        {"[::]", true},
        {"[::1]", true},
        {"[fe80::1]", true},
        {"[fec0::1]", true},
        {"[fc00::1]", true},
        {"[fd12:3456::1]", true},
        {"[ff02::1]", true},
        {"[::ffff:7f00:1]", true},      // mapped 127.0.0.1
        {"[::ffff:a00:1]", true},       // mapped 10.0.0.1
        {"[::ffff:808:808]", false},    // mapped 8.8.8.8
        {"[::7f00:1]", true},           // compatible 127.0.0.1
        {"[64:ff9b::a9fe:a9fe]", true}, // NAT64 169.254.169.254
        {"[64:ff9b::808:808]", false},
        {"[2002:7f00:1::]", true}, // 6to4 of 127.0.0.1
        {"[2002:808:808::]", false},
        {"[2606:4700::1111]", false},
        {"example.com", std::nullopt},
        {"localhost", std::nullopt},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(internal_host_literal(c.host), c.internal) << c.host;
    }
}

} // namespace
} // namespace tarvex_platform::url
