#include "session/runtime/received_line_joiner.hpp"

#include "session/connection/limits.hpp"
#include "session/connection/vt_processor.hpp"
#include "session/runtime/joined_reports.hpp"
#include "session/styled_line_printers.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace tarvex_core::session::runtime {
namespace {

using connection::kMaxLineBytes;
using tarvex_records::terminal_text::SharedText;

// A connection's VT processor and the joiner its pieces go to, fed chunk by chunk; between
// chunks the server may go quiet on the line held, which makes it a prompt.
class Receiver {
public:
    explicit Receiver(bool raw_capture = false)
        : raw_capture_(std::make_shared<std::atomic<bool>>(raw_capture)) {}

    void chunk(std::string_view bytes) {
        vt_.feed(bytes);
        vt_.end_of_chunk();
    }
    void server_went_quiet() {
        std::vector<ReceivedPiece> pieces;
        joiner_.keep_as_prompt(pieces);
        for (ReceivedPiece& piece : pieces)
            std::visit([&](auto&& item) { events_.emplace_back(std::move(item)); }, piece);
    }
    /// Each report as "line:text", "partial:text", "end-partial" or "end-partial:prompt".
    [[nodiscard]] std::vector<std::string> summary() const {
        std::vector<std::string> out;
        for (const JoinedProtocolEvent& event : events_) {
            if (const auto* line = std::get_if<connection::ReceivedLine>(&event))
                out.push_back("line:" + line->line->text);
            if (const auto* partial = std::get_if<connection::PartialLine>(&event))
                out.push_back("partial:" + partial->line->text);
            if (const auto* end = std::get_if<connection::EndPartialLine>(&event))
                out.push_back(end->drop == connection::PartialLineDrop::KeptAsPrompt
                                  ? "end-partial:prompt"
                                  : "end-partial");
        }
        return out;
    }
    [[nodiscard]] std::vector<StyledLine> lines() const {
        std::vector<StyledLine> lines;
        for (const JoinedProtocolEvent& event : events_) {
            if (const auto* line = std::get_if<connection::ReceivedLine>(&event))
                lines.push_back(*line->line);
        }
        return lines;
    }

private:
    std::shared_ptr<std::atomic<bool>> raw_capture_;
    std::vector<JoinedProtocolEvent> events_;
    ReceivedLineJoiner joiner_;
    connection::VtProcessor vt_{[this](connection::ProtocolEvent event) {
                                    join_report(joiner_, std::move(event), events_);
                                },
                                raw_capture_};
};

const Style kVtReset{};
const Style kRed{.fg = Color::Ansi{1, false}};

// After the server went quiet on a prompt, the next line counts from its own start: the prompt's
// bytes take no room under the length limit, and a TAB's columns start at 0.
TEST(ReceivedLineJoiner, ALineAfterAQuietPromptCountsFromItsOwnStart) {
    Receiver receiver;
    receiver.chunk("23H 100M > ");
    receiver.server_went_quiet();
    const std::size_t lead = kMaxLineBytes - 2;
    receiver.chunk(std::string(lead, 'a'));
    receiver.chunk("\x1B[31mbcd\x1B[0m\tef\r\n");
    const std::vector<StyledLine> lines = receiver.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, std::string(lead, 'a') + "bcd");
    EXPECT_EQ(lines[0].spans.back(), (StyleSpan{kRed, lead, lead + 3}));
    EXPECT_EQ(lines[1].text, "        ef");
    EXPECT_EQ(lines[1].spans.back(), (StyleSpan{kVtReset, 0, 10}));
}

// A carriage return before the server went quiet leaves nothing to start over: what follows is a
// line of its own after the prompt. One after it starts the next line over as usual.
TEST(ReceivedLineJoiner, AReturnBeforeAQuietPromptStartsNothingOver) {
    Receiver before;
    before.chunk("50%\r");
    before.server_went_quiet();
    before.chunk("done\n");
    EXPECT_EQ(before.summary(),
              (std::vector<std::string>{"partial:50%", "end-partial:prompt", "line:done"}));

    Receiver after;
    after.chunk("50%");
    after.server_went_quiet();
    after.chunk("60%\r");
    after.chunk("done\n");
    EXPECT_EQ(after.summary(),
              (std::vector<std::string>{"partial:50%", "end-partial:prompt", "partial:60%",
                                        "end-partial", "line:done"}));
}

// A prompt the server went quiet on is known by its shape: when a read leaves it open again,
// whatever its numbers, it ends at once and the answer after it is a line of its own. Text that
// only begins like it, a count about to start over, and a shape of digits alone stay open.
TEST(ReceivedLineJoiner, APromptSeenQuietEndsAtOnceWhenAReadLeavesItOpenAgain) {
    struct Case {
        const char* name;
        const char* learned;
        std::vector<const char*> chunks;
        std::vector<std::string> after;
    };
    const std::vector<Case> cases = {
        {"same shape, new numbers",
         "23H 100M > ",
         {"You say hi\r\n24H 99M > ", "You smile.\r\n"},
         {"line:You say hi", "partial:24H 99M > ", "end-partial:prompt", "line:You smile."}},
        {"only its start",
         "23H 100M > ",
         {"24H 99M > and more", " of it\r\n"},
         {"partial:24H 99M > and more", "end-partial", "line:24H 99M > and more of it"}},
        {"about to start over", "50% ", {"60% \r", "done\r\n"},
         {"partial:60% ", "end-partial", "line:done"}},
        {"digits alone", "100 ", {"100 ", "gold coins\r\n"},
         {"partial:100 ", "end-partial", "line:100 gold coins"}},
    };
    for (const Case& c : cases) {
        Receiver receiver;
        receiver.chunk(c.learned);
        receiver.server_went_quiet();
        const std::size_t before = receiver.summary().size();
        for (const char* chunk : c.chunks)
            receiver.chunk(chunk);
        const std::vector<std::string> summary = receiver.summary();
        EXPECT_EQ(std::vector<std::string>(summary.begin() + before, summary.end()), c.after)
            << c.name;
    }
}

// The raw form is the line's from its start: without the quiet prompt's bytes, and a character
// cut between two reads is whole again.
TEST(ReceivedLineJoiner, TheRawFormIsTheLinesOwnAcrossReads) {
    Receiver receiver(true);
    receiver.chunk("\x1B[32mHP> ");
    receiver.server_went_quiet();
    receiver.chunk("\x1B[0mcaf\xC3");
    receiver.chunk("\xA9\tx\r\n");
    const std::vector<StyledLine> lines = receiver.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "caf\xC3\xA9    x");
    EXPECT_EQ(lines[0].raw, "\x1B[0mcaf\xC3\xA9\tx");
}

// A link run that goes on across a read's end is one run; one closed there, or replaced by
// another (even to the same target), is not continued by what follows.
TEST(ReceivedLineJoiner, LinkRunsJoinOnlyWhenTheLinkWentOnAcrossTheReadsEnd) {
    const auto url = [](std::string_view text) {
        return LinkTarget{LinkTarget::Url{SharedText(text)}};
    };
    struct Case {
        std::string name;
        std::vector<std::string> chunks;
        std::vector<LinkSpan> links;
    };
    const Case kCases[] = {
        {"open across the end",
         {"\x1B]8;;http://a\x07"
          "ab",
          "cd\x1B]8;;\x07"
          "e\n"},
         {{url("http://a"), 0, 4}}},
        {"open across a read without text",
         {"\x1B]8;;http://a\x07"
          "ab",
          "\x1B[31m", "cd\x1B]8;;\x07\n"},
         {{url("http://a"), 0, 4}}},
        {"another link opened at the end",
         {"\x1B]8;;http://a\x07"
          "ab\x1B]8;;http://b\x07",
          "cd\x1B]8;;\x07\n"},
         {{url("http://a"), 0, 2}, {url("http://b"), 2, 4}}},
        {"the same target opened again at the end",
         {"\x1B]8;;http://a\x07"
          "ab\x1B]8;;\x07\x1B]8;;http://a\x07",
          "cd\x1B]8;;\x07\n"},
         {{url("http://a"), 0, 2}, {url("http://a"), 2, 4}}},
        {"closed at the start of the next read",
         {"\x1B]8;;http://a\x07"
          "ab",
          "\x1B]8;;\x07\x1B]8;;http://a\x07"
          "cd\n"},
         {{url("http://a"), 0, 2}, {url("http://a"), 2, 4}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Receiver receiver;
        for (const std::string& chunk : c.chunks)
            receiver.chunk(chunk);
        const std::vector<StyledLine> lines = receiver.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].links, c.links);
    }
}

} // namespace
} // namespace tarvex_core::session::runtime
