/*
 * Polls the inspector until it answers, then takes the WebSocket address out of the first listed
 * target. Only the HTTP request is retried; once a body has arrived, a fault in its content ends
 * the search. The helpers return plain causes, and read_inspector_targets wraps them in one outer
 * message.
 */
#include "discovery/read_inspector_targets.hpp"

#include "json/value.hpp"

#include <fmt/format.h>

#include <thread>

namespace tarvex_inspector::discovery {
namespace {

using tarvex_platform::Error;
using tarvex_platform::Result;

constexpr std::string_view kTargetListPath = "/json";
constexpr std::string_view kWebSocketUrlField = "webSocketDebuggerUrl";

// The last attempt's failure once the deadline has passed; the body of the first success.
Result<std::string> get_until_deadline(std::string_view inspector_addr,
                                       const DiscoveryTiming& timing) {
    // The steady clock keeps the deadline right when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + timing.deadline;
    for (;;) {
        auto body = inspector_http_get(inspector_addr, kTargetListPath, timing.attempt);
        // Testing after the attempt means that at least one is made, even with a deadline of 0. An
        // attempt is not cut short by the deadline: with the defaults, one that starts at 4.9
        // seconds may still spend 3 seconds receiving.
        if (body || std::chrono::steady_clock::now() >= deadline) return body;
        std::this_thread::sleep_for(timing.retry_pause);
    }
}

} // namespace

std::string_view strip_websocket_scheme(std::string_view url) {
    for (const std::string_view scheme : {"ws://", "wss://"}) {
        if (url.starts_with(scheme)) return url.substr(scheme.size());
    }
    return url;
}

Error missing_ws_url_error(std::string_view body) {
    return Error(fmt::format("no webSocketDebuggerUrl in inspector /json: {}", body));
}

Result<std::string> first_target_ws(std::string_view body) {
    // Repeated member names are still one JSON document; the last value stands.
    auto document = tarvex_platform::json::parse(
        body, {.duplicate_keys = tarvex_platform::json::DuplicateKeys::KeepLast});
    if (!document) {
        return std::unexpected(
            Error("inspector /json was not valid JSON", std::move(document.error())));
    }
    const tarvex_platform::json::Array* targets = document->as_array();
    // as_array gives null when the document is not an array, which is reported just like an empty
    // list.
    if (targets == nullptr || targets->empty()) return std::unexpected(missing_ws_url_error(body));
    const tarvex_platform::json::Object* first = targets->front().as_object();
    // A first element that is not an object is treated as one without the field, and so gets the
    // same error.
    const tarvex_platform::json::Value* url =
        first != nullptr ? first->find(kWebSocketUrlField) : nullptr;
    if (url == nullptr || url->as_string() == nullptr) {
        return std::unexpected(missing_ws_url_error(body));
    }
    // The copy is needed because the view points into `document`, which ends with this function.
    return std::string(strip_websocket_scheme(*url->as_string()));
}

Result<std::string> read_inspector_targets(std::string_view inspector_addr,
                                           DiscoveryTiming timing) {
    const auto failed = [&](Error cause) {
        return std::unexpected(Error(
            fmt::format("failed to read inspector targets from http://{}/json", inspector_addr),
            std::move(cause)));
    };
    auto body = get_until_deadline(inspector_addr, timing);
    if (!body) return failed(std::move(body.error()));
    auto ws = first_target_ws(*body);
    if (!ws) return failed(std::move(ws.error()));
    return ws;
}

} // namespace tarvex_inspector::discovery
