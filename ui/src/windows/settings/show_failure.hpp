#pragma once

#include "account/client/cloud_api_client.hpp"
#include "account/records/records.hpp"

#include <optional>
#include <string>

namespace tarvex_ui::windows::settings {

/// Puts the text of `result`'s failure in `line`; true when there was one, `line` left as it
/// was when there was none.
template <typename T>
bool show_failure(std::optional<std::string>& line, const cloud_account::CloudResult<T>& result) {
    if (result) return false;
    line = cloud_account::cloud_error_text(result.error());
    return true;
}

} // namespace tarvex_ui::windows::settings
