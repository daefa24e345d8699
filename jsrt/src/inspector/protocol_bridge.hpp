#pragma once

#include "inspector/front_end_view.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace v8 {
class Context;
class Isolate;
template <typename T> class Local;
} // namespace v8

namespace tarvex_jsrt::inspector {

/// V8's inspector on one runtime's isolate: its main context reported as the default one of the
/// single context group, and at most one protocol session. Built, called and destroyed on the
/// runtime's thread only; must be destroyed before the runtime. Compiled without RTTI, as it
/// derives from V8's classes.
class ProtocolBridge {
public:
    /// Receives each protocol message (answer or notification) as UTF-8 JSON.
    using Send = std::function<void(std::string)>;
    /// Called over and over while script is paused at a breakpoint: waits a little for
    /// front-end input and serves it (`dispatch`, `resume`...). Runs on the runtime's thread
    /// with script stopped in the middle, so it must not poll the runtime.
    using ServePaused = std::function<void()>;

    /// The caller holds a handle scope for `context`. `written` gives the front end the text
    /// of transpiled modules (see `FrontEndView`).
    ProtocolBridge(v8::Isolate* isolate, v8::Local<v8::Context> context, std::string context_name,
                   ServePaused serve_paused, WrittenText written = {});
    ProtocolBridge(const ProtocolBridge&) = delete;
    ProtocolBridge& operator=(const ProtocolBridge&) = delete;
    ~ProtocolBridge();

    /// Opens a protocol session whose messages go to `send`, closing any previous one.
    void connect(Send send);
    /// Closes the session; script paused by it must have been resumed first.
    void disconnect();
    [[nodiscard]] bool is_connected() const;
    /// True while script is stopped at a breakpoint (inside `ServePaused` calls).
    [[nodiscard]] bool is_paused() const;
    /// Hands one front-end message (UTF-8 JSON) to the session; ignored when none is open.
    /// Enters the runtime's isolate and context; may run script, or pause it.
    void dispatch(std::string_view message);
    /// Lets paused script go on; nothing when not paused.
    void resume();

    class Client;

private:
    std::unique_ptr<Client> client_;
};

} // namespace tarvex_jsrt::inspector
