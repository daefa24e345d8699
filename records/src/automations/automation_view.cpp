#include "automations/automation_view.hpp"

namespace tarvex_records::automations {

json::Value automation_view_to_script_form(const std::optional<AutomationView>& view) {
    if (!view) return json::Value();
    json::Object object;
    object.insert_or_assign("name", view->name);
    object.insert_or_assign("pattern", view->pattern);
    object.insert_or_assign("enabled", view->enabled);
    return json::Value(std::move(object));
}

} // namespace tarvex_records::automations
