/*
 * Connects V8's inspector to a message callback, with the front-end view translating in between.
 * Incoming text passes the view, which may answer it at once; otherwise it is widened to UTF-16
 * and dispatched to the session. What V8 sends comes back through the channel methods, is turned
 * into UTF-8, passes the view and goes to the callback. When script pauses, V8 calls into a nested
 * loop that keeps serving input until V8 ends it, so `dispatch` can be entered again while an
 * earlier call is still on the stack.
 */
#include "inspector/protocol_bridge.hpp"

#include "logging/log.hpp"
#include "text/utf16.hpp"

#include <v8-inspector.h>
#include <v8.h>

#include <chrono>
#include <string_view>
#include <variant>

namespace tarvex_jsrt::inspector {
namespace {

constexpr tarvex_platform::logging::Target kLog{"tarvex_jsrt::inspector"};
// A runtime has one context, so one group is enough.
constexpr int kContextGroup = 1;
// Without it the inspector finds no default context and `Runtime.evaluate` fails.
constexpr std::string_view kDefaultContextAuxData = R"({"isDefault":true})";

// The view borrows the characters, so `text` must outlive each use of it. V8 reads 8-bit views as
// Latin-1, not UTF-8.
v8_inspector::StringView view_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

v8_inspector::StringView view_of(std::u16string_view text) {
    return {reinterpret_cast<const std::uint16_t*>(text.data()), text.size()};
}

// The inspector's 8-bit strings are plain ASCII JSON (it escapes the rest), its 16-bit ones
// UTF-16.
std::string utf8_of(const v8_inspector::StringView& view) {
    if (view.is8Bit()) {
        return {reinterpret_cast<const char*>(view.characters8()), view.length()};
    }
    return tarvex_platform::text::utf16_to_utf8_lossy(
        {reinterpret_cast<const char16_t*>(view.characters16()), view.length()});
}

} // namespace

// One object plays both roles V8 calls back into: the client, for pauses and the default context,
// and the channel, for outgoing messages. Defining it here lets the header do without the
// inspector's own headers.
class ProtocolBridge::Client final : public v8_inspector::V8InspectorClient,
                                     public v8_inspector::V8Inspector::Channel {
public:
    Client(v8::Isolate* isolate, v8::Local<v8::Context> context, std::string context_name,
           ServePaused serve_paused, WrittenText written)
        : isolate_(isolate), context_(isolate, context), serve_paused_(std::move(serve_paused)),
          view_(std::move(written)) {
        v8::Isolate::Scope isolate_scope(isolate);
        inspector_ = v8_inspector::V8Inspector::create(isolate, this);
        v8_inspector::V8ContextInfo info(context, kContextGroup, view_of(context_name));
        info.auxData = view_of(kDefaultContextAuxData);
        inspector_->contextCreated(info);
    }

    // The order matters: the session belongs to the inspector and must go first, then the context
    // is reported gone while the inspector still exists to hear it.
    ~Client() override {
        v8::Isolate::Scope isolate_scope(isolate_);
        v8::HandleScope handles(isolate_);
        session_.reset();
        inspector_->contextDestroyed(context_.Get(isolate_));
        inspector_.reset();
    }

    void connect(Send send) {
        // Must come before `send_` is set, since closing an open session clears `send_`.
        disconnect();
        // Set before the session opens, so that a message sent from the start has somewhere to go.
        // The empty view passed below means there is no saved session state to restore.
        send_ = std::move(send);
        v8::Isolate::Scope isolate_scope(isolate_);
        v8::HandleScope handles(isolate_);
        session_ = inspector_->connect(kContextGroup, this, v8_inspector::StringView());
    }

    void disconnect() {
        if (!session_) return;
        v8::Isolate::Scope isolate_scope(isolate_);
        v8::HandleScope handles(isolate_);
        // The session goes before `send_`, so anything it emits while closing can still be
        // delivered.
        session_.reset();
        send_ = nullptr;
    }

    [[nodiscard]] bool is_connected() const { return session_ != nullptr; }
    [[nodiscard]] bool is_paused() const { return paused_; }

    void dispatch(std::string_view message) {
        if (!session_) return;
        auto routed = view_.from_front_end(message);
        if (auto* answer = std::get_if<FrontEndView::Answer>(&routed)) {
            // The view served this request itself; the reply takes the same callback as V8's own
            // messages and is not passed through the view again.
            if (send_) send_(std::move(answer->message));
            return;
        }
        v8::Isolate::Scope isolate_scope(isolate_);
        // `context_.Get` creates a local handle, which needs this scope to be open first.
        v8::HandleScope handles(isolate_);
        v8::Context::Scope context_scope(context_.Get(isolate_));
        // The text is widened because an 8-bit view would garble characters beyond ASCII. `text`
        // stays alive for the whole dispatch, even when that pauses script and returns much later.
        const std::u16string text = tarvex_platform::text::utf8_to_utf16_lossy(
            std::get<FrontEndView::ForV8>(routed).message);
        session_->dispatchProtocolMessage(view_of(std::u16string_view(text)));
    }

    void resume() {
        // `paused_` is not cleared here: V8 reacts to the resume by calling
        // `quitMessageLoopOnPause`, which does it and so ends the loop.
        if (session_ && paused_) session_->resume();
    }

    // V8InspectorClient
    void runMessageLoopOnPause(int /*context_group*/) override {
        paused_ = true;
        // Script stays stopped until this method returns. The flag changes inside `serve_paused_`,
        // when a served message or `resume` makes V8 quit the pause; it all happens on one thread,
        // so a plain bool will do.
        while (paused_)
            serve_paused_();
    }
    void quitMessageLoopOnPause() override { paused_ = false; }
    // Script starts without waiting for a debugger, so there is nothing to release.
    void runIfWaitingForDebugger(int /*context_group*/) override {}
    // An empty handle tells V8 that the group has no default context.
    v8::Local<v8::Context> ensureDefaultContextInGroup(int context_group) override {
        if (context_group != kContextGroup) return {};
        return context_.Get(isolate_);
    }
    double currentTimeMS() override {
        using Milliseconds = std::chrono::duration<double, std::milli>;
        return Milliseconds(std::chrono::system_clock::now().time_since_epoch()).count();
    }
    // The front end receives console calls through the protocol; the session's own console
    // sink is fed by the runtime, so this only leaves a trace for whoever reads the log.
    void consoleAPIMessage(int /*context_group*/, v8::Isolate::MessageErrorLevel /*level*/,
                           const v8_inspector::StringView& message,
                           const v8_inspector::StringView& /*url*/, unsigned line,
                           unsigned /*column*/, v8_inspector::V8StackTrace* /*trace*/) override {
        tarvex_platform::logging::debug(kLog, "console message at line {}: {}", line,
                                        utf8_of(message));
    }

    // V8Inspector::Channel
    void sendResponse(int /*call_id*/,
                      std::unique_ptr<v8_inspector::StringBuffer> message) override {
        send(*message);
    }
    void sendNotification(std::unique_ptr<v8_inspector::StringBuffer> message) override {
        send(*message);
    }
    // Nothing to flush, as `send` hands over each message when it comes.
    void flushProtocolNotifications() override {}

private:
    void send(const v8_inspector::StringBuffer& message) {
        if (send_) send_(view_.to_front_end(utf8_of(message.string())));
    }

    v8::Isolate* isolate_;
    // A persistent handle, because the context is needed in later calls, after the constructor
    // caller's handle scope has closed.
    v8::Global<v8::Context> context_;
    ServePaused serve_paused_;
    FrontEndView view_;
    Send send_;
    bool paused_ = false;
    std::unique_ptr<v8_inspector::V8Inspector> inspector_;
    std::unique_ptr<v8_inspector::V8InspectorSession> session_;
};

ProtocolBridge::ProtocolBridge(v8::Isolate* isolate, v8::Local<v8::Context> context,
                               std::string context_name, ServePaused serve_paused,
                               WrittenText written)
    : client_(std::make_unique<Client>(isolate, context, std::move(context_name),
                                       std::move(serve_paused), std::move(written))) {}

// Defined here because destroying the `unique_ptr` needs the complete `Client` type.
ProtocolBridge::~ProtocolBridge() = default;

void ProtocolBridge::connect(Send send) { client_->connect(std::move(send)); }
void ProtocolBridge::disconnect() { client_->disconnect(); }
bool ProtocolBridge::is_connected() const { return client_->is_connected(); }
bool ProtocolBridge::is_paused() const { return client_->is_paused(); }
void ProtocolBridge::dispatch(std::string_view message) { client_->dispatch(message); }
void ProtocolBridge::resume() { client_->resume(); }

} // namespace tarvex_jsrt::inspector
