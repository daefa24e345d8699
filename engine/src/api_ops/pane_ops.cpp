/*
 * Carries out the pane operations scripts call: looking up, listing, splitting, closing, clearing
 * and echoing to panes. Grants are checked before any pane is touched, and then the path depends
 * on the session named. In the caller's own session the pane registry is used directly, so errors
 * and pane details are known at once; for another session an operation either refuses or queues an
 * action that carries names. Registry changes are followed by a runtime action that tells the run
 * loop. `bind_pane_ops` puts the bodies into the declaration list.
 */
#include "api_ops/pane_ops.hpp"

#include "api_ops/session_delivery.hpp"
#include "api_ops/styled_payload.hpp"
#include "api_values/script_forms.hpp"
#include "ops/op_binding.hpp"
#include "script_limits.hpp"

#include <v8.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace tarvex_engine::api_ops {

using tarvex_core::session::runtime::kMainPaneId;
using tarvex_core::session::runtime::pane_error_display;
using tarvex_core::session::runtime::pane_owner_of;
using tarvex_core::session::runtime::PaneEntry;
using tarvex_core::session::runtime::PaneError;
using tarvex_core::session::runtime::PaneId;
using tarvex_core::session::runtime::PaneOwner;
using tarvex_core::session::runtime::PaneRegistry;
using tarvex_core::session::runtime::PaneSize;
using tarvex_core::session::runtime::PaneTarget;
using tarvex_core::session::runtime::SessionId;
using tarvex_core::session::runtime::SplitDirection;
using tarvex_core::session::runtime::TitleBarSpec;
using tarvex_records::settings::PaneKind;
using tarvex_records::terminal_text::SharedText;
namespace action = tarvex_core::session::runtime::action;

namespace {

namespace jsops = tarvex_jsrt::ops;

/// What a script passes to split a pane; members it leaves out arrive as null.
struct SplitSpec {
    std::string name;
    // Used only for a left or right split, and ignored unless `split_size` accepts it; `height` is
    // its counterpart for top and bottom.
    std::optional<double> width;
    std::optional<double> height;
    /// Given and `true` is a terminal pane, given and anything else a widgets pane.
    std::optional<bool> terminal;
    std::optional<std::string> title_bar;
};

} // namespace

} // namespace tarvex_engine::api_ops

// The specialisation has to stand in the converter's own namespace and come before `sync_op` is
// instantiated for the split, which is why `tarvex_engine::api_ops` is closed and reopened around
// it.
template <> struct tarvex_jsrt::convert::RecordTraits<tarvex_engine::api_ops::SplitSpec> {
    using S = tarvex_engine::api_ops::SplitSpec;
    // The strings are the member names scripts write, so `titleBar` in a script fills `title_bar`;
    // renaming one changes the script interface.
    static constexpr auto fields = std::make_tuple(
        field("name", &S::name), field("width", &S::width), field("height", &S::height),
        field("terminal", &S::terminal), field("titleBar", &S::title_bar));
};

namespace tarvex_engine::api_ops {

namespace {

template <typename T> using PaneResult = std::expected<T, PaneCallError>;

PaneCallError pane_error(std::string message) {
    return PaneCallError{PaneOpError{std::move(message)}};
}

std::string quoted_name(std::string_view head, std::string_view name, std::string_view tail) {
    std::string text(head);
    text += name;
    text += tail;
    return text;
}

bool is_own_session(OpState& state, SessionId session) {
    return session == read_slot<OpsSessionId>(state)->value;
}

// The grants every pane op needs: "panes", and "reach-others" for another session.
PaneResult<void> check_pane_grants(OpState& state, SessionId session) {
    // Tested first, so a package that lacks both grants is told about "panes".
    if (auto granted = check_grant(state, Grant::Panes); !granted) {
        return std::unexpected(PaneCallError{granted.error()});
    }
    if (auto reach = check_reach(state, session); !reach) {
        return std::unexpected(PaneCallError{reach.error()});
    }
    return {};
}

PaneOwner caller_owner(OpState& state) {
    return pane_owner_of(read_slot<OpsIsolateId>(state)->value);
}

// `created` is true only when a split has just made the pane; lookups pass false.
tarvex_records::settings::PaneInfo pane_info(const PaneEntry& entry, bool created) {
    return tarvex_records::settings::PaneInfo{.name = entry.name.str(),
                                              .kind = entry.kind,
                                              .is_main = entry.is_main,
                                              .name_id = static_cast<std::uint32_t>(entry.name_id),
                                              .created = created};
}

constexpr std::string_view kNoIntrospection = "cross-session pane introspection is not supported "
                                              "(panes.list/get/exists are own-session only)";

// Where the echo and clear actions point: the checked pane by its name id in this session,
// the name as passed in another one.
PaneTarget target_of(const std::optional<PaneEntry>& checked, std::string name) {
    // Name ids come from this session's registry, hence the name for another session. `checked` is
    // empty exactly in that case, as `check_terminal_pane` fails rather than return empty for the
    // caller's own session.
    if (checked) return PaneTarget{checked->name_id};
    return PaneTarget{SharedText(std::move(name))};
}

// The grants of a pane op, then the terminal pane `name` of the caller in its own session.
PaneResult<std::optional<PaneEntry>> checked_pane(OpState& state, SessionId session,
                                                  std::string_view name) {
    if (auto granted = check_pane_grants(state, session); !granted) {
        return std::unexpected(granted.error());
    }
    // Success has two forms: an entry for the caller's session, and an empty optional for another
    // session, whose panes are not checked here.
    auto checked = check_terminal_pane(state, session, caller_owner(state), name);
    if (!checked) return std::unexpected(PaneCallError{std::move(checked.error())});
    return std::move(*checked);
}

PaneResult<std::optional<tarvex_records::settings::PaneInfo>>
op_tarvex_pane_resolve(OpCall& call, std::uint32_t session, std::string name) {
    OpState& state = op_state(call);
    if (auto granted = check_pane_grants(state, session); !granted) {
        return std::unexpected(granted.error());
    }
    if (!is_own_session(state, session))
        return std::unexpected(pane_error(std::string(kNoIntrospection)));
    const auto entry = session_state(state).panes.resolve(caller_owner(state), name);
    // An unknown name is an answer and not a failure, so the script gets an empty result without
    // an exception.
    if (!entry) return std::optional<tarvex_records::settings::PaneInfo>();
    return pane_info(*entry, false);
}

PaneResult<std::vector<tarvex_records::settings::PaneInfo>>
op_tarvex_pane_list(OpCall& call, std::uint32_t session) {
    OpState& state = op_state(call);
    if (auto granted = check_pane_grants(state, session); !granted) {
        return std::unexpected(granted.error());
    }
    if (!is_own_session(state, session))
        return std::unexpected(pane_error(std::string(kNoIntrospection)));
    std::vector<tarvex_records::settings::PaneInfo> infos;
    for (const PaneEntry& entry : session_state(state).panes.list(caller_owner(state)))
        infos.push_back(pane_info(entry, false));
    return infos;
}

PaneResult<void> op_tarvex_pane_clear(OpCall& call, std::uint32_t session, std::string name) {
    OpState& state = op_state(call);
    auto checked = checked_pane(state, session, name);
    if (!checked) return std::unexpected(std::move(checked.error()));
    // `checked_pane` reads `name` as a view, so the string may be moved only now.
    deliver_session_action(state, session,
                           action::PaneClear{.target = target_of(*checked, std::move(name)),
                                             .isolate = clone_isolate_id(state)});
    return {};
}

PaneResult<void> op_tarvex_pane_close(OpCall& call, std::uint32_t session, std::string name) {
    OpState& state = op_state(call);
    if (auto granted = check_pane_grants(state, session); !granted) {
        return std::unexpected(granted.error());
    }
    if (!is_own_session(state, session)) {
        // No result comes back from the other session, so the script sees success even when that
        // session holds no such pane.
        deliver_session_action(state, session,
                               action::RemotePaneClose{.name = SharedText(std::move(name)),
                                                       .isolate = clone_isolate_id(state)});
        return {};
    }
    // The registry is changed at once, and `PaneClosed` is queued only on success, so the run loop
    // is not told of a close that did not happen.
    auto closed = session_state(state).panes.close(caller_owner(state), name);
    if (closed) {
        push_runtime_action(state, action::PaneClosed{*closed});
        return {};
    }
    // Closing twice is harmless; only the main pane is refused.
    if (std::holds_alternative<PaneError::NotFound>(closed.error().value)) return {};
    return std::unexpected(pane_error(pane_error_display(closed.error())));
}

std::optional<SplitDirection> split_direction(std::string_view text) {
    constexpr std::array<std::pair<std::string_view, SplitDirection>, 4> kDirections = {{
        {"left", SplitDirection::Left},
        {"right", SplitDirection::Right},
        {"top", SplitDirection::Top},
        {"bottom", SplitDirection::Bottom},
    }};
    // The match is exact and case-sensitive: "left" is found, while "Left" yields nothing and the
    // split is refused.
    for (const auto& [name, direction] : kDirections)
        if (name == text) return direction;
    return std::nullopt;
}

// A size is used only when it is a positive finite 32-bit float.
std::optional<double> split_size(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) return std::nullopt;
    // Has to come before the cast, because converting a double above the float range is undefined:
    // 1e39 is dropped here.
    if (*value > std::numeric_limits<float>::max()) return std::nullopt;
    const auto size = static_cast<float>(*value);
    // Tested after the cast, so a value too small for a float is caught as well: 1e-50 is above
    // zero as a double but rounds to 0. Zero and -5 stop here too.
    if (!(size > 0.0F)) return std::nullopt;
    return static_cast<double>(size);
}

PaneResult<tarvex_records::settings::PaneInfo>
op_tarvex_pane_split(OpCall& call, std::uint32_t session, std::string reference,
                     std::string direction_text, SplitSpec spec) {
    OpState& state = op_state(call);
    if (auto granted = check_pane_grants(state, session); !granted) {
        return std::unexpected(granted.error());
    }
    // Direction and title bar are parsed before the session is compared, so a bad word is refused
    // for another session as well, with nothing queued or changed.
    const auto direction = split_direction(direction_text);
    if (!direction) {
        return std::unexpected(
            pane_error(quoted_name("invalid split direction '", direction_text, "'")));
    }
    std::optional<TitleBarSpec> title_bar;
    if (spec.title_bar) {
        if (*spec.title_bar == "normal") {
            title_bar = TitleBarSpec::Normal;
        } else if (*spec.title_bar == "always-show") {
            title_bar = TitleBarSpec::AlwaysShow;
        } else {
            return std::unexpected(
                pane_error(quoted_name("invalid titleBar '", *spec.title_bar, "'")));
        }
    }
    PaneSize size;
    // Only the size along the split counts: "left" with width 300 and height 200 keeps 300 and
    // leaves the height unset. An unusable size is left unset too, with no error.
    if (*direction == SplitDirection::Left || *direction == SplitDirection::Right) {
        size.width = split_size(spec.width);
    } else {
        size.height = split_size(spec.height);
    }
    // An omitted `terminal` gives a terminal pane; only an explicit false asks for widgets.
    const PaneKind kind = spec.terminal && !*spec.terminal ? PaneKind::Widgets : PaneKind::Terminal;
    const PaneOwner owner = caller_owner(state);
    if (!is_own_session(state, session)) {
        // Copies `spec.name` before the action below moves it. The split has not been carried out
        // at this point, so there is no name id to give, and `created` is false whatever happens
        // later.
        tarvex_records::settings::PaneInfo provisional{.name = spec.name,
                                                       .kind = kind,
                                                       .is_main = false,
                                                       .name_id = std::nullopt,
                                                       .created = false};
        deliver_session_action(
            state, session,
            action::RemotePaneSplit{.owner = owner,
                                    .name = SharedText(std::move(spec.name)),
                                    .kind = kind,
                                    .title_bar = title_bar,
                                    .reference_pane = SharedText(std::move(reference)),
                                    .direction = *direction,
                                    .size = size});
        return provisional;
    }
    PaneRegistry& panes = session_state(state).panes;
    auto outcome = panes.split(owner, spec.name, kind, title_bar);
    if (!outcome) return std::unexpected(pane_error(pane_error_display(outcome.error())));
    // The outcome has three cases: a new pane is announced with its placement, an existing one
    // only when the split altered it, and an unaltered one queues nothing.
    if (outcome->created) {
        // A reference that does not resolve for this owner is no error; the new pane is placed
        // against the main pane instead.
        const std::optional<PaneEntry> placed_by = panes.resolve(owner, reference);
        push_runtime_action(
            state, action::PaneCreated{.pane = outcome->pane,
                                       .reference_pane = placed_by ? placed_by->id : kMainPaneId,
                                       .direction = *direction,
                                       .size = size});
    } else if (outcome->changed) {
        push_runtime_action(state, action::PaneChanged{outcome->pane});
    }
    return pane_info(outcome->pane, outcome->created);
}

PaneResult<void> op_tarvex_pane_echo(OpCall& call, std::uint32_t session, std::string name,
                                     std::string text) {
    OpState& state = op_state(call);
    auto checked = checked_pane(state, session, name);
    if (!checked) return std::unexpected(std::move(checked.error()));
    // Admission comes after the grant and pane checks, so a refused call never reaches it. An echo
    // that is not admitted is dropped, and the script sees success.
    if (!admit_package_echo(session_state(state), state, text)) return {};
    deliver_session_action(state, session,
                           action::PaneEcho{.target = target_of(*checked, std::move(name)),
                                            .text = SharedText(std::move(text)),
                                            .isolate = clone_isolate_id(state)});
    return {};
}

std::expected<void, StyledEchoError> op_tarvex_pane_echo_styled(OpCall& call, std::uint32_t session,
                                                                std::string name, std::string text,
                                                                jsops::BufferView records,
                                                                v8::Local<v8::Array> callbacks) {
    auto functions = read_link_callbacks(call, callbacks);
    // When the links cannot be read, the call ends here with nothing queued and no
    // `StyledEchoError`.
    if (!functions) return {};
    OpState& state = op_state(call);
    auto checked = checked_pane(state, session, name);
    if (!checked) {
        // Both alternatives of `PaneCallError` also exist in `StyledEchoError`, so the visit can
        // rewrap either one; a new alternative there needs a counterpart here or this does not
        // compile.
        return std::unexpected(
            std::visit([](auto refused) { return StyledEchoError{std::move(refused)}; },
                       checked.error().value));
    }
    if (!admit_package_styled_echo(session_state(state), state, text)) return {};
    // Runs only for an admitted echo and before anything is queued, so invalid styled text is
    // reported to the script and no part of it is delivered.
    auto lines = styled_echo_lines(call, text, PackedWords(records.bytes), *functions);
    if (!lines) return std::unexpected(std::move(lines.error()));
    deliver_session_action(state, session,
                           action::PaneEchoStyled{.lines = std::move(*lines),
                                                  .target = target_of(*checked, std::move(name)),
                                                  .isolate = clone_isolate_id(state)});
    return {};
}

} // namespace

std::expected<std::optional<PaneEntry>, PaneOpError> check_terminal_pane(OpState& state,
                                                                         SessionId session,
                                                                         const PaneOwner& owner,
                                                                         std::string_view name) {
    // Empty means "not checked", which differs from a missing pane: that is an error below.
    // Callers must not read it as absence.
    if (!is_own_session(state, session)) return std::optional<PaneEntry>();
    std::optional<PaneEntry> pane = session_state(state).panes.resolve(owner, name);
    if (!pane) return std::unexpected(PaneOpError{quoted_name("no pane named '", name, "'")});
    if (pane->kind == PaneKind::Widgets) {
        return std::unexpected(PaneOpError{quoted_name("pane '", name, "' has no terminal")});
    }
    return pane;
}

// Looks only at the caller's own session and leaves the grant check to its caller.
std::expected<PaneId, PaneOpError> routing_target(OpState& state, std::int32_t name_id,
                                                  std::string_view name) {
    const PaneOwner owner = caller_owner(state);
    const PaneRegistry& panes = session_state(state).panes;
    // A negative `name_id` means look up by name; 0 and above is taken as an id, and `name` then
    // serves only the error text.
    std::optional<PaneEntry> pane =
        name_id >= 0 ? panes.resolve_name_id(name_id) : panes.resolve(owner, name);
    // A name id reaches no further than the name: another package's pane is not there.
    if (!pane || (!pane->is_main && pane->owner != owner)) {
        // The same words as for an unknown name, so the script is not told that the id belongs to
        // another package. The main pane passes whoever owns it.
        return std::unexpected(PaneOpError{quoted_name("no pane named '", name, "'")});
    }
    if (pane->kind == PaneKind::Widgets) {
        return std::unexpected(
            PaneOpError{quoted_name("pane '", name, "' has no terminal to route lines to")});
    }
    return pane->id;
}

// `decls` must already declare all seven names, because `replace_op` only swaps existing entries.
// The quoted string is what gets matched, so it has to agree exactly with the declared name.
void bind_pane_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls) {
    replace_op(decls, jsops::sync_op<&op_tarvex_pane_resolve>("op_tarvex_pane_resolve"));
    replace_op(decls, jsops::sync_op<&op_tarvex_pane_list>("op_tarvex_pane_list"));
    replace_op(decls, jsops::sync_op<&op_tarvex_pane_clear>("op_tarvex_pane_clear"));
    replace_op(decls, jsops::sync_op<&op_tarvex_pane_close>("op_tarvex_pane_close"));
    replace_op(decls, jsops::sync_op<&op_tarvex_pane_split>("op_tarvex_pane_split"));
    replace_op(decls, jsops::sync_op<&op_tarvex_pane_echo>("op_tarvex_pane_echo"));
    replace_op(decls, jsops::sync_op<&op_tarvex_pane_echo_styled>("op_tarvex_pane_echo_styled"));
}

} // namespace tarvex_engine::api_ops
