#include "url/port.hpp"

#include <gtest/gtest.h>

namespace tarvex_platform::url {
namespace {

TEST(ParsePort, TakesDigitsAfterOnePlusUpTo65535) {
    struct Case {
        std::string_view text;
        std::optional<std::uint16_t> port;
    };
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

} // namespace
} // namespace tarvex_platform::url
