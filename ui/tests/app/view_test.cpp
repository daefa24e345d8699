#include "app/app.hpp"
#include "element/inspect.hpp"
#include "support/app_fixture.hpp"

#include <gtest/gtest.h>

namespace tarvex_ui::app {
namespace {

namespace element = tarvex_toolkit::element;
namespace map_editor = windows::map_editor;
namespace settings_window = windows::settings_window;
namespace main_window = windows::main_window;
using testing::add_main_window;
using testing::app_state;
using testing::window_id;

template <typename T> const T* as(const std::optional<AppMessage>& message) {
    return message ? std::get_if<T>(&*message) : nullptr;
}

void open_map_editor_window(AppState& state, std::uint64_t id) {
    (void)app_update(state, message::MapEditorWindowOpened{{}, SharedText("ice"), window_id(id)});
}

TEST(AppView, AWindowTheStateDoesNotKnowShowsOnlyAText) {
    const AppState state = app_state();
    const auto tree = app_view(state, window_id(42));
    EXPECT_EQ(tree.node().kind(), element::Kind::Text);
    EXPECT_EQ(element::texts(tree), std::vector<std::string>{"No windows open"});
}

TEST(AppView, MainWindowControlsSendTheirMessagesToTheirWindow) {
    AppState state = app_state();
    add_main_window(state, 3);
    add_main_window(state, 4);
    const auto tree = app_view(state, window_id(4));
    const auto close_message = element::find_by_id(tree, "window-close").message();
    const auto* close = as<message::Window>(close_message);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->id, window_id(4));
    const auto* closing = std::get_if<main_window::Message>(&close->message);
    ASSERT_NE(closing, nullptr);
    const auto* pressed = std::get_if<main_window::TitleBar>(closing);
    ASSERT_NE(pressed, nullptr);
    EXPECT_EQ(pressed->message, main_window::TitleBarMessage::CloseWindow);
    const auto drag_message = element::find_by_id(tree, "title-drag-area").message();
    const auto* drag = as<message::Window>(drag_message);
    ASSERT_NE(drag, nullptr);
    const auto* dragging = std::get_if<main_window::Message>(&drag->message);
    ASSERT_NE(dragging, nullptr);
    const auto* dragged = std::get_if<main_window::TitleBar>(dragging);
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(dragged->message, main_window::TitleBarMessage::MoveWindow);
}

TEST(AppView, TheSigninBannerShowsOnlyToSignedOutUsersWhoKeptIt) {
    struct Case {
        bool signed_in;
        bool dismissed;
        bool banner;
    };
    constexpr Case kCases[] = {
        {false, false, true}, {false, true, false}, {true, false, false}, {true, true, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.signed_in << c.dismissed);
        AppState state = app_state(c.signed_in);
        open_map_editor_window(state, 5);
        testing::window_at<map_editor::State>(state, window_id(5)).signin_banner_dismissed =
            c.dismissed;
        const auto tree = app_view(state, window_id(5));
        const auto sign_in = element::find_by_id(tree, "signin-banner-sign-in");
        EXPECT_EQ(static_cast<bool>(sign_in), c.banner);
        if (!c.banner) continue;
        const auto pressed_message = sign_in.message();
        ASSERT_TRUE(pressed_message.has_value());
        const auto* pressed = testing::window_message_of<map_editor::Message>(*pressed_message);
        ASSERT_NE(pressed, nullptr);
        EXPECT_TRUE(std::holds_alternative<map_editor::SignInPressed>(*pressed));
    }
}

TEST(AppView, TheCopyNoticeSitsAboveTheBannerAndADialogCoversTheEditor) {
    AppState state = app_state();
    open_map_editor_window(state, 5);
    auto& editor = testing::window_at<map_editor::State>(state, window_id(5));
    editor.copy_denied = true;
    const auto texts = element::texts(app_view(state, window_id(5)));
    const auto notice =
        std::find(texts.begin(), texts.end(), "This map's owner hasn't allowed copying rooms.");
    const auto banner = std::find_if(texts.begin(), texts.end(), [](const std::string& text) {
        return text.starts_with("Local maps are saved on this device.");
    });
    ASSERT_NE(notice, texts.end());
    ASSERT_NE(banner, texts.end());
    EXPECT_LT(notice, banner);

    EXPECT_FALSE(element::find_by_id(app_view(state, window_id(5)), "dialog-backdrop"));
    editor.dialog = "Share map";
    const auto tree = app_view(state, window_id(5));
    const auto closed_message = element::find_by_id(tree, "dialog-backdrop").message();
    ASSERT_TRUE(closed_message.has_value());
    const auto* closed = testing::window_message_of<map_editor::Message>(*closed_message);
    ASSERT_NE(closed, nullptr);
    EXPECT_TRUE(std::holds_alternative<map_editor::CloseDialog>(*closed));
}

TEST(AppView, SettingsSectionsSendTheirSelection) {
    AppState state = app_state();
    state.windows.emplace(window_id(9),
                          settings_window::make_state(window_id(9), state.cloud.handle, {}));
    const auto tree = app_view(state, window_id(9));
    const auto picked_message = element::find_by_id(tree, "section-Security").message();
    const auto* picked = as<message::Window>(picked_message);
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->id, window_id(9));
    EXPECT_EQ(std::get<settings_window::SelectSection>(
                  std::get<settings_window::Message>(picked->message))
                  .section,
              settings_window::Section::Security);
}

} // namespace
} // namespace tarvex_ui::app
