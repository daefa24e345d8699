#include "session/connection/telnet.hpp"

#include "build/build_info.hpp"
#include "session/connection/limits.hpp"
#include "session/runtime/joined_reports.hpp"
#include "terminal_text/utf8_text.hpp"
#include "testing/log_transcript.hpp"
#include "variant/overloaded.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tarvex_core::session::connection {

using tarvex_platform::text::is_valid_utf8;
namespace {

using namespace std::string_literals;

using tarvex_platform::variant::Overloaded;

const std::string kIacS = "\xFF";
const std::string kWillS = "\xFF\xFB";
const std::string kWontS = "\xFF\xFC";
const std::string kDoS = "\xFF\xFD";
const std::string kDontS = "\xFF\xFE";
const std::string kSbS = "\xFF\xFA";
const std::string kSeS = "\xFF\xF0";

std::string byte(int value) { return std::string(1, static_cast<char>(value)); }

std::string gmcp_frame(std::string_view payload) {
    return kSbS + byte(201) + std::string(payload) + kSeS;
}

std::string gmcp_handshake() {
    return gmcp_frame(R"(Core.Hello {"client":"tarvex","version":")" +
                      std::string(tarvex_records::build::version()) + R"("})") +
           gmcp_frame(R"(Core.Supports.Set ["Char 1","Char.Skills 1","Char.Items 1","Room 1"])");
}

std::string msdp_handshake() {
    return kSbS + "\x45\x01LIST\x02REPORTABLE_VARIABLES" + kSeS + kSbS +
           "\x45\x01REPORT\x02ROOM\x02ROOM_VNUM\x02ROOM_NAME\x02ROOM_EXITS\x02ROOM_TERRAIN"
           "\x02"
           "AREA_NAME" +
           kSeS;
}

// The time the connections below read; it moves only when a test moves it.
WarningThrottle::Clock::time_point fake_now{};
WarningThrottle::Clock::time_point read_fake_now() { return fake_now; }

// A telnet machine and VT processor as a connection uses them, with everything recorded.
struct TelnetHarness {
    std::vector<std::string> events;
    std::vector<runtime::JoinedProtocolEvent> raw_events;
    std::string replies;
    runtime::ReceivedLineJoiner joiner;
    ProtocolEventSink sink = [this](ProtocolEvent event) {
        const std::size_t first = raw_events.size();
        runtime::join_report(joiner, std::move(event), raw_events);
        for (std::size_t at = first; at < raw_events.size(); ++at)
            events.push_back(describe(raw_events[at]));
    };
    TelnetState telnet{sink, read_fake_now};
    VtProcessor vt{sink, std::make_shared<std::atomic<bool>>(false)};

    void receive(std::string_view chunk) { telnet.receive(chunk, vt, replies); }

    static std::string describe(const runtime::JoinedProtocolEvent& event) {
        return std::visit(Overloaded{
                              [](const ReceivedLine& e) { return "line:" + e.line->text; },
                              [](const PartialLine& e) { return "partial:" + e.line->text; },
                              [](const EndPartialLine&) { return "end-partial"s; },
                              [](const FlushOutput&) { return "flush"s; },
                              [](const GmcpReceived& e) {
                                  return "gmcp:" + e.name.str() +
                                         (e.data ? "|" + e.data->str() : "");
                              },
                              [](const MsdpReceived& e) { return "msdp:" + *e.payload; },
                              [](const GmcpEnabled&) { return "gmcp-on"s; },
                              [](const GmcpDisabled&) { return "gmcp-off"s; },
                              [](const MsdpEnabled&) { return "msdp-on"s; },
                              [](const MsdpDisabled&) { return "msdp-off"s; },
                              [](const PasswordModeStarted&) { return "password-on"s; },
                              [](const PasswordModeEnded&) { return "password-off"s; },
                          },
                          event);
    }
};

TEST(TelnetState, AnswersNegotiationAsAClientThatNeverStartsOne) {
    struct Case {
        std::string name;
        std::string server;
        std::string replies;
        std::vector<std::string> events;
    };
    const Case kCases[] = {
        {"gmcp accepted once",
         kWillS + byte(201) + kWillS + byte(201),
         kDoS + byte(201) + gmcp_handshake(),
         {"gmcp-on"}},
        {"gmcp off",
         kWillS + byte(201) + kWontS + byte(201) + kWontS + byte(201),
         kDoS + byte(201) + gmcp_handshake() + kDontS + byte(201),
         {"gmcp-on", "gmcp-off"}},
        {"msdp accepted", kWillS + byte(69), kDoS + byte(69) + msdp_handshake(), {"msdp-on"}},
        {"msdp off",
         kWillS + byte(69) + kWontS + byte(69),
         kDoS + byte(69) + msdp_handshake() + kDontS + byte(69),
         {"msdp-on", "msdp-off"}},
        {"wont msdp while off", kWontS + byte(69), "", {}},
        {"echo is password mode",
         kWillS + byte(1) + kWontS + byte(1),
         kDoS + byte(1) + kDontS + byte(1),
         {"password-on", "password-off"}},
        {"eor and mssp accepted quietly",
         kWillS + byte(25) + kWillS + byte(70),
         kDoS + byte(25) + kDoS + byte(70),
         {}},
        {"other offers refused every time",
         kWillS + byte(31) + kWillS + byte(31),
         kDontS + byte(31) + kDontS + byte(31),
         {}},
        {"terminal type and window size refused",
         kDoS + byte(24) + kDoS + byte(31),
         kWontS + byte(24) + kWontS + byte(31),
         {}},
        {"sga performed and stopped once",
         kDoS + byte(3) + kDoS + byte(3) + kDontS + byte(3) + kDontS + byte(3),
         kWillS + byte(3) + kWontS + byte(3),
         {}},
        {"eor performed", kDoS + byte(25), kWillS + byte(25), {}},
        {"dont while off", kDontS + byte(24), "", {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TelnetHarness h;
        h.receive(c.server);
        EXPECT_EQ(h.replies, c.replies);
        EXPECT_EQ(h.events, c.events);
    }
}

TEST(TelnetState, ReportsGmcpOnBeforeItsHandshakeIsWritten) {
    TelnetHarness h;
    h.receive(kWillS + byte(201));
    ASSERT_EQ(h.events, std::vector<std::string>{"gmcp-on"});
    EXPECT_TRUE(h.telnet.is_remote_enabled(201));
    EXPECT_FALSE(h.telnet.is_remote_enabled(69));
}

TEST(TelnetState, SplitsGmcpMessagesIntoNameAndData) {
    struct Case {
        std::string payload;
        std::vector<std::string> events;
        std::string replies;
    };
    const Case kCases[] = {
        {"Char.Vitals  {\"hp\":1} ", {"gmcp:Char.Vitals|{\"hp\":1}"}, ""},
        {"Room.Info ", {"gmcp:Room.Info"}, ""},
        {"Room.Info", {"gmcp:Room.Info"}, ""},
        {"\tRoom.Info\t\xC2\xA0 x \r\n", {"gmcp:Room.Info|x"}, ""},
        {" Char.Vitals {}", {}, ""},
        {"", {}, ""},
        {"core.PING", {"gmcp:core.PING"}, gmcp_frame("Core.Ping")},
        {"Core.Ping {}", {"gmcp:Core.Ping|{}"}, gmcp_frame("Core.Ping")},
        {"Bad.Name \"caf\xC3\"", {"gmcp:Bad.Name|\"caf\xEF\xBF\xBD\""}, ""},
        {"IRE.Rift_2.Change-x 1", {"gmcp:IRE.Rift_2.Change-x|1"}, ""},
        // Frames without a package name are dropped, pings among them unanswered.
        {"{\"a\":1}", {}, ""},
        {"{\"a\": 1}", {}, ""},
        {"Ping", {}, ""},
        {"Char..Vitals {}", {}, ""},
        {".Char {}", {}, ""},
        {"Char. {}", {}, ""},
        {"Bad\xFF.Name 1", {}, ""},
        {"Core.Ping{} 1", {}, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.payload);
        TelnetHarness h;
        std::string escaped;
        for (const char ch : c.payload) {
            escaped += ch;
            if (ch == '\xFF') escaped += ch;
        }
        h.receive(gmcp_frame(escaped));
        EXPECT_EQ(h.events, c.events);
        EXPECT_EQ(h.replies, c.replies);
    }
}

// Every ping reaches the runtime; the answers keep to one a window, whatever the pace.
TEST(TelnetState, AnswersCorePingAtMostOncePerWindow) {
    using std::chrono::milliseconds;
    struct Case {
        std::string name;
        milliseconds interval;
        int pings;
        int answers;
    };
    const Case kCases[] = {
        {"a storm of a ping every 100 ms for 12 s", milliseconds(100), 120, 2},
        {"a ping every 10 s", TelnetState::kCorePingAnswerInterval, 5, 5},
        {"a ping just inside the window", TelnetState::kCorePingAnswerInterval - milliseconds(1), 4,
         2},
        {"a burst in one moment", milliseconds(0), 50, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TelnetHarness h;
        for (int ping = 0; ping < c.pings; ++ping) {
            h.receive(gmcp_frame(ping % 2 == 0 ? "Core.Ping" : "core.ping {}"));
            fake_now += c.interval;
        }
        const std::string answer = gmcp_frame("Core.Ping");
        int answers = 0;
        for (std::size_t at = h.replies.find(answer); at != std::string::npos;
             at = h.replies.find(answer, at + answer.size()))
            ++answers;
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(h.replies.size(), answer.size() * static_cast<std::size_t>(answers));
        EXPECT_EQ(std::count_if(h.events.begin(), h.events.end(),
                                [](const std::string& e) {
                                    return e.starts_with("gmcp:Core.Ping") ||
                                           e.starts_with("gmcp:core.ping");
                                }),
                  c.pings);
    }
}

TEST(TelnetState, PassesMsdpPayloadsUnchanged) {
    TelnetHarness h;
    h.receive(kSbS + "\x45\x01VAR\x02\xFF\xFF\x03" + kSeS + kSbS + "\x46\x01NAME" + kSeS);
    EXPECT_EQ(h.events, std::vector<std::string>{"msdp:\x01VAR\x02\xFF\x03"});
}

TEST(TelnetState, SeparatesDataFromCommands) {
    struct Case {
        std::string name;
        std::string input;
        std::vector<std::string> events;
    };
    const Case kCases[] = {
        {"escaped iac is one data byte",
         "a" + kIacS + kIacS + "b\n",
         {"line:a\xEF\xBF\xBD"
          "b"}},
        {"ga marks a prompt", "HP> " + kIacS + "\xF9" + "ok\n", {"partial:HP> ", "line:ok"}},
        {"eor marks a prompt", "HP> " + kIacS + "\xEF", {"partial:HP> "}},
        {"other commands are dropped",
         "a" + kIacS + "\xF1" + kIacS + "\xF6" + kIacS + "\x10" + "b\n",
         {"line:ab"}},
        {"unterminated subnegotiation is abandoned at a prompt mark",
         "go" + kSbS + byte(201) + "Core.Ping" + kIacS + "\xF9" + "on\n",
         {"partial:go", "line:on"}},
        {"other options' subnegotiations are ignored",
         "x" + kSbS + byte(24) + "\x01" + kSeS + "y\n",
         {"line:xy"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TelnetHarness h;
        h.receive(c.input);
        EXPECT_EQ(h.events, c.events);
        EXPECT_EQ(h.replies, "");
    }
}

TEST(TelnetState, ResultsDoNotDependOnWhereChunksEnd) {
    const std::string stream = "Hello\r\n" + kWillS + byte(201) + "x" + kIacS + kIacS +
                               gmcp_frame("Char.Vitals {\"hp\":\xFF\xFF}") + "y\n" +
                               gmcp_frame("Core.Ping") + kWillS + byte(69) + kSbS +
                               "\x45\x01ROOM\x02\x03\x01VNUM\x02" + "1\x04" + kSeS + "HP> " +
                               kIacS + "\xF9";
    TelnetHarness whole;
    whole.receive(stream);
    for (std::size_t cut = 1; cut < stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        TelnetHarness split;
        split.receive(std::string_view(stream).substr(0, cut));
        split.receive(std::string_view(stream).substr(cut));
        ASSERT_EQ(split.events, whole.events);
        ASSERT_EQ(split.replies, whole.replies);
    }
    EXPECT_EQ(whole.events, (std::vector<std::string>{
                                "line:Hello", "gmcp-on", "gmcp:Char.Vitals|{\"hp\":\xEF\xBF\xBD}",
                                "line:x\xEF\xBF\xBDy", "gmcp:Core.Ping", "msdp-on",
                                "msdp:\x01ROOM\x02\x03\x01VNUM\x02"
                                "1\x04",
                                "partial:HP> "}));
}

TEST(TelnetState, DiscardsASubnegotiationOverTheCap) {
    struct Case {
        std::string name;
        std::string payload;
        bool delivered;
    };
    const std::string at_cap(kMaxSubnegotiationBytes - 1, 'a');
    const Case kCases[] = {
        {"exactly at the cap", "x" + at_cap, true},
        {"one byte over", "xx" + at_cap, false},
        {"escaped byte reaching the cap", at_cap + kIacS + kIacS, true},
        {"escaped byte over the cap", "x" + at_cap + kIacS + kIacS, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TelnetHarness h;
        h.receive(kSbS + byte(69) + c.payload + kSeS + "after\n");
        const std::size_t msdp_events = static_cast<std::size_t>(
            std::count_if(h.events.begin(), h.events.end(),
                          [](const std::string& e) { return e.starts_with("msdp:"); }));
        EXPECT_EQ(msdp_events, c.delivered ? 1u : 0u);
        EXPECT_EQ(h.events.back(), "line:after");
    }
}

TEST(TelnetState, DiscardedSubnegotiationEndsAtAnotherCommand) {
    TelnetHarness h;
    h.receive(kSbS + byte(201) + std::string(kMaxSubnegotiationBytes + 10, 'a') + kIacS + kIacS +
              "b" + kIacS + "\xF9" + "ok\n");
    EXPECT_EQ(h.events, std::vector<std::string>{"line:ok"});
}

TEST(TelnetState, ANegotiationFloodLogsOneBurstOfDebugLinesThenTheirCount) {
    const std::vector<std::string> lines =
        tarvex_testing::transcript_of([](tarvex_testing::Transcript&) {
            const ProtocolEventSink ignore = [](ProtocolEvent) {};
            VtProcessor vt{ignore, std::make_shared<std::atomic<bool>>(false)};
            std::string replies;
            TelnetState flooded{ignore, read_fake_now};
            for (int toggle = 0; toggle < 10'000; ++toggle)
                flooded.receive(kWillS + byte(1) + kWontS + byte(1), vt, replies);
            flooded.receive(kSbS + byte(69) + std::string(kMaxSubnegotiationBytes + 1, 'a') + kSeS,
                            vt, replies);
            TelnetState other{ignore, read_fake_now};
            other.receive(kWillS + byte(25), vt, replies);
            fake_now += WarningThrottle::kWindow;
            flooded.receive(kWillS + byte(1), vt, replies);
        });
    const std::string telnet = " tarvex_core::session::connection::telnet: ";
    std::vector<std::string> telnet_lines;
    for (const std::string& line : lines) {
        if (line.find(telnet) != std::string::npos) telnet_lines.push_back(line);
    }
    const std::string will_echo = "DEBUG" + telnet + "server negotiates command 251 option 1";
    const std::string wont_echo = "DEBUG" + telnet + "server negotiates command 252 option 1";
    const std::string echo_on = "DEBUG" + telnet + "telnet option 1 turned on";
    const std::string echo_off = "DEBUG" + telnet + "telnet option 1 turned off";
    EXPECT_EQ(telnet_lines,
              (std::vector<std::string>{
                  will_echo, echo_on, wont_echo, echo_off, will_echo, echo_on, wont_echo, echo_off,
                  will_echo, echo_on,
                  // Warnings have a budget of their own, and so has every other connection.
                  "WARN" + telnet +
                      "Telnet subnegotiation for option 69 exceeds the 262144 byte cap; "
                      "discarding it",
                  "DEBUG" + telnet + "server negotiates command 251 option 25",
                  "DEBUG" + telnet + "telnet option 25 turned on",
                  // 20,000 negotiations of two lines each, less the ten let through.
                  will_echo + " (39990 similar telnet debug lines suppressed)", echo_on}));
}

// Random bytes with many IACs never crash the machine nor give invalid text.
TEST(TelnetState, RandomInputIsHandledSafely) {
    std::mt19937 random(11);
    const std::string pieces[] = {kIacS,  "\xFA", "\xF0", "\xFB",  "\xFD", "\xC9",     "\x45",
                                  "\xF9", "a",    "\n",   "\x1B[", "1",    "m",        "\x01",
                                  " ",    "\xFE", "\xFC", "\x03",  "\xEF", "Core.Ping"};
    TelnetHarness h;
    for (int step = 0; step < 50000; ++step) {
        std::string chunk;
        const int length = static_cast<int>(random() % 8);
        for (int i = 0; i < length; ++i)
            chunk += pieces[random() % std::size(pieces)];
        h.receive(chunk);
        if (random() % 8 == 0) h.vt.end_of_chunk();
    }
    for (const runtime::JoinedProtocolEvent& event : h.raw_events) {
        if (const auto* line = std::get_if<ReceivedLine>(&event)) {
            ASSERT_TRUE(is_valid_utf8(line->line->text));
        }
        if (const auto* gmcp = std::get_if<GmcpReceived>(&event)) {
            ASSERT_FALSE(gmcp->name.empty());
            ASSERT_TRUE(is_valid_utf8(gmcp->name.view()));
        }
    }
    EXPECT_FALSE(h.raw_events.empty());
}

} // namespace
} // namespace tarvex_core::session::connection
