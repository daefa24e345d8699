/*
 * Table tests for the two checks on a request's headers, is_allowed_host and is_allowed_origin.
 * Both are called as plain functions, without a server: the first compares a Host value with the
 * endpoint being listened on, the second an optional Origin with loopback pages, the devtools page
 * and a list of extra origins. The rows pair accepted values with near misses.
 */
#include "inspector/request_checks.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_jsrt::inspector {
namespace {

TEST(RequestChecks, AcceptsOnlyTheServersOwnAddressOrLocalhostWithItsPort) {
    const ListenEndpoint v4{.address = "127.0.0.1", .port = 9229};
    const ListenEndpoint v6{.address = "::1", .port = 9229};
    struct Case {
        std::string_view host;
        const ListenEndpoint& endpoint;
        bool allowed;
    };
    // The address has to be the endpoint's own, so [::1]:9229 passes for v6 and fails for v4,
    // while localhost passes for both. 09229 is refused although it is the same number.
    const Case cases[] = {
        {"127.0.0.1:9229", v4, true},
        {"localhost:9229", v4, true},
        {"LocalHost:9229", v4, true},
        {"[::1]:9229", v6, true},
        {"localhost:9229", v6, true},
        {"127.0.0.1", v4, false},
        {"127.0.0.1:9230", v4, false},
        {"127.0.0.1:09229", v4, false},
        {"127.0.0.2:9229", v4, false},
        {"evil.example:9229", v4, false},
        {"localhost.evil.example:9229", v4, false},
        {"127.0.0.1:9229:9229", v4, false},
        {"[::1]:9229", v4, false},
        {"::1:9229", v6, false},
        {"", v4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(is_allowed_host(c.host, c.endpoint), c.allowed);
    }
}

TEST(RequestChecks, AcceptsNoOriginLoopbackPagesDevtoolsAndListedOrigins) {
    const std::vector<std::string> extra = {"qrc://inspector"};
    struct Case {
        std::optional<std::string_view> origin;
        bool allowed;
    };
    const Case cases[] = {
        {std::nullopt, true},
        {"http://127.0.0.1", true},
        {"http://127.0.0.1:8080", true},
        {"https://localhost:3000", true},
        {"http://[::1]:80", true},
        {"devtools://devtools", true},
        {"qrc://inspector", true},
        {"", false},
        {"null", false},
        {"http://evil.example", false},
        {"http://127.0.0.1.evil.example", false},
        {"http://localhost:80@evil.example", false},
        {"http://127.0.0.1/path", false},
        {"ftp://127.0.0.1", false},
        {"devtools://devtools.evil.example", false},
        {"qrc://inspector.evil", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin.value_or("<absent>"));
        EXPECT_EQ(is_allowed_origin(c.origin, extra), c.allowed);
    }
}

} // namespace
} // namespace tarvex_jsrt::inspector
