#include "task/action.hpp"

#include "task/send.hpp"

#include <type_traits>

namespace tarvex_toolkit::task {

namespace {
template <typename Arg>
std::function<AnyMessage(Arg)> after(std::function<AnyMessage(Arg)> reply,
                                     const element::MapFunction& map) {
    if (!reply) return reply;
    return [reply = std::move(reply), map](Arg arg) { return map(reply(std::move(arg))); };
}

struct MapOperation {
    const element::MapFunction& map;

    void operator()(Done& done) const { done.message = map(std::move(done.message)); }
    void operator()(Delay& delay) const { delay.message = map(std::move(delay.message)); }
    void operator()(Perform& perform) const {
        perform.work = [work = std::move(perform.work), map = map] { return map(work()); };
    }
    void operator()(QueryFocused& query) const { query.reply = after(std::move(query.reply), map); }
    void operator()(OpenWindow& open) const {
        open.on_opened = after(std::move(open.on_opened), map);
    }
    void operator()(QueryMaximized& query) const {
        query.reply = after(std::move(query.reply), map);
    }
    void operator()(QueryPosition& query) const {
        query.reply = after(std::move(query.reply), map);
    }
    void operator()(QuerySize& query) const { query.reply = after(std::move(query.reply), map); }
    void operator()(QueryScale& query) const { query.reply = after(std::move(query.reply), map); }
    // A reply is known only once the send has run.
    void operator()(Send& send) const {
        send.deliver = [deliver = std::move(send.deliver), map = map](std::any& sending) {
            deliver(sending);
            if (auto* replied = std::any_cast<Replied>(&sending)) {
                replied->message = map(std::move(replied->message));
            }
        };
    }
    void operator()(TakeScreenshot& take) const { take.reply = after(std::move(take.reply), map); }
    // Operations that produce no message are left as they are.
    template <typename Silent> void operator()(Silent&) const {}
};
} // namespace

Action map_action(Action action, const element::MapFunction& map) {
    std::visit(MapOperation{map}, action.operation);
    return action;
}

void run_sends(const std::vector<Action>& actions) {
    for (const Action& action : actions) {
        const auto* send = std::get_if<Send>(&action.operation);
        if (!send) continue;
        std::any sending = send->sending;
        send->deliver(sending);
    }
}

} // namespace tarvex_toolkit::task
