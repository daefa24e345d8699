#pragma once

#include "task/task.hpp"
#include "window/settings.hpp"
#include "window/window_id.hpp"

#include <utility>

namespace tarvex_toolkit::window {

template <typename M> struct Opening {
    WindowId id{};
    task::Task<M> task{};
};

/// Reserves an id and asks for a window; `on_opened(id)` is sent once it exists.
template <typename F>
requires std::invocable<const F&, WindowId>
auto open(Settings settings, F on_opened) {
    using M = std::invoke_result_t<const F&, WindowId>;
    const WindowId id = WindowId::unique();
    task::OpenWindow open{.id = id,
                          .settings = std::move(settings),
                          .on_opened = [f = std::move(on_opened)](WindowId opened) {
                              return task::AnyMessage(M(f(opened)));
                          }};
    return Opening<M>{id, task::Task<M>({task::Action{
                              .name = "open_window", .operation = std::move(open), .window = id}})};
}

/// Reserves an id and asks for a window, reporting nothing when it opens.
std::pair<WindowId, task::Command> open(Settings settings);

task::Command close(WindowId id);
task::Command gain_focus(WindowId id);
/// Moves the window with the pointer until the button is released (title-bar drag).
task::Command drag_move(WindowId id);
/// Resizes from an edge or corner with the pointer (resize grips of frameless windows).
task::Command drag_resize(WindowId id, ResizeDirection direction);
/// Minimizes the window; `unminimize` brings it back.
task::Command minimize(WindowId id);
task::Command unminimize(WindowId id);
/// Maximizes the window; `unmaximize` gives it back its size.
task::Command maximize(WindowId id);
task::Command unmaximize(WindowId id);
task::Command toggle_maximize(WindowId id);

template <typename F>
requires std::invocable<const F&, bool>
auto is_maximized(WindowId id, F f) {
    using M = std::invoke_result_t<const F&, bool>;
    task::QueryMaximized query{.id = id, .reply = [f = std::move(f)](bool maximized) {
                                   return task::AnyMessage(M(f(maximized)));
                               }};
    return task::Task<M>(
        {task::Action{.name = "is_maximized", .operation = std::move(query), .window = id}});
}

/// The position in logical pixels; nothing where the desktop keeps it to itself.
template <typename F>
requires std::invocable<const F&, std::optional<element::Point>>
auto position(WindowId id, F f) {
    using M = std::invoke_result_t<const F&, std::optional<element::Point>>;
    task::QueryPosition query{.id = id,
                              .reply = [f = std::move(f)](std::optional<element::Point> point) {
                                  return task::AnyMessage(M(f(point)));
                              }};
    return task::Task<M>(
        {task::Action{.name = "window_position", .operation = std::move(query), .window = id}});
}

template <typename F>
requires std::invocable<const F&, element::Size>
auto size(WindowId id, F f) {
    using M = std::invoke_result_t<const F&, element::Size>;
    task::QuerySize query{.id = id, .reply = [f = std::move(f)](element::Size size) {
                              return task::AnyMessage(M(f(size)));
                          }};
    return task::Task<M>(
        {task::Action{.name = "window_size", .operation = std::move(query), .window = id}});
}

template <typename F>
requires std::invocable<const F&, float>
auto scale_factor(WindowId id, F f) {
    using M = std::invoke_result_t<const F&, float>;
    task::QueryScale query{.id = id, .reply = [f = std::move(f)](float scale) {
                               return task::AnyMessage(M(f(scale)));
                           }};
    return task::Task<M>(
        {task::Action{.name = "window_scale_factor", .operation = std::move(query), .window = id}});
}

/// The window's picture as RGBA bytes, premultiplied, rows from the top, in device pixels.
/// Taking it repaints nothing on screen and changes nothing the next repaint compares with.
template <typename F>
requires std::invocable<const F&, tarvex_renderer::pixels::Screenshot>
auto screenshot(WindowId id, F f) {
    using M = std::invoke_result_t<const F&, tarvex_renderer::pixels::Screenshot>;
    task::TakeScreenshot take{
        .id = id, .reply = [f = std::move(f)](tarvex_renderer::pixels::Screenshot shot) {
            return task::AnyMessage(M(f(std::move(shot))));
        }};
    return task::Task<M>(
        {task::Action{.name = "window_screenshot", .operation = std::move(take), .window = id}});
}

} // namespace tarvex_toolkit::window
