/*
 * Checks the servers dialog as a plain element tree, without a widget, a mapper or a running
 * editor. Each test builds a dialog value, has the view turn it into a tree, and finds elements
 * there by id or by text. Presses and toggles are not delivered to the editor: the element is
 * asked which message it would send, and that message is inspected.
 */
#include "windows/map_editor/dialogs/view.hpp"

#include "element/inspect.hpp"
#include "support/looks.hpp"
#include "windows/map_editor/message_of.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace tarvex_ui::windows::map_editor::dialogs::view_test {

using tarvex_ui::testing::editor_look;

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
namespace element = tarvex_toolkit::element;

// Only the two lists vary between tests. The name is fixed because the first test looks for it
// inside the dialog's question.
ServerScopesDialog dialog_of(std::vector<std::string> servers, std::set<std::string> shown_on) {
    return {.name = "Caves",
            .servers = std::move(servers),
            .shown_on = std::move(shown_on),
            .target = {tarvex_records::map_keys::ScopeTarget::Kind::Area, {}}};
}

TEST(MapEditorDialogs, TheServersDialogIsFramedNarrowWithItsTitle) {
    // The two lists overlap on purpose: "ice" is in both and gets a checked box, "fire" is only
    // listed and gets an unchecked one, and "gone" is only in the shown set and gets no box.
    const auto tree =
        map_editor_dialog_view(dialog_of({"ice", "fire"}, {"ice", "gone"}), editor_look());
    const auto frame = element::find_by_id(tree, "map-editor-dialog");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame.node()->width, element::Length::fixed(380));
    const auto texts = element::texts(tree);
    EXPECT_THAT(texts, Contains("Show on servers"));
    EXPECT_THAT(texts, Contains("Show \u201cCaves\u201d on:"));
    EXPECT_THAT(texts, Contains("Unchecked everywhere means \u201cshown on every server\u201d."));
    const auto ice = element::find_by_id(tree, "map-editor-servers-ice");
    ASSERT_TRUE(ice);
    EXPECT_TRUE(ice.props<element::CheckboxProps>()->checked);
    EXPECT_FALSE(element::find_by_id(tree, "map-editor-servers-fire")
                     .props<element::CheckboxProps>()
                     ->checked);
    EXPECT_FALSE(element::find_by_id(tree, "map-editor-servers-gone"))
        << "a server no longer listed has no box";
    // The toggle changes nothing in the tree. It returns the message for the new state, so
    // unchecking "ice" has to carry that name and false.
    const auto unchecked = ice.toggle(false);
    ASSERT_TRUE(unchecked.has_value());
    const auto& toggled = testing::message_of<servers::ToggleServer>(*unchecked);
    EXPECT_EQ(toggled.server, "ice");
    EXPECT_FALSE(toggled.checked);
    EXPECT_TRUE(testing::message_if<CloseDialog>(
                    *element::find_by_id(tree, "map-editor-dialog-done").message()) != nullptr);
}

TEST(MapEditorDialogs, WithoutServersTheDialogSaysSoAndExplainsNothing) {
    const auto texts = element::texts(map_editor_dialog_view(dialog_of({}, {}), editor_look()));
    EXPECT_THAT(texts, Contains("No server entries yet."));
    // The hint explains unchecked boxes, so it goes away when there are none, while the Done
    // button stays.
    EXPECT_THAT(texts,
                Not(Contains("Unchecked everywhere means \u201cshown on every server\u201d.")));
    EXPECT_THAT(texts, Contains("Done"));
}

TEST(MapEditorDialogs, APressOnTheBackdropClosesTheDialog) {
    // A single text is enough of a frame here, since the last check only has to find it again in
    // the layered tree.
    const element::Element<Message> frame = element::text("frame");
    const auto tree = dialog_layer(frame, dialog_of({}, {}), editor_look());
    const auto backdrop = element::find_by_id(tree, "map-editor-dialog-backdrop");
    ASSERT_TRUE(backdrop);
    EXPECT_TRUE(testing::message_if<CloseDialog>(*backdrop.message()) != nullptr);
    EXPECT_THAT(element::texts(tree), Contains("frame")) << "the frame stays under it";
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::dialogs::view_test
