/*
 * Turns failed operations into script errors and gives operation bodies their way to the isolate's
 * op state and the session behind it. A failure value renders its own text, and the `as_op_error`
 * overloads wrap that text in an `OpError` of class `Error`. State is reached through short
 * borrows from `read_slot` and `write_slot`, where a missing value aborts instead of failing the
 * call. Actions go the other way: operations append them to the session's queue.
 */
#include "api_ops/op_frame.hpp"

#include "logging/log.hpp"
#include "ops/op_binding.hpp"
#include "script_packages/capabilities.hpp"

#include <fmt/format.h>
#include <v8.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>

namespace tarvex_engine::api_ops {

using tarvex_core::session::suppressed_suffix;
using tarvex_core::session::WarningThrottle;
using tarvex_core::session::runtime::IsolateId;
using tarvex_core::session::runtime::RuntimeAction;
using tarvex_core::session::runtime::ScriptFunctionRef;
using tarvex_core::session::runtime::ScriptSession;
using tarvex_records::automations::CallbackLease;

namespace {

namespace logging = tarvex_platform::logging;
using tarvex_jsrt::ops::ErrorClass;
using tarvex_jsrt::ops::OpError;

constexpr logging::Target kLog{kOpsLogTarget};

OpError plain_error(std::string message) {
    return OpError{.error_class = ErrorClass::Error, .message = std::move(message)};
}

std::string prefixed(std::string_view message) { return "tarvex: " + std::string(message); }

} // namespace

// The enum value is the index into `kCapabilityFlags`, so both must keep the same order:
// `Grant::SendDirect` is 3 and reads the fourth entry.
std::string_view grant_name(Grant grant) {
    return tarvex_records::script_packages::kCapabilityFlags[static_cast<std::size_t>(grant)].name;
}

std::string NotCapable::text() const {
    return fmt::format("tarvex: this package did not request the '{}' capability", capability);
}

// `NotCapable::text` already starts with "tarvex: ", so only the registry's message gets the
// prefix; prefixing both would double it.
std::string PaneCallError::text() const {
    if (const auto* missing = std::get_if<NotCapable>(&value)) return missing->text();
    return prefixed(std::get<PaneOpError>(value).message);
}

std::string StyledEchoError::text() const {
    if (const auto* missing = std::get_if<NotCapable>(&value)) return missing->text();
    if (const auto* pane = std::get_if<PaneOpError>(&value)) return prefixed(pane->message);
    return prefixed(std::get<Invalid>(value).message);
}

// No prefix is added on either branch, because a `StoreOpError` message carries its own.
std::string AutomationOpError::text() const {
    if (const auto* missing = std::get_if<NotCapable>(&value)) return missing->text();
    return std::get<StoreOpError>(value).message;
}

std::string UserAutomationError::text() const { return prefixed(message); }

OpError as_op_error(const NotCapable& error) { return plain_error(error.text()); }
OpError as_op_error(const StoreOpError& error) { return plain_error(error.message); }
OpError as_op_error(const PaneCallError& error) { return plain_error(error.text()); }
OpError as_op_error(const StyledEchoError& error) { return plain_error(error.text()); }
OpError as_op_error(const AutomationOpError& error) { return plain_error(error.text()); }
OpError as_op_error(const UserAutomationError& error) { return plain_error(error.text()); }

// Aborting ends the whole process, so the log line is written first.
void fatal_slot_error(std::string_view type, const tarvex_platform::Error& error) {
    logging::error(kLog, "script op state value {}: {}", type, error.full_text());
    std::abort();
}

OpState& op_state(OpCall& call) { return call.state(); }

// The slot borrow ends when this returns, so a caller holding the reference does not block a later
// borrow of `OpsScriptSession`.
const ScriptSession& session_state(OpState& state) {
    auto held = read_slot<OpsScriptSession>(state);
    if (!held->session) {
        fatal_slot_error("OpsScriptSession", tarvex_platform::Error("no script session"));
    }
    return *held->session;
}

std::expected<void, NotCapable> check_grant(OpState& state, Grant grant) {
    auto grants = read_slot<TarvexGrants>(state);
    const auto& flag =
        tarvex_records::script_packages::kCapabilityFlags[static_cast<std::size_t>(grant)];
    // `flag.flag` is a pointer to member, which picks this grant's value out of the isolate's
    // capabilities; the refusal takes its name from the same table entry.
    if (grants->capabilities.*flag.flag) return {};
    return std::unexpected(NotCapable{flag.name});
}

// Returned by value, so the result outlives the borrow, which ends with this statement.
IsolateId clone_isolate_id(OpState& state) { return read_slot<OpsIsolateId>(state)->value; }

std::uint32_t delivery_depth(OpState& state) {
    // `CallDepth` may be absent, and `read_slot` would abort on that, hence the test first.
    if (!state.has<CallDepth>()) return 0;
    return read_slot<CallDepth>(state)->value;
}

std::uint64_t push_callback(OpCall& call, v8::Local<v8::Function> function) {
    auto callbacks = write_slot<OpsCallbackTable>(op_state(call));
    return callbacks->table->push(call.isolate(), function);
}

ScriptFunctionRef push_leased_callback(OpCall& call, v8::Local<v8::Function> function) {
    auto callbacks = write_slot<OpsCallbackTable>(op_state(call));
    // One exclusive borrow covers both steps, so the lease is taken on the very slot that `push`
    // just filled.
    const std::size_t index = callbacks->table->push(call.isolate(), function);
    return {.id = index, .lease = CallbackLease(callbacks->table->hold(index))};
}

void push_runtime_action(OpState& state, RuntimeAction action) {
    session_state(state).script_actions.push_back(std::move(action));
}

std::string op_tarvex_data_dir(OpCall& call) {
    // The string maker replaces what is not UTF-8 with U+FFFD.
    return read_slot<PackageDataDir>(op_state(call))->path.string();
}

void replace_op(std::vector<tarvex_jsrt::runtime::OpDecl>& decls, tarvex_jsrt::runtime::OpDecl op) {
    // Overwriting in place keeps the list's length and order; only the first entry with the name
    // is replaced.
    auto found = std::find_if(decls.begin(), decls.end(),
                              [&](const auto& decl) { return decl.name == op.name; });
    assert(found != decls.end() && "replacing an op that was never declared");
    *found = std::move(op);
}

void warn_throttled(OpState& state, std::string_view message) {
    // Tested before `admit`, so lines the log level would drop never reach the throttle's count.
    if (!logging::enabled(logging::Level::Warn)) return;
    const WarningThrottle::Admission admitted = session_state(state).script_warnings.admit();
    if (!admitted.log) return;
    logging::warn(kLog, "{}{}", message, suppressed_suffix(admitted, "warnings"));
}

} // namespace tarvex_engine::api_ops
