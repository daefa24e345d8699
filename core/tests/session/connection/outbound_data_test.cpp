/*
 * Checks the exact bytes that `OutboundData::command` makes from one typed line, including the CR
 * LF it adds at the end.
 */
#include "session/connection/outbound_data.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvex_core::session::connection {
namespace {

using namespace std::string_literals;

TEST(OutboundDataCommand, WritesTheLineInNetworkVirtualTerminalForm) {
    struct Case {
        std::string name;
        std::string line;
        std::string bytes;
    };
    // A lone CR gains a NUL, while CR LF stays as it is. The `s` suffix keeps text after a NUL in
    // the expected bytes, and the split literals stop `\xFF` from taking in the "b" after it.
    const Case kCases[] = {
        {"plain", "look", "look\r\n"},
        {"empty", "", "\r\n"},
        {"IAC doubled",
         "a\xFF"
         "b",
         "a\xFF\xFF"
         "b\r\n"s},
        {"bare CR", "a\rb", "a\r\0b\r\n"s},
        {"trailing CR", "a\r", "a\r\0\r\n"s},
        {"leading CRs", "\r\rx", "\r\0\r\0x\r\n"s},
        {"CR LF kept", "a\r\nb", "a\r\nb\r\n"},
        {"CR before IAC", "\r\xFF", "\r\0\xFF\xFF\r\n"s},
        {"bare LF kept", "a\nb", "a\nb\r\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const OutboundData data = OutboundData::command(c.line);
        EXPECT_EQ(data.kind, OutboundData::Kind::Text);
        EXPECT_EQ(*data.bytes, c.bytes);
    }
}

} // namespace
} // namespace tarvex_core::session::connection
