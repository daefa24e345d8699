/*
 * Converts a `PaneInfo` into the object scripts receive, with its kind spelled as text.
 */
#include "settings/pane_record.hpp"

namespace tarvex_records::settings {
namespace {

std::string_view kind_name(PaneKind kind) {
    switch (kind) {
    case PaneKind::Terminal:
        return "terminal";
    case PaneKind::Widgets:
        return "widgets";
    }
    // Reached only by a value outside the enumerators.
    return "terminal";
}

} // namespace

json::Value pane_info_to_script_form(const PaneInfo& pane) {
    json::Object object;
    object.insert_or_assign("name", pane.name);
    object.insert_or_assign("kind", kind_name(pane.kind));
    object.insert_or_assign("isMain", pane.is_main);
    // Tests presence, not value: the main pane's id 0 is written as 0, and only a missing id
    // becomes null.
    object.insert_or_assign("nameId", pane.name_id ? json::Value(*pane.name_id) : json::Value());
    object.insert_or_assign("created", pane.created);
    return json::Value(std::move(object));
}

} // namespace tarvex_records::settings
