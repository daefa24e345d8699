/*
 * Checks the JSON text that pane_info_to_script_form writes for a pane, including the member
 * order.
 */
#include "settings/pane_record.hpp"

#include "fixtures/compact_json.hpp"

#include <gtest/gtest.h>

namespace tarvex_records::settings {
namespace {

TEST(PaneInfoScriptForm, WritesTheFiveMembersInOrder) {
    // A name_id of 0 is a real id and is written as 0; one left unset, as in the second pane, is
    // written as null.
    EXPECT_EQ(fixtures::compact(pane_info_to_script_form(
                  {.name = "main", .kind = PaneKind::Terminal, .is_main = true, .name_id = 0})),
              R"({"name":"main","kind":"terminal","isMain":true,"nameId":0,"created":false})");
    EXPECT_EQ(fixtures::compact(pane_info_to_script_form(
                  {.name = "Map", .kind = PaneKind::Widgets, .created = true})),
              R"({"name":"Map","kind":"widgets","isMain":false,"nameId":null,"created":true})");
}

} // namespace
} // namespace tarvex_records::settings
