#pragma once

#include "element/node.hpp"
#include "pixels/screenshot.hpp"
#include "window/settings.hpp"
#include "window/window_id.hpp"

#include <any>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_toolkit::task {

using element::AnyMessage;
using window::WindowId;

/// Where background work runs: the worker pool for short computations and network calls,
/// the blocking pool for file work that may stall.
enum class Pool { Worker, Blocking };

/// A message to handle at once, after the current one.
struct Done {
    AnyMessage message{};
};
/// Work on a pool; its result comes back to the GUI thread as a message.
struct Perform {
    Pool pool = Pool::Worker;
    std::function<AnyMessage()> work;
};
/// A message delivered after a delay.
struct Delay {
    std::chrono::milliseconds delay{0};
    AnyMessage message{};
};

/// Items handed to a channel on the GUI thread when the runtime reaches the action: after the
/// task's earlier actions and before the next message, so they go in the order of the updates
/// that made them, which work on a pool would not keep.
struct Send {
    /// A `Sending<Sender, Item>` (see `task/send.hpp`): the channel and what goes into it.
    std::any sending{};
    /// Hands over the items of `sending` in order.
    std::function<void(std::any&)> deliver;
};

/// Widget operations by explicit id, in the action's window; they run after the next view is
/// reconciled, so they reach widgets created by the same update.
struct Focus {
    std::string id{};
};
struct FocusNext {};
struct FocusPrevious {};
struct SelectAll {
    std::string id{};
};
/// A selection given in UTF-8 byte offsets of the input's value.
struct SelectRange {
    std::string id{};
    std::size_t from = 0;
    std::size_t to = 0;
};
struct QueryFocused {
    std::string id{};
    std::function<AnyMessage(bool)> reply;
};
/// Moves the scrollable area with `id` by `step`.
struct Scroll {
    std::string id{};
    element::ScrollStep step = element::ScrollStep::PageDown;
};

/// Window operations. Queries answer with a message built by `reply`.
struct OpenWindow {
    WindowId id{};
    window::Settings settings{};
    std::function<AnyMessage(WindowId)> on_opened; ///< may be empty
};
struct CloseWindow {
    WindowId id{};
};
struct GainFocus {
    WindowId id{};
};
/// Moves the window with the pointer; sent from a title-bar press.
struct DragMove {
    WindowId id{};
};
struct DragResize {
    WindowId id{};
    window::ResizeDirection direction{};
};
struct Minimize {
    WindowId id{};
    bool minimized = true;
};
struct Maximize {
    WindowId id{};
    bool maximized = true;
};
struct ToggleMaximize {
    WindowId id{};
};
struct QueryMaximized {
    WindowId id{};
    std::function<AnyMessage(bool)> reply;
};
/// Position is unknown on some desktops; the reply then gets nothing.
struct QueryPosition {
    WindowId id{};
    std::function<AnyMessage(std::optional<element::Point>)> reply;
};
struct QuerySize {
    WindowId id{};
    std::function<AnyMessage(element::Size)> reply;
};
struct QueryScale {
    WindowId id{};
    std::function<AnyMessage(float)> reply;
};
/// The window's picture, painted afresh (what its canvases last drew, as they would draw it
/// whole); nothing it repaints later changes for it.
struct TakeScreenshot {
    WindowId id{};
    std::function<AnyMessage(tarvex_renderer::pixels::Screenshot)> reply;
};
/// Puts text on the system clipboard.
struct WriteClipboard {
    std::string text{};
};
/// Ends the application.
struct Exit {};

using Operation =
    std::variant<Done, Perform, Delay, Send, Focus, FocusNext, FocusPrevious, SelectAll,
                 SelectRange, QueryFocused, Scroll, OpenWindow, CloseWindow, GainFocus, DragMove,
                 DragResize, Minimize, Maximize, ToggleMaximize, QueryMaximized, QueryPosition,
                 QuerySize, QueryScale, TakeScreenshot, WriteClipboard, Exit>;

/// One thing a task asks the runtime to do, with a name tests can check.
struct Action {
    std::string name{};
    Operation operation{};
    /// The window of a widget operation; set by `Task::in_window` where the update knows it.
    std::optional<WindowId> window{};
};

/// `action` with every message it can produce passed through `map`.
Action map_action(Action action, const element::MapFunction& map);

/// Hands over the items of every `send_to` among `actions`, in order, on this thread; for tests,
/// whose tasks have no runtime to run them. The actions keep their items.
void run_sends(const std::vector<Action>& actions);

} // namespace tarvex_toolkit::task
