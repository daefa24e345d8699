#pragma once

#include <string>
#include <variant>

namespace tarvex_ui::windows::settings::licenses {

struct LicenseLinkClicked {
    std::string url;
};

using Message = std::variant<LicenseLinkClicked>;

} // namespace tarvex_ui::windows::settings::licenses
