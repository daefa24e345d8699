#include "app/app.hpp"

namespace tarvex_ui::app {
namespace {

namespace window = tarvex_toolkit::window;

window::Settings settings_of(tarvex_toolkit::element::Size min_size,
                             window::Decorations decorations) {
    window::Settings settings;
    settings.size = {1024, 768};
    settings.min_size = min_size;
    settings.decorations = decorations;
    return settings;
}

} // namespace

window::Settings main_window_settings() {
    return settings_of({640, 400}, window::Decorations::None);
}
window::Settings automations_window_settings() {
    return settings_of({900, 560}, window::Decorations::System);
}
window::Settings map_editor_window_settings() {
    return settings_of({600, 400}, window::Decorations::System);
}
window::Settings settings_window_settings() {
    return settings_of({640, 480}, window::Decorations::System);
}

tarvex_toolkit::runner::Application<AppState, AppMessage>
application(BootOptions options,
            std::shared_ptr<tarvex_platform::credentials::CredentialStore> secrets) {
    return {.boot = [options = std::move(options),
                     secrets = std::move(secrets)] { return app_boot(options, secrets); },
            .update = app_update,
            .view = app_view,
            .subscription = app_subscription,
            .title = app_title,
            .style = app_style};
}

} // namespace tarvex_ui::app
