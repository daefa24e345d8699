/*
 * Builds an editor state without a mapper, turns it into an element tree with map_editor_view, and
 * reads that tree back by id and by text. State fields are set directly and no message goes
 * through an update; a pressed control is only asked which message it carries.
 */
#include "windows/map_editor/view.hpp"

#include "element/inspect.hpp"
#include "support/cloud_handle.hpp"
#include "support/looks.hpp"
#include "window/window_id.hpp"
#include "windows/map_editor/message_of.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tarvex_ui::windows::map_editor {

using tarvex_ui::testing::default_looks;

namespace {

namespace element = tarvex_toolkit::element;

State editor_state(bool signed_in) {
    return make_state({.id = tarvex_toolkit::window::WindowId{5},
                       .mapper = nullptr,
                       .cloud = tarvex_ui::testing::cloud_handle(signed_in),
                       .server_name = "ice"});
}

TEST(MapEditorView, TheSigninBannerShowsOnlyToSignedOutUsersWhoKeptIt) {
    struct Case {
        bool signed_in;
        bool dismissed;
        bool banner;
    };
    // Signed in, dismissed, banner expected: of the four combinations only {false, false} shows
    // it.
    constexpr Case kCases[] = {
        {false, false, true}, {false, true, false}, {true, false, false}, {true, true, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.signed_in << c.dismissed);
        State state = editor_state(c.signed_in);
        state.signin_banner_dismissed = c.dismissed;
        const auto tree = map_editor_view(state, default_looks());
        const auto sign_in = element::find_by_id(tree, "signin-banner-sign-in");
        EXPECT_EQ(static_cast<bool>(sign_in), c.banner);
        // Without a banner, sign_in found nothing, so there is no message to ask for.
        if (!c.banner) continue;
        const auto pressed = sign_in.message();
        ASSERT_TRUE(pressed.has_value());
        EXPECT_TRUE(std::holds_alternative<SignInPressed>(*pressed));
    }
}

TEST(MapEditorView, TheCopyNoticeSitsAboveTheBannerAndADialogCoversTheEditor) {
    State state = editor_state(false);
    state.copy_refused.emplace();
    const auto texts = element::texts(map_editor_view(state, default_looks()));
    const auto notice =
        std::find(texts.begin(), texts.end(), "This map's owner hasn't allowed copying rooms.");
    const auto banner = std::find_if(texts.begin(), texts.end(), [](const std::string& text) {
        return text.starts_with("Local maps are saved on this device.");
    });
    // Both searches must have succeeded before the positions are compared: a missing banner would
    // be end(), which is greater than a found notice and would pass the check.
    ASSERT_NE(notice, texts.end());
    ASSERT_NE(banner, texts.end());
    EXPECT_LT(notice, banner);

    // Checked before the dialog is set, so the backdrop found afterwards is due to state.dialog
    // alone.
    EXPECT_FALSE(
        element::find_by_id(map_editor_view(state, default_looks()), "map-editor-dialog-backdrop"));
    state.dialog = dialogs::ServerScopesDialog{.name = "Caves"};
    const auto tree = map_editor_view(state, default_looks());
    const auto closed = element::find_by_id(tree, "map-editor-dialog-backdrop").message();
    ASSERT_TRUE(closed.has_value());
    EXPECT_TRUE(testing::message_if<dialogs::CloseDialog>(*closed) != nullptr);
}

} // namespace
} // namespace tarvex_ui::windows::map_editor
