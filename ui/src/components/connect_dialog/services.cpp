#include "components/connect_dialog/services.hpp"

#include "record_files/home_dir.hpp"
#include "record_files/secret_fallback.hpp"
#include "script_packages/package_names.hpp"

namespace tarvex_ui::components::connect_dialog {

tarvex_platform::Result<std::filesystem::path> home_dir(const ConnectServices& services) {
    return tarvex_records::record_files::held_home(services.home);
}

tarvex_records::record_files::SecretContext secret_context(const ConnectServices& services) {
    return {.store = *services.store, .home = home_dir(services), .key = services.key};
}

bool is_valid_record_name(std::string_view name) {
    // The package name rule is the same character set; it trims, so blanks at either end
    // must be refused here.
    return !name.empty() && tarvex_platform::text::trim_white_space(name) == name &&
           !tarvex_records::script_packages::validate_package_name(name);
}

} // namespace tarvex_ui::components::connect_dialog
