#include "session/connection/subnegotiation_writers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_core::session::connection {
namespace {

using namespace std::string_literals;

TEST(SubnegotiationWriters, FrameTheirPayloadsByteForByte) {
    struct Case {
        std::string name;
        std::string written;
        std::string expected;
    };
    const auto written = [](auto write) {
        std::string buffer = "before";
        write(buffer);
        return buffer.substr(6);
    };
    constexpr std::string_view kReportable[] = {"REPORTABLE_VARIABLES"};
    constexpr std::string_view kRoom[] = {"ROOM", "\x01"};
    const Case kCases[] = {
        {"255 doubled, 240 kept",
         written([](std::string& b) { telnet_write_subnegotiation(201, "a\xFF\xF0z", b); }),
         "\xFF\xFA\xC9"
         "a\xFF\xFF\xF0z\xFF\xF0"s},
        {"empty payload", written([](std::string& b) { telnet_write_subnegotiation(70, "", b); }),
         "\xFF\xFA\x46\xFF\xF0"s},
        {"gmcp without data",
         written([](std::string& b) { gmcp_send_message("Core.Ping", std::nullopt, b); }),
         "\xFF\xFA\xC9"
         "Core.Ping\xFF\xF0"s},
        {"gmcp with empty data",
         written([](std::string& b) { gmcp_send_message("Core.Ping", "", b); }),
         "\xFF\xFA\xC9"
         "Core.Ping \xFF\xF0"s},
        {"gmcp with data",
         written([](std::string& b) { gmcp_send_message("Char.Login", R"({"n":"\u00ff"})", b); }),
         "\xFF\xFA\xC9"
         "Char.Login {\"n\":\"\\u00ff\"}\xFF\xF0"s},
        {"msdp list", written([&](std::string& b) { msdp_write_command("LIST", kReportable, b); }),
         "\xFF\xFA\x45\x01LIST\x02REPORTABLE_VARIABLES\xFF\xF0"s},
        {"msdp without values", written([](std::string& b) { msdp_write_command("SEND", {}, b); }),
         "\xFF\xFA\x45\x01SEND\xFF\xF0"s},
        {"msdp control bytes as given",
         written([&](std::string& b) { msdp_write_command("REPORT", kRoom, b); }),
         "\xFF\xFA\x45\x01REPORT\x02ROOM\x02\x01\xFF\xF0"s},
        {"telnet data doubles iac", written([](std::string& b) {
             telnet_write_data("\xFF"
                               "a\xFF\xFF",
                               b);
         }),
         "\xFF\xFF"
         "a\xFF\xFF\xFF\xFF"s},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.written, c.expected);
    }
}

TEST(SubnegotiationWriters, KeepFramesInCallOrder) {
    std::string buffer;
    gmcp_send_message("A", "1", buffer);
    constexpr std::string_view kValues[] = {"x"};
    msdp_write_command("B", kValues, buffer);
    gmcp_send_message("C", std::nullopt, buffer);
    EXPECT_EQ(buffer, "\xFF\xFA\xC9"
                      "A 1\xFF\xF0\xFF\xFA\x45\x01"
                      "B\x02x\xFF\xF0\xFF\xFA\xC9"
                      "C\xFF\xF0"s);
}

} // namespace
} // namespace tarvex_core::session::connection
