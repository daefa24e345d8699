#include "app/download_page.hpp"

#include "components/open_web_link/open_web_link.hpp"
#include "logging/log.hpp"
#include "url/web_link.hpp"
#include "windows/main_window/request.hpp"

namespace tarvex_ui::app {
namespace {

namespace logging = tarvex_platform::logging;

constexpr logging::Target kLog{"tarvex_ui::app"};

constexpr std::string_view kDownloadPage = windows::main_window::kDownloadPageUrl;

} // namespace

void log_download_page_failure(std::string_view error) {
    logging::error(kLog, "failed to open the download page ({}): {}", kDownloadPage, error);
}

AppTask open_download_page() {
    logging::info(kLog, "opening the download page ({})", kDownloadPage);
    auto link = tarvex_platform::url::check_web_link(kDownloadPage);
    if (!link) {
        log_download_page_failure(link.error().full_text());
        return {};
    }
    return components::open_web_link(std::move(*link)).map([](std::optional<std::string> error) {
        return AppMessage(message::DownloadPageOpened{std::move(error)});
    });
}

} // namespace tarvex_ui::app
