#pragma once

#include "channel/mpsc.hpp"
#include "element/node.hpp"
#include "event/event.hpp"
#include "window/window_id.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <typeinfo>
#include <variant>
#include <vector>

namespace tarvex_toolkit::subscription {

using element::AnyMessage;
using window::WindowId;

/// A timer tick or an animation frame, on the monotonic clock.
struct Tick {
    std::chrono::steady_clock::time_point at{};
};

/// Ticks every period; the first one period after the start. Ticks missed while the program
/// was suspended are skipped, not sent in a burst.
struct Every {
    std::chrono::milliseconds period{0};
    std::function<AnyMessage(Tick)> to_message;
};
/// One tick per frame, while subscribed.
struct Frames {
    std::function<AnyMessage(Tick)> to_message;
};
/// Sees every event of every window, with whether a widget captured it; the filter keeps
/// what it wants as a message.
struct Listen {
    std::function<std::optional<AnyMessage>(const event::Event&, event::Status, WindowId)> filter;
};

namespace detail {
/// Where a running stream sends its items; the runtime implements it.
class Outlet {
public:
    virtual ~Outlet() = default;
    /// Queues `message` for the GUI thread; false once the subscription has stopped.
    virtual bool send(AnyMessage message) = 0;
};
} // namespace detail

/// The sending side a stream producer gets. Copies may be used from any thread.
template <typename T> class Sender {
public:
    explicit Sender(std::shared_ptr<detail::Outlet> outlet) : outlet_(std::move(outlet)) {}
    /// Sends one item; false once the subscription stopped, when the producer should end.
    bool send(T item) const { return outlet_->send(AnyMessage(std::move(item))); }

private:
    std::shared_ptr<detail::Outlet> outlet_{};
};

/// A producer coroutine run on the runtime's stream executor. Stopping the subscription
/// cancels it; it must own everything it uses.
struct Stream {
    std::function<boost::asio::awaitable<void>(std::shared_ptr<detail::Outlet>)> run;
};

using Source = std::variant<Every, Frames, Listen, Stream>;

/// One running thing, known by its identity: while the identity stays in the application's
/// list the source keeps running; a new identity starts one, a missing one stops it.
struct Recipe {
    std::string identity{};
    /// The identity as a person reads it in the log: the source, where it was made and its
    /// tags, without the type names (hundreds of characters) that keep identities apart.
    std::string name{};
    Source source{};
    /// Applied to every message on the GUI thread; may be empty.
    element::MapFunction map{};

    AnyMessage deliver(AnyMessage message) const { return map ? map(std::move(message)) : message; }
};

/// The sources an application wants running, as data. `M` is the message they send.
template <typename M> class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::vector<Recipe> recipes) : recipes_(std::move(recipes)) {}

    const std::vector<Recipe>& recipes() const& { return recipes_; }
    std::vector<Recipe> recipes() && { return std::move(recipes_); }
    std::vector<std::string> identities() const {
        std::vector<std::string> identities;
        for (const Recipe& recipe : recipes_) {
            identities.push_back(recipe.identity);
        }
        return identities;
    }

    /// Each message `m` turned into `f(m)`. The identity gains the type of `f`, so the same
    /// source mapped by two different functions runs twice.
    template <typename F>
    requires std::invocable<const F&, M> Subscription<std::invoke_result_t<const F&, M>> map(F f) &&
    {
        using Parent = std::invoke_result_t<const F&, M>;
        const auto shared = std::make_shared<const F>(std::move(f));
        for (Recipe& recipe : recipes_) {
            recipe.identity += "|map:";
            recipe.identity += typeid(F).name();
            recipe.map = [inner = std::move(recipe.map), shared](AnyMessage message) {
                if (inner) message = inner(std::move(message));
                return AnyMessage(Parent((*shared)(std::any_cast<M>(std::move(message)))));
            };
        }
        return Subscription<Parent>(std::move(recipes_));
    }

    /// Adds `tag` to every identity, e.g. a window or session id, so per-window sources of
    /// two windows are told apart.
    Subscription tagged(std::string_view tag) && {
        for (Recipe& recipe : recipes_) {
            for (std::string* text : {&recipe.identity, &recipe.name}) {
                *text += "|tag:";
                *text += tag;
            }
        }
        return std::move(*this);
    }

    Subscription& append(Subscription other) {
        for (Recipe& recipe : other.recipes_) {
            recipes_.push_back(std::move(recipe));
        }
        return *this;
    }

private:
    std::vector<Recipe> recipes_{};
};

template <typename M> Subscription<M> none() { return Subscription<M>(); }

template <typename M> Subscription<M> batch(std::vector<Subscription<M>> subscriptions) {
    Subscription<M> all{};
    for (Subscription<M>& subscription : subscriptions) {
        all.append(std::move(subscription));
    }
    return all;
}

/// A tick every `period` (at least 1 ms).
Subscription<Tick> every(std::chrono::milliseconds period);

/// A tick per frame while subscribed; nothing runs when no one subscribes.
Subscription<Tick> frames();

namespace detail {
/// "<function>:<line>" of `at`, the function without its scope, parameters or result type.
std::string call_site_label(const std::source_location& at);
} // namespace detail

/// Every event of every window through `filter(event, status, window)`. The identity is the
/// type of `filter`, so a filter capturing different data needs `tagged` to restart; the name
/// is the function that asked, and its line.
template <typename F>
requires std::invocable<const F&, const event::Event&, event::Status, WindowId>
auto listen(F filter, std::source_location at = std::source_location::current()) {
    using Result = std::invoke_result_t<const F&, const event::Event&, event::Status, WindowId>;
    using M = typename Result::value_type;
    Listen listen{
        .filter = [filter = std::move(filter)](const event::Event& event, event::Status status,
                                               WindowId window) -> std::optional<AnyMessage> {
            Result message = filter(event, status, window);
            if (!message) return std::nullopt;
            return AnyMessage(M(std::move(*message)));
        }};
    return Subscription<M>({Recipe{.identity = std::string("listen:") + typeid(F).name(),
                                   .name = "listen:" + detail::call_site_label(at),
                                   .source = std::move(listen),
                                   .map = {}}});
}

/// Runs `producer(sender)` on the stream executor while subscribed. `key` names the stream
/// (e.g. "session-output:7"); two streams with the same key are the same stream.
template <typename T, typename Producer>
requires std::invocable<const Producer&, Sender<T>> Subscription<T> run(std::string key,
                                                                        Producer producer) {
    Stream stream{.run = [producer = std::move(producer)](std::shared_ptr<detail::Outlet> outlet) {
        return producer(Sender<T>(std::move(outlet)));
    }};
    std::string identity = "stream:" + key;
    return Subscription<T>(
        {Recipe{.identity = identity, .name = identity, .source = std::move(stream), .map = {}}});
}

namespace detail {
template <typename T>
boost::asio::awaitable<void> pump(tarvex_platform::channel::MpscReceiver<T> receiver,
                                  Sender<T> sender) {
    for (;;) {
        auto item = co_await receiver.receive();
        if (!item) co_return;
        if (!sender.send(std::move(*item))) co_return;
    }
}
} // namespace detail

/// Every item of the channel `open()` returns, until it closes or the subscription stops.
template <typename T>
Subscription<T> from_channel(std::string key,
                             std::function<tarvex_platform::channel::MpscReceiver<T>()> open) {
    return run<T>(std::move(key), [open = std::move(open)](Sender<T> sender) {
        return detail::pump<T>(open(), std::move(sender));
    });
}

} // namespace tarvex_toolkit::subscription
