#include "session/runtime/script_engine.hpp"

#include "logging/log.hpp"

#include <fmt/format.h>

namespace tarvex_core::session::runtime {

namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_core::session::runtime"};

} // namespace

tarvex_platform::Error isolate_not_found(const IsolateId& isolate) {
    return tarvex_platform::Error(fmt::format(
        "Isolate {} not found", tarvex_records::automations::isolate_id_display(isolate)));
}

std::optional<std::string> package_not_running(const IsolateId& isolate) {
    if (std::holds_alternative<IsolateId::Main>(isolate.value)) return std::nullopt;
    return std::string("tarvex: the package is not running in this session");
}

DispatchOutcome NoScriptEngine::call_link_callback(const IsolateId& isolate, std::uint64_t instance,
                                                   std::uint64_t callback,
                                                   LinkModifiers /*modifiers*/) {
    logging::warn(kLog, "ignoring link callback {} of {} instance {}: no such isolate", callback,
                  tarvex_records::automations::isolate_id_display(isolate), instance);
    return {};
}

} // namespace tarvex_core::session::runtime
