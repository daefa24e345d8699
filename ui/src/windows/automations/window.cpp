#include "windows/automations/window.hpp"

namespace tarvex_ui::windows::automations {
namespace {

constexpr tarvex_toolkit::element::Size kAutomationsWindowMinSize{900, 560};

} // namespace

tarvex_toolkit::window::Settings automations_window_settings() {
    return {.min_size = kAutomationsWindowMinSize};
}

std::string automations_window_title(const State& state) {
    return "tarvex automations - " + state.server_name;
}

tarvex_toolkit::subscription::Subscription<Message> automations_window_subscription(const State&) {
    return {};
}

} // namespace tarvex_ui::windows::automations
