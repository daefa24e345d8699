// The colour grammar of the highlight and insert operations, driven through the real operation
// in a script runtime: fg and bg are script values built from the input (names, numbers, RGB and
// ANSI objects whose members may be missing, of any type, throwing getters, objects whose
// conversion to text throws, and getters that call the operation again before they answer).
// The verdict (the thrown message, or the style queued) and every edit the nested calls queued
// agree with a reference reading of the grammar that follows which members are read, in which
// order, and stops where the grammar stops.
#include "channel/bounded.hpp"
#include "channel/unbounded.hpp"
#include "extensions.hpp"
#include "runtime/runtime.hpp"
#include "session/runtime/session_runtime_state.hpp"
#include "support/check.hpp"
#include "support/input_reader.hpp"
#include "support/temp_folder.hpp"

#include <boost/asio/io_context.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The script engine keeps pointers to its own bookkeeping inside the heap pages it maps, which
// the leak checker does not scan: what it allocated looks unreferenced while the runtime lives.
extern "C" const char* __lsan_default_suppressions() { return "leak:libnode.so\n"; }

namespace {

namespace engine = tarvex_engine;
namespace runtime = tarvex_core::session::runtime;
using tarvex_core::session::LineOperation;
using tarvex_core::session::Style;
using tarvex_core::session::StyledLine;
using tarvex_fuzz::require;
using tarvex_records::terminal_text::Color;

// Scripts reach the ops as `ops`; `t(f)` gives "undefined" or "Error: <message>". A re-entrant
// getter calls `reenter`, which keeps what the nested call said in `inner`.
constexpr std::string_view kEntry = R"js(import * as all from "ext:core/ops";
globalThis.ops = all;
globalThis.t = (f) => {
  try { const v = f(); return v === undefined ? "undefined" : String(v); }
  catch (e) { return e instanceof Error ? e.constructor.name + ": " + e.message : "threw"; }
};
globalThis.inner = [];
globalThis.reenter = (fg, bg) => {
  try { ops.op_tarvex_highlight(2, 3, fg, bg); inner.push("ok"); }
  catch (e) { inner.push(e.message); }
};
)js";

// The position is the colour's number, so "red" is 1; `ansi_index` returns it and the expected
// colours are built from it.
constexpr std::array<std::string_view, 8> kAnsiNames = {"black", "red",     "green", "yellow",
                                                        "blue",  "magenta", "cyan",  "white"};
// Names the grammar knows, near misses, and texts that are none.
constexpr std::array<std::string_view, 16> kNames = {
    "black", "red",  "green",  "yellow",  "blue", "magenta",    "cyan",   "white",
    "echo",  "warn", "output", "default", "Red",  "bright red", "\u00e9", ""};

// Numbers, their JavaScript source and their text as the script's string conversion gives it.
struct Number {
    // What the reference computes with; `source` must evaluate to this same number in the script.
    double value;
    std::string_view source;
    std::string_view text;
};
// Picked to reach the edges of a colour channel: 300 and -5 are clamped, 127.9 is truncated, and
// NaN and Infinity need cases of their own.
constexpr std::array<Number, 8> kNumbers = {{{0, "0", "0"},
                                             {255, "255", "255"},
                                             {300, "300", "300"},
                                             {-5, "-5", "-5"},
                                             {127.9, "127.9", "127.9"},
                                             {NAN, "NaN", "NaN"},
                                             {INFINITY, "Infinity", "Infinity"},
                                             {-0.5, "-0.5", "-0.5"}}};

// ---------------------------------------------------------------------------------------------
// What the input builds: a colour value, and the members of an object one.

struct Value;

// The plain value a member holds or a re-entrant getter answers with.
struct Plain {
    // `read_plain` casts a byte modulo 7 to this, so a new kind needs that divisor changed too.
    // `Named` is an object whose toString gives a name; the toString of `Unnamable` throws.
    enum class Kind : std::uint8_t { Missing, Number, Text, True, False, Named, Unnamable };
    Kind kind = Kind::Missing;
    std::size_t index = 0; // into kNumbers or kNames
};

// The nested values are held by pointer because `Value` itself contains members and is still
// incomplete here. Both pointers are set for `Reenters` and stay null for the other kinds.
struct Member {
    enum class Kind : std::uint8_t { Plain, Throws, Reenters };
    Kind kind = Kind::Plain;
    Plain plain;
    // The nested call's fg and bg, for `Reenters`.
    std::shared_ptr<const Value> fg;
    std::shared_ptr<const Value> bg;
};

struct Value {
    // `read_value` casts a byte modulo 7 to this, so the number of kinds and that divisor go
    // together.
    enum class Kind : std::uint8_t { Undefined, Null, Name, Number, Boolean, Symbol, Object };
    Kind kind = Kind::Undefined;
    // The unreduced quotient of the input byte, 0 to 36; whoever uses it takes it modulo the
    // table's size, unlike the index in `Plain`.
    std::size_t index = 0;
    // For objects: r, g, b, color, bold.
    std::array<Member, 5> members{};
};

// In the order of `Value::members`. The reference reads channels from 0 to 2, the colour name from
// 3 and bold from 4 by position.
constexpr std::array<std::string_view, 5> kMemberNames = {"r", "g", "b", "color", "bold"};

// One byte gives both the kind and the table entry: 15 is kind 1, a number, with index 2, which is
// 300.
Plain read_plain(tarvex_fuzz::InputReader& in) {
    const std::uint8_t byte = in.byte();
    const auto kind = static_cast<Plain::Kind>(byte % 7);
    const std::size_t index = byte / 7;
    if (kind == Plain::Kind::Number) return {kind, index % kNumbers.size()};
    if (kind == Plain::Kind::Text || kind == Plain::Kind::Named)
        return {kind, index % kNames.size()};
    return {kind, 0};
}

Value read_value(tarvex_fuzz::InputReader& in, int depth);

// Remainders 0 to 5 give a plain member, 6 a throwing getter and 7 a re-entrant one. Nested values
// are read at depth 1, where 7 falls back to a plain member, and this is what ends the recursion.
Member read_member(tarvex_fuzz::InputReader& in, int depth) {
    const std::uint8_t byte = in.byte();
    Member member;
    switch (byte % 8) {
    case 6:
        member.kind = Member::Kind::Throws;
        break;
    case 7:
        if (depth == 0) {
            member.kind = Member::Kind::Reenters;
            // Separate statements fix the order in which the two values take their bytes; as
            // arguments of one call they could be read in either order.
            member.fg = std::make_shared<const Value>(read_value(in, depth + 1));
            member.bg = std::make_shared<const Value>(read_value(in, depth + 1));
        }
        break;
    default:
        break;
    }
    // Read for each kind, a throwing getter included, so the byte is consumed there as well. A
    // re-entrant getter answers with it after its nested call.
    member.plain = read_plain(in);
    return member;
}

// An object takes one more byte, whose low five bits say which members are present. The bytes 20
// and 9 make an object with r and color; members left out stay `Missing` and take no input. At the
// end of the input bytes read as zero, which gives undefined.
Value read_value(tarvex_fuzz::InputReader& in, int depth) {
    const std::uint8_t byte = in.byte();
    Value value;
    value.kind = static_cast<Value::Kind>(byte % 7);
    value.index = byte / 7;
    if (value.kind == Value::Kind::Object) {
        const std::uint8_t present = in.byte();
        for (std::size_t i = 0; i < value.members.size(); ++i) {
            if ((present & (1U << i)) != 0) value.members[i] = read_member(in, depth);
        }
    }
    return value;
}

// ---------------------------------------------------------------------------------------------
// The value as JavaScript source.

// The tables hold one text beyond ASCII, written as an escape so the source stays ASCII.
std::string quoted(std::string_view text) {
    // The doubled backslash leaves the escape for the script to decode. The other table texts hold
    // no quote or backslash, and a new one that did would need escaping here.
    if (text == "\u00e9") return "\"\\u00e9\"";
    return fmt::format("\"{}\"", text);
}

// The script's side of what `as_text` and `truthy` model in the reference; a change to one needs
// the same change in the others.
std::string plain_source(const Plain& plain) {
    switch (plain.kind) {
    case Plain::Kind::Missing:
        return "undefined";
    case Plain::Kind::Number:
        return std::string(kNumbers[plain.index].source);
    case Plain::Kind::Text:
        return quoted(kNames[plain.index]);
    case Plain::Kind::True:
        return "true";
    case Plain::Kind::False:
        return "false";
    case Plain::Kind::Named:
        return "({ toString() { return " + quoted(kNames[plain.index]) + "; } })";
    case Plain::Kind::Unnamable:
        return "({ toString() { throw new Error(\"no name\"); } })";
    }
    return "undefined";
}

std::string value_source(const Value& value);

std::string member_source(std::string_view name, const Member& member) {
    switch (member.kind) {
    case Member::Kind::Plain:
        // A missing plain member is left out of the object altogether, and reading it gives
        // undefined. A re-entrant getter with a missing answer exists and returns undefined
        // instead.
        if (member.plain.kind == Plain::Kind::Missing) return "";
        return fmt::format("{}: {}, ", name, plain_source(member.plain));
    case Member::Kind::Throws:
        // Doubled braces are fmt's way of writing single ones. The comma at the end may stay on
        // the last member, as object literals allow it.
        return fmt::format("get {}() {{ throw new Error(\"getter\"); }}, ", name);
    case Member::Kind::Reenters:
        return fmt::format("get {}() {{ reenter({}, {}); return {}; }}, ", name,
                           value_source(*member.fg), value_source(*member.bg),
                           plain_source(member.plain));
    }
    return "";
}

// Calls itself through `member_source` for the arguments of a re-entrant getter, one level deep at
// most for values made by `read_value`.
std::string value_source(const Value& value) {
    switch (value.kind) {
    case Value::Kind::Undefined:
        return "undefined";
    case Value::Kind::Null:
        return "null";
    case Value::Kind::Name:
        return quoted(kNames[value.index % kNames.size()]);
    case Value::Kind::Number:
        return std::string(kNumbers[value.index % kNumbers.size()].source);
    case Value::Kind::Boolean:
        // Or a bigint: neither is a string or an object.
        return value.index % 2 == 0 ? "true" : "10n";
    case Value::Kind::Symbol:
        // The description is a known colour's name, so an operation that took it for the name
        // would give a different verdict.
        return "Symbol(\"red\")";
    case Value::Kind::Object:
        break;
    }
    std::string source = "({ ";
    for (std::size_t i = 0; i < value.members.size(); ++i)
        source += member_source(kMemberNames[i], value.members[i]);
    return source + "})";
}

// ---------------------------------------------------------------------------------------------
// The reference reading.

struct Reference {
    // Expected edits in the order they are queued. Those of nested calls stay even when the outer
    // call is refused afterwards.
    std::vector<LineOperation::Highlight> queued;
    // One text for each nested call: "ok" or the message it threw.
    std::vector<std::string> inner;
};

using ColorVerdict = std::variant<std::optional<Color>, std::string>;

// The match is exact, so "Red" and "bright red" are not found.
std::optional<std::size_t> ansi_index(std::string_view name) {
    for (std::size_t i = 0; i < kAnsiNames.size(); ++i)
        if (kAnsiNames[i] == name) return i;
    return std::nullopt;
}

// Declared early because the reading is circular: a style reads colours, a colour reads members,
// and a re-entrant member reads a whole style.
std::variant<Style, std::string> read_style(const Value& fg, const Value& bg, Reference& out);

// What reading a member gives: nothing when its getter threw, else its plain value, after a
// re-entrant getter's nested call.
std::optional<Plain> get_member(const Member& member, Reference& out) {
    if (member.kind == Member::Kind::Throws) return std::nullopt;
    if (member.kind == Member::Kind::Reenters) {
        // The nested call finishes before the outer one sees the member's value, so its edit comes
        // ahead of the outer edit.
        auto verdict = read_style(*member.fg, *member.bg, out);
        if (const auto* style = std::get_if<Style>(&verdict)) {
            // The range must match the 2 and 3 that `reenter` passes in the entry script.
            out.queued.push_back({.style = *style, .start = 2, .end = 3});
            out.inner.emplace_back("ok");
        } else {
            out.inner.push_back(std::get<std::string>(verdict));
        }
    }
    return member.plain;
}

// NaN is handled first, because clamping does not remove it and converting it to an integer is
// undefined. Otherwise 300 and Infinity give 255, -5 and -0.5 give 0, and 127.9 gives 127.
std::uint8_t channel(double number) {
    if (std::isnan(number)) return 0;
    return static_cast<std::uint8_t>(std::trunc(std::clamp(number, 0.0, 255.0)));
}

// The script's string conversion; "" when it throws.
std::string as_text(const Plain& plain) {
    switch (plain.kind) {
    case Plain::Kind::Missing:
        return "undefined";
    case Plain::Kind::Number:
        return std::string(kNumbers[plain.index].text);
    case Plain::Kind::Text:
    case Plain::Kind::Named:
        return std::string(kNames[plain.index]);
    case Plain::Kind::True:
        return "true";
    case Plain::Kind::False:
        return "false";
    case Plain::Kind::Unnamable:
        // The caller then reports an unknown ANSI colour with an empty name, the same message an
        // empty text gives.
        return "";
    }
    return "";
}

// Follows JavaScript's truthiness: 0, NaN and the empty text are false, and -0.5 is true. Objects
// are true without being converted, so a `Named` one giving "" and one whose toString throws both
// count as true.
bool truthy(const Plain& plain) {
    switch (plain.kind) {
    case Plain::Kind::Missing:
    case Plain::Kind::False:
        return false;
    case Plain::Kind::Number: {
        const double number = kNumbers[plain.index].value;
        return number != 0 && !std::isnan(number);
    }
    case Plain::Kind::Text:
        return !kNames[plain.index].empty();
    case Plain::Kind::True:
    case Plain::Kind::Named:
    case Plain::Kind::Unnamable:
        return true;
    }
    return false;
}

// Gives an empty optional when no colour was asked for, a colour, or the message the operation
// should throw. Getters run on the way add their nested calls to `out`, so the order of reads here
// is part of what is checked.
ColorVerdict read_color(const Value& value, bool foreground, Reference& out) {
    switch (value.kind) {
    case Value::Kind::Undefined:
    case Value::Kind::Null:
        return std::optional<Color>();
    case Value::Kind::Name: {
        const std::string_view name = kNames[value.index % kNames.size()];
        // A bare name is bright, so "red" gives index 1 with true, while an object naming red
        // without bold gives index 1 with false.
        if (auto index = ansi_index(name))
            return std::optional<Color>(Color::Ansi{static_cast<std::uint8_t>(*index), true});
        if (name == "echo") return std::optional<Color>(Color::Echo{});
        if (name == "output") return std::optional<Color>(Color::Output{});
        if (name == "warn") return std::optional<Color>(Color::Warn{});
        if (name == "default") {
            if (foreground) return std::optional<Color>(Color::DefaultForeground{});
            return std::optional<Color>(Color::DefaultBackground{});
        }
        return "Unknown color: " + std::string(name);
    }
    case Value::Kind::Number:
    case Value::Kind::Boolean:
    case Value::Kind::Symbol:
        return std::string("Color must be a string or object");
    case Value::Kind::Object:
        break;
    }
    std::array<double, 3> channels{};
    bool rgb = true;
    // Stops at the first channel that is not a number, so later getters must not run. With r as
    // 255 and g as a text, b is left unread and a nested call in it is not expected. A getter that
    // throws refuses the whole object instead of ending the RGB attempt.
    for (std::size_t i = 0; i < 3 && rgb; ++i) {
        const auto got = get_member(value.members[i], out);
        if (!got) return std::string("Invalid color object");
        if (got->kind != Plain::Kind::Number)
            rgb = false;
        else
            channels[i] = kNumbers[got->index].value;
    }
    // With three numeric channels the object is settled, and the getters of color and bold are not
    // expected to run.
    if (rgb) {
        return std::optional<Color>(
            Color::Rgb{channel(channels[0]), channel(channels[1]), channel(channels[2])});
    }
    const auto color = get_member(value.members[3], out);
    if (!color) return std::string("Invalid color object");
    const std::string name = as_text(*color);
    // Read before the name is judged, because a re-entrant bold getter queues its edit even when
    // the name turns out unknown. A throwing bold getter counts as not bold, where a throwing
    // channel or color refuses the object.
    const auto bold = get_member(value.members[4], out);
    const bool bright = bold && truthy(*bold);
    if (auto index = ansi_index(name))
        return std::optional<Color>(Color::Ansi{static_cast<std::uint8_t>(*index), bright});
    return "Unknown ANSI color: " + name;
}

std::variant<Style, std::string> read_style(const Value& fg, const Value& bg, Reference& out) {
    Style style;
    auto foreground = read_color(fg, true, out);
    // Returning here leaves the background unread, so none of its getters may have run.
    if (auto* refused = std::get_if<std::string>(&foreground)) return std::move(*refused);
    auto background = read_color(bg, false, out);
    if (auto* refused = std::get_if<std::string>(&background)) return std::move(*refused);
    // With no colour given, the style keeps its default for that side.
    if (const auto& color = std::get<std::optional<Color>>(foreground)) style.fg = *color;
    if (const auto& color = std::get<std::optional<Color>>(background)) {
        if (!std::holds_alternative<Color::DefaultForeground>(color->value)) style.bg = *color;
    }
    return style;
}

// ---------------------------------------------------------------------------------------------
// The session and the runtime, made once.

struct Harness {
    // Members are destroyed in reverse order, so the script runtime, declared last, goes before
    // the line, the state and the io context it was created with.
    boost::asio::io_context io{1};
    // Asking for the folder here completes its static before the harness's own, so at exit the
    // folder is removed after the harness has ended.
    std::filesystem::path home = tarvex_fuzz::private_temp_folder();
    // Keeps the receiving end of the output channel alive beyond the constructor; the harness
    // reads nothing from it.
    std::optional<tarvex_platform::channel::MpscReceiver<runtime::SessionOutput>> output_rx;
    std::optional<runtime::SessionRuntimeState> state;
    // The cell holds a weak pointer, so `line` below is what keeps the current line alive.
    engine::CurrentLineCell current_line = std::make_shared<std::weak_ptr<const StyledLine>>();
    std::shared_ptr<const StyledLine> line = std::make_shared<const StyledLine>(
        tarvex_core::session::styled_line_from_text("a line", Color::DefaultForeground{}));
    std::unique_ptr<tarvex_jsrt::runtime::Runtime> script;

    Harness() {
        auto [output_tx, output_receiver] =
            tarvex_platform::channel::make_bounded<runtime::SessionOutput>(16);
        auto [runtime_tx, runtime_rx] =
            tarvex_platform::channel::make_unbounded<runtime::RuntimeAction>();
        output_rx.emplace(std::move(output_receiver));
        state.emplace(runtime::SessionRuntimeState{
            .id = 7,
            .server_name = tarvex_records::terminal_text::SharedText("fuzz"),
            .home = home,
            .runtime_rx = std::move(runtime_rx),
            .runtime_tx = std::move(runtime_tx),
            .output_tx = std::move(output_tx),
            .executor = io.get_executor(),
        });
        *current_line = line;
        // The session handle is made from the state, so the state has to be in place first. The
        // edits that scripts queue are later read from that same state's `line_operations`.
        engine::EngineSharedHandles shared{
            .session_id = state->id,
            .session =
                std::make_shared<const runtime::ScriptSession>(runtime::script_session(*state)),
            .current_line = current_line,
            .event_subscribers = std::make_shared<engine::EventSubscriberMap::element_type>(),
            .singleton_keys = std::make_shared<engine::SingletonKeys::element_type>(),
            .home_isolates = std::make_shared<runtime::HomeIsolateMap>(),
            .entries = {.ops_source = std::string(kEntry), .mapper_source = "export {};"},
            .extension_factory = {},
        };
        engine::IsolateExtensions built =
            engine::build_script_extensions(shared, {}, engine::all_grants(), home / "data");
        auto created = tarvex_jsrt::runtime::Runtime::create(
            {.role = tarvex_jsrt::runtime::RuntimeRole::UserMain,
             .extensions = std::move(built.extensions),
             .io = &io});
        require(created.has_value(), "the script runtime starts");
        script = std::move(*created);
    }

    std::string run(std::string_view source) {
        // What the fuzzed values throw is caught inside the script by `t` or `reenter`, so an
        // error arriving here means the harness's own source is broken.
        auto done = script->execute_script("", source);
        require(done.has_value(), "the harness's own script runs");
        return *done;
    }
};

// Its making starts V8, so at exit it ends first: the runtime is disposed, then V8 and its
// worker threads are taken down.
Harness& harness() {
    static Harness made;
    return made;
}

// Compares position by position, so a missing, extra or reordered edit fails, and so does an
// operation that is not a highlight.
bool same_highlights(const std::vector<LineOperation>& got,
                     const std::vector<LineOperation::Highlight>& expected) {
    if (got.size() != expected.size()) return false;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const auto* highlight = std::get_if<LineOperation::Highlight>(&got[i].value);
        if (highlight == nullptr || !(*highlight == expected[i])) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvex_fuzz::InputReader in(data, size);
    const Value fg = read_value(in, 0);
    const Value bg = read_value(in, 0);

    Reference expected;
    // The reference works from the built values alone and needs no script, so the expectation is
    // complete before the operation runs.
    auto verdict = read_style(fg, bg, expected);
    std::string expected_result = "undefined";
    if (const auto* style = std::get_if<Style>(&verdict)) {
        // The range is expected exactly as the script passes it, 0 to 9, although the line's text
        // has six characters.
        expected.queued.push_back({.style = *style, .start = 0, .end = 9});
    } else {
        // `t` puts the constructor's name in front of the message, so an error of another class,
        // such as TypeError, is a mismatch too.
        expected_result = "Error: " + std::get<std::string>(verdict);
    }

    Harness& h = harness();
    // The runtime and its state last from input to input, so the edits and the nested calls' texts
    // of the previous one are cleared first.
    h.state->line_operations.clear();
    h.run("inner.length = 0; 0");
    // The values are written inside the arrow function, so they are built under the try block of
    // `t`.
    const std::string result = h.run(fmt::format("t(() => ops.op_tarvex_highlight(0, 9, {}, {}))",
                                                 value_source(fg), value_source(bg)));
    if (result != expected_result) {
        tarvex_fuzz::fail(std::source_location::current(), "the verdict is {:?}, expected {:?}",
                          result, expected_result);
    }
    const std::string inner = h.run("inner.join('|')");
    std::string expected_inner;
    // Joined the way the script joins them, for example "ok|Unknown color: Red" for two nested
    // calls.
    for (const std::string& said : expected.inner)
        expected_inner += (expected_inner.empty() ? "" : "|") + said;
    if (inner != expected_inner) {
        tarvex_fuzz::fail(std::source_location::current(),
                          "the nested calls said {:?}, expected {:?}", inner, expected_inner);
    }
    // Checked for refused calls as well: the outer edit must then be absent while those of earlier
    // nested calls remain.
    require(same_highlights(h.state->line_operations, expected.queued),
            "the edits queued are the nested calls' and then the call's own, in that order");
    return 0;
}
