#pragma once

#include "task/task.hpp"

#include <any>
#include <concepts>
#include <string>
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
