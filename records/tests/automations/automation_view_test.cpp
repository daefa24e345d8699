#include "automations/automation_view.hpp"

#include <gtest/gtest.h>

namespace tarvex_records::automations {
namespace {

TEST(AutomationViewForm, AMissingAutomationIsNullAndAPresentOneAnObject) {
    EXPECT_TRUE(automation_view_to_script_form(std::nullopt).is_null());
    const json::Value view =
        automation_view_to_script_form(AutomationView{"heal", "^h (.+)$", false});
    json::Writer writer({.layout = json::Layout::Compact});
    json::write_value(writer, view);
    EXPECT_EQ(std::move(writer).finish(),
              R"({"name":"heal","pattern":"^h (.+)$","enabled":false})");
}

} // namespace
} // namespace tarvex_records::automations
