#pragma once

#include "error/error.hpp"
#include "inspector/discovery.hpp"
#include "inspector/inbox.hpp"
#include "inspector/request_checks.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvex_jsrt::inspector {

struct ServerOptions {
    /// Must be a loopback address; port 0 lets the system pick one.
    ListenEndpoint listen = {.address = "127.0.0.1", .port = 0};
    TargetInfo target;
    std::string v8_version;
    /// Page origins allowed to open the WebSocket besides loopback pages and DevTools.
    std::vector<std::string> allowed_origins = {};
};

/// The inspector's HTTP and WebSocket server, on a thread of its own: discovery answers
/// (`/json`, `/json/list`, `/json/version`) and one front end at a time on the WebSocket at
/// "/<target id>". Every request must carry an allowed `Host`; the upgrade also an allowed
/// `Origin`. Messages and connection changes go to the inbox, each followed by `notify`.
class InspectorServer {
public:
    /// Binds the listening socket and starts the thread. Refuses addresses other than loopback.
    /// `notify` runs on the server thread.
    [[nodiscard]] static tarvex_platform::Result<std::unique_ptr<InspectorServer>>
    start(ServerOptions options, std::shared_ptr<Inbox> inbox, std::function<void()> notify);

    InspectorServer(const InspectorServer&) = delete;
    InspectorServer& operator=(const InspectorServer&) = delete;
    /// Closes every connection and joins the thread; nothing is queued after it returns.
    ~InspectorServer();

    /// The bound address and port.
    [[nodiscard]] const ListenEndpoint& endpoint() const;
    /// "ws://address:port/<id>", the front end's address; holds the secret id.
    [[nodiscard]] std::string websocket_url() const;
    /// "http://address:port/json/list".
    [[nodiscard]] std::string discovery_url() const;

    /// Sends a protocol message to the front end; dropped when `connection` is no longer the
    /// attached one. Any thread.
    void send(ConnectionId connection, std::string text);

    struct State;

private:
    explicit InspectorServer(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};

} // namespace tarvex_jsrt::inspector
