#pragma once

#include "task/task.hpp"

#include <any>
#include <concepts>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarvex_toolkit::task {

/// What a `send_to` action hands over: the sending end of a channel and its items, in order.
template <typename Sender, typename Item> struct Sending {
    Sender sender;
    std::vector<Item> items{};
};

/// A sender the runtime can hand items to: `send` answers false (or an empty expected) when
/// the channel refuses one.
template <typename Sender, typename Item>
concept ChannelSender = requires(const Sender& sender, Item item) {
    static_cast<bool>(sender.send(std::move(item)));
};

/// Hands `items` to `sender` in order on the GUI thread when the runtime reaches this action,
/// before it handles the next message; `on_refused()` runs once for each item the channel
/// refuses (it is closed). The task holds its own copy of the sender, so a test reads what it
/// sends with `sent_items` without running it.
template <typename Sender, typename Item, typename OnRefused>
requires ChannelSender<Sender, Item> && std::invocable<OnRefused&> Command
send_to(std::string name, Sender sender, std::vector<Item> items, OnRefused on_refused) {
    Send operation{
        .sending = Sending<Sender, Item>{.sender = std::move(sender), .items = std::move(items)},
        .deliver = [on_refused = std::move(on_refused)](std::any& sending) mutable {
            auto& [to, all] = std::any_cast<Sending<Sender, Item>&>(sending);
            for (Item& item : all) {
                if (!to.send(std::move(item))) on_refused();
            }
        }};
    return Command(
        Action{.name = std::move(name), .operation = std::move(operation), .window = {}});
}

/// What a `send_with_reply` action leaves in its `Send::sending` once handed over: the
/// answer as a message, which the runtime handles before any message queued meanwhile.
struct Replied {
    AnyMessage message{};
};

/// A sender that answers what it is handed: `call(item)` runs on the GUI thread.
template <typename Sender, typename Item>
concept CallingSender = requires(Sender& sender, Item item) {
    sender.call(std::move(item));
};

/// Hands `item` to `sender.call` on the GUI thread when the runtime reaches this action, like
/// `send_to` (after the task's earlier actions, in the order of the updates), and handles
/// `to_message(answer)` next: before any message that was queued meanwhile, so the update
/// that follows sees what the call did. Tests read the item with `sent_items` and the answer
/// with `run_replies`.
template <typename Sender, typename Item, typename ToMessage>
requires CallingSender<Sender, Item> &&
    std::invocable<const ToMessage&, decltype(std::declval<Sender&>().call(std::declval<Item>()))>
auto send_with_reply(std::string name, Sender sender, Item item, ToMessage to_message) {
    using Answer = decltype(std::declval<Sender&>().call(std::declval<Item>()));
    using M = std::invoke_result_t<const ToMessage&, Answer>;
    std::vector<Item> items;
    items.push_back(std::move(item));
    Send operation{
        .sending = Sending<Sender, Item>{.sender = std::move(sender), .items = std::move(items)},
        .deliver = [to_message = std::move(to_message)](std::any& sending) {
            auto& [to, all] = std::any_cast<Sending<Sender, Item>&>(sending);
            M reply = to_message(to.call(std::move(all.front())));
            sending = Replied{AnyMessage(std::move(reply))};
        }};
    return Task<M>(
        {Action{.name = std::move(name), .operation = std::move(operation), .window = {}}});
}

/// Runs every `send_with_reply` among `actions` on this thread, in order, and gives their
/// answers; for tests and benchmarks. The actions keep their items, so running them again
/// calls again.
template <typename M> std::vector<M> run_replies(const std::vector<Action>& actions) {
    std::vector<M> replies;
    for (const Action& action : actions) {
        const auto* send = std::get_if<Send>(&action.operation);
        if (!send) continue;
        std::any sending = send->sending;
        send->deliver(sending);
        if (auto* replied = std::any_cast<Replied>(&sending)) {
            replies.push_back(std::any_cast<M>(std::move(replied->message)));
        }
    }
    return replies;
}

/// The items the `send_to` actions among `actions` hand to a `Sender` of `Item`s, in order, without
/// sending them; for tests.
template <typename Sender, typename Item>
std::vector<Item> sent_items(const std::vector<Action>& actions) {
    std::vector<Item> items;
    for (const Action& action : actions) {
        const auto* send = std::get_if<Send>(&action.operation);
        if (!send) continue;
        const auto* sending = std::any_cast<Sending<Sender, Item>>(&send->sending);
        if (!sending) continue;
        items.insert(items.end(), sending->items.begin(), sending->items.end());
    }
    return items;
}

} // namespace tarvex_toolkit::task
