#include "session/connection/limits.hpp"
#include "session/connection/telnet.hpp"
#include "session/connection/vt_parser.hpp"
#include "session/runtime/joined_reports.hpp"
#include "session/styled_line_printers.hpp"
#include "testing/log_transcript.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_core::session::connection {
namespace {

// What must not depend on how the received bytes were cut: the whole lines, every other
// report of the telnet machine in order, and its answers.
struct Outcome {
    std::vector<StyledLine> lines;
    std::vector<std::size_t> messages;
    std::string replies;
};

Outcome receive(const std::vector<std::string_view>& chunks, bool raw_capture) {
    Outcome outcome;
    runtime::ReceivedLineJoiner joiner;
    const ProtocolEventSink sink = [&outcome, &joiner](ProtocolEvent report) {
        std::vector<runtime::JoinedProtocolEvent> joined;
        runtime::join_report(joiner, std::move(report), joined);
        for (const runtime::JoinedProtocolEvent& event : joined) {
            if (const auto* line = std::get_if<ReceivedLine>(&event)) {
                outcome.lines.push_back(*line->line);
            } else if (!std::holds_alternative<PartialLine>(event) &&
                       !std::holds_alternative<EndPartialLine>(event) &&
                       !std::holds_alternative<FlushOutput>(event)) {
                outcome.messages.push_back(event.index());
            }
        }
    };
    TelnetState telnet(sink);
    VtProcessor vt(sink, std::make_shared<std::atomic<bool>>(raw_capture));
    for (const std::string_view chunk : chunks) {
        telnet.receive(chunk, vt, outcome.replies);
        vt.end_of_chunk();
    }
    return outcome;
}

// Game-like bytes with the pieces the bulk scans must stop at, or carry across a cut: long
// plain runs, characters of every length and broken ones, SGR lists in both spellings (one
// too long for the direct reading), OSC 8 links ended by BEL or ST, other sequences, line
// controls, C1 controls and telnet commands.
std::string random_stream(std::mt19937& random, std::size_t pieces) {
    const std::string kPieces[] = {
        "The goblin hits you with a rusty blade ",
        "abcdefghijklmnopqrstuvwxyz0123456789",
        "x",
        " ",
        "caf\xC3\xA9",
        "\xE2\x80\x94",
        "\xF0\x9F\x97\xA1",
        "\xE6\x9D\xB1\xE4\xBA\xAC",
        "\xC3",
        "\xE2\x80",
        "\xFF",
        "\xC0\xAF",
        "\xED\xA0\x80",
        "\xC2\x85",
        "\x7F",
        "\r\n",
        "\n",
        "\r",
        "\t",
        "\x07",
        "\x1B[0m",
        "\x1B[m",
        "\x1B[1;31m",
        "\x1B[38;5;208m",
        "\x1B[38;2;10;20;30m\x1B[48;2;1;2;3m",
        "\x1B[38:2::10:20:30m",
        "\x1B[;1;;m",
        "\x1B[99999999m",
        "\x1B[0;1;2;3;4;5;6;7;0;1;2;3;4;5;6;7;0;1;2;3;4;5;6;7;0;1;2;3;4;5;6;7;31;1m",
        "\x1B[?25h",
        "\x1B[2 q",
        "\x1B[3",
        "\x1B[31\x18",
        "\x1B(B",
        "\x1B",
        "\x1B]8;;send:look%20north\x1B\\north\x1B]8;;\x1B\\",
        "\x1B]8;;https://example.test/help\x07help\x1B]8;;\x07",
        "\x1B]8;id=1;http://a;b\x07",
        "\x1B]8;;https://example.test/a;b;c\x07",
        "\x1B]0;title\x07",
        "\x1BP1$r0m\x1B\\",
        "\xFF\xF9",
        "\xFF\xEF",
        "\xFF\xFF",
        "\xFF\xFB\xC9",
        "\xFF\xFA\xC9"
        "Char.Vitals {\"hp\":100}\xFF\xF0",
        "\xFF\xFB\x01",
        "\xFF\xFC\x01",
    };
    std::string stream;
    for (std::size_t i = 0; i < pieces; ++i)
        stream += kPieces[random() % std::size(kPieces)];
    return stream;
}

std::vector<std::string_view> cut_at_random(std::string_view bytes, std::mt19937& random) {
    std::vector<std::string_view> chunks;
    while (!bytes.empty()) {
        const std::size_t size = std::min<std::size_t>(bytes.size(), 1 + random() % 97);
        chunks.push_back(bytes.substr(0, size));
        bytes.remove_prefix(size);
    }
    return chunks;
}

std::vector<std::string_view> byte_by_byte(std::string_view bytes) {
    std::vector<std::string_view> chunks;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        chunks.push_back(bytes.substr(i, 1));
    return chunks;
}

void expect_same(const Outcome& actual, const Outcome& expected) {
    ASSERT_EQ(actual.lines.size(), expected.lines.size());
    for (std::size_t i = 0; i < actual.lines.size(); ++i)
        ASSERT_EQ(actual.lines[i], expected.lines[i]) << "line " << i;
    EXPECT_EQ(actual.messages, expected.messages);
    EXPECT_EQ(actual.replies, expected.replies);
}

// Whole chunks take the bulk paths; one byte at a time, every sequence and character goes
// through the parser's state machine. Both, and random cuts between, give the same lines.
TEST(ReceivePath, BulkScansAgreeWithTheByteByByteMachine) {
    std::mt19937 random(20261219);
    std::size_t lines = 0;
    struct WidestChecksAfter {
        ~WidestChecksAfter() { vt_limit_text_checks(VtTextChecks::Widest); }
    } restore;
    constexpr VtTextChecks kChecks[] = {VtTextChecks::Widest, VtTextChecks::Ssse3,
                                        VtTextChecks::Bytewise};
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // Each instruction set of the text checks this machine has, in turn.
        vt_limit_text_checks(kChecks[round % 3]);
        const bool raw_capture = round % 4 == 0;
        const std::string stream = random_stream(random, 40 + random() % 200);
        const Outcome per_byte = receive(byte_by_byte(stream), raw_capture);
        lines += per_byte.lines.size();
        expect_same(receive({stream}, raw_capture), per_byte);
        expect_same(receive(cut_at_random(stream, random), raw_capture), per_byte);
    }
    // An unended subnegotiation or string swallows the rest of its stream, but not of most.
    EXPECT_GT(lines, 500u);
}

// Receiving `chunks` gives these lines, no other report, and this many warnings in the log.
void expect_lines_and_warnings(const std::vector<std::string_view>& chunks,
                               const std::vector<std::string>& expected_lines,
                               std::size_t expected_warnings) {
    const std::vector<std::string> transcript =
        tarvex_testing::transcript_of([&](tarvex_testing::Transcript& notes) {
            const Outcome outcome = receive(chunks, false);
            for (const StyledLine& line : outcome.lines)
                notes.note("line:" + line.text);
            for (const std::size_t message : outcome.messages)
                notes.note("message:" + std::to_string(message));
        });
    std::vector<std::string> lines;
    std::size_t warnings = 0;
    for (const std::string& entry : transcript) {
        if (entry.starts_with("line:")) lines.push_back(entry.substr(5));
        EXPECT_FALSE(entry.starts_with("message:")) << entry;
        if (entry.starts_with("WARN ")) ++warnings;
    }
    EXPECT_EQ(lines, expected_lines);
    EXPECT_EQ(warnings, expected_warnings);
}

// What a server that ends nothing, or sends too much, can do: each piece loses itself whole,
// never the lines after it, however the bytes come, and says so in the log at most once.
TEST(ReceivePath, HostileInputLosesOnlyItself) {
    struct Case {
        std::string name;
        std::string bytes;
        std::vector<std::string> lines;
        std::size_t warnings;
    };
    const std::string nameless_gmcp = "\xFF\xFA\xC9{\"a\":1}\xFF\xF0";
    const Case kCases[] = {
        {"unterminated osc 8",
         "Exits: \x1B]8;;F24 north\r\nF24 south\r\nF25 west\r\n",
         {"Exits: ", "F24 south", "F25 west"},
         0},
        {"unterminated osc 8 cut between reads",
         "Exits: \x1B]8;;F24 north",
         {"Exits: ", "F24 south"},
         0},
        {"unterminated dcs",
         "\x1BPq#0;2;0;0;0#0!20~\r\nAfter the picture\r\n",
         {"", "After the picture"},
         0},
        {"megabyte osc 8 link",
         "Exits: \x1B]8;;https://x.test/" + std::string(1024 * 1024, 'c') + "\x07north\r\nnext\r\n",
         {"Exits: north", "next"},
         0},
        {"osc just past the string limit",
         "\x1B]0;" + std::string(kMaxControlStringBytes - 1, 't') + "\x07\r\nnext\r\n",
         {"", "next"},
         0},
        {"nameless gmcp frame", nameless_gmcp + "HP 100\r\n", {"HP 100"}, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string stream = c.bytes;
        // The second read of a cut case carries the line end and the next line.
        if (!c.bytes.ends_with("\n")) stream += "\r\nF24 south\r\n";
        std::vector<std::string_view> reads{std::string_view(stream).substr(0, c.bytes.size())};
        if (stream.size() > c.bytes.size())
            reads.push_back(std::string_view(stream).substr(c.bytes.size()));
        for (const std::vector<std::string_view>& chunks : {reads, byte_by_byte(stream)}) {
            SCOPED_TRACE(chunks.size() == reads.size() ? "as read" : "byte by byte");
            expect_lines_and_warnings(chunks, c.lines, c.warnings);
        }
    }
}

} // namespace
} // namespace tarvex_core::session::connection
