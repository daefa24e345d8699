/*
 * Feeds byte streams to a VT processor and compares the lines, style runs, link runs and
 * partial-line events that come out with expected values. A harness passes the processor's reports
 * through a joiner into one ordered event list, which the tests read as short text summaries or as
 * the received lines. Chunk boundaries are part of the input: `feed` takes bytes, `end_of_chunk`
 * shows the unfinished line and flushes, and `send_partial_line` stands for a prompt mark. Several
 * tests feed one session cut at different places and require the same finished lines. Run offsets
 * count bytes, end exclusive, while tab stops count characters.
 */
#include "session/connection/vt_processor.hpp"

#include "session/connection/limits.hpp"
#include "session/runtime/joined_reports.hpp"
#include "session/styled_line_printers.hpp"
#include "terminal_text/utf8_text.hpp"
#include "variant/overloaded.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tarvex_core::session::connection {

using tarvex_platform::text::is_valid_utf8;
using tarvex_records::terminal_text::Color;
using tarvex_records::terminal_text::SharedText;
using tarvex_records::terminal_text::Style;
namespace {

using tarvex_platform::variant::Overloaded;

enum class RawCapture { Off, On };

using runtime::JoinedProtocolEvent;

// A VT processor whose pieces the runtime's receiving side joins, the lines recorded in order.
struct Harness {
    // The flag sits behind a shared pointer because the processor receives it too, so a test can
    // change it through `raw_capture` after construction.
    explicit Harness(RawCapture raw = RawCapture::Off)
        : raw_capture(std::make_shared<std::atomic<bool>>(raw == RawCapture::On)) {}

    // The server went quiet after the line so far, between chunks.
    void server_went_quiet() {
        // The joiner writes its pieces into a list of its own variant type, so each alternative is
        // visited and moved into `events`, where it keeps its place among the processor's reports.
        std::vector<runtime::ReceivedPiece> pieces;
        joiner.keep_as_prompt(pieces);
        for (runtime::ReceivedPiece& piece : pieces)
            std::visit([&](auto&& item) { events.emplace_back(std::move(item)); }, piece);
    }

    // Member order matters. `vt` is initialised from `raw_capture`, and its callback writes to
    // `joiner` and `events`, so these must be declared before it and are destroyed after it. The
    // callback captures `this`, so a harness must stay where it was built: a copy's callback would
    // still write to the first one.
    std::shared_ptr<std::atomic<bool>> raw_capture;
    std::vector<JoinedProtocolEvent> events;
    runtime::ReceivedLineJoiner joiner;
    VtProcessor vt{
        [this](ProtocolEvent event) { runtime::join_report(joiner, std::move(event), events); },
        raw_capture};

    // Each event as a short text: "line:abc", "partial:abc" (at a chunk end), "prompt:abc" (at
    // a prompt mark), "end-partial", "flush". A line whose start was shown before says how much
    // of it: "line+2:abc".
    std::vector<std::string> summary() const {
        // Zero bytes shown gives ":" and three gives "+3:", so a line that was never shown in part
        // reads "line:abc" without a count.
        const auto shown = [](std::size_t bytes) {
            return bytes == 0 ? std::string(":") : "+" + std::to_string(bytes) + ":";
        };
        std::vector<std::string> out;
        for (const JoinedProtocolEvent& event : events) {
            // Event kinds without a handler of their own become "other" instead of being dropped,
            // so an unexpected event makes a summary comparison fail.
            out.push_back(
                std::visit(Overloaded{
                               [&](const ReceivedLine& e) {
                                   return "line" + shown(e.shown_bytes) + e.line->text;
                               },
                               [&](const PartialLine& e) {
                                   const bool prompt = e.end == PartialLineEnd::PromptMark;
                                   return (prompt ? "prompt" : "partial") + shown(e.shown_bytes) +
                                          e.line->text;
                               },
                               [](const EndPartialLine& e) {
                                   return std::string(e.drop == PartialLineDrop::KeptAsPrompt
                                                          ? "end-partial:prompt"
                                                          : "end-partial");
                               },
                               [](const FlushOutput&) { return std::string("flush"); },
                               [](const auto&) { return std::string("other"); },
                           },
                           event));
        }
        return out;
    }

    // Partial lines are left out, so the result does not depend on where chunks ended. The
    // returned pointers share the lines with `events`.
    std::vector<SharedLine> received_lines() const {
        std::vector<SharedLine> lines;
        for (const JoinedProtocolEvent& event : events) {
            if (const auto* line = std::get_if<ReceivedLine>(&event)) lines.push_back(line->line);
        }
        return lines;
    }

    // The reference stays valid after the local vector is gone because `events` still holds the
    // line; it must not outlive the harness. A wrong count is reported with EXPECT, since ASSERT
    // cannot be used in a function that returns a value. With no line at all the static empty line
    // is returned, which lets the caller's own checks run on.
    const StyledLine& only_line() const {
        const std::vector<SharedLine> lines = received_lines();
        EXPECT_EQ(lines.size(), 1u);
        static const StyledLine kNone;
        return lines.empty() ? kNone : *lines.front();
    }
};

// `session` fed in chunks of `size`, each chunk ended: the same received lines as `whole` had.
void expect_same_lines_when_cut(std::string_view session, std::size_t size, RawCapture raw,
                                const Harness& whole) {
    // Names the chunk size in a failure message, as callers run this in a loop over sizes. `size`
    // must not be zero, or the loop below would never advance.
    SCOPED_TRACE(size);
    Harness split(raw);
    // `substr` shortens the last piece when the session is not a multiple of `size`, so ten bytes
    // cut by three are fed as 3, 3, 3 and 1.
    for (std::size_t at = 0; at < session.size(); at += size) {
        split.vt.feed(session.substr(at, size));
        split.vt.end_of_chunk();
    }
    const std::vector<SharedLine> expected = whole.received_lines();
    const std::vector<SharedLine> actual = split.received_lines();
    // The counts must agree before the loop indexes both lists. ASSERT leaves just this helper, so
    // the calling test goes on to its next size.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_EQ(*actual[i], *expected[i]);
}

const Style kVtReset{};
// SGR 31 gives colour index 1 with the flag off; a bold colour such as 1;32 gives index 2 with the
// flag on.
const Style kRed{.fg = Color::Ansi{1, false}};

LinkTarget url(std::string_view text) { return LinkTarget::Url{SharedText(text)}; }

TEST(VtProcessor, PlainLineHasOneResetSpan) {
    Harness h;
    h.vt.feed("abc\n");
    EXPECT_EQ(h.only_line(), (StyledLine{.text = "abc", .spans = {{kVtReset, 0, 3}}}));
}

TEST(VtProcessor, SgrClosesTheRunWithTheOldStyle) {
    Harness h;
    h.vt.feed("\x1B[31mred\x1B[0mx\n");
    // The change to red comes before any text, yet it still closes the reset run, which leaves the
    // empty run [0, 0) in front. The second change closes red at 3, and "x" gets [3, 4).
    EXPECT_EQ(h.only_line().spans,
              (std::vector<StyleSpan>{{kVtReset, 0, 0}, {kRed, 0, 3}, {kVtReset, 3, 4}}));
}

TEST(VtProcessor, StyleCarriesOverToTheNextLine) {
    Harness h;
    h.vt.feed("\x1B[1;32mgreen\nstill\n");
    const std::vector<SharedLine> lines = h.received_lines();
    ASSERT_EQ(lines.size(), 2u);
    // No style change falls inside the second line, so it has one run from offset 0 and no empty
    // run before it.
    EXPECT_EQ(lines[1]->spans, (std::vector<StyleSpan>{{Style{.fg = Color::Ansi{2, true}}, 0, 5}}));
}

TEST(VtProcessor, OtherControlsAndSequencesAddNothing) {
    Harness h;
    // Covers screen erase, cursor home, bell, backspace, a private mode and a window title. The
    // backspace does not remove the "i" before it, and none of the title's text reaches the line.
    h.vt.feed("\x1B[2J\x1B[Hhi\x07\x08there\x1B[?25l\x1B]0;title\x07\n");
    EXPECT_EQ(h.only_line().text, "hithere");
}

// Columns are the characters of the line so far, wherever its chunks were cut.
TEST(VtProcessor, TabMovesToTheNextMultipleOfEightColumns) {
    struct Case {
        std::vector<std::string> chunks;
        std::string line;
    };
    // "tabs:" ends at column 5, so the tab adds three spaces; "col1" ends at 12 and gets four. At
    // column 8 a tab moves on to 16 rather than staying. The accented word is five bytes but four
    // columns, so it gets four spaces, and the four-byte emoji counts as one column and gets
    // seven. Escapes take no column, and a carriage return puts the count back to 0.
    const Case kCases[] = {
        {{"tabs:\tcol1\tcol2\n"}, "tabs:   col1    col2"},
        {{"\tx\n"}, "        x"},
        {{"12345678\tx\t\n"}, "12345678        x       "},
        {{"caf\xC3\xA9\t\xF0\x9F\x98\x80\tx\n"}, "caf\xC3\xA9    \xF0\x9F\x98\x80       x"},
        {{"\x1B[31mred\x1B[0m\tx\n"}, "red     x"},
        {{"abc\r\tx\n"}, "        x"},
        {{"ab", "c\td\tq", "\te\n"}, "abc     d       q       e"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        Harness h;
        for (const std::string& chunk : c.chunks) {
            h.vt.feed(chunk);
            h.vt.end_of_chunk();
        }
        EXPECT_EQ(h.only_line().text, c.line);
    }
}

TEST(VtProcessor, TabSpacesTakeTheCurrentStyle) {
    Harness h;
    h.vt.feed("a\x1B[31m\tb\n");
    // The tab at column 1 becomes seven spaces, bytes 1 to 8, and "b" is byte 8, so one red run
    // covers [1, 9).
    EXPECT_EQ(h.only_line().spans, (std::vector<StyleSpan>{{kVtReset, 0, 1}, {kRed, 1, 9}}));
}

TEST(VtProcessor, CarriageReturnStartsTheLineOver) {
    struct Case {
        std::string input;
        std::vector<std::string> summary;
    };
    // What a carriage return means depends on what follows it. Before other text it discards the
    // line so far, reported as "end-partial" even though no partial was shown. Before a line feed
    // it belongs to the line end, and a repeated one changes nothing.
    const Case kCases[] = {
        {"abc\rx\n", {"end-partial", "line:x"}},
        {"abc\r\n", {"line:abc"}},
        {"abc\r\r\nx\n", {"line:abc", "line:x"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.input);
        Harness h;
        h.vt.feed(c.input);
        EXPECT_EQ(h.summary(), c.summary);
    }
}

TEST(VtProcessor, LinkRunsContinueAcrossLineEndsUntilClosed) {
    Harness h;
    // The string literal is split after \x07 because a hex escape takes in all hex digits that
    // follow, and "bc" would become part of it. The first link sequence ends with BEL, the closing
    // one with ESC and a backslash; both terminators must work.
    h.vt.feed("a\x1B]8;;http://a.example/\x07"
              "bc\nde\x1B]8;;\x1B\\f\n");
    const std::vector<SharedLine> lines = h.received_lines();
    ASSERT_EQ(lines.size(), 2u);
    // A run is cut at the line end and opened again at offset 0 of the next line with the same
    // target. "f" comes after the close and stays outside.
    EXPECT_EQ(lines[0]->links, (std::vector<LinkSpan>{{url("http://a.example/"), 1, 3}}));
    EXPECT_EQ(lines[1]->links, (std::vector<LinkSpan>{{url("http://a.example/"), 0, 2}}));
}

// The target is what follows the parameters, whether they are empty or not.
TEST(VtProcessor, LinkTargetsFollowTheirParameters) {
    Harness h;
    h.vt.feed("\x1B]8;id=7;http://a.example/\x07"
              "ab\x1B]8;;\x07"
              "c\x1B]8;;http://b.example/\x07"
              "d\x1B]8;;\x07\n");
    const std::vector<SharedLine> lines = h.received_lines();
    ASSERT_EQ(lines.size(), 1u);
    // "ab" takes [0, 2), "c" at offset 2 lies between the links, and "d" takes [3, 4). The id
    // parameter does not become part of the target.
    EXPECT_EQ(lines[0]->links, (std::vector<LinkSpan>{{url("http://a.example/"), 0, 2},
                                                      {url("http://b.example/"), 3, 4}}));
}

// Targets seen lately are used again; a new one takes the place of the oldest, here the
// place of the open link, whose run must keep its own target.
TEST(VtProcessor, LinkRunsKeepTheirTargetsWhenMoreTargetsComeThanAreKept) {
    const auto target = [](int n) { return "http://t.example/" + std::to_string(n); };
    const auto open = [](const std::string& to) { return "\x1B]8;;" + to + "\x07"; };
    std::string input;
    std::vector<LinkSpan> expected;
    // No link is closed here: opening the next target ends the run before it. Characters 0 to 7
    // thus get one run of one byte each, with targets 0 to 7.
    for (int n = 0; n < 8; ++n) {
        input += open(target(n)) + "x";
        expected.push_back(
            {url(target(n)), static_cast<std::uint64_t>(n), static_cast<std::uint64_t>(n + 1)});
    }
    // Target 0 is open again over "y" when target 8 arrives, so the run [8, 9) is closed just as
    // its target loses its place. Target 1 then comes back for "w", and its run must again carry
    // the right text.
    input += open(target(0)) + "y" + open(target(8)) + "z" + open(target(1)) + "w\n";
    expected.push_back({url(target(0)), 8, 9});
    expected.push_back({url(target(8)), 9, 10});
    expected.push_back({url(target(1)), 10, 11});
    Harness h;
    h.vt.feed(input);
    EXPECT_EQ(h.only_line().links, expected);
}

TEST(VtProcessor, Osc8TargetsMakeOnlyWebAndSendLinks) {
    struct Case {
        std::string target;
        std::optional<LinkTarget> link;
    };
    // Schemes match in either case, and a web address is kept exactly as sent, semicolons
    // included. A send target is percent-decoded: in "say 100%25%2" the %25 becomes "%", while the
    // unfinished "%2" stays as written. "%ZZ" stays too, and %ff decodes to a byte that is not
    // valid UTF-8, so U+FFFD takes its place. An empty command, a scheme with one slash and an
    // address over the size limit give no link.
    const Case kCases[] = {
        {"http://x", url("http://x")},
        {"HTTPS://Example.org/a;b", url("HTTPS://Example.org/a;b")},
        {"SEND:look%20north", LinkTarget::ServerCommand{SharedText("look north")}},
        {"send:say 100%25%2", LinkTarget::ServerCommand{SharedText("say 100%%2")}},
        {"send:%C3%A9%ZZ%ff", LinkTarget::ServerCommand{SharedText("\xC3\xA9%ZZ\xEF\xBF\xBD")}},
        {"send:", std::nullopt},
        {"http:/", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"ftp://x", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"http://" + std::string(kMaxLinkTargetBytes, 'a'), std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.target);
        Harness h;
        // An open link first, to show that a refused target also closes it.
        h.vt.feed("\x1B]8;;http://open\x07o\x1B]8;;" + c.target + "\x07" + "xy\n");
        std::vector<LinkSpan> expected{{url("http://open"), 0, 1}};
        // "o" is byte 0 and "xy" takes [1, 3), which has a run just when the target was accepted.
        if (c.link) expected.push_back({*c.link, 1, 3});
        EXPECT_EQ(h.only_line().links, expected);
    }
}

TEST(VtProcessor, ChunkEndShowsThePartialLineAndTheWholeLineReplacesIt) {
    Harness h;
    h.vt.feed("\x1B[31mhel");
    h.vt.end_of_chunk();
    h.vt.feed("lo wor");
    h.vt.end_of_chunk();
    h.vt.feed("ld\nnext");
    h.vt.end_of_chunk();
    // The shown partial is withdrawn when more text arrives, before its longer form is sent. The
    // counts are the bytes shown last: 3 for "hel", then 9 for "hello wor". After the line end
    // "next" starts again without a count.
    EXPECT_EQ(h.summary(),
              (std::vector<std::string>{"partial:hel", "flush", "end-partial",
                                        "partial+3:hello wor", "flush", "end-partial",
                                        "line+9:hello world", "partial:next", "flush"}));
    // Showing the line at offsets 3 and 9 must not split its red run.
    EXPECT_EQ(h.received_lines()[0]->spans,
              (std::vector<StyleSpan>{{kVtReset, 0, 0}, {kRed, 0, 11}}));
}

// The line shown at a chunk end is a line of its own: its open style and link runs end with
// its text, and what arrives afterwards changes neither it nor the runs of the whole line.
TEST(VtProcessor, ShownPartialLineKeepsItsRunsWhileTheLineGoesOn) {
    Harness h;
    h.vt.feed("\x1B]8;;http://a.example/\x07"
              "ab\x1B[31mcd\x1B]8;;\x07"
              "e\x1B]8;;http://b.example/\x07"
              "fg");
    h.vt.end_of_chunk();
    h.vt.feed("hi\x1B[0mj\n");
    ASSERT_FALSE(h.events.empty());
    // This pointer leads into the `events` vector, so it is taken after the last `feed`; a later
    // event could move the storage and leave it dangling.
    const auto* partial = std::get_if<PartialLine>(&h.events.front());
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->line->text, "abcdefg");
    // Red and the second link are still open at the chunk end, so the shown copy ends both at 7.
    // In the whole line the same runs go on to 9 and 10.
    EXPECT_EQ(partial->line->spans, (std::vector<StyleSpan>{{kVtReset, 0, 2}, {kRed, 2, 7}}));
    EXPECT_EQ(partial->line->links, (std::vector<LinkSpan>{{url("http://a.example/"), 0, 4},
                                                           {url("http://b.example/"), 5, 7}}));
    const StyledLine& line = h.only_line();
    EXPECT_EQ(line.text, "abcdefghij");
    EXPECT_EQ(line.spans,
              (std::vector<StyleSpan>{{kVtReset, 0, 2}, {kRed, 2, 9}, {kVtReset, 9, 10}}));
    EXPECT_EQ(line.links, (std::vector<LinkSpan>{{url("http://a.example/"), 0, 4},
                                                 {url("http://b.example/"), 5, 10}}));
}

TEST(VtProcessor, ChunkWithoutNewTextLeavesTheShownPartialAlone) {
    Harness h;
    h.vt.feed("HP> ");
    h.vt.end_of_chunk();
    h.vt.feed("\x1B[0m");
    h.vt.end_of_chunk();
    h.vt.end_of_chunk();
    h.vt.feed("x\n");
    // A style change alone adds no text, so the partial is neither withdrawn nor sent again, but
    // each chunk end still flushes. The withdrawal waits for "x", and the line then reports the
    // four bytes of "HP> " as shown.
    EXPECT_EQ(h.summary(), (std::vector<std::string>{"partial:HP> ", "flush", "flush", "flush",
                                                     "end-partial", "line+4:HP> x"}));
}

TEST(VtProcessor, ChunkEndingAfterALineEndSendsOnlyFlush) {
    Harness h;
    h.vt.feed("abc\n");
    h.vt.end_of_chunk();
    EXPECT_EQ(h.summary(), (std::vector<std::string>{"line:abc", "flush"}));
}

TEST(VtProcessor, PromptMarkEndsThePromptAtOnce) {
    Harness h;
    h.vt.feed("HP:");
    h.vt.end_of_chunk();
    h.vt.feed("10> ");
    h.vt.send_partial_line();
    h.vt.send_partial_line();
    h.vt.feed("look\n");
    // The prompt reports the three bytes of "HP:" shown earlier. The second mark finds nothing
    // pending and adds no event, and "look" starts a new line, so it carries no count.
    EXPECT_EQ(h.summary(), (std::vector<std::string>{"partial:HP:", "flush", "end-partial",
                                                     "prompt+3:HP:10> ", "line:look"}));
}

// The server went quiet on the shown row, a prompt without a mark: what it sends next is a line
// of its own, counted from column 0, and the prompt's text never comes back.
TEST(VtProcessor, AQuietPromptStartsTheNextTextOnANewLine) {
    Harness h;
    h.vt.feed("\x1B[31m23H 100M 83V > ");
    h.vt.end_of_chunk();
    h.server_went_quiet();
    // The prompt is 15 columns wide, so a tab counted from its end would add one space. Eight
    // spaces show that the column count started over.
    h.vt.feed("\tThe Temple\r\nnext\n");
    // The shown row is told to stay, as a complete prompt.
    EXPECT_EQ(h.summary(),
              (std::vector<std::string>{"partial:23H 100M 83V > ", "flush", "end-partial:prompt",
                                        "line:        The Temple", "line:next"}));
    // The style goes on.
    EXPECT_EQ(h.received_lines()[0]->spans, (std::vector<StyleSpan>{{kRed, 0, 18}}));

    // With no text pending, going quiet must report nothing and must not disturb the next line.
    Harness empty;
    empty.server_went_quiet();
    empty.vt.feed("x\n");
    EXPECT_EQ(empty.summary(), (std::vector<std::string>{"line:x"}));
}

TEST(VtProcessor, CarriageReturnAcrossChunksStillStartsOver) {
    Harness h;
    h.vt.feed("50%\r");
    h.vt.end_of_chunk();
    h.vt.feed("90%\n");
    // The return at the chunk end does not yet discard "50%", which is still shown. The "9" in the
    // next chunk settles it, and the line has no shown count because the old text is gone.
    EXPECT_EQ(h.summary(),
              (std::vector<std::string>{"partial:50%", "flush", "end-partial", "line:90%"}));
}

// The same session cut into chunks at every byte gives the same lines as in one piece.
TEST(VtProcessor, LinesDoNotDependOnHowTheInputIsSplit) {
    // Holds semicolon and colon colour forms, a link, characters of two and four bytes, and a line
    // written over after a return. Chunks of one byte cut inside all of them, so parser and
    // decoder state must survive `end_of_chunk`.
    const std::string session =
        "\x1B[1;31mWelcome\x1B[0m to \x1B[38;5;208mthe \x1B[38:2::1:2:3mgame\x1B[m\r\n"
        "\x1B]8;;send:look\x07look\x1B]8;;\x07 caf\xC3\xA9 \xF0\x9F\x98\x80\r\n"
        "50%\r90%\r\n\x1B[32mHP:\x1B[0m 10\n";
    Harness whole(RawCapture::On);
    whole.vt.feed(session);
    whole.vt.end_of_chunk();
    for (std::size_t size : {1u, 2u, 3u, 7u})
        expect_same_lines_when_cut(session, size, RawCapture::On, whole);
}

TEST(VtProcessor, RawFormKeepsEscapesButNotLineControls) {
    Harness h(RawCapture::On);
    // The overwritten "xy" leaves the raw form along with the visible text, so the second line's
    // raw form starts at "z". A lone \xFF is stored as U+FFFD, which keeps the raw form valid
    // UTF-8.
    h.vt.feed("\x1B[31mab\r\nxy\rz\x1B[0m\n\xFF\n");
    const std::vector<SharedLine> lines = h.received_lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]->raw, "\x1B[31mab");
    EXPECT_EQ(lines[1]->raw, "z\x1B[0m");
    EXPECT_EQ(lines[2]->raw, "\xEF\xBF\xBD");

    // The flag takes effect one line late: the line begun at the last line feed still has its raw
    // form, and the one after it has none.
    h.raw_capture->store(false);
    h.vt.feed("still captured\nnot captured\n");
    const std::vector<SharedLine> later = h.received_lines();
    EXPECT_EQ(later[3]->raw, "still captured");
    EXPECT_EQ(later[4]->raw, std::nullopt);
}

TEST(VtProcessor, EndsALineThatGrowsPastTheLimit) {
    Harness h;
    const std::string chunk(64 * 1024, 'x');
    // Feeds one chunk more than the limit needs, with no line feed, so the limit alone ends the
    // line. The exact size expected below holds because the limit is a multiple of the chunk size;
    // otherwise the last run would carry the line past it.
    for (std::size_t fed = 0; fed < kMaxLineBytes + chunk.size(); fed += chunk.size()) {
        h.vt.feed(chunk);
        h.vt.end_of_chunk();
    }
    const std::vector<SharedLine> lines = h.received_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->text.size(), kMaxLineBytes);
}

// Runs of every length up to past the block a run is copied in, with colour between them, cut
// so that runs end at every distance from a chunk's end: the same lines as in one piece.
TEST(VtProcessor, TextRunsCrossingChunkEndsKeepTheirTextAndRuns) {
    std::string session;
    std::string texts;
    // Lengths run 1, 8, 15 and so on to 295. Each run is `length` bytes with its closing "|", so
    // the end of a run shows in the text. Length 8 gives seven "i" and a bar, followed by a bold
    // colour; odd lengths are followed by a reset.
    for (std::size_t length = 1; length <= 300; length += 7) {
        const std::string run = std::string(length - 1, static_cast<char>('a' + length % 26)) + "|";
        session +=
            run + (length % 2 == 0 ? "\x1B[1;3" + std::to_string(length % 8) + "m" : "\x1B[0m");
        texts += run;
        if (length % 5 == 0) {
            session += "\r\n";
            texts += "\n";
        }
    }
    // Length 295 is a multiple of 5 and has already ended its line, so this adds an empty last
    // line, which must be received as well.
    session += "\n";
    texts += "\n";
    Harness whole;
    whole.vt.feed(session);
    std::string joined;
    for (const SharedLine& line : whole.received_lines())
        joined += line->text + "\n";
    EXPECT_EQ(joined, texts);
    // 127, 128 and 129 put the cuts just below, at and just above 128 bytes, while 1 and 1000 give
    // the smallest pieces and pieces longer than any single run.
    for (std::size_t size : {1u, 61u, 127u, 128u, 129u, 1000u})
        expect_same_lines_when_cut(session, size, RawCapture::Off, whole);
}

// The run that reaches the limit ends the line with all of it; what follows starts the next,
// with its own text and the style then in force.
TEST(VtProcessor, TheRunThatReachesTheLimitEndsTheLineWhole) {
    // Three bytes below the limit, so the five bytes of "bcdef" pass it by two. The line still
    // ends at `lead + 5`, not in the middle of the run.
    const std::size_t lead = kMaxLineBytes - 3;
    Harness h;
    h.vt.feed(std::string(lead, 'a'));
    h.vt.end_of_chunk();
    h.vt.feed("\x1B[31mbcdef\x1B[0m\tgh\r\n");
    const std::vector<SharedLine> lines = h.received_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->text, std::string(lead, 'a') + "bcdef");
    ASSERT_EQ(lines[0]->spans.size(), 2u);
    EXPECT_EQ(lines[0]->spans[0], (StyleSpan{kVtReset, 0, lead}));
    EXPECT_EQ(lines[0]->spans[1], (StyleSpan{kRed, lead, lead + 5}));
    EXPECT_EQ(lines[1]->text, "        gh");
    // The reset arrives after the line has ended, so it applies to the new line. The tab counts
    // from column 0 there, and eight spaces with "gh" make 10. Taking the last run passes over an
    // empty red one left by the change at offset 0.
    EXPECT_EQ(lines[1]->spans.back(), (StyleSpan{kVtReset, 0, 10}));
}

// Random bytes, escapes and chunk cuts never break a line: valid UTF-8 and spans that tile.
TEST(VtProcessor, RandomInputGivesWellFormedLines) {
    // A fixed seed gives the same input on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // Mostly fragments: sequence openers, parameters, terminators and single bytes of a two-byte
    // character. Random order builds valid, unfinished and nested sequences from them.
    const std::string pieces[] = {
        "\x1B[", "\x1B]8;;", "http://a", "send:x", "\x07", ";", ":",      "38",   "5", "2",    "m",
        "\r",    "\n",       "\xC3",     "\xA9",   "\xFF", "a", "\x1B\\", "\x1B", "?", "\x9B", "1"};
    Harness h(RawCapture::On);
    for (int step = 0; step < 20000; ++step) {
        h.vt.feed(pieces[random() % std::size(pieces)]);
        if (random() % 16 == 0) h.vt.end_of_chunk();
        if (random() % 64 == 0) h.vt.send_partial_line();
    }
    h.vt.feed("\n");
    for (const JoinedProtocolEvent& event : h.events) {
        // Stays null for events that carry no line, such as a flush, which are skipped below.
        // Finished and partial lines must meet the same rules.
        SharedLine line;
        if (const auto* received = std::get_if<ReceivedLine>(&event)) line = received->line;
        if (const auto* partial = std::get_if<PartialLine>(&event)) line = partial->line;
        if (!line) continue;
        ASSERT_TRUE(is_valid_utf8(line->text));
        ASSERT_TRUE(line->raw && is_valid_utf8(*line->raw));
        ASSERT_FALSE(line->spans.empty());
        // Each run must start where the one before ended, and the last must end at the text size.
        // Empty runs are allowed, and an empty line still needs a run. Links may leave gaps but
        // must not be empty.
        std::uint64_t end = 0;
        for (const StyleSpan& span : line->spans) {
            ASSERT_EQ(span.start, end);
            end = span.end;
        }
        ASSERT_EQ(end, line->text.size());
        for (const LinkSpan& link : line->links) {
            ASSERT_LT(link.start, link.end);
            ASSERT_LE(link.end, line->text.size());
        }
    }
}

} // namespace
} // namespace tarvex_core::session::connection
