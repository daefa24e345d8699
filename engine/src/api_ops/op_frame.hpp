#pragma once

#include "error/error.hpp"
#include "ops/errors.hpp"
#include "ops_state.hpp"
#include "runtime/extension.hpp"
#include "runtime/op_state.hpp"
#include "session/runtime/runtime_action.hpp"
#include "session/runtime/script_session.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tarvex_jsrt::ops {
class OpCall;
}

namespace v8 {
class Function;
template <class T> class Local;
} // namespace v8

// What every script operation shares: its error types, the grant check, and the few routines
// that reach the session through the isolate's op state. Everything runs on the session's
// runtime thread, inside one op call.

namespace tarvex_engine::api_ops {

using tarvex_core::session::runtime::IsolateId;
using tarvex_core::session::runtime::RuntimeAction;
using tarvex_core::session::runtime::ScriptFunctionRef;
using tarvex_core::session::runtime::ScriptSession;

using tarvex_jsrt::ops::OpCall;
using tarvex_jsrt::runtime::OpState;

/// One of an isolate's fourteen grant flags, in the flags' declared order.
enum class Grant : std::uint8_t {
    Aliases,
    Triggers,
    Send,
    SendDirect,
    Echo,
    ReachOthers,
    ChangeDisplay,
    MapperRead,
    MapperWrite,
    Widgets,
    InteropRead,
    InteropWrite,
    Panes,
    GmcpSend,
};

/// The name a refused check reports for `grant`: "aliases" ... "gmcp-send".
[[nodiscard]] std::string_view grant_name(Grant grant);

/// The calling package lacks a grant. `capability` is static text: the grant's name, or the
/// name one operation reports it under ("interop-read" for the GMCP enabled query).
struct NotCapable {
    std::string_view capability;

    /// "tarvex: this package did not request the '<capability>' capability".
    [[nodiscard]] std::string text() const;
};

/// A failure of the store, interop, procedure, event and GMCP operations; `message` is shown
/// as it is and always begins "tarvex: ". A missing grant becomes one with the `NotCapable`
/// text.
struct StoreOpError {
    std::string message;

    StoreOpError(std::string text) : message(std::move(text)) {}
    StoreOpError(const NotCapable& missing) : message(missing.text()) {}
};

/// A pane registry refusal, as the registry words it (without the "tarvex: " prefix).
struct PaneOpError {
    std::string message;
};

/// The pane operations' failure: a missing grant, or "tarvex: " and the pane error.
struct PaneCallError {
    std::variant<NotCapable, PaneOpError> value;
    [[nodiscard]] std::string text() const;
};

/// The styled echo and splice operations' failure: a missing grant, a pane refusal, or
/// "tarvex: " and what made the styled text invalid.
struct StyledEchoError {
    struct Invalid {
        std::string message;
    };
    std::variant<NotCapable, PaneOpError, Invalid> value;
    [[nodiscard]] std::string text() const;
};

/// The runtime alias, trigger and hotkey operations' failure: a missing grant, or an interop
/// identity the call named (its message unchanged).
struct AutomationOpError {
    std::variant<NotCapable, StoreOpError> value;
    [[nodiscard]] std::string text() const;
};

/// The saved user automation operations' failure: "tarvex: " and `message`.
struct UserAutomationError {
    std::string message;
    [[nodiscard]] std::string text() const;
};

// The op binding turns a failed body's error into a thrown script `Error` through
// `as_op_error`, which it finds for these types by argument-dependent lookup.
[[nodiscard]] tarvex_jsrt::ops::OpError as_op_error(const NotCapable& error);
[[nodiscard]] tarvex_jsrt::ops::OpError as_op_error(const StoreOpError& error);
[[nodiscard]] tarvex_jsrt::ops::OpError as_op_error(const PaneCallError& error);
[[nodiscard]] tarvex_jsrt::ops::OpError as_op_error(const StyledEchoError& error);
[[nodiscard]] tarvex_jsrt::ops::OpError as_op_error(const AutomationOpError& error);
[[nodiscard]] tarvex_jsrt::ops::OpError as_op_error(const UserAutomationError& error);

template <typename T> using StoreResult = tarvex_platform::Checked<T, StoreOpError>;

/// Ends the runtime thread: an op state value the engine always places is missing or already
/// borrowed, which only a programming error can cause.
[[noreturn]] void fatal_slot_error(std::string_view type, const tarvex_platform::Error& error);

namespace detail {
template <typename T> constexpr std::string_view slot_type_name() {
    constexpr std::string_view pretty = __PRETTY_FUNCTION__;
    constexpr std::string_view head = "T = ";
    constexpr std::size_t start = pretty.find(head) + head.size();
    return pretty.substr(start, pretty.find_first_of(";]", start) - start);
}
} // namespace detail

/// Shared access to the op state's `T` for the borrow's life; a missing or exclusively
/// borrowed value is fatal.
template <typename T> [[nodiscard]] OpState::Borrow<const T> read_slot(OpState& state) {
    auto held = state.borrow<T>();
    if (!held) fatal_slot_error(detail::slot_type_name<T>(), held.error());
    return std::move(*held);
}

/// Exclusive access to the op state's `T`; a missing or borrowed value is fatal.
template <typename T> [[nodiscard]] OpState::Borrow<T> write_slot(OpState& state) {
    auto held = state.borrow_mut<T>();
    if (!held) fatal_slot_error(detail::slot_type_name<T>(), held.error());
    return std::move(*held);
}

/// The calling op's op state.
[[nodiscard]] OpState& op_state(OpCall& call);

/// What the operations work on of the session, which every isolate of the session shares.
/// Operations change it only between script calls, so no script code runs while they hold a
/// reference.
[[nodiscard]] const ScriptSession& session_state(OpState& state);

/// Nothing when the isolate holds `grant`, else the refusal naming it.
[[nodiscard]] std::expected<void, NotCapable> check_grant(OpState& state, Grant grant);

/// A copy of the calling isolate's identity.
[[nodiscard]] IsolateId clone_isolate_id(OpState& state);

/// The depth of the delivery running in this isolate; 0 at top level.
[[nodiscard]] std::uint32_t delivery_depth(OpState& state);

/// Keeps `function` in the calling isolate's callback table; returns its callback index.
[[nodiscard]] std::uint64_t push_callback(OpCall& call, v8::Local<v8::Function> function);

/// As `push_callback`, for a function whose slot is freed once nothing can call it: the
/// reference's lease, which its holder and every queued call naming it carry.
[[nodiscard]] ScriptFunctionRef push_leased_callback(OpCall& call,
                                                     v8::Local<v8::Function> function);

/// Queues `action` for the session's run loop, behind what scripts queued before.
void push_runtime_action(OpState& state, RuntimeAction action);

/// `op_tarvex_data_dir`: the isolate's data folder as an absolute path.
[[nodiscard]] std::string op_tarvex_data_dir(OpCall& call);

/// Puts `op` in place of the declaration of the same name in `decls`, which must hold one.
void replace_op(std::vector<tarvex_jsrt::runtime::OpDecl>& decls, tarvex_jsrt::runtime::OpDecl op);

/// Where the script operations log.
inline constexpr std::string_view kOpsLogTarget = "tarvex_engine::api_ops";

/// Logs `message` at warn level unless scripts repeated such lines too often (the session's
/// throttle then counts it and reports the count with the next line let through).
void warn_throttled(OpState& state, std::string_view message);

} // namespace tarvex_engine::api_ops
