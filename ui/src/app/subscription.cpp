#include "app/app.hpp"
#include "event/event.hpp"

#include <chrono>
#include <string>

namespace tarvex_ui::app {
namespace {

namespace event = tarvex_toolkit::event;
namespace subscription = tarvex_toolkit::subscription;
using subscription::Subscription;

constexpr std::chrono::milliseconds kAreaPrefsPeriod = std::chrono::seconds(90);
constexpr std::chrono::milliseconds kSessionRefreshPeriod = std::chrono::hours(24);
constexpr std::chrono::milliseconds kHealthCheckPeriod = std::chrono::hours(6);

// Window events the application tracks; moves and pointer motion only while a pane drag
// needs them.
std::optional<WindowEventKind> window_event_of(const event::Event& happened, bool dragging) {
    if (const auto* opened = std::get_if<event::WindowOpened>(&happened)) {
        return window_event::Opened{opened->position, opened->size};
    }
    if (const auto* resized = std::get_if<event::WindowResized>(&happened)) {
        return window_event::Resized{resized->size};
    }
    if (const auto* rescaled = std::get_if<event::WindowRescaled>(&happened)) {
        return window_event::Rescaled{rescaled->scale_factor};
    }
    if (std::holds_alternative<event::WindowFocused>(happened)) return window_event::Focused{};
    if (!dragging) return std::nullopt;
    if (const auto* moved = std::get_if<event::WindowMoved>(&happened); moved && moved->position) {
        return window_event::Moved{*moved->position};
    }
    if (const auto* cursor = std::get_if<event::CursorMoved>(&happened)) {
        return window_event::CursorMoved{cursor->position};
    }
    return std::nullopt;
}

Subscription<AppMessage> window_events(bool dragging) {
    auto filter = [](bool drag) {
        return [drag](const event::Event& happened, event::Status,
                      WindowId id) -> std::optional<AppMessage> {
            auto kind = window_event_of(happened, drag);
            if (!kind) return std::nullopt;
            return AppMessage(message::WindowEvent{id, std::move(*kind)});
        };
    };
    // The filter's identity is its type; the drag state tells the two filters apart.
    return subscription::listen(filter(dragging)).tagged(dragging ? "dragging" : "idle");
}

Subscription<AppMessage> window_closes() {
    return subscription::listen(
        [](const event::Event& happened, event::Status, WindowId id) -> std::optional<AppMessage> {
            if (!std::holds_alternative<event::WindowClosed>(happened)) return std::nullopt;
            return AppMessage(message::WindowClosed{id});
        });
}

template <typename M> Subscription<AppMessage> tick(std::chrono::milliseconds period, M message) {
    return subscription::every(period).map(
        [message](subscription::Tick) { return AppMessage(message); });
}

} // namespace

Subscription<AppMessage> app_subscription(const AppState& state) {
    std::vector<Subscription<AppMessage>> all;
    for (const auto& [id, record] : state.sessions) {
        if (!record.stream) continue;
        all.push_back(record.stream(id).map([id](SessionEvent happened) {
            return AppMessage(message::Session{std::move(happened), id});
        }));
    }
    for (Subscription<AppMessage>& window :
         AppWindows::subscriptions(state.windows, window_message)) {
        all.push_back(std::move(window));
    }
    all.push_back(window_closes());
    all.push_back(window_events(state.pane_drag.phase != PaneDragPhase::None));
    if (state.cloud.handle.account.load()->signed_in) {
        all.push_back(tick(kAreaPrefsPeriod, message::FetchAreaPrefs{}));
        all.push_back(tick(kSessionRefreshPeriod, message::RefreshSessionTick{}));
    }
    if (state.cloud.upgrade_prompt_allowed) {
        all.push_back(tick(kHealthCheckPeriod, message::HealthCheckTick{}));
    }
    return subscription::batch(std::move(all));
}

} // namespace tarvex_ui::app
