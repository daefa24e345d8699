#pragma once

#include "account/client/cloud_api_client.hpp"
#include "account/records/records.hpp"

#include <optional>
#include <string>

namespace tarvex_ui::windows::settings {

/// Puts the text of `result`'s failure in `line`; true when there was one, `line` left as it
/// was when there was none.
template <typename T>
bool show_failure(std::optional<std::string>& line,
                  const tarvex_cloud::account::client::CloudResult<T>& result) {
    if (result) return false;
    line = tarvex_cloud::account::client::cloud_error_text(result.error());
    return true;
}

} // namespace tarvex_ui::windows::settings
