#pragma once

#include "element/node.hpp"
#include "subscription/subscription.hpp"
#include "task/action.hpp"
#include "window/style.hpp"
#include "window/window_id.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvex_toolkit::runner {

class WindowHost;

/// A program as the runtime drives it, with messages untyped (see `Application` for the
/// typed form). Every function runs on the GUI thread.
struct Program {
    std::function<std::vector<task::Action>(element::AnyMessage)> update;
    std::function<element::NodePtr(window::WindowId)> view;
    /// May be empty: nothing runs in the background.
    std::function<std::vector<subscription::Recipe>()> subscriptions;
    /// May be empty: windows keep the title they opened with.
    std::function<std::string(window::WindowId)> title;
    /// May be empty: windows keep the default style.
    std::function<window::WindowStyle(window::WindowId)> style;
};

struct RuntimeOptions {
    /// Threads for short background work; 0 picks from the processor count.
    unsigned worker_threads = 0;
    /// Threads for work that may block on files.
    unsigned blocking_threads = 4;
};

/// Runs a program on the Qt event loop: queues messages, runs all queued updates, then
/// views and reconciles every open window once; runs the tasks updates return; keeps the
/// subscriptions the program asks for running; owns the windows.
///
/// Starts with no window. Needs a `QApplication` (a `GuiApplication` for key listeners to
/// see captured keys) on the calling thread, which is the GUI thread.
class Runtime {
public:
    explicit Runtime(Program program, RuntimeOptions options = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    /// Runs the first tasks (usually opening the first window) and starts the subscriptions.
    void start(std::vector<task::Action> boot);
    /// Runs the Qt event loop until an exit task; the exit code.
    int exec();

    /// Queues a message for the next update round. GUI thread only.
    void send(element::AnyMessage message);
    /// Runs the queued updates and the view pass now, instead of at the next loop turn.
    void process_now();

    bool has_exited() const;
    std::vector<window::WindowId> windows() const;
    /// The open window with `id`, or null.
    WindowHost* window(window::WindowId id) const;
    std::vector<std::string> running_subscriptions() const;

private:
    class Core;
    std::unique_ptr<Core> core_;
};

} // namespace tarvex_toolkit::runner
