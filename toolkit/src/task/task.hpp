#pragma once

#include "task/action.hpp"

#include <concepts>
#include <type_traits>
#include <utility>

namespace tarvex_toolkit::task {

/// Effects that produce no message (widget and window operations). Converts to a task of
/// any message type.
class Command;

/// What an update asks the runtime to do: inspectable data whose results come back as
/// messages of type `M`. Tests read `name()` or the actions; the runtime runs them.
template <typename M> class Task {
public:
    /// Does nothing.
    Task() = default;
    explicit Task(std::vector<Action> actions) : actions_(std::move(actions)) {}

    const std::vector<Action>& actions() const& { return actions_; }
    std::vector<Action> actions() && { return std::move(actions_); }
    bool is_none() const { return actions_.empty(); }

    /// "none", the name of the only action, or "batch".
    std::string name() const {
        if (actions_.empty()) return "none";
        if (actions_.size() == 1) return actions_.front().name;
        return "batch";
    }
    /// The names of all actions, in order.
    std::vector<std::string> names() const {
        std::vector<std::string> names;
        for (const Action& action : actions_) {
            names.push_back(action.name);
        }
        return names;
    }

    /// This task with every message `m` it produces turned into `f(m)`.
    template <typename F>
    requires std::invocable<const F&, M> Task<std::invoke_result_t<const F&, M>> map(F f) && {
        using Parent = std::invoke_result_t<const F&, M>;
        const element::MapFunction map = [f = std::move(f)](AnyMessage message) -> AnyMessage {
            return AnyMessage(Parent(f(std::any_cast<M>(std::move(message)))));
        };
        std::vector<Action> mapped;
        mapped.reserve(actions_.size());
        for (Action& action : actions_) {
            mapped.push_back(map_action(std::move(action), map));
        }
        return Task<Parent>(std::move(mapped));
    }
    template <typename F>
    requires std::invocable<const F&, M> Task<std::invoke_result_t<const F&, M>> map(F f)
    const& { return Task(*this).map(std::move(f)); }

    /// Widget operations without a window are aimed at `id`.
    Task in_window(WindowId id) && {
        for (Action& action : actions_) {
            if (!action.window) action.window = id;
        }
        return std::move(*this);
    }

    /// The messages of `done` actions, for tests.
    std::vector<M> ready_messages() const {
        std::vector<M> messages;
        for (const Action& action : actions_) {
            if (const auto* done = std::get_if<Done>(&action.operation)) {
                messages.push_back(std::any_cast<M>(done->message));
            }
        }
        return messages;
    }
    /// Runs the work of the `index`th action, which must be a `perform`, on this thread, for
    /// tests; nothing when it is not one.
    std::optional<M> run_work(std::size_t index) const {
        if (index >= actions_.size()) return std::nullopt;
        const auto* perform = std::get_if<Perform>(&actions_[index].operation);
        if (!perform) return std::nullopt;
        return std::any_cast<M>(perform->work());
    }

    /// Runs every `send_to`, then every `perform` on this thread and hands each message to
    /// `deliver`: the works' results in order, then the messages of `done` actions; for tests
    /// and benchmarks. Sends go first, as the runtime makes them before any work is done.
    template <typename F>
    requires std::invocable<F&, M>
    void run_now(F&& deliver) const {
        run_sends(actions_);
        for (std::size_t index = 0; index < actions_.size(); ++index) {
            if (auto message = run_work(index)) deliver(std::move(*message));
        }
        for (M& message : ready_messages()) {
            deliver(std::move(message));
        }
    }

    /// Adds the actions of `other` after this task's.
    Task& append(Task other) {
        for (Action& action : other.actions_) {
            actions_.push_back(std::move(action));
        }
        return *this;
    }

private:
    std::vector<Action> actions_{};
};

class Command {
public:
    Command() = default;
    explicit Command(Action action) { actions_.push_back(std::move(action)); }

    template <typename M> operator Task<M>() const { return Task<M>(actions_); }

    const std::vector<Action>& actions() const { return actions_; }
    std::string name() const { return Task<int>(actions_).name(); }
    std::vector<std::string> names() const { return Task<int>(actions_).names(); }
    /// Adds the actions of `other` after this command's.
    Command& append(Command other) {
        for (Action& action : other.actions_) {
            actions_.push_back(std::move(action));
        }
        return *this;
    }
    Command in_window(WindowId id) && {
        for (Action& action : actions_) {
            if (!action.window) action.window = id;
        }
        return std::move(*this);
    }

private:
    std::vector<Action> actions_{};
};

template <typename M> Task<M> none() { return Task<M>(); }

/// Sends `message` at once (after the current update).
template <typename M> Task<M> done(M message) {
    return Task<M>(
        {Action{.name = "done", .operation = Done{AnyMessage(std::move(message))}, .window = {}}});
}

/// All of `tasks`, in order.
template <typename M> Task<M> batch(std::vector<Task<M>> tasks) {
    Task<M> all;
    for (Task<M>& task : tasks) {
        all.append(std::move(task));
    }
    return all;
}

/// Runs `work` on `pool` and sends `to_message(result)` on the GUI thread. `name` is what
/// tests check. `work` must own everything it uses: it outlives the update that made it.
template <typename Work, typename ToMessage>
requires std::invocable<Work&> && std::invocable<const ToMessage&, std::invoke_result_t<Work&>>
auto perform(std::string name, Work work, ToMessage to_message, Pool pool = Pool::Worker) {
    using M = std::invoke_result_t<const ToMessage&, std::invoke_result_t<Work&>>;
    Perform perform{.pool = pool,
                    .work = [work = std::move(work), to_message = std::move(to_message)]() mutable {
                        return AnyMessage(M(to_message(work())));
                    }};
    return Task<M>(
        {Action{.name = std::move(name), .operation = std::move(perform), .window = {}}});
}

/// Sends `message` after `delay`.
template <typename M> Task<M> after(std::chrono::milliseconds delay, M message) {
    return Task<M>({Action{.name = "after",
                           .operation = Delay{.delay = delay, .message = std::move(message)},
                           .window = {}}});
}

/// Focuses the widget with `id` (also one created by the same update).
Command focus(std::string id);
/// Moves the focus to the next or previous focusable widget in tree order.
Command focus_next();
Command focus_previous();
Command select_all(std::string id);
/// Selects `[from, to)` in UTF-8 byte offsets; offsets inside a character snap to its start.
Command select_range(std::string id, std::size_t from, std::size_t to);
/// Moves the scrollable area with `id` by `step`; nothing when no such area is shown.
Command scroll(std::string id, element::ScrollStep step);
/// Puts `text` on the system clipboard.
Command write_clipboard(std::string text);
/// Ends the application.
Command exit();

/// Answers whether the widget with `id` has the focus.
template <typename F>
requires std::invocable<const F&, bool>
auto is_focused(std::string id, F f) {
    using M = std::invoke_result_t<const F&, bool>;
    QueryFocused query{.id = std::move(id), .reply = [f = std::move(f)](bool focused) {
                           return AnyMessage(M(f(focused)));
                       }};
    return Task<M>({Action{.name = "is_focused", .operation = std::move(query), .window = {}}});
}

} // namespace tarvex_toolkit::task
