/*
 * Checks the operations that read, edit and route lines of output. process puts a line under
 * processing; script calls then queue edits in the session's line_operations or set its
 * line_routing, and the tests read these back. The edits that take a line number queue an EditLine
 * action instead, so they work without a line under processing. describe turns an edit into a
 * short text, so a table can compare range, text, colours and links as one string. take_edits and
 * take_line_edits empty their queue, so a check sees the edits made since the one before.
 */
#include "api_ops/ops_harness.hpp"
#include "variant/overloaded.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace tarvex_engine::api_ops {

using tarvex_core::session::LineOperation;
using tarvex_core::session::LinkTarget;
using tarvex_core::session::SharedLine;
using tarvex_core::session::SpliceSegment;
using tarvex_core::session::StyledLine;
using tarvex_core::session::StyleSpan;
using tarvex_core::session::runtime::action_if;
using tarvex_core::session::runtime::kMainPaneId;
using tarvex_core::session::runtime::LineRouting;
using tarvex_core::session::runtime::pane_owner_of;
using tarvex_core::session::runtime::PaneId;
using tarvex_core::session::runtime::RuntimeAction;
using tarvex_records::terminal_text::Color;
namespace action = tarvex_core::session::runtime::action;
namespace {

using tarvex_platform::variant::Overloaded;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::OpsHarness;
using testing_support::TestIsolate;

using testing_support::missing;

constexpr std::string_view kNoLine = "Error: tarvex: no line is being processed";

// Short names for colours: "red+" is bright red, "rgb(1,2,3)", the roles by name.
std::string color_text(const Color& color) {
    // The visit must handle each alternative of the variant, so a new kind of colour fails to
    // compile here until it is given a name.
    return std::visit(
        Overloaded{
            [](const Color::Ansi& ansi) {
                constexpr std::array<std::string_view, 8> kNames = {
                    "black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"};
                // The modulo keeps the lookup inside the eight names: an index of 9 would read as
                // red.
                return std::string(kNames[ansi.index % 8]) + (ansi.bold ? "+" : "");
            },
            [](const Color::Rgb& rgb) { return fmt::format("rgb({},{},{})", rgb.r, rgb.g, rgb.b); },
            [](const Color::Echo&) { return std::string("echo"); },
            [](const Color::Output&) { return std::string("output"); },
            [](const Color::Warn&) { return std::string("warn"); },
            [](const Color::DefaultForeground& fg) { return std::string(fg.bold ? "fg+" : "fg"); },
            [](const Color::DefaultBackground&) { return std::string("bg"); }},
        color.value);
}

std::string optional_color(const std::optional<Color>& color) {
    // A splice segment may leave a colour out, which is not the same as choosing the default.
    // Printing unset, as against fg or bg, keeps the two apart in the expected strings.
    return color ? color_text(*color) : "unset";
}

std::string describe(const LineOperation& op) {
    return std::visit(
        Overloaded{
            [](const LineOperation::Insert& insert) {
                return fmt::format("insert {}-{} [{}] {}/{}", insert.start, insert.end,
                                   insert.text.view(), color_text(insert.style.fg),
                                   color_text(insert.style.bg));
            },
            [](const LineOperation::Replace& replace) {
                return fmt::format("replace {}-{} [{}]", replace.start, replace.end,
                                   replace.text.view());
            },
            [](const LineOperation::Highlight& highlight) {
                return fmt::format("highlight {}-{} {}/{}", highlight.start, highlight.end,
                                   color_text(highlight.style.fg), color_text(highlight.style.bg));
            },
            [](const LineOperation::Remove& remove) {
                return fmt::format("remove {}-{}", remove.start, remove.end);
            },
            [](const LineOperation::Splice& splice) {
                std::string text = fmt::format("splice {}-{}", splice.start, splice.end);
                for (const SpliceSegment& segment : *splice.segments) {
                    text += fmt::format(" [{}] {}/{}", segment.text, optional_color(segment.fg),
                                        optional_color(segment.bg));
                    // The link is optional and is dereferenced below, so a segment without one has
                    // to be skipped first.
                    if (!segment.link) continue;
                    if (const auto* command =
                            std::get_if<LinkTarget::ScriptCommand>(&segment.link->value)) {
                        text += " send:" + command->command.str();
                    } else if (const auto* callback =
                                   std::get_if<LinkTarget::ScriptCallback>(&segment.link->value)) {
                        text += fmt::format(" cb:{}", callback->callback_id);
                    }
                }
                return text;
            }},
        op.value);
}

class LineOpsTest : public OpsHarness {
protected:
    /// Makes `text` the line under processing, with one span per entry of `spans`.
    void process(std::string text, std::vector<StyleSpan> spans = {}) {
        // Text and spans are filled in before the line is published through current_line_.
        // processing_ holds a reference in the fixture, so the line lives at least until it is
        // replaced by the next call.
        auto line = std::make_shared<StyledLine>();
        line->text = std::move(text);
        line->spans = std::move(spans);
        processing_ = line;
        *current_line_ = processing_;
    }
    void end_processing() {
        processing_.reset();
        current_line_->reset();
    }

    std::vector<std::string> take_edits() {
        std::vector<std::string> edits;
        // The exchange leaves an empty list behind, and the list it returns lives until the loop
        // ends.
        for (const LineOperation& op : std::exchange(state_->line_operations, {}))
            edits.push_back(describe(op));
        return edits;
    }

    std::vector<std::string> take_line_edits() {
        std::vector<std::string> edits;
        // This drains the whole action queue: actions of other kinds are passed over and are gone
        // afterwards.
        for (RuntimeAction& action : take_actions()) {
            if (const auto* edit = action_if<action::EditLine>(action))
                edits.push_back(fmt::format("line {}: {}", edit->line_number, describe(edit->op)));
        }
        return edits;
    }

    TestIsolate& package_with(tarvex_records::script_packages::TarvexCapabilities grants,
                              std::string name = "tools") {
        return make_isolate(package("acme", std::move(name)), grants);
    }

    SharedLine processing_;
};

TEST_F(LineOpsTest, TheCurrentLineReadsAsReceivedWithItsSpans) {
    TestIsolate& main = make_isolate();
    // With no line under processing the reads answer with empty values, whereas the edits and the
    // routing calls raise an error.
    EXPECT_EQ(eval(main, "JSON.stringify(ops.op_tarvex_get_current_line())"), "\"\"");
    EXPECT_EQ(eval(main, "JSON.stringify(ops.op_tarvex_get_current_line_styles())"), "[]");

    // Five characters, the second of two bytes.
    process("h\xc3\xa9llo",
            {StyleSpan{.style = {.fg = Color::Rgb{255, 0, 0}, .bg = Color::Ansi{1, true}},
                       .start = 0,
                       .end = 6}});
    EXPECT_EQ(eval(main, "ops.op_tarvex_get_current_line()"), "h\xc3\xa9llo");
    // Span positions count bytes and not characters: the two-byte letter makes the five characters
    // end at 6, and the script is given that same 6.
    EXPECT_EQ(
        eval(main, "JSON.stringify(ops.op_tarvex_get_current_line_styles())"),
        R"([{"begin":0,"end":6,"fg":{"r":255,"g":0,"b":0},"bg":{"color":"red","bold":true}}])");
    // An edit queued in the same handler is not seen by the read.
    run(main, "ops.op_tarvex_replace('X', 0, 1)");
    EXPECT_EQ(eval(main, "ops.op_tarvex_get_current_line()"), "h\xc3\xa9llo");
    // A new line replaces the spans along with the text, so the colours of the line before do not
    // carry over.
    process("plain");
    EXPECT_EQ(eval(main, "JSON.stringify(ops.op_tarvex_get_current_line_styles())"), "[]");
}

TEST_F(LineOpsTest, RecentLinesAreReadByNumberWhileKept) {
    TestIsolate& main = make_isolate();
    EXPECT_EQ(eval(main, "ops.op_tarvex_get_current_line_number()"),
              std::to_string(state_->output.line_counter() + 1));
    // The first echo also ends the start-up row, which takes a number of its own.
    state_->output.echo("start", Color::Echo{});
    const std::uint64_t first = state_->output.line_counter() + 1;
    for (int i = 0; i < 1001; ++i)
        state_->output.echo(fmt::format("line {}", i + 1), Color::Echo{});
    const auto number = [&](std::uint64_t n) { return std::to_string(first - 1 + n); };
    EXPECT_EQ(eval(main, "ops.op_tarvex_get_current_line_number()"), number(1002));
    struct Case {
        std::string call;
        std::string result;
    };
    const Case kCases[] = {
        {"ops.op_tarvex_buffer_get_text(" + number(1) + ")", "null"},
        {"ops.op_tarvex_buffer_get_styles(" + number(1) + ")", "null"},
        {"ops.op_tarvex_buffer_get_text(" + number(2) + ")", "line 2"},
        {"ops.op_tarvex_buffer_get_text(" + number(1001) + ")", "line 1001"},
        {"ops.op_tarvex_buffer_get_text(" + number(1002) + ")", "null"},
        {"ops.op_tarvex_buffer_get_text(0)", "null"},
        {"ops.op_tarvex_buffer_get_text(-1)", "null"},
        {"JSON.stringify(ops.op_tarvex_buffer_get_styles(" + number(1001) + "))",
         R"([{"begin":0,"end":9,"fg":"echo","bg":"default"}])"},
        {"ops.op_tarvex_buffer_get_text('x')", "TypeError: expected u32"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(eval(main, c.call), c.result);
    }

    // An edit of a shown line, once dispatched, is what a later read returns.
    run(main, "ops.op_tarvex_line_replace(" + number(1001) + ", 'LINE', 0, 4)");
    std::vector<RuntimeAction> actions = take_actions();
    ASSERT_EQ(actions.size(), 1U);
    const auto* edit = action_if<action::EditLine>(actions[0]);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(state_->output.edit_recent_line(edit->line_number, edit->op));
    EXPECT_EQ(eval(main, "ops.op_tarvex_buffer_get_text(" + number(1001) + ")"), "LINE 1001");
}

TEST_F(LineOpsTest, RoutingAndEditsNeedALineUnderProcessing) {
    TestIsolate& main = make_isolate();
    // process is not called in this test, so each of these calls has valid arguments and fails for
    // want of a line. The two checks after the loop show that a refused call leaves no routing and
    // no edit behind.
    for (const std::string_view call :
         {"ops.op_tarvex_gag()", "ops.op_tarvex_redirect(-1, 'main')",
          "ops.op_tarvex_copy(0, 'main')", "ops.op_tarvex_remove(0, 1)",
          "ops.op_tarvex_highlight(0, 1, 'red', null)", "ops.op_tarvex_replace('a', 0, 1)",
          "ops.op_tarvex_insert('a', 0, 0, null, null)", "ops.op_tarvex_splice([], 0, 1, [])"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(eval(main, call), kNoLine);
    }
    EXPECT_TRUE(state_->line_routing.is_empty());
    EXPECT_THAT(take_edits(), IsEmpty());
    // Shown lines are edited by number, with or without a line under processing.
    EXPECT_EQ(eval(main, "ops.op_tarvex_line_remove(3, 0, 1)"), "undefined");
    EXPECT_THAT(take_line_edits(), ElementsAre("line 3: remove 0-1"));
}

TEST_F(LineOpsTest, RoutingReachesTheMainPaneAndTheCallersOwnTerminalPanes) {
    TestIsolate& main = make_isolate();
    // Routing to a pane needs two grants. Both packages get them, so that the errors in the table
    // come from the panes and not from a missing grant.
    tarvex_records::script_packages::TarvexCapabilities routing;
    routing.panes = true;
    routing.change_display = true;
    TestIsolate& tools = package_with(routing);
    TestIsolate& other = package_with(routing, "other");
    const std::string own = std::to_string(state_->id);
    EXPECT_EQ(eval(tools,
                   "ops.op_tarvex_pane_split(" + own + ", 'main', 'right', {name: 'Chat'}).nameId"),
              "1");
    run(main,
        "ops.op_tarvex_pane_split(" + own + ", 'main', 'left', {name: 'map', terminal: false})");
    // Pane names belong to an owner and are looked up without regard to case: the pane made as
    // Chat is found as chat here, but the other package and main cannot name it.
    const PaneId chat = state_->panes.resolve(pane_owner_of(tools.id), "chat")->id;
    process("hello");

    struct Case {
        TestIsolate* isolate;
        std::string call;
        std::string result;
    };
    // The calls run in this order against one shared routing, so the state checked below is what
    // is left after the whole table, and the refused calls add nothing to it. The message about a
    // pane without a terminal repeats the caller's spelling, Map, although the pane was made as
    // map.
    const Case kCases[] = {
        {&tools, "ops.op_tarvex_copy(-1, 'Chat')", "undefined"},
        {&tools, "ops.op_tarvex_copy(1, 'chat')", "undefined"},
        {&tools, "ops.op_tarvex_copy(-1, 'MAIN')", "undefined"},
        {&other, "ops.op_tarvex_copy(-1, 'Chat')", "Error: tarvex: no pane named 'Chat'"},
        {&other, "ops.op_tarvex_copy(1, 'Chat')", "Error: tarvex: no pane named 'Chat'"},
        {&main, "ops.op_tarvex_redirect(-1, 'chat')", "Error: tarvex: no pane named 'chat'"},
        {&main, "ops.op_tarvex_redirect(1, 'chat')", "Error: tarvex: no pane named 'chat'"},
        {&main, "ops.op_tarvex_redirect(-1, 'Map')",
         "Error: tarvex: pane 'Map' has no terminal to route lines to"},
        {&tools, "ops.op_tarvex_redirect(-1, 'chat')", "undefined"},
        {&main, "ops.op_tarvex_redirect(-1, 'nowhere')", "Error: tarvex: no pane named 'nowhere'"},
        {&main, "ops.op_tarvex_redirect('x', 'main')", "TypeError: expected i32"},
        {&main, "ops.op_tarvex_gag()", "undefined"},
        {&main, "ops.op_tarvex_gag()", "undefined"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(eval(*c.isolate, c.call), c.result);
    }
    // Chat was copied to twice and is listed once, ahead of the main pane that was asked for after
    // it. The second gag changes nothing. The extra parentheses keep the commas in the braces from
    // splitting the macro's arguments.
    EXPECT_EQ(state_->line_routing,
              (LineRouting{.copies = {chat, kMainPaneId}, .redirect = chat, .gag = true}));
    // There is a single redirect and the latest call wins, whichever isolate makes it: main's call
    // replaces the one set by tools.
    run(main, "ops.op_tarvex_redirect(0, 'main')");
    EXPECT_EQ(state_->line_routing.redirect, kMainPaneId);

    // Grants: "panes" first, then "change-display".
    TestIsolate& bare = package_with({}, "bare");
    // This package lacks both grants and is told about panes, which shows the order of the checks.
    // The viewer below has panes and so gets as far as change-display. A gag names no pane, and
    // its refusal is for change-display too.
    EXPECT_EQ(eval(bare, "ops.op_tarvex_copy(-1, 'main')"), missing("panes"));
    tarvex_records::script_packages::TarvexCapabilities panes_only;
    panes_only.panes = true;
    TestIsolate& viewer = package_with(panes_only, "viewer");
    EXPECT_EQ(eval(viewer, "ops.op_tarvex_redirect(-1, 'main')"), missing("change-display"));
    EXPECT_EQ(eval(viewer, "ops.op_tarvex_gag()"), missing("change-display"));
}

TEST_F(LineOpsTest, EditsQueueInCallOrderWithTheirColours) {
    TestIsolate& main = make_isolate();
    process("hello world");
    struct Case {
        std::string call;
        std::string edit;
    };
    // Ranges are queued as given, whether empty or far past the eleven bytes of the text. A text
    // argument that is not a string becomes empty text. Carriage returns, newlines and the escape
    // character are dropped while tabs stay, so the rest of an escape sequence, here [1m, is left
    // as plain text.
    const Case kCases[] = {
        {"ops.op_tarvex_remove(2, 2)", "remove 2-2"},
        {"ops.op_tarvex_remove(0, 4294967295)", "remove 0-4294967295"},
        {"ops.op_tarvex_replace(42, 0, 5)", "replace 0-5 []"},
        {"ops.op_tarvex_replace('a\\r\\nb\\x1b[1m\\tc', 0, 5)", "replace 0-5 [ab[1m\tc]"},
        {"ops.op_tarvex_highlight(0, 5, 'default', 'default')", "highlight 0-5 fg/bg"},
        {"ops.op_tarvex_highlight(0, 5, undefined, 'red')", "highlight 0-5 fg/red+"},
        {"ops.op_tarvex_highlight(0, 5, {r: 300, g: -5, b: 127.9}, null)",
         "highlight 0-5 rgb(255,0,127)/bg"},
        {"ops.op_tarvex_highlight(0, 5, {color: 'red'}, null)", "highlight 0-5 red/bg"},
        {"ops.op_tarvex_highlight(0, 5, {color: 'red', bold: 1}, 'echo')",
         "highlight 0-5 red+/echo"},
        {"ops.op_tarvex_insert('>> ', 0, 0, 'warn', null)", "insert 0-0 [>> ] warn/bg"},
        {"ops.op_tarvex_insert('a\\nb', 1, 1, null, null)", "insert 1-1 [ab] fg/bg"},
    };
    // In the colours of the table above, 'red' as a string is the bright form, while the object
    // form is bright only when bold is truthy, as 1 is. Null and undefined give the default
    // colour. Channels are brought into the range 0 to 255 and cut to whole numbers: 300, -5 and
    // 127.9 become 255, 0 and 127.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(eval(main, c.call), "undefined");
        EXPECT_THAT(take_edits(), ElementsAre(c.edit));
    }

    // The second field holds the error text here. Colour names are case-sensitive, and the object
    // form refuses the role name echo. An object that lacks one of the three channels is read as
    // the form with a colour name, hence the undefined in its message. The foreground is checked
    // first: with 42 and 'Red' both wrong, 42 is what gets reported.
    const Case kRefused[] = {
        {"ops.op_tarvex_highlight(0, 5, 'Red', null)", "Error: Unknown color: Red"},
        {"ops.op_tarvex_highlight(0, 5, {color: 'echo'}, null)", "Error: Unknown ANSI color: echo"},
        {"ops.op_tarvex_highlight(0, 5, {r: 1, g: 2}, null)",
         "Error: Unknown ANSI color: undefined"},
        {"ops.op_tarvex_insert('x', 0, 0, 42, null)", "Error: Color must be a string or object"},
        {"ops.op_tarvex_highlight(0, 5, 42, 'Red')", "Error: Color must be a string or object"},
        {"ops.op_tarvex_line_highlight(1, 0, 5, null, 'Blue')", "Error: Unknown color: Blue"},
        {"ops.op_tarvex_remove('x', 2)", "TypeError: expected u32"},
    };
    for (const Case& c : kRefused) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(eval(main, c.call), c.edit);
    }
    // Both queues are checked because the refused calls include a form that takes a line number.
    EXPECT_THAT(take_edits(), IsEmpty());
    EXPECT_THAT(take_line_edits(), IsEmpty());

    // Calls take effect in call order; the line forms go on the action queue.
    run(main, "ops.op_tarvex_remove(0, 1); ops.op_tarvex_line_insert(7, 'x', 0, 0, 'red', null);"
              "ops.op_tarvex_highlight(1, 2, 'blue', null)");
    // The two queues are separate, so the line edit made between these two is not listed here. It
    // waits in the action queue for the next check.
    EXPECT_THAT(take_edits(), ElementsAre("remove 0-1", "highlight 1-2 blue+/bg"));
    EXPECT_THAT(take_line_edits(), ElementsAre("line 7: insert 0-0 [x] red+/bg"));

    // A colour getter may call back into the operations: nothing is held while it runs.
    EXPECT_EQ(eval(main, "ops.op_tarvex_highlight(0, 1, {get color() { "
                         "ops.op_tarvex_remove(5, 6); return 'red'; }}, null)"),
              "undefined");
    // The colours are read before the highlight is queued, so the remove made by the getter comes
    // first. The object has no bold, so its red is not bright.
    EXPECT_THAT(take_edits(), ElementsAre("remove 5-6", "highlight 0-1 red/bg"));

    // A package needs "change-display".
    TestIsolate& bare = make_isolate(package("acme", "bare"),
                                     tarvex_records::script_packages::TarvexCapabilities{});
    // A line is still under processing, so these refusals come from the missing grant. The forms
    // that take a line number need it as well.
    for (const std::string_view call :
         {"ops.op_tarvex_remove(0, 1)", "ops.op_tarvex_line_remove(1, 0, 1)",
          "ops.op_tarvex_highlight(0, 1, 'red', null)", "ops.op_tarvex_replace('a', 0, 1)",
          "ops.op_tarvex_line_insert(1, 'a', 0, 0, null, null)",
          "ops.op_tarvex_splice([], 0, 1, [])", "ops.op_tarvex_line_splice(1, [], 0, 1, [])"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(eval(bare, call), missing("change-display"));
    }
}

TEST_F(LineOpsTest, SplicesBuildSegmentsAfterEveryRunIsValid) {
    TestIsolate& main = make_isolate();
    process("hello world");
    struct Case {
        std::string call;
        std::string result;
    };
    // An empty run list is accepted and gives a splice without segments. Unlike in a highlight, a
    // null colour stays unset here and does not turn into the default. The cb value is an index
    // into the array of functions passed last, and the queued segment holds the callback id
    // instead: index 0 becomes id 1.
    const Case kCases[] = {
        {"ops.op_tarvex_splice([], 0, 5, [])", "splice 0-5"},
        {"ops.op_tarvex_splice([{text: 'a\\tb\\rc', fg: 'red', bg: 'default', link: null}], 0, 5, "
         "[])",
         "splice 0-5 [a\tbc] red+/bg"},
        {"ops.op_tarvex_splice([{text: 'go', fg: {color: 'green', bold: false}, bg: null, "
         "link: {send: 'north'}}, {text: '!', fg: null, bg: {r: 1, g: 2, b: 3}, link: {cb: 0}}], "
         "6, 11, [() => 1])",
         "splice 6-11 [go] green/unset send:north [!] unset/rgb(1,2,3) cb:1"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(eval(main, c.call), "undefined");
        EXPECT_THAT(take_edits(), ElementsAre(c.result));
    }

    // The first case pairs its newline with a valid callback, so it would use up an id if
    // functions were registered before the runs were checked. A newline is an error here, although
    // replace and insert drop it silently. With one function in the array, index 1 is out of
    // range. An entry in that array has to be a function even when no run links to it.
    const Case kRefused[] = {
        {"ops.op_tarvex_splice([{text: 'a\\nb', fg: null, bg: null, link: {cb: 0}}], 0, 1, "
         "[() => 1])",
         "Error: tarvex: styled run may not contain a newline"},
        {"ops.op_tarvex_splice([{text: 'a', fg: null, bg: null, link: {cb: 1}}], 0, 1, [() => 1])",
         "Error: tarvex: link callback index out of range"},
        {"ops.op_tarvex_splice([{text: 'a', fg: 'Red', bg: null, link: null}], 0, 1, [])",
         "Error: tarvex: unknown color \"Red\""},
        {"ops.op_tarvex_splice([{text: 'a', fg: {color: 'echo', bold: true}, bg: null, link: "
         "null}], 0, 1, [])",
         "Error: tarvex: unknown ANSI color \"echo\""},
        {"ops.op_tarvex_splice([{text: 'a', fg: null, bg: null, link: null}], 0, 1, [5])",
         "Error: tarvex: link callback must be a function"},
        {"ops.op_tarvex_splice([], 0, 1, 5)", "TypeError: expected Array"},
        {"ops.op_tarvex_splice(5, 0, 1, [])",
         "TypeError: invalid type; expected: array, got: Number"},
    };
    for (const Case& c : kRefused) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(eval(main, c.call), c.result);
    }
    EXPECT_THAT(take_edits(), IsEmpty());
    // Only the valid splice above took a callback id: the refused ones registered none.
    EXPECT_EQ(eval(main, "ops.op_tarvex_splice([{text: 'a', fg: null, bg: null, link: {cb: 0}}], "
                         "0, 1, [() => 1])"),
              "undefined");
    EXPECT_THAT(take_edits(), ElementsAre("splice 0-1 [a] unset/unset cb:2"));

    run(main, "ops.op_tarvex_line_splice(4, [{text: 'x', fg: null, bg: null, link: null}], 0, 1, "
              "[])");
    // The numbered form builds its segments in the same way but queues an EditLine action, so it
    // is read from the other queue.
    EXPECT_THAT(take_line_edits(), ElementsAre("line 4: splice 0-1 [x] unset/unset"));

    // A send link needs "send".
    tarvex_records::script_packages::TarvexCapabilities display;
    // This package may edit lines but not send, so the same run is refused with a send link and
    // accepted without one. The single edit at the end shows that the refused call queued nothing.
    display.change_display = true;
    TestIsolate& quiet = make_isolate(package("acme", "quiet"), display);
    EXPECT_EQ(eval(quiet, "ops.op_tarvex_splice([{text: 'go', fg: null, bg: null, link: {send: "
                          "'n'}}], 0, 1, [])"),
              missing("send"));
    EXPECT_EQ(eval(quiet, "ops.op_tarvex_splice([{text: 'go', fg: null, bg: null, link: null}], "
                          "0, 1, [])"),
              "undefined");
    EXPECT_THAT(take_edits(), ElementsAre("splice 0-1 [go] unset/unset"));
}

} // namespace
} // namespace tarvex_engine::api_ops
