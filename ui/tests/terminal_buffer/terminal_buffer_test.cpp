#include "terminal_buffer/terminal_buffer.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tarvex_ui::terminal_buffer {
namespace {

namespace session = tarvex_core::session;
using session::runtime::BufferUpdate;
using session::runtime::BufferUpdateKind;

session::SharedLine line(std::string text) {
    return std::make_shared<const session::StyledLine>(session::styled_line_from_text(
        text, tarvex_records::terminal_text::Color::DefaultForeground{}));
}

session::SharedLine linked(std::string text, std::uint64_t start, std::uint64_t end) {
    session::StyledLine made =
        session::styled_line_from_text(text, tarvex_records::terminal_text::Color::Ansi{1});
    made.links.push_back(
        {session::LinkTarget::Url{tarvex_records::terminal_text::SharedText("https://a.test/")},
         start, end});
    return std::make_shared<const session::StyledLine>(std::move(made));
}

BufferUpdate append(std::string text) { return {BufferUpdateKind::Append, 0, line(text)}; }
BufferUpdate append_to(std::string text) { return {BufferUpdateKind::AppendTo, 3, line(text)}; }
const BufferUpdate kEnd{BufferUpdateKind::EndLine, 0, nullptr};
const BufferUpdate kDrop{BufferUpdateKind::DropOpenLine, 0, nullptr};
const BufferUpdate kClear{BufferUpdateKind::Clear, 0, nullptr};

std::vector<std::string> texts(const TerminalBuffer& buffer) {
    std::vector<std::string> out;
    for (const TerminalRow& row : buffer.rows) {
        out.push_back(row.line->text);
    }
    return out;
}

TEST(TerminalBuffer, AppliesBatchesOfUpdates) {
    struct Case {
        const char* name;
        std::uint64_t limit;
        std::vector<BufferUpdate> batch;
        std::vector<std::string> rows;
        std::uint64_t total;
        bool complete;
    };
    const Case cases[] = {
        {"fragments join the open row", 10, {append("ab"), append("cd")}, {"abcd"}, 1, false},
        {"a line end starts the next row",
         10,
         {append("ab"), kEnd, append("cd")},
         {"ab", "cd"},
         2,
         false},
        {"whole lines for a pane", 10, {append_to("x"), append_to("y")}, {"x", "y"}, 2, true},
        {"limit keeps the newest rows",
         3,
         {append_to("1"), append_to("2"), append_to("3"), append_to("4")},
         {"2", "3", "4"},
         4,
         true},
        {"dropping the open row frees its index",
         10,
         {append("a"), kEnd, append("prompt"), kDrop, append("b")},
         {"a", "b"},
         2,
         false},
        {"dropping after a line end does nothing", 10, {append("a"), kEnd, kDrop}, {"a"}, 1, true},
        {"clear keeps the running index",
         10,
         {append_to("a"), append_to("b"), kClear, append("c")},
         {"c"},
         3,
         false},
        {"a zero limit still keeps the open row",
         0,
         {append_to("a"), append("b")},
         {"b"},
         2,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalBuffer buffer = terminal_buffer_new(c.limit);
        for (const BufferUpdate& update : c.batch) {
            apply_buffer_update(buffer, update);
        }
        EXPECT_EQ(texts(buffer), c.rows);
        EXPECT_EQ(buffer.total, c.total);
        EXPECT_EQ(buffer.complete, c.complete);
    }
}

TEST(TerminalBuffer, GrowsOnDemandAndLoweringTheLimitEvictsAtOnce) {
    TerminalBuffer buffer = terminal_buffer_new(kDefaultScrollbackRows);
    for (int i = 1; i <= 5; ++i) {
        apply_buffer_update(buffer, append_to(std::to_string(i)));
    }
    EXPECT_EQ(buffer.rows.size(), 5u);
    set_limit(buffer, 2);
    EXPECT_EQ(texts(buffer), (std::vector<std::string>{"4", "5"}));
    EXPECT_EQ(oldest_row_index(buffer), 4u);
    EXPECT_EQ(find_row(buffer, 3), nullptr);
    EXPECT_EQ(scrollback_row_limit(0), kDefaultScrollbackRows);
}

TEST(TerminalBuffer, CountsRowsWithLinksThroughJoinsEditsDropsAndEviction) {
    TerminalBuffer buffer = terminal_buffer_new(2);
    terminal_buffer_push(buffer, line("see "));
    terminal_buffer_push(buffer, linked("here", 0, 4));
    EXPECT_EQ(buffer.link_rows, 1u);
    EXPECT_EQ(buffer.rows.back().line->text, "see here");
    end_line(buffer);

    // Removing the linked text from row 1 leaves no row with a link.
    terminal_buffer_apply_line_operation(buffer, 1, session::LineOperation::Remove{4, 8});
    EXPECT_EQ(buffer.rows.front().line->text, "see ");
    EXPECT_EQ(buffer.link_rows, 0u);

    terminal_buffer_push(buffer, linked("x", 0, 1));
    EXPECT_EQ(buffer.link_rows, 1u);
    drop_open_row(buffer);
    EXPECT_EQ(buffer.link_rows, 0u);

    terminal_buffer_push(buffer, linked("y", 0, 1));
    end_line(buffer);
    terminal_buffer_push(buffer, line("z"));
    end_line(buffer);
    terminal_buffer_push(buffer, line("w")); // evicts "y" with its link
    EXPECT_EQ(buffer.link_rows, 0u);

    // An edit for an evicted row is ignored.
    terminal_buffer_apply_line_operation(buffer, 1, session::LineOperation::Remove{0, 1});
    EXPECT_EQ(texts(buffer), (std::vector<std::string>{"z", "w"}));
}

TEST(TerminalBuffer, FindsTheLinkUnderAnOffset) {
    TerminalBuffer buffer = terminal_buffer_new(10);
    terminal_buffer_push(buffer, linked("go north", 3, 8));
    EXPECT_FALSE(terminal_buffer_link_at(buffer, 1, 2));
    ASSERT_TRUE(terminal_buffer_link_at(buffer, 1, 3));
    EXPECT_EQ(std::get<session::LinkTarget::Url>(terminal_buffer_link_at(buffer, 1, 7)->value).url,
              "https://a.test/");
    EXPECT_FALSE(terminal_buffer_link_at(buffer, 1, 8));
    EXPECT_FALSE(terminal_buffer_link_at(buffer, 2, 3));
}

TerminalSelection selected(TextPosition start, TextPosition end) {
    return {TerminalSelection::Selected{start, end}};
}

TEST(CollectTerminalRows, CopiesTheSelectedSlicesOfKeptRows) {
    TerminalBuffer buffer = terminal_buffer_new(5);
    for (const char* text : {"row1", "row2", "row3", "row4", "hello", "middle", "é€x"}) {
        apply_buffer_update(buffer, append_to(text));
    }
    // Kept: rows 3..7 ("row3", "row4", "hello", "middle", "é€x").
    struct Case {
        const char* name;
        TerminalSelection selection;
        std::string text;
    };
    const Case cases[] = {
        {"none", {}, ""},
        {"across rows", selected({5, 3}, {7, 2}), "lo\nmiddle\né"},
        {"empty", selected({5, 2}, {5, 2}), ""},
        {"inside a multi-byte character snaps to its start", selected({7, 1}, {7, 4}), "é"},
        {"evicted start copies from the oldest kept row", selected({1, 2}, {3, 2}), "ro"},
        {"entirely evicted", selected({1, 0}, {2, 4}), ""},
        {"past the newest", selected({8, 0}, {9, 0}), ""},
        {"offsets past the end are cut", selected({6, 4}, {6, 99}), "le"},
        {"while dragging", {TerminalSelection::Selecting{{4, 1}, {4, 1}, {4, 3}}}, "ow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(collect_terminal_rows(buffer, c.selection), c.text);
    }
}

} // namespace
} // namespace tarvex_ui::terminal_buffer
