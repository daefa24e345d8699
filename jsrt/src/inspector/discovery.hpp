#pragma once

#include <string>
#include <string_view>

namespace tarvex_jsrt::inspector {

/// The one target a server offers.
struct TargetInfo {
    /// The secret session id, also the WebSocket path.
    std::string id;
    std::string title;
    /// The script the runtime runs, shown by the front end; may be empty.
    std::string url;
};

/// The answer to `GET /json` and `/json/list`: an array holding the target, whose
/// `webSocketDebuggerUrl` is "ws://<authority>/<id>". `authority` is "address:port".
[[nodiscard]] std::string target_list_json(const TargetInfo& target, std::string_view authority);

/// The answer to `GET /json/version`.
[[nodiscard]] std::string version_json(std::string_view v8_version);

/// The protocol version V8's inspector speaks.
constexpr std::string_view kProtocolVersion = "1.3";

} // namespace tarvex_jsrt::inspector
