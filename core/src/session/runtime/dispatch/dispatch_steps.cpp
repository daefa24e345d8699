/*
 * Turns the results of single steps into the outcome that a dispatch arm answers with, and hands
 * events to the scripts. A failed step becomes an `Error`, listener callbacks become `FollowUps`,
 * and a default-built outcome means that the run loop carries on. `refuse_send` asks the scripts
 * first and the warning throttle second, so throttling quiets the message without changing the
 * answer.
 */
#include "session/runtime/dispatch/dispatch_steps.hpp"

#include "automations/isolate_token.hpp"
#include "json/writer.hpp"
#include "logging/log.hpp"
#include "session/runtime/runtime_output.hpp"

#include <fmt/format.h>

#include <utility>

namespace tarvex_core::session::runtime::dispatch {

namespace {

constexpr tarvex_platform::logging::Target kLog{"tarvex_core::session::runtime::dispatch"};

} // namespace

DispatchOutcome outcome_of(Result<void> result) {
    if (!result) return {DispatchOutcome::Error{std::move(result.error())}};
    return {};
}

DispatchOutcome raise_script_event(SessionRuntimeState& state, std::string_view name,
                                   std::string payload) {
    std::vector<RuntimeAction> deliveries = state.scripts->raise_event(name, std::move(payload));
    if (deliveries.empty()) return {};
    return {DispatchOutcome::FollowUps{std::move(deliveries)}};
}

bool refuse_send(SessionRuntimeState& state, const IsolateId& isolate, std::string_view what) {
    // The main isolate leaves before `state.scripts` is looked at. With no scripts object there is
    // nobody to ask, and the send goes ahead.
    if (std::holds_alternative<IsolateId::Main>(isolate.value) || !state.scripts) return false;
    const std::optional<std::string> refusal = state.scripts->send_refusal(isolate);
    if (!refusal) return false;
    // A callback that returns a command may do so on every line.
    const WarningThrottle::Admission admitted = state.script_warnings.admit();
    // The throttle decides only about the text: a refusal that is not shown still answers true, so
    // the command stays refused.
    if (!admitted.log) return true;
    const std::string text =
        fmt::format("[package] {}: {} sent nothing \u2014 {}{}",
                    tarvex_records::automations::isolate_package_label(isolate), what, *refusal,
                    suppressed_suffix(admitted, "refusals"));
    tarvex_platform::logging::warn(kLog, "{}", text);
    runtime_echo_warning(state, text);
    return true;
}

std::string json_text_object(std::string_view key, std::string_view value) {
    namespace json = tarvex_platform::json;
    json::Writer writer({.layout = json::Layout::Compact});
    writer.begin_object();
    writer.write_key(key);
    writer.write_string(value);
    writer.end_object();
    // Only floats can fail a JSON writer; this one writes none.
    return std::move(writer).finish().value();
}

} // namespace tarvex_core::session::runtime::dispatch
