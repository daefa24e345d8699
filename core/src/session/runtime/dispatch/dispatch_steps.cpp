#include "session/runtime/dispatch/dispatch_steps.hpp"

#include "json/writer.hpp"

#include <utility>

namespace tarvex_core::session::runtime::dispatch {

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
