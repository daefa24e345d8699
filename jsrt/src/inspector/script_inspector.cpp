#include "inspector/script_inspector.hpp"

#include "event_loop/source_map.hpp"
#include "inspector/inbox.hpp"
#include "inspector/protocol_bridge.hpp"
#include "inspector/server.hpp"
#include "inspector/session_id.hpp"
#include "modules/module_loader.hpp"
#include "runtime/runtime.hpp"
#include "runtime/runtime_context.hpp"
#include "v8_process/v8_platform.hpp"

#include <boost/asio/post.hpp>
#include <libplatform/libplatform.h>
#include <v8.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <variant>

namespace tarvex_jsrt::inspector {

struct ScriptInspector::Core {
    Core(runtime::Runtime& runtime) : runtime(runtime) {}

    runtime::Runtime& runtime;
    std::weak_ptr<Core> self;
    std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
    std::unique_ptr<ProtocolBridge> bridge;
    std::unique_ptr<InspectorServer> server;
    /// The front end the session belongs to.
    std::optional<ConnectionId> connection;
    /// Guards against serving again from an interrupt inside script the inbox started.
    bool serving = false;
    /// The front end left while script was paused: the session closes once script has resumed.
    bool disconnect_when_resumed = false;
    /// The runtime went first: the session and server are gone and nothing may touch it.
    bool detached = false;
    /// Kept apart from the server so they stay readable after it has stopped.
    ListenEndpoint endpoint;
    std::string websocket_url;
    std::string discovery_url;
};

namespace {

using Core = ScriptInspector::Core;

// How long a paused runtime waits for the debugger before it runs V8's own tasks again.
constexpr std::chrono::milliseconds kPausedWaitTick{50};

enum class ServeFrom {
    Loop,      ///< a handler on the runtime's loop: no script is on the stack
    Interrupt, ///< inside running script
};

// Interrupts cannot be withdrawn, so an interrupt that fires after its inspector is gone
// must find nothing: it looks its inspector up here by isolate.
std::mutex interrupt_targets_mutex;
std::unordered_map<v8::Isolate*, std::weak_ptr<Core>> interrupt_targets;

void serve(Core& core, ServeFrom from);

void post_serve(boost::asio::io_context& io, std::weak_ptr<Core> core) {
    boost::asio::post(io, [core = std::move(core)] {
        if (auto alive = core.lock()) serve(*alive, ServeFrom::Loop);
    });
}

void on_connected(Core& core, ConnectionId connection) {
    core.connection = connection;
    core.disconnect_when_resumed = false;
    core.bridge->connect([server = core.server.get(), connection](std::string text) {
        server->send(connection, std::move(text));
    });
}

void on_disconnected(Core& core, ConnectionId connection) {
    if (core.connection != connection) return;
    core.connection.reset();
    if (!core.bridge->is_paused()) {
        core.bridge->disconnect();
        return;
    }
    // V8 is in the middle of a break: the session may only go once script has moved on.
    core.disconnect_when_resumed = true;
    core.bridge->resume();
    // The pause may have come from script the loop ran, not from serving: serve once more
    // after it returns to the loop.
    post_serve(core.runtime.internals().io, core.self);
}

void handle(Core& core, InboxItem item) {
    if (auto* connected = std::get_if<FrontEndConnected>(&item)) {
        on_connected(core, connected->connection);
    } else if (auto* message = std::get_if<FrontEndMessage>(&item)) {
        if (core.connection == message->connection) core.bridge->dispatch(message->text);
    } else if (auto* disconnected = std::get_if<FrontEndDisconnected>(&item)) {
        on_disconnected(core, disconnected->connection);
    }
}

void serve_queued(Core& core) {
    while (auto item = core.inbox->take())
        handle(core, std::move(*item));
}

// Runs over and over while script is paused.
void serve_paused(Core& core) {
    // Time stopped at a breakpoint is the user's, not the script's.
    core.runtime.internals().watch->hold();
    core.inbox->wait_for(kPausedWaitTick);
    while (core.bridge->is_paused()) {
        auto item = core.inbox->take();
        if (!item) break;
        handle(core, std::move(*item));
    }
    v8::Isolate* isolate = core.runtime.isolate();
    while (v8::platform::PumpMessageLoop(&v8_process::v8_platform(), isolate)) {
    }
}

// The text a transpiled module was written in, from its source map, when the map has it and
// keeps every line where it was written; the front end is then shown that text.
std::optional<std::string> written_text(runtime::Runtime& runtime, std::string_view url) {
    const modules::ModuleMap* module_map = runtime.internals().modules.get();
    modules::ModuleLoader* loader = module_map ? module_map->loader() : nullptr;
    if (!loader) return std::nullopt;
    const std::optional<std::string> text = loader->source_map(url);
    if (!text) return std::nullopt;
    auto map = event_loop::SourceMap::parse(*text);
    if (!map || map->source_count() != 1 || !map->keeps_lines()) return std::nullopt;
    return map->source_content(0);
}

void run_microtasks(Core& core) {
    v8::Isolate* isolate = core.runtime.isolate();
    v8::Isolate::Scope isolate_scope(isolate);
    v8::HandleScope handles(isolate);
    v8::Context::Scope context_scope(core.runtime.context());
    isolate->PerformMicrotaskCheckpoint();
}

void serve(Core& core, ServeFrom from) {
    if (core.serving || core.detached) return;
    core.serving = true;
    serve_queued(core);
    core.serving = false;
    if (core.disconnect_when_resumed && !core.bridge->is_paused()) {
        core.disconnect_when_resumed = false;
        core.bridge->disconnect();
    }
    switch (from) {
    case ServeFrom::Loop:
        // Evaluated code may have queued promise jobs; the runtime checkpoints after each of
        // its own callbacks, and this is one too.
        run_microtasks(core);
        break;
    case ServeFrom::Interrupt:
        break;
    }
    // Evaluated code may have set timers or failed; the owner's next poll deals with it.
    core.runtime.internals().wake->wake();
}

void on_interrupt(v8::Isolate* isolate, void* /*data*/) {
    std::shared_ptr<Core> core;
    {
        std::lock_guard lock(interrupt_targets_mutex);
        auto found = interrupt_targets.find(isolate);
        if (found != interrupt_targets.end()) core = found->second.lock();
    }
    if (core) serve(*core, ServeFrom::Interrupt);
}

// Ends the session and stops the server thread, after which nothing calls into the isolate.
void detach(Core& core) {
    if (core.detached) return;
    core.detached = true;
    {
        std::lock_guard lock(interrupt_targets_mutex);
        interrupt_targets.erase(core.runtime.isolate());
    }
    // The session's last messages may still go out; then the server thread stops.
    core.bridge.reset();
    core.server.reset();
}

// Runs on the server thread after each inbox item.
std::function<void()> notifier(const std::shared_ptr<Core>& core) {
    return [weak = std::weak_ptr<Core>(core), &io = core->runtime.internals().io,
            isolate = core->runtime.isolate()] {
        post_serve(io, weak);
        // Reaches script that runs for long without returning to the loop.
        isolate->RequestInterrupt(on_interrupt, nullptr);
    };
}

} // namespace

tarvex_platform::Result<std::unique_ptr<ScriptInspector>>
ScriptInspector::start(runtime::Runtime& runtime, InspectorOptions options) {
    auto id = make_session_id();
    if (!id) return std::unexpected(std::move(id.error()).context("cannot start the inspector"));
    auto core = std::make_shared<Core>(runtime);
    core->self = core;
    {
        v8::Isolate::Scope isolate_scope(runtime.isolate());
        v8::HandleScope handles(runtime.isolate());
        core->bridge =
            std::make_unique<ProtocolBridge>(runtime.isolate(), runtime.context(), options.title,
                                             [raw = core.get()] { serve_paused(*raw); },
                                             [&runtime](std::string_view url) {
                                                 return written_text(runtime, url);
                                             });
    }
    ServerOptions server_options{
        .listen = std::move(options.listen),
        .target = {.id = std::move(*id), .title = std::move(options.title), .url = options.url},
        .v8_version = v8::V8::GetVersion(),
        .allowed_origins = std::move(options.allowed_origins)};
    auto server = InspectorServer::start(std::move(server_options), core->inbox, notifier(core));
    if (!server) {
        return std::unexpected(std::move(server.error()).context("cannot start the inspector"));
    }
    core->server = std::move(*server);
    core->endpoint = core->server->endpoint();
    core->websocket_url = core->server->websocket_url();
    core->discovery_url = core->server->discovery_url();
    // Whichever goes first, the runtime or this inspector, the session ends before the isolate.
    runtime.internals().teardown_hooks.emplace_back([weak = std::weak_ptr<Core>(core)] {
        if (auto alive = weak.lock()) detach(*alive);
    });
    {
        std::lock_guard lock(interrupt_targets_mutex);
        interrupt_targets[runtime.isolate()] = core;
    }
    return std::unique_ptr<ScriptInspector>(new ScriptInspector(std::move(core)));
}

ScriptInspector::ScriptInspector(std::shared_ptr<Core> core) : core_(std::move(core)) {}

ScriptInspector::~ScriptInspector() { detach(*core_); }

const ListenEndpoint& ScriptInspector::endpoint() const { return core_->endpoint; }
std::string ScriptInspector::websocket_url() const { return core_->websocket_url; }
std::string ScriptInspector::discovery_url() const { return core_->discovery_url; }

bool is_inspector_requested_by_environment() {
    return std::getenv("TARVEX_SCRIPT_INSPECTOR") != nullptr;
}

} // namespace tarvex_jsrt::inspector
