#include "windows/settings/licenses/notices.hpp"

#include "resources/embedded_table.hpp"

extern "C" const TarvexEmbeddedEntry tarvex_ui_licenses[];
extern "C" const std::uint64_t tarvex_ui_licenses_count;

namespace tarvex_ui::windows::settings::licenses {

std::string_view license_notices() {
    static const std::string_view notices = [] {
        const auto files = tarvex_platform::resources::embedded_table_files(
            tarvex_ui_licenses, tarvex_ui_licenses_count);
        return files.empty() ? std::string_view() : files.front().contents;
    }();
    return notices;
}

} // namespace tarvex_ui::windows::settings::licenses
