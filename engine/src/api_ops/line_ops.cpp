/*
 * Gives scripts their calls for reading, routing and editing lines of session text. Reads take a
 * line from the current-line slot or from the recent lines, and a missing line gives an empty
 * value or null, not an error. Routing and edits check the package's grants, and that a line is
 * under processing when they address that one, before they change session state. Routing fills
 * line_routing, while an edit becomes a LineOperation that queue_edit files for later, so the line
 * itself is not altered during the call. Failures travel back as LineOpError, whose message is
 * what the script sees.
 */
#include "api_ops/line_ops.hpp"

#include "api_ops/op_frame.hpp"
#include "api_ops/pane_ops.hpp"
#include "api_ops/styled_payload.hpp"
#include "api_values/script_forms.hpp"
#include "convert/strings.hpp"
#include "ops/op_binding.hpp"
#include "settings/colour_record.hpp"
#include "settings/link_record.hpp"

#include <v8.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace tarvex_engine::api_ops {

using tarvex_core::session::LineOperation;
using tarvex_core::session::LinkTarget;
using tarvex_core::session::SharedLine;
using tarvex_core::session::SpliceSegment;
using tarvex_core::session::styled_line_from_text;
using tarvex_core::session::StyledLine;
using tarvex_core::session::StyleSpan;
using tarvex_core::session::runtime::PaneId;
using tarvex_core::session::runtime::RecentLine;
using tarvex_records::terminal_text::Color;
using tarvex_records::terminal_text::SharedText;
using tarvex_records::terminal_text::Style;
namespace action = tarvex_core::session::runtime::action;

namespace {

/// One run of a splice as the entry module hands it over.
struct StyledRunWire {
    // Must hold no line feed: splice refuses the whole call if one run has one.
    std::string text;
    // Left out and "default" are different things here: segment_color keeps an absent colour as an
    // empty optional and turns a present one into an explicit Color.
    std::optional<tarvex_records::settings::ColorWire> fg;
    std::optional<tarvex_records::settings::ColorWire> bg;
    // Either a command to send or an index into the callbacks array that the script passes beside
    // the runs.
    std::optional<tarvex_records::settings::LinkWire> link;
};

} // namespace

} // namespace tarvex_engine::api_ops

// The namespaces are closed above because a template can only be specialised from a namespace that
// encloses it. The specialisation also has to stand before the ops that take a vector of
// StyledRunWire are bound, since that is where the conversion is first needed.
template <> struct tarvex_jsrt::convert::RecordTraits<tarvex_engine::api_ops::StyledRunWire> {
    using R = tarvex_engine::api_ops::StyledRunWire;
    // The strings are the property names on the script's objects, so changing one changes what
    // scripts must write, while the C++ members can be renamed freely.
    static constexpr auto fields = std::make_tuple(field("text", &R::text), field("fg", &R::fg),
                                                   field("bg", &R::bg), field("link", &R::link));
};

namespace tarvex_engine::api_ops {

namespace {

namespace jsops = tarvex_jsrt::ops;
namespace forms = api_values;
using jsops::TextOrEmpty;

/// A line operation's failure: a missing grant, a colour the grammar refuses (its message as
/// it is), a pane refusal, or nothing under processing; `message` is what the script sees.
struct LineOpError {
    std::string message;

    // The constructors are left implicit, and each reduces its source to finished text at once.
    // The kind of failure is not kept, so code further up cannot branch on it.
    LineOpError(std::string text) : message(std::move(text)) {}
    LineOpError(const NotCapable& missing) : message(missing.text()) {}
    LineOpError(const PaneCallError& refused) : message(refused.text()) {}
    LineOpError(const StyledEchoError& refused) : message(refused.text()) {}
};

// Each failure gets the plain Error class, whatever caused it, so a script can tell a missing
// grant from a refused colour only by the message.
[[nodiscard]] tarvex_jsrt::ops::OpError as_op_error(const LineOpError& error) {
    return {.error_class = tarvex_jsrt::ops::ErrorClass::Error, .message = error.message};
}

// With T left at void, success carries nothing and the ops return {}. The checks share this type,
// which lets a caller pass a failed check straight on with return.
template <typename T = void> using LineResult = std::expected<T, LineOpError>;

// Reported by routing and by edits of the current line. The reads do not use it, as they answer
// with an empty value instead.
constexpr std::string_view kNoLine = "tarvex: no line is being processed";

// ---------------------------------------------------------------------------------------------
// Reads

/// The line under processing; null between a commit and the next line.
SharedLine current_line(OpState& state) { return read_slot<OpsCurrentLine>(state)->cell->lock(); }

/// The kept main-pane line numbered `number`; null once it left the buffer or was never shown.
SharedLine recent_line(OpState& state, std::uint64_t number) {
    // A linear search by stored number, not by position, so the result stays right when old lines
    // have dropped out. The returned SharedLine shares ownership, which lets callers use the line
    // after the loop.
    for (const RecentLine& recent : session_state(state).output.recent_lines()) {
        if (recent.number == number) return recent.line;
    }
    return nullptr;
}

// Copies the core spans into the settings form that the serialiser takes, renaming start to begin
// and lifting the colours out of the style. A null line and a failed serialisation both give an
// empty array, so a script can loop over the result without testing it first. The pointer is only
// borrowed: callers keep their SharedLine in a local until this returns.
v8::Local<v8::Value> styles_value(OpCall& call, const StyledLine* line) {
    std::vector<tarvex_records::settings::StyleSpan> spans;
    if (line != nullptr) {
        spans.reserve(line->spans.size());
        for (const StyleSpan& span : line->spans) {
            spans.push_back(tarvex_records::settings::StyleSpan{
                .begin = span.start, .end = span.end, .fg = span.style.fg, .bg = span.style.bg});
        }
    }
    auto written = forms::v8_serialize_style_spans(call.scope(), spans);
    if (!written) return v8::Array::New(call.isolate());
    return *written;
}

// With no line under processing the script gets an empty string, which it cannot tell from a line
// that is really empty.
std::string op_tarvex_get_current_line(OpCall& call) {
    const SharedLine line = current_line(op_state(call));
    return line ? line->text : std::string();
}

v8::Local<v8::Value> op_tarvex_get_current_line_styles(OpCall& call) {
    const SharedLine line = current_line(op_state(call));
    return styles_value(call, line.get());
}

// The counter does not yet include the line under processing, hence the plus one: with
// line_counter() at 41 the script reads 42. No check is made that there is a line, so between
// lines this is the number the next one would get.
std::uint64_t op_tarvex_get_current_line_number(OpCall& call) {
    return session_state(op_state(call)).output.line_counter() + 1;
}

// Unlike the current-line read, a missing line is null here, so an empty string means a kept line
// without text. A string V8 cannot create, for example one over its length limit, also ends as
// null.
v8::Local<v8::Value> op_tarvex_buffer_get_text(OpCall& call, std::uint32_t number) {
    const SharedLine line = recent_line(op_state(call), number);
    if (!line) return v8::Null(call.isolate());
    v8::Local<v8::String> text;
    if (!tarvex_jsrt::convert::make_string(call.isolate(), line->text).ToLocal(&text)) {
        return v8::Null(call.isolate());
    }
    return text;
}

// Null means the line is not kept; an empty array means it is kept but has no spans. That is why
// the null test comes before styles_value, which would turn a null line into an empty array.
v8::Local<v8::Value> op_tarvex_buffer_get_styles(OpCall& call, std::uint32_t number) {
    const SharedLine line = recent_line(op_state(call), number);
    if (!line) return v8::Null(call.isolate());
    return styles_value(call, line.get());
}

// ---------------------------------------------------------------------------------------------
// Routing of the line under processing

// Routing and edits belong to the line under processing: with none, they would land on
// whatever line came next.
LineResult<> check_current_line(OpState& state) {
    if (!current_line(state)) return std::unexpected(LineOpError(std::string(kNoLine)));
    return {};
}

// The grant needed by gag, by routing to panes and by the edits, whether they address the current
// line or a numbered one.
LineResult<> check_display(OpState& state) {
    if (auto granted = check_grant(state, Grant::ChangeDisplay); !granted) {
        return std::unexpected(LineOpError(granted.error()));
    }
    return {};
}

// Sending a line to a pane takes two grants, Panes and ChangeDisplay, because it also changes what
// is displayed. The order decides the message: a package that lacks both is told about Panes, and
// the missing line is reported only to a package that holds both.
LineResult<> check_routing(OpState& state) {
    if (auto granted = check_grant(state, Grant::Panes); !granted) {
        return std::unexpected(LineOpError(granted.error()));
    }
    if (auto display = check_display(state); !display) return display;
    return check_current_line(state);
}

// Only sets a flag in line_routing, so calling it twice is the same as calling it once. It needs
// no Panes grant, since no pane is named.
LineResult<> op_tarvex_gag(OpCall& call) {
    OpState& state = op_state(call);
    if (auto display = check_display(state); !display) return display;
    if (auto line = check_current_line(state); !line) return line;
    session_state(state).line_routing.gag = true;
    return {};
}

// The common first half of redirect and copy. The checks run before routing_target, so a package
// without the grants gets the grant message and learns nothing about whether the pane exists.
LineResult<PaneId> routed_pane(OpState& state, std::int32_t name_id, std::string_view name) {
    if (auto checked = check_routing(state); !checked) return std::unexpected(checked.error());
    auto pane = routing_target(state, name_id, name);
    if (!pane) return std::unexpected(LineOpError(PaneCallError{std::move(pane.error())}));
    return *pane;
}

LineResult<> op_tarvex_redirect(OpCall& call, std::int32_t name_id, std::string name) {
    OpState& state = op_state(call);
    auto pane = routed_pane(state, name_id, name);
    if (!pane) return std::unexpected(std::move(pane.error()));
    // There is one redirect slot, so the last call wins: redirecting to pane 2 and then to pane 3
    // leaves only pane 3.
    session_state(state).line_routing.redirect = *pane;
    return {};
}

LineResult<> op_tarvex_copy(OpCall& call, std::int32_t name_id, std::string name) {
    OpState& state = op_state(call);
    auto pane = routed_pane(state, name_id, name);
    if (!pane) return std::unexpected(std::move(pane.error()));
    std::vector<PaneId>& copies = session_state(state).line_routing.copies;
    // Copies add up, but a pane is listed once: requests for panes 2, 3 and 2 leave 2 and 3, in
    // the order first asked for. The linear search suits a list that holds one entry per pane.
    if (std::find(copies.begin(), copies.end(), *pane) == copies.end()) copies.push_back(*pane);
    return {};
}

// ---------------------------------------------------------------------------------------------
// Edits

/// Where an edit goes: the line under processing, or a shown line by its number.
struct EditTarget {
    std::optional<std::uint32_t> line_number;
};

// An empty line_number is what marks the current line, so no line number has to be reserved for
// it; 0 is passed on as an ordinary number.
constexpr EditTarget kCurrent{};

// A numbered target needs only the display grant. Its number is not looked up here, so success
// tells the script that the edit was queued, not that the line is still kept.
LineResult<> check_edit(OpState& state, EditTarget target) {
    if (auto display = check_display(state); !display) return display;
    if (!target.line_number) return check_current_line(state);
    return {};
}

// Call only after check_edit has passed, as nothing is tested here. Edits of the current line are
// appended in call order to the session's own list; edits of a shown line go out as a runtime
// action that carries the number with it.
void queue_edit(OpState& state, EditTarget target, LineOperation op) {
    if (target.line_number) {
        push_runtime_action(
            state, action::EditLine{.op = std::move(op), .line_number = *target.line_number});
        return;
    }
    session_state(state).line_operations.push_back(std::move(op));
}

// Inserted text is shown like an echo: no line feed or escape may enter the line.
SharedText shown_text(std::string_view text) {
    // Builds a whole echo line just to get its cleaned text, and drops the styling. The Echo
    // colour therefore never reaches the edit, which brings its own style.
    return SharedText(styled_line_from_text(text, Color::Echo{}).text);
}

// The colour grammar of highlight and insert: fg absent is the default foreground; bg absent
// or "default" is the default background. Script values are read here, before anything is
// borrowed: a getter may call back into an op.
LineResult<Style> read_style(OpCall& call, v8::Local<v8::Value> fg, v8::Local<v8::Value> bg) {
    Style style;
    auto foreground = forms::span_color_from_v8(call.scope(), fg,
                                                tarvex_records::settings::ColorSide::Foreground);
    if (!foreground) return std::unexpected(LineOpError(std::move(foreground.error().message)));
    auto background = forms::span_color_from_v8(call.scope(), bg,
                                                tarvex_records::settings::ColorSide::Background);
    if (!background) return std::unexpected(LineOpError(std::move(background.error().message)));
    if (*foreground) style.fg = **foreground;
    // On the background side, "default" arrives as DefaultForeground. Storing it would paint the
    // background in the text colour, so style.bg is left at its initial value, just as when no
    // colour was given.
    if (*background && !std::holds_alternative<Color::DefaultForeground>((*background)->value)) {
        style.bg = **background;
    }
    return style;
}

// The pattern for the edits below: check, build the operation, queue it. The range is handed on as
// the script gave it and is not compared with the line's length here.
LineResult<> remove(OpCall& call, EditTarget target, std::uint32_t begin, std::uint32_t end) {
    OpState& state = op_state(call);
    if (auto checked = check_edit(state, target); !checked) return checked;
    queue_edit(state, target, LineOperation::Remove{.start = begin, .end = end});
    return {};
}

LineResult<> highlight(OpCall& call, EditTarget target, std::uint32_t begin, std::uint32_t end,
                       v8::Local<v8::Value> fg, v8::Local<v8::Value> bg) {
    OpState& state = op_state(call);
    if (auto checked = check_edit(state, target); !checked) return checked;
    // Reading the colours may run script code, so it comes before the operation is built, and
    // queue_edit looks the session up afresh afterwards. A bad colour returns here with nothing
    // queued.
    auto style = read_style(call, fg, bg);
    if (!style) return std::unexpected(std::move(style.error()));
    queue_edit(state, target,
               LineOperation::Highlight{.style = *style, .start = begin, .end = end});
    return {};
}

// Takes no colours, so unlike highlight and insert it has no style that could be refused.
LineResult<> replace(OpCall& call, EditTarget target, const std::string& text, std::uint32_t begin,
                     std::uint32_t end) {
    OpState& state = op_state(call);
    if (auto checked = check_edit(state, target); !checked) return checked;
    queue_edit(state, target,
               LineOperation::Replace{.text = shown_text(text), .start = begin, .end = end});
    return {};
}

LineResult<> insert(OpCall& call, EditTarget target, const std::string& text, std::uint32_t begin,
                    std::uint32_t end, v8::Local<v8::Value> fg, v8::Local<v8::Value> bg) {
    OpState& state = op_state(call);
    if (auto checked = check_edit(state, target); !checked) return checked;
    auto style = read_style(call, fg, bg);
    if (!style) return std::unexpected(std::move(style.error()));
    queue_edit(state, target,
               LineOperation::Insert{
                   .style = *style, .text = shown_text(text), .start = begin, .end = end});
    return {};
}

using Invalid = StyledEchoError::Invalid;

// Wraps the message as a styled-echo refusal so that splice errors are worded by the same text()
// as those of a styled echo.
LineOpError invalid(std::string message) {
    return LineOpError(StyledEchoError{Invalid{std::move(message)}});
}

// A splice run's colour: a wire colour given a meaning, or unset.
LineResult<std::optional<Color>>
segment_color(const std::optional<tarvex_records::settings::ColorWire>& wire,
              tarvex_records::settings::ColorSide side) {
    if (!wire) return std::optional<Color>();
    auto color = tarvex_records::settings::color_from_wire(*wire, side);
    if (!color) return std::unexpected(invalid(color.error().short_text()));
    // Same case as in read_style but with another outcome: a segment can tell unset from default,
    // so "default" must become an explicit DefaultBackground and not an empty optional.
    if (side == tarvex_records::settings::ColorSide::Background &&
        std::holds_alternative<Color::DefaultForeground>(color->value)) {
        return std::optional<Color>(Color::DefaultBackground{});
    }
    return std::optional<Color>(*color);
}

// Works in two passes so that a refused splice binds no callbacks: the first checks each run and
// builds its segment without a link, then the callbacks are bound, then the second fills in the
// links. With one function and the runs plain text, callback 0 and a send link, the Send grant is
// needed, segment 1 gets link_ids[0] and segment 2 gets the command.
LineResult<> splice(OpCall& call, EditTarget target, const std::vector<StyledRunWire>& runs,
                    std::uint32_t begin, std::uint32_t end, v8::Local<v8::Array> callbacks) {
    // Reads the script's array before any session state is fetched, since reading it may run
    // script code.
    auto read = read_link_callbacks(call, callbacks);
    if (!read) return {};
    const std::vector<v8::Local<v8::Value>>& functions = *read;
    OpState& state = op_state(call);
    if (auto checked = check_edit(state, target); !checked) return checked;
    std::vector<SpliceSegment> segments;
    segments.reserve(runs.size());
    bool sends = false;
    for (const StyledRunWire& run : runs) {
        // Tested on the raw text, before shown_text cleans it, so the script gets an error and not
        // a silently altered run.
        if (run.text.find('\n') != std::string::npos) {
            return std::unexpected(invalid("styled run may not contain a newline"));
        }
        auto fg = segment_color(run.fg, tarvex_records::settings::ColorSide::Foreground);
        if (!fg) return std::unexpected(std::move(fg.error()));
        auto bg = segment_color(run.bg, tarvex_records::settings::ColorSide::Background);
        if (!bg) return std::unexpected(std::move(bg.error()));
        if (run.link) {
            if (const auto* callback =
                    std::get_if<tarvex_records::settings::LinkWire::Callback>(&run.link->value)) {
                // Guards the link_ids lookup in the second pass. With two functions, 0 and 1 are
                // accepted and 2 is refused.
                if (callback->cb >= functions.size()) {
                    return std::unexpected(invalid("link callback index out of range"));
                }
            } else {
                sends = true;
            }
        }
        // Each run adds exactly one segment or ends the call, so segments[i] belongs to runs[i].
        // The second pass depends on that.
        segments.push_back(SpliceSegment{.text = shown_text(run.text).str(), .fg = *fg, .bg = *bg});
    }
    // A send link types a command when clicked: only a package that may send can make one.
    if (sends) {
        if (auto granted = check_grant(state, Grant::Send); !granted) {
            return std::unexpected(LineOpError(granted.error()));
        }
    }
    // Runs even when there are no functions, because a send link also needs the isolate from the
    // binding.
    auto binding = link_callbacks_bind(call, functions);
    if (!binding) return std::unexpected(invalid(std::move(binding.error())));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (!runs[i].link) continue;
        // The lambda names LinkTarget as its return type because the two branches build different
        // alternatives. A new kind of link would fall into the else branch and compile only if it
        // too had a cb member.
        segments[i].link = std::visit(
            [&](const auto& link) -> LinkTarget {
                if constexpr (std::is_same_v<std::decay_t<decltype(link)>,
                                             tarvex_records::settings::LinkWire::Send>) {
                    return LinkTarget::ScriptCommand{SharedText(link.send), binding->isolate};
                } else {
                    return LinkTarget::ScriptCallback{.session_id = binding->session,
                                                      .callback_id = binding->link_ids[link.cb],
                                                      .isolate_token = binding->token};
                }
            },
            runs[i].link->value);
    }
    // The finished segments are moved into a shared, const vector, so copies of the operation
    // share one list and none of them can change it. Links must be filled in before this point.
    queue_edit(state, target,
               LineOperation::Splice{.segments = std::make_shared<const std::vector<SpliceSegment>>(
                                         std::move(segments)),
                                     .start = begin,
                                     .end = end});
    return {};
}

// The ops from here on come in pairs over one shared body: the short name edits the line under
// processing, the one with line_ in it takes a line number first.
LineResult<> op_tarvex_remove(OpCall& call, std::uint32_t begin, std::uint32_t end) {
    return remove(call, kCurrent, begin, end);
}

LineResult<> op_tarvex_line_remove(OpCall& call, std::uint32_t line, std::uint32_t begin,
                                   std::uint32_t end) {
    return remove(call, EditTarget{line}, begin, end);
}

LineResult<> op_tarvex_highlight(OpCall& call, std::uint32_t begin, std::uint32_t end,
                                 v8::Local<v8::Value> fg, v8::Local<v8::Value> bg) {
    return highlight(call, kCurrent, begin, end, fg, bg);
}

LineResult<> op_tarvex_line_highlight(OpCall& call, std::uint32_t line, std::uint32_t begin,
                                      std::uint32_t end, v8::Local<v8::Value> fg,
                                      v8::Local<v8::Value> bg) {
    return highlight(call, EditTarget{line}, begin, end, fg, bg);
}

LineResult<> op_tarvex_replace(OpCall& call, TextOrEmpty text, std::uint32_t begin,
                               std::uint32_t end) {
    return replace(call, kCurrent, text.text, begin, end);
}

LineResult<> op_tarvex_line_replace(OpCall& call, std::uint32_t line, TextOrEmpty text,
                                    std::uint32_t begin, std::uint32_t end) {
    return replace(call, EditTarget{line}, text.text, begin, end);
}

LineResult<> op_tarvex_insert(OpCall& call, TextOrEmpty text, std::uint32_t begin,
                              std::uint32_t end, v8::Local<v8::Value> fg, v8::Local<v8::Value> bg) {
    return insert(call, kCurrent, text.text, begin, end, fg, bg);
}

LineResult<> op_tarvex_line_insert(OpCall& call, std::uint32_t line, TextOrEmpty text,
                                   std::uint32_t begin, std::uint32_t end, v8::Local<v8::Value> fg,
                                   v8::Local<v8::Value> bg) {
    return insert(call, EditTarget{line}, text.text, begin, end, fg, bg);
}

// The runs are taken by value, as the converted arguments belong to the op. The shared body only
// borrows them and copies what the operation has to keep.
LineResult<> op_tarvex_splice(OpCall& call, std::vector<StyledRunWire> runs, std::uint32_t begin,
                              std::uint32_t end, v8::Local<v8::Array> callbacks) {
    return splice(call, kCurrent, runs, begin, end, callbacks);
}

LineResult<> op_tarvex_line_splice(OpCall& call, std::uint32_t line,
                                   std::vector<StyledRunWire> runs, std::uint32_t begin,
                                   std::uint32_t end, v8::Local<v8::Array> callbacks) {
    return splice(call, EditTarget{line}, runs, begin, end, callbacks);
}

} // namespace

// Each name is written out beside its function, and the compiler does not compare the two. When an
// op is renamed, both have to change together.
void bind_line_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls) {
    replace_op(decls, jsops::sync_op<&op_tarvex_get_current_line>("op_tarvex_get_current_line"));
    replace_op(decls, jsops::sync_op<&op_tarvex_get_current_line_styles>(
                          "op_tarvex_get_current_line_styles"));
    replace_op(decls, jsops::sync_op<&op_tarvex_get_current_line_number>(
                          "op_tarvex_get_current_line_number"));
    replace_op(decls, jsops::sync_op<&op_tarvex_buffer_get_text>("op_tarvex_buffer_get_text"));
    replace_op(decls, jsops::sync_op<&op_tarvex_buffer_get_styles>("op_tarvex_buffer_get_styles"));
    replace_op(decls, jsops::sync_op<&op_tarvex_gag>("op_tarvex_gag"));
    replace_op(decls, jsops::sync_op<&op_tarvex_redirect>("op_tarvex_redirect"));
    replace_op(decls, jsops::sync_op<&op_tarvex_copy>("op_tarvex_copy"));
    replace_op(decls, jsops::sync_op<&op_tarvex_remove>("op_tarvex_remove"));
    replace_op(decls, jsops::sync_op<&op_tarvex_line_remove>("op_tarvex_line_remove"));
    replace_op(decls, jsops::sync_op<&op_tarvex_highlight>("op_tarvex_highlight"));
    replace_op(decls, jsops::sync_op<&op_tarvex_line_highlight>("op_tarvex_line_highlight"));
    replace_op(decls, jsops::sync_op<&op_tarvex_replace>("op_tarvex_replace"));
    replace_op(decls, jsops::sync_op<&op_tarvex_line_replace>("op_tarvex_line_replace"));
    replace_op(decls, jsops::sync_op<&op_tarvex_insert>("op_tarvex_insert"));
    replace_op(decls, jsops::sync_op<&op_tarvex_line_insert>("op_tarvex_line_insert"));
    replace_op(decls, jsops::sync_op<&op_tarvex_splice>("op_tarvex_splice"));
    replace_op(decls, jsops::sync_op<&op_tarvex_line_splice>("op_tarvex_line_splice"));
}

} // namespace tarvex_engine::api_ops
