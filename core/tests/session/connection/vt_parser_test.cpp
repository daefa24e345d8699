#include "session/connection/vt_parser.hpp"

#include "session/connection/limits.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_core::session::connection {
namespace {

// Records what the parser reports as short text tokens; consecutive prints are merged, so
// the tokens do not depend on how the parser splits printable runs.
class Recorder final : public VtHandler {
public:
    std::vector<std::string> tokens;

    void print(std::string_view text) override {
        if (!tokens.empty() && tokens.back().starts_with("print:")) {
            tokens.back() += text;
            return;
        }
        tokens.push_back("print:" + std::string(text));
    }
    void execute(std::uint8_t control) override {
        tokens.push_back(fmt::format("exec:{:02x}", control));
    }
    void csi_dispatch(std::span<const CsiItem> items, Truncation truncation,
                      std::string_view intermediates, std::uint8_t final_byte) override {
        std::string text = "csi:";
        for (const CsiItem& item : items) {
            switch (item.kind) {
            case CsiItemKind::Value:
                text += std::to_string(item.value);
                break;
            case CsiItemKind::Separator:
            case CsiItemKind::SubSeparator:
            case CsiItemKind::Marker:
                text += static_cast<char>(item.value);
                break;
            }
        }
        if (!intermediates.empty()) text += "|" + std::string(intermediates);
        text += "|" + std::string(1, static_cast<char>(final_byte));
        if (truncation == Truncation::Truncated) text += "|truncated";
        tokens.push_back(text);
    }
    void osc_dispatch(std::span<const std::string_view> parts, Truncation truncation) override {
        std::string text = "osc:";
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i > 0) text += "|";
            text += parts[i].size() > 40 ? fmt::format("<{} bytes>", parts[i].size())
                                         : std::string(parts[i]);
        }
        if (truncation == Truncation::Truncated) text += "|truncated";
        tokens.push_back(text);
    }
    void esc_dispatch(std::string_view intermediates, std::uint8_t final_byte) override {
        tokens.push_back("esc:" + std::string(intermediates) +
                         std::string(1, static_cast<char>(final_byte)));
    }
};

std::vector<std::string> tokens_of_whole(std::string_view input) {
    Recorder recorder;
    VtParser parser(recorder);
    parser.feed(input);
    return recorder.tokens;
}

std::vector<std::string> tokens_byte_by_byte(std::string_view input) {
    Recorder recorder;
    VtParser parser(recorder);
    for (std::size_t i = 0; i < input.size(); ++i)
        parser.feed(input.substr(i, 1));
    return recorder.tokens;
}

struct Case {
    std::string name;
    std::string input;
    std::vector<std::string> tokens;
};

TEST(VtParser, EmitsTheExpectedTokensHoweverTheInputIsSplit) {
    const std::string many_params = [] {
        std::string text = "\x1B[";
        for (int i = 0; i < 200; ++i)
            text += "1;";
        return text + "m";
    }();
    const auto sgr_list = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += (i > 0 ? ";" : "") + std::to_string(i % 3 == 0 ? 1 : 30 + i % 8);
        return text;
    };
    const std::string huge_osc = "\x1B]8;;http://" + std::string(20000, 'a') + "\x07";
    // "0;" and the a's fill the string to its limit exactly.
    const std::string osc_at_limit = "\x1B]0;" + std::string(kMaxControlStringBytes - 2, 'a');
    const Case kCases[] = {
        {"plain text", "abc", {"print:abc"}},
        {"sgr between text", "a\x1B[31mb", {"print:a", "csi:31|m", "print:b"}},
        {"no parameters", "\x1B[m", {"csi:|m"}},
        {"colon sub-parameters", "\x1B[38:2::10:20:30m", {"csi:38:2::10:20:30|m"}},
        {"semicolon true colour", "\x1B[38;2;1;2;3m", {"csi:38;2;1;2;3|m"}},
        {"private marker", "\x1B[?25h", {"csi:?25|h"}},
        {"marker before sgr", "\x1B[>4;2m", {"csi:>4;2|m"}},
        {"intermediate byte", "\x1B[2 q", {"csi:2| |q"}},
        {"parameter after intermediate is skipped", "\x1B[ 1mx", {"print:x"}},
        {"value saturates", "\x1B[99999999m", {"csi:65535|m"}},
        {"too many parameters",
         many_params,
         {"csi:" +
          [] {
              std::string items;
              for (int i = 0; i < 128; ++i)
                  items += "1;";
              return items;
          }() +
          "|m|truncated"}},
        {"empty sgr values", "\x1B[;1;;m", {"csi:;1;;|m"}},
        {"sgr list at the direct limit",
         "\x1B[" + sgr_list(32) + "m",
         {"csi:" + sgr_list(32) + "|m"}},
        {"sgr list past the direct limit",
         "\x1B[" + sgr_list(33) + "m",
         {"csi:" + sgr_list(33) + "|m"}},
        {"controls inside csi run", "\x1B[3\n1m", {"exec:0a", "csi:31|m"}},
        {"can cancels csi", "\x1B[31\x18m", {"exec:18", "print:m"}},
        {"esc restarts a sequence", "\x1B[31\x1B[32m", {"csi:32|m"}},
        {"line controls", "\r\n\t\x07", {"exec:0d", "exec:0a", "exec:09", "exec:07"}},
        {"del is ignored",
         "a\x7F"
         "b",
         {"print:ab"}},
        {"osc with bel", "\x1B]0;title\x07", {"osc:0|title"}},
        {"osc 8 with st", "\x1B]8;id=1;http://x\x1B\\", {"osc:8|id=1|http://x", "esc:\\"}},
        {"osc keeps utf8 and later semicolons",
         "\x1B]8;;send:a;b\xC3\xA9\x07",
         {"osc:8||send:a|b\xC3\xA9"}},
        {"oversized osc is flagged", huge_osc, {"osc:8||<16381 bytes>|truncated"}},
        {"dcs is skipped", "\x1BP1$r0m\x1B\\x", {"esc:\\", "print:x"}},
        {"line feed ends an unterminated osc unprocessed",
         "\x1B]8;;F24 north\r\nF24 ok\r\n",
         {"exec:0a", "print:F24 ok", "exec:0d", "exec:0a"}},
        {"line feed ends an unterminated dcs", "\x1BP1$r\nok", {"exec:0a", "print:ok"}},
        {"line feed ends an unterminated apc", "\x1B_x\x07y\nok", {"exec:0a", "print:ok"}},
        {"osc at the string limit is kept",
         osc_at_limit + "\x07",
         {"osc:0|<16382 bytes>|truncated"}},
        {"osc past the string limit is dropped up to its end",
         osc_at_limit + "bc\x07"
                        "after",
         {"print:after"}},
        {"dcs past the string limit is dropped up to its end",
         "\x1BP" + std::string(kMaxControlStringBytes, 'q') + "ok\x1B\\x",
         {"esc:\\", "print:x"}},
        {"megabyte osc 8 link is dropped whole",
         "\x1B]8;;https://x.test/" + std::string(1024 * 1024, 'c') + "\x1B\\after",
         {"esc:\\", "print:after"}},
        {"line feed ends a string past the limit",
         osc_at_limit + "bc\nok",
         {"exec:0a", "print:ok"}},
        {"apc is skipped", "\x1B_hidden\x07text\x1B\\", {"esc:\\"}},
        {"charset designation", "\x1B(Bok", {"esc:(B", "print:ok"}},
        {"utf8 text",
         "h\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         {"print:h\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"}},
        {"invalid byte",
         "a\xFF"
         "b",
         {"print:a\xEF\xBF\xBD"
          "b"}},
        {"surrogate and overlong forms",
         "\xED\xA0\x80|\xC0\xAF",
         {"print:\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD"}},
        {"cut character before an escape", "\xE2\x82\x1B[m", {"print:\xEF\xBF\xBD", "csi:|m"}},
        {"cut character before text", "\xE2\x82x", {"print:\xEF\xBF\xBDx"}},
        {"long runs with a control, del and utf8 at word offsets",
         "abcdefgh\x7Fijklmnop\x01qrstuvwxyz012345\xC3\xA9"
         "6789ABCDEFGH",
         {"print:abcdefghijklmnop", "exec:01",
          "print:qrstuvwxyz012345\xC3\xA9"
          "6789ABCDEFGH"}},
        {"c1 controls are dropped", "\xC2\x85x\xC2\x9B", {"print:x"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tokens_of_whole(c.input), c.tokens);
        EXPECT_EQ(tokens_byte_by_byte(c.input), c.tokens);
    }
}

// Text runs are checked many bytes at a time: a character of each kind at every offset of a
// run, before each kind of run end, reads as the byte-by-byte machine reads it.
TEST(VtParser, CharactersAtEveryOffsetOfARunReadAsByteByByte) {
    const std::string_view kCharacters[] = {"\xC3\xA9",
                                            "\xE2\x80\x94",
                                            "\xF0\x9F\x97\xA1",
                                            "\xF4\x8F\xBF\xBF",
                                            "\xEF\xBF\xBF",
                                            "\xC2\x85",
                                            "\xC2\xA0",
                                            "\xC0\xAF",
                                            "\xE0\x80\xAF",
                                            "\xED\xA0\x80",
                                            "\xF0\x80\x80\x80",
                                            "\xF4\x90\x80\x80",
                                            "\xF5\x80\x80\x80",
                                            "\x80",
                                            "\xC3",
                                            "\xF0\x9F\x97",
                                            "\xFF",
                                            "\xC3\xA9\xA9",
                                            "\xE2\x80\xC3\xA9"};
    const std::string_view kEnds[] = {"", "\x1B[m", "\r\n", "\x7F"};
    struct WidestChecksAfter {
        ~WidestChecksAfter() { vt_limit_text_checks(VtTextChecks::Widest); }
    } restore;
    // Past two blocks of the widest checks, with each instruction set this machine has.
    for (const VtTextChecks checks :
         {VtTextChecks::Widest, VtTextChecks::Ssse3, VtTextChecks::Bytewise}) {
        vt_limit_text_checks(checks);
        SCOPED_TRACE(static_cast<int>(checks));
        for (const std::string_view character : kCharacters) {
            for (std::size_t offset = 0; offset <= 66; ++offset) {
                for (const std::string_view end : kEnds) {
                    for (const std::string_view after : {"", "xy"}) {
                        const std::string input = std::string(offset, 'a') +
                                                  std::string(character) + std::string(after) +
                                                  std::string(end);
                        SCOPED_TRACE(testing::PrintToString(input));
                        ASSERT_EQ(tokens_of_whole(input), tokens_byte_by_byte(input));
                    }
                }
            }
        }
    }
}

// Colour lists are read many bytes at a time when enough input follows them, a parameter at a
// time nearer its end: each shape of list, at every distance from the end, reads as the
// byte-by-byte machine reads it.
TEST(VtParser, SgrListsReadAsByteByByteWhereverTheInputEnds) {
    const std::string kLists[] = {"",
                                  "0",
                                  "1;31",
                                  "38;5;208",
                                  "38;2;255;0;7",
                                  "48;2;9;99;100",
                                  ";;1;;",
                                  "007;0;00",
                                  "0001;00031",
                                  "1234;5",
                                  "65535;65536",
                                  "99999999",
                                  "123456789",
                                  "0000000001",
                                  "38;2;255;255;255;48;2;255;255;255",
                                  std::string(31, ';'),
                                  std::string(32, ';'),
                                  "1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16",
                                  "31:1",
                                  "?1",
                                  "1;?"};
    for (const std::string& list : kLists) {
        for (std::size_t after = 0; after <= 48; ++after) {
            const std::string input = "a\x1B[" + list + "m" + std::string(after, 'b');
            SCOPED_TRACE(testing::PrintToString(input));
            ASSERT_EQ(tokens_of_whole(input), tokens_byte_by_byte(input));
        }
    }
}

TEST(VtParser, CarriesAnUnfinishedCharacterIntoTheNextFeed) {
    Recorder recorder;
    VtParser parser(recorder);
    parser.feed("a\xF0\x9F");
    parser.feed("\x98\x80z");
    EXPECT_EQ(recorder.tokens, std::vector<std::string>{"print:a\xF0\x9F\x98\x80z"});
}

} // namespace
} // namespace tarvex_core::session::connection
