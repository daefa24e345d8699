#include "components/cloud_call/cloud_call.hpp"

#include "logging/log.hpp"

namespace tarvex_ui::components {
namespace {

namespace logging = tarvex_platform::logging;

constexpr logging::Target kLog{"tarvex_ui::components"};

} // namespace

bool is_rejected_session(const tarvex_cloud::cloud_api::CloudError& error) {
    using E = tarvex_cloud::cloud_api::CloudError;
    return error.is<E::NotSignedIn>() || error.is<E::Authentication>();
}

std::optional<std::string>
unreachable_service_text(const tarvex_cloud::cloud_api::CloudError& error) {
    using E = tarvex_cloud::cloud_api::CloudError;
    // A status the service answered with is carried as "HTTP <status>: <message>".
    const auto* network = error.as<E::Network>();
    if (!network || network->text.starts_with("HTTP ")) return std::nullopt;
    logging::warn(kLog, "cloud request failed: {}", network->text);
    return std::string(kServiceUnreachable);
}

} // namespace tarvex_ui::components
