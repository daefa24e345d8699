/*
 * Carries posted values between the same-named channels of one runtime by way of a queue. A post
 * from the script is serialised, queued on the bus and followed by a wake; `deliver` later takes
 * the queue and calls the receivers' dispatch functions, each with a freshly read copy. A sequence
 * counter shared by subscriptions and messages decides whether a channel was open in time. The
 * built-in script that defines the class is handed the native functions at install and works the
 * bus through them.
 */
#include "web/broadcast_channel.hpp"

#include "convert/strings.hpp"
#include "embedded/embedded_file.hpp"
#include "event_loop/exceptions.hpp"
#include "runtime/runtime_context.hpp"
#include "web/globals.hpp"

#include <v8.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <iterator>
#include <utility>

namespace tarvex_jsrt::web {
namespace {

constexpr std::string_view kScriptName = "web/broadcast_channel.js";
constexpr std::string_view kScriptOrigin = "tarvex:broadcast-channel";

BroadcastBus& bus_of(v8::Isolate* isolate) {
    return runtime::RuntimeContext::of(isolate).broadcasts;
}

// The id a channel object was given; the script side passes only ids it received.
std::uint32_t id_argument(const v8::FunctionCallbackInfo<v8::Value>& info) {
    // Subscription ids count up from 1, so a failed conversion becomes 0, which matches no
    // subscriber, and the call has no effect.
    return info[0]->Uint32Value(info.GetIsolate()->GetCurrentContext()).FromMaybe(0);
}

void subscribe(const v8::FunctionCallbackInfo<v8::Value>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    assert(info[0]->IsString() && info[1]->IsFunction());
    const std::uint32_t id = bus_of(isolate).subscribe(
        isolate, convert::utf8(isolate, info[0].As<v8::String>()), info[1].As<v8::Function>());
    info.GetReturnValue().Set(id);
}

void post(const v8::FunctionCallbackInfo<v8::Value>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    std::optional<ClonedValue> cloned = clone_value(isolate->GetCurrentContext(), info[1]);
    // The serializer's exception is still pending here, so returning at once lets the posting
    // script see it, with nothing queued.
    if (!cloned) return;
    bus_of(isolate).post(id_argument(info), std::move(*cloned));
    // Posting runs no listener. The wake comes after the message is queued, so that the turn it
    // brings about finds it.
    runtime::RuntimeContext::of(isolate).wake->wake();
}

void unsubscribe(const v8::FunctionCallbackInfo<v8::Value>& info) {
    bus_of(info.GetIsolate()).unsubscribe(id_argument(info));
}

v8::Local<v8::Function> host_function(v8::Local<v8::Context> context,
                                      v8::FunctionCallback callback) {
    // The bus is the session's: a top level running on its own thread posts from the owner.
    const runtime::HostCallback host = runtime::host_callback(context->GetIsolate(), callback);
    // With `kThrow`, using one of these functions with `new` throws instead of running the
    // callback.
    return v8::Function::New(context, host.callback, host.data, 0, v8::ConstructorBehavior::kThrow)
        .ToLocalChecked();
}

} // namespace

std::uint32_t BroadcastBus::subscribe(v8::Isolate* isolate, std::string name,
                                      v8::Local<v8::Function> dispatch) {
    const std::uint32_t id = next_id_++;
    // `since` is the number the next message will get. A channel opened when the counter stands at
    // 5 misses message 4, even if it is still queued, and receives message 5.
    subscribers_.push_back(Subscriber{.id = id,
                                      .name = std::move(name),
                                      .since = next_sequence_,
                                      .dispatch = v8::Global<v8::Function>(isolate, dispatch)});
    return id;
}

void BroadcastBus::unsubscribe(std::uint32_t id) {
    std::erase_if(subscribers_, [id](const Subscriber& subscriber) { return subscriber.id == id; });
}

void BroadcastBus::post(std::uint32_t sender, ClonedValue data) {
    // The message takes its own copy of the sender's name, so it can still be delivered after the
    // sender has unsubscribed. A sender already gone posts nothing and uses up no sequence number.
    const Subscriber* from = find(sender);
    if (!from) return;
    if (queue_.size() == kCapacity) queue_.pop_front();
    queue_.push_back(Message{.sequence = next_sequence_++,
                             .sender = sender,
                             .name = from->name,
                             .data = std::move(data)});
}

const BroadcastBus::Subscriber* BroadcastBus::find(std::uint32_t id) const {
    auto found = std::find_if(subscribers_.begin(), subscribers_.end(),
                              [id](const Subscriber& subscriber) { return subscriber.id == id; });
    return found == subscribers_.end() ? nullptr : &*found;
}

void BroadcastBus::deliver(v8::Isolate* isolate, v8::Local<v8::Context> context) {
    // Emptying the queue first keeps the turn finite: a listener that answers each message with
    // another adds to the new `queue_`, not to the list being walked.
    std::deque<Message> waiting = std::exchange(queue_, {});
    for (auto message = waiting.begin(); message != waiting.end(); ++message) {
        // The message being delivered when the script was terminated is not queued again, so
        // receivers it had not reached miss it; only those after it are kept.
        if (deliver_one(isolate, context, *message)) continue;
        // What the terminated turn did not reach goes first next time.
        queue_.insert(queue_.begin(), std::make_move_iterator(std::next(message)),
                      std::make_move_iterator(waiting.end()));
        // Old and new messages together can exceed the limit. With 10 left over and 250 posted
        // meanwhile, the 4 oldest of the 260 are dropped.
        while (queue_.size() > kCapacity)
            queue_.pop_front();
        return;
    }
}

bool BroadcastBus::deliver_one(v8::Isolate* isolate, v8::Local<v8::Context> context,
                               const Message& message) {
    // Listeners may open and close channels: the receivers are fixed first, and each is looked
    // up again before its turn.
    std::vector<std::uint32_t> receivers;
    for (const Subscriber& subscriber : subscribers_) {
        if (subscriber.id != message.sender && subscriber.name == message.name &&
            subscriber.since <= message.sequence) {
            receivers.push_back(subscriber.id);
        }
    }
    for (std::uint32_t id : receivers) {
        // The pointer leads into `subscribers_`, which a listener may grow or shrink, so it is
        // used only to fetch the function and not after the call.
        const Subscriber* receiver = find(id);
        if (!receiver) continue;
        v8::Local<v8::Function> dispatch = receiver->dispatch.Get(isolate);
        v8::TryCatch try_catch(isolate);
        // Each receiver gets its own copy; one that cannot be read back is a "messageerror".
        v8::Local<v8::Value> data;
        const bool read = read_clone(context, message.data).ToLocal(&data);
        if (try_catch.HasTerminated()) return false;
        // Clears a failed read's exception, so that what is caught below can only come from the
        // dispatcher.
        try_catch.Reset();
        std::array<v8::Local<v8::Value>, 2> arguments = {
            convert::small_string(isolate, read ? "message" : "messageerror"),
            read ? data : v8::Null(isolate).As<v8::Value>()};
        if (dispatch->Call(context, v8::Undefined(isolate), 2, arguments.data()).IsEmpty()) {
            if (try_catch.HasTerminated()) return false;
            runtime::RuntimeContext::of(isolate).uncaught.push_back(
                event_loop::describe_caught(isolate, context, try_catch));
        }
        // Promise reactions queued by this receiver run before the next receiver is called.
        isolate->PerformMicrotaskCheckpoint();
    }
    return true;
}

void install_broadcast_channel(v8::Local<v8::Context> context) {
    v8::Isolate* isolate = context->GetIsolate();
    const std::optional<std::string_view> source = embedded::embedded_file(kScriptName);
    assert(source && "the BroadcastChannel script is built in");
    v8::ScriptOrigin origin(isolate, convert::small_string(isolate, kScriptOrigin));
    v8::Local<v8::Value> factory =
        v8::Script::Compile(context, convert::small_string(isolate, *source), &origin)
            .ToLocalChecked()
            ->Run(context)
            .ToLocalChecked();
    // The script's factory takes these by position: subscribe, post, unsubscribe. Changing the
    // order here means changing the script too.
    std::array<v8::Local<v8::Value>, 3> natives = {host_function(context, subscribe),
                                                   host_function(context, post),
                                                   host_function(context, unsubscribe)};
    v8::Local<v8::Value> channel = factory.As<v8::Function>()
                                       ->Call(context, v8::Undefined(isolate),
                                              static_cast<int>(natives.size()), natives.data())
                                       .ToLocalChecked();
    define_builtin(context, context->Global(), "BroadcastChannel", channel);
}

} // namespace tarvex_jsrt::web
