#include "windows/tarvex_window/main_window.hpp"

#include "event/event.hpp"
#include "lib/overloaded.hpp"
#include "window/operations.hpp"

#include <string>

namespace tarvex_ui::windows::tarvex_window {
namespace {

namespace element = tarvex_toolkit::element;
namespace event = tarvex_toolkit::event;
namespace subscription = tarvex_toolkit::subscription;
namespace task = tarvex_toolkit::task;
namespace window = tarvex_toolkit::window;
using element::Element;

constexpr double kTitleBarHeight = 42;
constexpr double kTitleTextSize = 14;
constexpr double kControlPadding = 8;

task::Task<Message> ask_maximized(WindowId id) {
    return window::is_maximized(
        id, [](bool maximized) { return Message(MaximizedChanged{maximized}); });
}

Element<Message> control(std::string label, std::string id, Message message) {
    return element::button<Message>(element::text(std::move(label)).size(kTitleTextSize))
        .id(std::move(id))
        .padding(element::Padding::axes(4, kControlPadding))
        .on_press(std::move(message));
}

Element<Message> title_bar(const State& state) {
    auto drag_area = element::mouse_area<Message>(
                         element::container<Message>(element::text("tarvex").size(kTitleTextSize))
                             .width(element::fill)
                             .height(element::fill)
                             .align_y(element::Alignment::Center)
                             .padding(element::Padding::axes(0, 12)))
                         .id("title-drag-area")
                         .on_press(TitleBarPressed{})
                         .on_double_click(MaximizePressed{});
    return element::container<Message>(
               element::row<Message>(
                   {drag_area, control("Settings", "open-settings", SettingsPressed{}),
                    control("\u2013", "minimize", MinimizePressed{}),
                    control(state.maximized ? "\u2750" : "\u25a1", "maximize", MaximizePressed{}),
                    control("\u00d7", "close", ClosePressed{})})
                   .align_y(element::Alignment::Center)
                   .height(element::fill))
        .id("title-bar")
        .width(element::fill)
        .height(element::Length::fixed(kTitleBarHeight));
}

Element<Message> body(const State& state) {
    const std::string panes =
        state.panes.empty() ? "No session is open." : std::to_string(state.panes.size()) + " panes";
    return element::container<Message>(
               element::column<Message>(
                   {element::text("Main window").size(22), element::text(panes)})
                   .spacing(8))
        .center();
}

} // namespace

State make_state(WindowId id, cloud_account::CloudAccountHandle cloud) {
    return State{.id = id, .cloud = std::move(cloud), .panes = {}, .maximized = false};
}

Update main_window_update(State& state, Message message, lib::SessionStore&) {
    const WindowId id = state.id;
    return std::visit(
        lib::Overloaded{
            [&](TitleBarPressed) { return Update{.task = window::drag_move(id), .request = {}}; },
            [&](MinimizePressed) {
                return Update{.task = window::minimize(id, true), .request = {}};
            },
            [&](MaximizePressed) {
                task::Task<Message> toggle = window::toggle_maximize(id);
                return Update{.task = std::move(toggle.append(ask_maximized(id))), .request = {}};
            },
            [&](ClosePressed) { return Update{.task = window::close(id), .request = {}}; },
            [&](SettingsPressed) {
                return Update{.task = {}, .request = MainWindowRequest(request::OpenSettings{})};
            },
            [&](WindowResized resized) {
                if (resized.window != id) return Update{};
                return Update{.task = ask_maximized(id), .request = {}};
            },
            [&](MaximizedChanged changed) {
                state.maximized = changed.maximized;
                return Update{};
            },
        },
        std::move(message));
}

Element<Message> main_window_view(const State& state, const lib::SessionStore&) {
    return element::column<Message>({title_bar(state), body(state)})
        .width(element::fill)
        .height(element::fill);
}

subscription::Subscription<Message> main_window_subscription(const State&) {
    return subscription::listen(
        [](const event::Event& happened, event::Status, WindowId window) -> std::optional<Message> {
            if (!std::holds_alternative<event::WindowResized>(happened)) return std::nullopt;
            return Message(WindowResized{window});
        });
}

std::vector<lib::SessionPaneId> collect_leaves(const State& state) { return state.panes; }

} // namespace tarvex_ui::windows::tarvex_window
