#pragma once

#include "windows/automations/install/message.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tarvex_ui::windows::automations::install {

/// An install between its request and its lock change.
struct InstallState {
    /// Raised at each request; only the plan of the latest is taken.
    std::uint64_t request = 0;
    bool planning = false;
    /// Why the last request made no plan.
    std::optional<std::string> error;
    /// The plan the consent dialog shows, while it is open.
    std::optional<InstallPreview> consent;
    /// Why the last confirmed install wrote nothing; the dialog stays open.
    std::optional<std::string> consent_error;
    bool writing = false;
};

} // namespace tarvex_ui::windows::automations::install
