#include "app/app.hpp"

namespace tarvex_ui::app {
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
