#pragma once

#include "task/task.hpp"
#include "windows/settings/security/message.hpp"

namespace tarvex_ui::windows::settings::security {

using Task = tarvex_toolkit::task::Task<Message>;

/// Lists the API keys and the sessions; answers `ApiKeysLoaded` and `SessionsLoaded`.
[[nodiscard]] Task reload_security(const cloud::CloudAccountHandle& cloud);
/// Answers `ApiKeyCreated`.
[[nodiscard]] Task create_api_key(const cloud::CloudAccountHandle& cloud);
/// Answers `ApiKeyRevoked`.
[[nodiscard]] Task revoke_api_key(const cloud::CloudAccountHandle& cloud, cloud_api::Uuid id);
/// Answers `SessionRevoked`.
[[nodiscard]] Task revoke_session(const cloud::CloudAccountHandle& cloud, cloud_api::Uuid id);

} // namespace tarvex_ui::windows::settings::security
