#include "sessions/session_pane_frame.hpp"

#include "compiler/warnings.hpp"
#include "looks/main_window_look.hpp"
#include "sessions/pane_widget_layer.hpp"
#include "sessions/session_view.hpp"
#include "widgets/icons/icon_set.hpp"

#include <fmt/format.h>

#include <string>
#include <utility>

namespace tarvex_ui::sessions {
namespace {

namespace element = tarvex_toolkit::element;
namespace pane_grid = tarvex_toolkit::pane_grid;
namespace sm = session_message;
using element::Color;
using element::Element;
using element::Padding;
using widgets::icons::Icon;
using FrameMessage = PaneFrameMessage;
using Content = pane_grid::Content<FrameMessage>;

constexpr double kBodyTitleSize = 13;
constexpr double kPaneTitleSize = 12;
constexpr double kButtonTextSize = 12;
constexpr double kButtonIconSize = 11;
constexpr double kCoverIconSize = 24;
constexpr double kControlSpacing = 8;

element::Shared<element::ContainerStyle> background_of(Color color, element::Radius radius = {}) {
    element::ContainerStyle style;
    style.background = color;
    style.border.radius = radius;
    return style;
}

Element<FrameMessage> of_session(SessionId session, const Element<SessionMessage>& child) {
    return child.map([session](SessionMessage message) -> FrameMessage {
        return pane_frame_message::Session{session, std::move(message)};
    });
}

// Ids stay unique within the window, which may show several sessions' panes.
std::string pane_widget_id(SessionPaneId pane, std::string_view part) {
    return fmt::format("pane-{}-{}-{}", pane.session, pane.pane, part);
}

const PaneBuffer* pane_entry(const SessionRecord& record, PaneId pane) {
    auto found = record.data.panes.find(pane);
    return found == record.data.panes.end() ? nullptr : &found->second;
}

bool header_forced(const SessionRecord& record, PaneId pane) {
    if (pane == tarvex_core::session::runtime::kMainPaneId) return record.data.main_header_forced;
    const PaneBuffer* entry = pane_entry(record, pane);
    return entry &&
           entry->record.title_bar == tarvex_core::session::runtime::TitleBarSpec::AlwaysShow;
}

bool shows_title_bar(const SessionRecord& record, PaneId pane, const PaneFrameWindow& window) {
    return header_forced(record, pane) || window.show_hidden || !window.hide_pane_headers;
}

Element<SessionMessage> other_pane_body(const SessionRecord& record, PaneId pane,
                                        const looks::Appearance& appearance) {
    Element<SessionMessage> body;
    if (const PaneBuffer* entry = pane_entry(record, pane)) {
        body = pane_widget_layer(record, pane, LayerPane::Other);
        if (entry->buffer) {
            body = element::stack<SessionMessage>(
                {session_terminal_view(record, appearance,
                                       {.buffer = entry->buffer, .selection = entry->selection}),
                 std::move(body)});
        }
    }
    return element::container<SessionMessage>(std::move(body))
        .width(element::fill)
        .height(element::fill)
        .padding(Padding::sides(6, 10, 10, 10));
}

Element<FrameMessage> hidden_cover(Element<FrameMessage> body, const looks::MainWindowLook& look,
                                   SessionPaneId pane) {
    auto cover = element::container<FrameMessage>(
                     widgets::icons::icon_image(Icon::Close, kCoverIconSize, look.theme.text))
                     .id(pane_widget_id(pane, "cover"))
                     .center()
                     .style(background_of(look.theme.background.scale_alpha(0.75)));
    return element::stack<FrameMessage>({std::move(body), std::move(cover)});
}

template <typename M> element::Button<M> icon_button(Icon icon, const looks::MainWindowLook& look) {
    return element::button<M>(
               widgets::icons::icon_image(icon, kButtonIconSize, look.theme.text.scale_alpha(0.5)))
        .padding(3)
        .style(look.styles.link);
}

Element<FrameMessage> hide_button(SessionPaneId pane, bool hidden,
                                  const looks::MainWindowLook& look) {
    return icon_button<FrameMessage>(hidden ? Icon::EyeSlash : Icon::Eye, look)
        .id(pane_widget_id(pane, "hide"))
        .on_press(pane_frame_message::TogglePaneHidden{pane});
}

std::string connection_label(const SessionData& data) {
    if (data.connected) return "Disconnect";
    return data.ever_connected ? "Reconnect" : "Connect";
}

struct TitleBar {
    Element<FrameMessage> title;
    Element<FrameMessage> controls;
};

TitleBar main_pane_title_bar(const SessionRecord& record, SessionPaneId pane, bool active,
                             Element<FrameMessage> hide, const looks::MainWindowLook& look) {
    const std::string title =
        fmt::format("{} ({})", record.data.profile_name.str(), record.server_name.str());
    auto tab = element::container<SessionMessage>(
                   element::text(title)
                       .size(kBodyTitleSize)
                       .color(look.theme.text.scale_alpha(active ? 1.0 : 0.45)))
                   .id(pane_widget_id(pane, "title"))
                   .padding(Padding::sides(5, 12, 5, 12))
                   .style(background_of(Color::rgba(1, 1, 1, active ? 0.08 : 0.03),
                                        element::Radius{6, 6, 0, 0}));
    const bool connected = record.data.connected;
    auto connection =
        element::button<SessionMessage>(
            element::text(connection_label(record.data)).size(kButtonTextSize))
            .id(pane_widget_id(pane, "connection"))
            .padding(Padding::sides(2, 10, 2, 10))
            .style(look.styles.subtle)
            .on_press(connected ? SessionMessage(sm::Disconnect{}) : SessionMessage(sm::Connect{}));
    auto close = icon_button<SessionMessage>(Icon::Close, look)
                     .id(pane_widget_id(pane, "close"))
                     .on_press(sm::Close{});
    auto session_buttons = element::row<SessionMessage>({std::move(connection), std::move(close)})
                               .spacing(kControlSpacing)
                               .align_y(element::Alignment::Center);
    return TitleBar{.title = of_session(pane.session, tab),
                    .controls = element::row<FrameMessage>(
                                    {of_session(pane.session, session_buttons), std::move(hide)})
                                    .spacing(kControlSpacing)
                                    .align_y(element::Alignment::Center)};
}

TitleBar other_pane_title_bar(const SessionRecord& record, SessionPaneId pane,
                              Element<FrameMessage> hide, const looks::MainWindowLook& look) {
    const PaneBuffer* entry = pane_entry(record, pane.pane);
    std::string name = entry ? entry->record.name.str() : fmt::format("pane#{}", pane.pane);
    auto title = element::container<FrameMessage>(element::text(std::move(name))
                                                      .size(kPaneTitleSize)
                                                      .color(look.theme.text.scale_alpha(0.6)))
                     .id(pane_widget_id(pane, "title"))
                     .padding(Padding::sides(4, 10, 4, 10));
    return TitleBar{.title = title,
                    .controls = element::row<FrameMessage>({std::move(hide)})
                                    .spacing(kControlSpacing)
                                    .align_y(element::Alignment::Center)};
}

} // namespace

TARVEX_BOGUS_UNINITIALIZED_BEGIN
pane_grid::Content<FrameMessage> session_pane_view(SessionPaneId pane,
                                                   const SessionRecords& sessions,
                                                   const PaneFrameWindow& window,
                                                   const looks::Appearance& appearance) {
    auto found = sessions.find(pane.session);
    if (found == sessions.end()) {
        return Content{.body = element::space(element::shrink, element::shrink)};
    }
    const SessionRecord& record = found->second;
    const auto look = looks::main_window_look(appearance);
    const bool active = window.active_session == pane.session;
    const bool hidden = window.hidden_panes.contains(pane);
    const bool main = pane.pane == tarvex_core::session::runtime::kMainPaneId;

    Element<FrameMessage> body =
        of_session(pane.session, main ? session_content_view(record, appearance)
                                      : other_pane_body(record, pane.pane, appearance));
    if (hidden) body = hidden_cover(std::move(body), *look, pane);

    Content content{.body = std::move(body),
                    .style = *look->styles.transparent,
                    .key = fmt::format("session-pane-{}-{}", pane.session, pane.pane)};
    if (!shows_title_bar(record, pane.pane, window)) return content;

    auto hide = hide_button(pane, hidden, *look);
    TitleBar bar = main ? main_pane_title_bar(record, pane, active, std::move(hide), *look)
                        : other_pane_title_bar(record, pane, std::move(hide), *look);
    content.title = std::move(bar.title);
    content.controls = element::container<FrameMessage>(std::move(bar.controls))
                           .padding(Padding::sides(3, 6, 0, 0))
                           .style(look->styles.transparent)
                           .into();
    content.title_padding = Padding::all(2);
    content.title_style.background = look->theme.text.scale_alpha(active ? 0.06 : 0.02);
    return content;
}
TARVEX_BOGUS_UNINITIALIZED_END

} // namespace tarvex_ui::sessions
