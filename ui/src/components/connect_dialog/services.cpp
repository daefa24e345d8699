#include "components/connect_dialog/services.hpp"

#include "models/home_dir.hpp"
#include "models/package_names.hpp"
#include "models/secret_fallback.hpp"

namespace tarvex_ui::components::connect_dialog {

tarvex_platform::Result<std::filesystem::path> home_dir(const ConnectServices& services) {
    return tarvex_core::models::held_home(services.home);
}

tarvex_core::models::SecretContext secret_context(const ConnectServices& services) {
    return {.store = *services.store, .home = home_dir(services), .key = services.key};
}

bool is_valid_record_name(std::string_view name) {
    // The package name rule is the same character set; it trims, so blanks at either end
    // must be refused here.
    return !name.empty() && tarvex_core::models::trim_white_space(name) == name &&
           !tarvex_core::models::validate_package_name(name);
}

} // namespace tarvex_ui::components::connect_dialog
