#include "windows/main_window/window.hpp"

#include "event/event.hpp"
#include "windows/box_impl.hpp"
#include "windows/main_window/message.hpp"
#include "windows/main_window/state.hpp"
#include "windows/main_window/update.hpp"
#include "windows/main_window/view.hpp"

#include <optional>
#include <variant>

namespace tarvex_ui::windows {
template class Box<main_window::State>;
template class Box<main_window::Envelope>;
} // namespace tarvex_ui::windows

namespace tarvex_ui::windows::main_window {
namespace {

namespace event = tarvex_toolkit::event;
namespace subscription = tarvex_toolkit::subscription;

constexpr tarvex_toolkit::element::Size kMainWindowMinSize{640, 400};

// A key no widget used while a dialog is open: Escape closes it, Tab and Shift+Tab move the
// focus. The window it was pressed in comes along, since every window's listener hears it.
std::optional<Message> dialog_key(const event::Event& happened, event::Status status,
                                  WindowId window) {
    const auto* pressed = std::get_if<event::KeyPressed>(&happened);
    if (!pressed || status == event::Status::Captured) return std::nullopt;
    if (pressed->key.is_named("Escape")) return Message(CancelDialog{window});
    if (!pressed->key.is_named("Tab")) return std::nullopt;
    if (pressed->modifiers.shift) return Message(FocusPrevious{window});
    return Message(FocusNext{window});
}

subscription::Subscription<Message> main_window_subscription(const State& state) {
    auto all = subscription::listen(
        [](const event::Event& happened, event::Status, WindowId window) -> std::optional<Message> {
            if (!std::holds_alternative<event::WindowResized>(happened)) return std::nullopt;
            return Message(WindowResized{window});
        });
    if (state.connect_dialog) all.append(subscription::listen(dialog_key));
    return all;
}

} // namespace

tarvex_toolkit::window::Settings Window::settings() {
    return {.min_size = kMainWindowMinSize,
            .decorations = tarvex_toolkit::window::Decorations::None};
}

std::string Window::title(const State&) { return "tarvex"; }

subscription::Subscription<Box<Envelope>> Window::subscription(const State& state) {
    return main_window_subscription(state).map(boxing<Envelope>());
}

WindowUpdate<Box<Envelope>, Request> Window::update(State& state, Box<Envelope> message,
                                                    const sessions::SessionRecords& sessions) {
    return boxed_update<Envelope>(main_window_update(state, std::move(message->message), sessions));
}

tarvex_toolkit::element::Element<Box<Envelope>>
Window::view(const State& state, const sessions::SessionRecords& sessions,
             const looks::WindowLooks& looks) {
    return main_window_view(state, sessions, looks).map(boxing<Envelope>());
}

Box<State> Window::open(const Open&, const AppContext& context) {
    return make_state(context.id, context.cloud.account.load());
}

Box<Envelope> boxed(Message message) { return Envelope{std::move(message)}; }

pane_layout::PaneLayout& window_layout(State& window) { return window.layout; }
const pane_layout::PaneLayout& window_layout(const State& window) { return window.layout; }

std::vector<sessions::SessionPaneId> collect_leaves(const State& window) {
    return pane_layout::collect_leaves(window.layout.columns);
}

sessions::SessionServices& session_services(State& window) { return *window.services; }

Box<State>
detached_window(WindowId id,
                std::shared_ptr<const tarvex_cloud::account::records::CloudAccountSnapshot> account,
                sessions::SessionPaneId pane) {
    State window = make_state(id, std::move(account), MenuMode::Off);
    window.layout.columns.push_back(pane_layout::PaneColumn{pane_layout::PaneNode(pane), 1.0f});
    pane_layout::rebuild_pane_grid(window.layout);
    return Box<State>(std::move(window));
}

void set_window_account(
    State& window,
    std::shared_ptr<const tarvex_cloud::account::records::CloudAccountSnapshot> account) {
    window.account = std::move(account);
}

const std::shared_ptr<const tarvex_cloud::account::records::CloudAccountSnapshot>&
window_account(const State& window) {
    return window.account;
}

Box<Envelope> focus_session(sessions::SessionId session) { return boxed(FocusSession{session}); }

Box<Envelope> session_opened(sessions::SessionId session) { return boxed(SessionOpened{session}); }

Box<Envelope> from_session(sessions::SessionId session, sessions::SessionMessage message) {
    return boxed(Session{session, std::move(message)});
}

} // namespace tarvex_ui::windows::main_window
