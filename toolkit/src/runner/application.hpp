#pragma once

#include "element/element.hpp"
#include "runner/runtime.hpp"
#include "subscription/subscription.hpp"
#include "task/task.hpp"

#include <functional>
#include <string>
#include <utility>

namespace tarvex_toolkit::runner {

/// A model-update-view program over `State` and `Message`.
///
/// `boot` makes the first state and its tasks (open the first window); `update` changes the
/// state for one message and returns effects as tasks; `view` builds a window's elements from
/// the state; `subscription` lists what should run in the background, as data. `update` and
/// `view` stay pure, so tests call them directly with no display.
template <typename State, typename Message> struct Application {
    std::function<std::pair<State, task::Task<Message>>()> boot;
    std::function<task::Task<Message>(State&, Message)> update;
    std::function<element::Element<Message>(const State&, window::WindowId)> view;
    /// May be empty.
    std::function<subscription::Subscription<Message>(const State&)> subscription;
    /// May be empty.
    std::function<std::string(const State&, window::WindowId)> title;
    /// May be empty.
    std::function<window::WindowStyle(const State&, window::WindowId)> style;
};

/// An application wired to a runtime: owns the state the runtime updates.
template <typename State, typename Message> class Runner {
public:
    explicit Runner(Application<State, Message> application, RuntimeOptions options = {})
        : application_(std::move(application)), runtime_(program(), options) {}

    /// Boots: makes the state and runs its first tasks.
    void start() {
        auto [state, boot] = application_.boot();
        state_.emplace(std::move(state));
        runtime_.start(std::move(boot).actions());
    }
    /// Runs the event loop until the application exits; the exit code.
    int exec() { return runtime_.exec(); }

    const State& state() const { return *state_; }
    Runtime& runtime() { return runtime_; }

private:
    Program program() {
        Program program;
        program.update = [this](element::AnyMessage message) {
            return application_.update(*state_, std::any_cast<Message>(std::move(message)))
                .actions();
        };
        program.view = [this](window::WindowId id) {
            return application_.view(*state_, id).shared_node();
        };
        if (application_.subscription) {
            program.subscriptions = [this] { return application_.subscription(*state_).recipes(); };
        }
        if (application_.title) {
            program.title = [this](window::WindowId id) { return application_.title(*state_, id); };
        }
        if (application_.style) {
            program.style = [this](window::WindowId id) { return application_.style(*state_, id); };
        }
        return program;
    }

    Application<State, Message> application_;
    std::optional<State> state_;
    Runtime runtime_;
};

/// Boots `application` and runs it on the Qt event loop until it exits.
template <typename State, typename Message>
int run(Application<State, Message> application, RuntimeOptions options = {}) {
    Runner<State, Message> runner(std::move(application), options);
    runner.start();
    return runner.exec();
}

} // namespace tarvex_toolkit::runner
