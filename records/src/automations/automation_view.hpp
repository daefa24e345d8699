#pragma once

#include "json/value.hpp"

#include <optional>
#include <string>

namespace tarvex_records::automations {

namespace json = tarvex_platform::json;

/// A live view of one script-created alias or trigger.
struct AutomationView {
    std::string name{};
    /// The source text of its first pattern.
    std::string pattern{};
    bool enabled = true;

    bool operator==(const AutomationView&) const = default;
};

/// null when there is no such automation, else {"name", "pattern", "enabled"}.
[[nodiscard]] json::Value automation_view_to_script_form(const std::optional<AutomationView>& view);

} // namespace tarvex_records::automations
