#pragma once

#include "error/error.hpp"
#include "inspector/request_checks.hpp"

#include <memory>
#include <string>
#include <vector>

namespace tarvex_jsrt::runtime {
class Runtime;
}

namespace tarvex_jsrt::inspector {

struct InspectorOptions {
    /// Must be a loopback address; port 0 lets the system pick one.
    ListenEndpoint listen = {.address = "127.0.0.1", .port = 0};
    /// The target's title in the debugger, also the name of the runtime's context.
    std::string title = "tarvex";
    /// The script the runtime runs, shown by the debugger; may be empty.
    std::string url = {};
    /// Page origins allowed to open the debugger's WebSocket besides loopback pages and
    /// DevTools (the inspector program's front end, say).
    std::vector<std::string> allowed_origins = {};
};

/// A DevTools debugger for one runtime: V8's inspector on the runtime's context, served over
/// HTTP and WebSocket on loopback at an unguessable path by a thread of its own.
///
/// Front-end messages reach the runtime's thread two ways: as a handler posted to the runtime's
/// `io_context` (when script is idle) and as a V8 interrupt (when script is running). While
/// script is paused at a breakpoint the runtime's thread serves only the debugger, until it is
/// resumed or the debugger goes away (which resumes it). Built, used and destroyed on the
/// runtime's thread. It may outlive the runtime: when the runtime goes first the session ends
/// and the server stops, and only the addresses stay readable.
class ScriptInspector {
public:
    /// Attaches the inspector to `runtime` and starts serving. Fails when the address is not
    /// loopback, cannot be bound, or no session id can be made.
    [[nodiscard]] static tarvex_platform::Result<std::unique_ptr<ScriptInspector>>
    start(runtime::Runtime& runtime, InspectorOptions options);

    ScriptInspector(const ScriptInspector&) = delete;
    ScriptInspector& operator=(const ScriptInspector&) = delete;
    ~ScriptInspector();

    /// The bound address and port.
    [[nodiscard]] const ListenEndpoint& endpoint() const;
    /// The debugger's WebSocket address; holds the secret path, so hand it out, never log it.
    [[nodiscard]] std::string websocket_url() const;
    /// The discovery list's address, "http://address:port/json/list".
    [[nodiscard]] std::string discovery_url() const;

    struct Core;

private:
    explicit ScriptInspector(std::shared_ptr<Core> core);

    // Shared only so that handlers posted to the runtime's loop can tell it is gone; the
    // inspector is its one owner.
    std::shared_ptr<Core> core_;
};

/// True when the environment asks for the inspector (`TARVEX_SCRIPT_INSPECTOR` set, to any
/// value).
[[nodiscard]] bool is_inspector_requested_by_environment();

} // namespace tarvex_jsrt::inspector
