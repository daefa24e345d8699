#include "pane_grid/view.hpp"

#include "app/app.hpp"
#include "app/main_window_look.hpp"

namespace tarvex_ui::app {
namespace {

namespace element = tarvex_toolkit::element;
namespace pane_grid = tarvex_toolkit::pane_grid;
namespace map_editor = windows::map_editor;
using element::Element;

constexpr double kNoticeTextSize = 13;
constexpr double kPaneSpacing = 4;
constexpr double kPaneMinSize = 50;
constexpr double kPaneGrabLeeway = 8;

Element<map_editor::Message> notice(Element<map_editor::Message> content) {
    return element::container<map_editor::Message>(std::move(content))
        .padding(element::Padding::axes(6, 12))
        .width(element::fill);
}

Element<map_editor::Message> signin_banner() {
    using M = map_editor::Message;
    return notice(
        element::row<M>(
            {element::text("Local maps are saved on this device. Sign in to also use cloud maps "
                           "that sync across devices and can be shared.")
                 .size(kNoticeTextSize),
             element::button<M>(element::text("Sign in or create account").size(12))
                 .id("signin-banner-sign-in")
                 .padding(element::Padding::axes(2, 8))
                 .on_press(map_editor::SignInPressed{}),
             element::horizontal_space(),
             element::button<M>(element::text("\u00d7").size(14))
                 .id("signin-banner-dismiss")
                 .padding(element::Padding::axes(2, 8))
                 .on_press(map_editor::DismissSigninBanner{})})
            .spacing(12)
            .align_y(element::Alignment::Center));
}

Element<map_editor::Message> map_editor_frame(const map_editor::State& state) {
    using M = map_editor::Message;
    auto grid =
        pane_grid::PaneGrid<M>(
            state.panes,
            [&](pane_grid::PaneId, map_editor::PaneKind kind, bool) {
                switch (kind) {
                case map_editor::PaneKind::AreaList:
                    return pane_grid::Content<M>{.body = map_editor::area_list_view(state)};
                case map_editor::PaneKind::Map:
                    return pane_grid::Content<M>{.body = map_editor::map_view(state)};
                case map_editor::PaneKind::Inspector:
                    return pane_grid::Content<M>{.body = map_editor::area_inspector_view(state)};
                }
                return pane_grid::Content<M>{.body = map_editor::area_inspector_view(state)};
            })
            .id("map-editor-panes")
            .spacing(kPaneSpacing)
            .min_size(kPaneMinSize);
    if (!state.panes.maximized()) {
        grid.leeway(kPaneGrabLeeway).on_resize([](pane_grid::ResizeEvent resized) {
            return M(map_editor::PaneResized{resized.split, resized.ratio});
        });
    }
    auto column = element::column<M>({map_editor::map_editor_toolbar_view(state)});
    if (state.copy_denied) {
        column.push(notice(
            element::text("This map's owner hasn't allowed copying rooms.").size(kNoticeTextSize)));
    }
    if (!state.cloud.account.load()->signed_in && !state.signin_banner_dismissed) {
        column.push(signin_banner());
    }
    column.push(grid.into());
    Element<M> frame = column.width(element::fill).height(element::fill).into();
    if (!state.dialog) return frame;
    auto overlay =
        element::mouse_area<M>(
            element::container<M>(element::opaque<M>(map_editor::dialog_view(state)).into())
                .center())
            .id("dialog-backdrop")
            .on_press(map_editor::CloseDialog{});
    return element::stack<M>({frame, element::opaque<M>(overlay.into()).into()}).into();
}

template <typename M, typename F> Element<AppMessage> framed(const Element<M>& content, F wrap) {
    return element::container<AppMessage>(content.map(std::move(wrap))).center();
}

} // namespace

Element<AppMessage> app_view(const AppState& state, WindowId id) {
    if (auto main = state.main_windows.find(id); main != state.main_windows.end()) {
        return framed(windows::main_window::main_window_view(main->second, state.sessions),
                      [id](windows::main_window::Message message) {
                          return AppMessage(message::MainWindow{std::move(message), id});
                      });
    }
    if (auto window = state.automations_windows.find(id);
        window != state.automations_windows.end()) {
        return framed(windows::automations::automations_window_view(window->second),
                      [id](windows::automations::Message message) {
                          return AppMessage(message::Automations{id, std::move(message)});
                      });
    }
    if (auto editor = state.map_editor_windows.find(id); editor != state.map_editor_windows.end()) {
        return framed(map_editor_frame(editor->second), [id](map_editor::Message message) {
            return AppMessage(message::MapEditor{std::move(message), id});
        });
    }
    if (auto settings = state.settings_windows.find(id); settings != state.settings_windows.end()) {
        return framed(windows::settings_window::settings_window_view(settings->second),
                      [id](windows::settings_window::Message message) {
                          return AppMessage(message::SettingsWindow{std::move(message), id});
                      });
    }
    return element::text("No windows open");
}

std::string app_title(const AppState& state, WindowId id) {
    if (auto window = state.automations_windows.find(id);
        window != state.automations_windows.end()) {
        return "tarvex automations - " + window->second.server_name;
    }
    if (auto editor = state.map_editor_windows.find(id); editor != state.map_editor_windows.end()) {
        return "tarvex map editor - " + editor->second.server_name;
    }
    if (state.settings_windows.contains(id)) return "tarvex settings";
    return "tarvex";
}

tarvex_toolkit::window::WindowStyle app_style(const AppState&, WindowId) {
    const auto look = main_window_look(*current_appearance());
    return {.background = look->theme.background, .text = look->theme.text};
}

} // namespace tarvex_ui::app
