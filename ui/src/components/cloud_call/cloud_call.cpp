#include "components/cloud_call/cloud_call.hpp"

namespace tarvex_ui::components {

bool is_rejected_session(const tarvex_cloud::cloud_api::CloudError& error) {
    using E = tarvex_cloud::cloud_api::CloudError;
    return error.is<E::NotSignedIn>() || error.is<E::Authentication>();
}

} // namespace tarvex_ui::components
