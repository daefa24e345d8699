#pragma once

#include "web/clone.hpp"

#include <v8-local-handle.h>
#include <v8-persistent-handle.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace v8 {
class Context;
class Function;
class Isolate;
} // namespace v8

namespace tarvex_jsrt::web {

/// The in-memory channel behind a runtime's `BroadcastChannel` objects. What one object posts
/// waits here in structured-clone form until a later turn of the event loop, which hands it to
/// every other object of the same name that was open when it was posted and still is. Owning
/// thread only.
class BroadcastBus {
public:
    /// Messages waiting at most; posting one more drops the oldest, as a receiver that lags
    /// behind any broadcast loses what it missed.
    static constexpr std::size_t kCapacity = 256;

    /// Registers an open channel object named `name`; `dispatch(type, data)` fires its events.
    /// Returns the subscription's id.
    std::uint32_t subscribe(v8::Isolate* isolate, std::string name,
                            v8::Local<v8::Function> dispatch);
    /// Unknown ids are ignored.
    void unsubscribe(std::uint32_t id);
    /// Queues a message from subscription `sender`.
    void post(std::uint32_t sender, ClonedValue data);

    [[nodiscard]] bool empty() const { return queue_.empty(); }

    /// Fires the waiting messages' events, each as a callback followed by a microtask
    /// checkpoint. Messages posted meanwhile wait for the next turn. An exception escaping a
    /// dispatcher is reported as uncaught; a terminated script stops the rest of the turn.
    void deliver(v8::Isolate* isolate, v8::Local<v8::Context> context);

private:
    struct Subscriber {
        std::uint32_t id;
        std::string name;
        /// Messages posted before this one do not reach the subscriber.
        std::uint64_t since;
        v8::Global<v8::Function> dispatch;
    };
    struct Message {
        std::uint64_t sequence;
        std::uint32_t sender;
        std::string name;
        ClonedValue data;
    };
    /// False when the script was terminated.
    bool deliver_one(v8::Isolate* isolate, v8::Local<v8::Context> context, const Message& message);
    [[nodiscard]] const Subscriber* find(std::uint32_t id) const;

    std::vector<Subscriber> subscribers_;
    std::deque<Message> queue_;
    std::uint64_t next_sequence_ = 0;
    std::uint32_t next_id_ = 1;
};

/// Installs `BroadcastChannel` (`name`, `postMessage`, `close`, `onmessage`, `onmessageerror`,
/// `addEventListener`, `removeEventListener`); its messages are `MessageEvent`s whose `data`
/// is a structured clone of what was posted.
void install_broadcast_channel(v8::Local<v8::Context> context);

} // namespace tarvex_jsrt::web
