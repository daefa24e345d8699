#include "sessions/session_view.hpp"

#include "keyboard/key.hpp"
#include "palette/theme_palette.hpp"
#include "prefs/terminal_themes.hpp"
#include "widgets/hotkey_input/hotkey_matching_input.hpp"
#include "widgets/split_terminal_pane/split_terminal_pane.hpp"

#include <functional>
#include <string>

namespace tarvex_ui::sessions {
namespace {

namespace element = tarvex_toolkit::element;
namespace sm = session_message;
namespace input = components::session_input;
using element::Color;
using element::Element;
using Message = SessionMessage;

constexpr double kLineHeight = 1.3;

Message input_message(input::InputMessage message) { return sm::Input{std::move(message)}; }

element::Shared<element::ContainerStyle>
filled(Color background, Color border = Color::transparent(), float radius = 0) {
    element::ContainerStyle style;
    style.background = background;
    style.border = element::Border{.color = border,
                                   .width = border.a > 0 ? 1.0F : 0.0F,
                                   .radius = element::Radius::all(radius)};
    return style;
}

Element<Message> input_line(const SessionData& data, const lib::Appearance& appearance) {
    auto text = element::text_input<Message>("", data.input.input_text)
                    .id(data.input.input_id)
                    .on_input([](std::string typed) {
                        return input_message(input::input_message::TextChanged{std::move(typed)});
                    })
                    .on_submit(input_message(input::input_message::Submit{}))
                    .secure(data.input.password_mode)
                    .size(appearance.terminal_font_size)
                    .font(element::Font::with_family(appearance.terminal_font_family))
                    .padding(5);
    using tarvex_toolkit::keyboard::Key;
    widgets::hotkey_input::HotkeyMatchingInput<Message> matching(std::move(text),
                                                                 data.input.hotkeys);
    matching
        .on_hotkey([](session_store::HotkeyId id) {
            return input_message(input::input_message::HotkeyPressed{id});
        })
        .bind(Key::named("ArrowUp"), input_message(input::input_message::HistoryPrevious{}))
        .bind(Key::named("ArrowDown"), input_message(input::input_message::HistoryNext{}))
        .bind(Key::named("Tab"), input_message(input::input_message::Complete{}))
        .on_blur(input_message(input::input_message::FocusLost{}));
    return matching.into();
}

Element<Message> notice_bar(const Notice& notice) {
    std::vector<Element<Message>> parts{element::text(notice.text).size(13)};
    if (notice.button) {
        parts.push_back(element::button<Message>(element::text(*notice.button).size(13))
                            .id("notice-button")
                            .padding(element::Padding{4, 10, 4, 10})
                            .on_press(sm::DismissNotice{}));
    }
    auto bar =
        element::container<Message>(
            element::row<Message>(std::move(parts)).spacing(12).align_y(element::Alignment::Center))
            .padding(element::Padding{8, 16, 8, 16})
            .style(filled(Color::rgba(0, 0, 0, 0.7), Color::transparent(), 6));
    return element::container<Message>(
               element::column<Message>(
                   {element::space(element::shrink, element::fill), std::move(bar)})
                   .align_x(element::Alignment::Center))
        .width(element::fill)
        .height(element::fill)
        .padding(20);
}

Element<Message> consent_prompt(const LinkConsent& consent, std::string_view separator) {
    const bool is_url = std::holds_alternative<LinkTarget::Url>(consent.action.value);
    std::vector<Element<Message>> lines;
    // The whole text, every piece that will be sent on a line of its own; nothing hidden.
    for (std::string& piece :
         consent_pieces(consent.prompt_text, is_url ? std::string_view() : separator)) {
        lines.push_back(element::text(std::move(piece)).size(13));
    }
    auto shown =
        element::container<Message>(
            element::scrollable<Message>(element::column<Message>(std::move(lines)).spacing(2))
                .id("consent-text"))
            .width(element::fill)
            .max_height(240)
            .padding(8)
            .style(filled(Color::rgba(0, 0, 0, 0.35), Color::transparent(), 4));
    std::vector<Element<Message>> card{
        element::text(is_url ? "The server wants to open a link in your browser"
                             : "The server wants to send a command as you")
            .size(15),
        std::move(shown)};
    if (consent.host) {
        card.push_back(
            element::checkbox<Message>("Always allow links to " + *consent.host, consent.trust_host)
                .id("consent-trust-host")
                .box_size(15)
                .text_size(13)
                .spacing(8)
                .on_toggle([](bool on) { return Message(sm::ConsentTrustHost{on}); }));
    }
    card.push_back(
        element::checkbox<Message>("Always trust links from this server", consent.trust_all)
            .id("consent-trust-all")
            .box_size(15)
            .text_size(13)
            .spacing(8)
            .on_toggle([](bool on) { return Message(sm::ConsentTrustAll{on}); }));
    card.push_back(element::row<Message>(
                       {element::horizontal_space(),
                        element::button<Message>(element::text("Cancel").size(13))
                            .id("consent-cancel")
                            .padding(element::Padding{4, 14, 4, 14})
                            .on_press(sm::ConsentCancel{}),
                        element::button<Message>(element::text(is_url ? "Open" : "Send").size(13))
                            .id("consent-accept")
                            .padding(element::Padding{4, 14, 4, 14})
                            .on_press(sm::ConsentAccept{})})
                       .spacing(8)
                       .align_y(element::Alignment::Center));
    auto card_box =
        element::container<Message>(element::column<Message>(std::move(card)).spacing(12))
            .id("consent-card")
            .padding(16)
            .max_width(560)
            .style(filled(Color::from_hex(0x202026), Color::rgba(1, 1, 1, 0.12), 8));
    auto backdrop = element::container<Message>(element::opaque<Message>(std::move(card_box)))
                        .center()
                        .style(filled(Color::rgba(0, 0, 0, 0.55)));
    return element::mouse_area<Message>(std::move(backdrop))
        .id("consent-backdrop")
        .on_press(sm::ConsentCancel{});
}

std::string pane_title(const lib::SessionRecord& record, PaneId pane) {
    if (pane == tarvex_core::session::runtime::kMainPaneId) {
        std::string title = record.server_name.str();
        if (record.data.params && !record.data.params->profile_caption.empty()) {
            title += " \u2013 " + record.data.params->profile_caption.str();
        } else if (!record.data.profile_name.empty()) {
            title += " \u2013 " + record.data.profile_name.str();
        }
        return title;
    }
    auto found = record.data.panes.find(pane);
    if (found == record.data.panes.end()) return "pane#" + std::to_string(pane);
    return found->second.record.name.str();
}

} // namespace

std::string with_visible_controls(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            // U+2400 + byte (U+2421 for DEL) in UTF-8: E2 90 80+x.
            const unsigned symbol = byte == 0x7F ? 0x21 : byte;
            shown += '\xE2';
            shown += '\x90';
            shown += static_cast<char>(0x80 + symbol);
        } else {
            shown += c;
        }
    }
    return shown;
}

std::vector<std::string> consent_pieces(std::string_view command, std::string_view separator) {
    std::vector<std::string> pieces;
    if (separator.empty()) {
        pieces.push_back(with_visible_controls(command));
        return pieces;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t found = command.find(separator, start);
        pieces.push_back(with_visible_controls(command.substr(start, found - start)));
        if (found == std::string_view::npos) break;
        start = found + separator.size();
    }
    return pieces;
}

widgets::terminal_pane::TerminalLook terminal_look_of(const lib::Appearance& appearance) {
    const auto& palette = tarvex_theme::palette::theme_find(appearance.theme);
    widgets::terminal_pane::TerminalLook look;
    look.font = element::Font::with_family(appearance.terminal_font_family);
    look.font_size = appearance.terminal_font_size;
    look.line_height = static_cast<float>(appearance.terminal_font_size * kLineHeight);
    look.resolve = [&palette](const tarvex_core::session::Color& color) -> Color {
        using C = tarvex_core::session::Color;
        const auto slot = [&palette](std::string_view key) {
            return prefs::theme_color_slot_get(palette, key).value_or(Color::white());
        };
        return std::visit(
            [&](const auto& value) -> Color {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, C::Ansi>) {
                    const int index = value.index + (value.bold ? 8 : 0);
                    return slot("ansi" + std::to_string(index));
                } else if constexpr (std::is_same_v<T, C::Rgb>) {
                    return Color::rgb(value.r / 255.0, value.g / 255.0, value.b / 255.0);
                } else if constexpr (std::is_same_v<T, C::Echo>) {
                    return slot("echo");
                } else if constexpr (std::is_same_v<T, C::Output>) {
                    return slot("output");
                } else if constexpr (std::is_same_v<T, C::Warn>) {
                    return slot("warn");
                } else if constexpr (std::is_same_v<T, C::DefaultBackground>) {
                    return slot("background");
                } else {
                    return slot("foreground");
                }
            },
            color.value);
    };
    return look;
}

Element<Message> session_terminal_view(const lib::SessionRecord& record,
                                       const lib::Appearance& appearance,
                                       const SharedBuffer& buffer,
                                       const SharedSelection& selection) {
    widgets::split_terminal_pane::SplitTerminalPane<Message> pane{.buffer = buffer,
                                                                  .selection = selection,
                                                                  .look =
                                                                      terminal_look_of(appearance),
                                                                  .on_link = {}};
    // Links only work once there is a runtime to carry them out.
    if (record.runtime_tx) {
        pane.on_link = [](widgets::terminal_pane::TerminalLinkClick click) {
            return Message(sm::LinkClicked{std::move(click)});
        };
    }
    return widgets::split_terminal_pane::split_terminal_pane<Message>(std::move(pane));
}

Element<Message> session_content_view(const lib::SessionRecord& record,
                                      const lib::Appearance& appearance) {
    const SessionData& data = record.data;
    auto body =
        element::mouse_area<Message>(
            session_terminal_view(record, appearance, data.main_buffer, data.main_selection))
            .id("session-terminal")
            .on_release(sm::FocusInput{});
    Element<Message> content =
        element::column<Message>({std::move(body), input_line(data, appearance)}).spacing(10);
    if (data.notice) {
        content = element::stack<Message>({std::move(content), notice_bar(*data.notice)});
    }
    if (data.pending_consent && data.pending_consent->has_value()) {
        const std::string separator = data.settings ? data.settings->command_separator : ";";
        content = element::stack<Message>(
            {std::move(content), consent_prompt(**data.pending_consent, separator)});
    }
    return element::container<Message>(std::move(content))
        .width(element::fill)
        .height(element::fill)
        .padding(element::Padding{6, 10, 10, 10});
}

Element<Message> session_pane_view(const lib::SessionRecord& record, PaneId pane, bool active,
                                   const lib::Appearance& appearance) {
    const bool main = pane == tarvex_core::session::runtime::kMainPaneId;
    std::vector<Element<Message>> header{
        element::text(pane_title(record, pane)).size(13).id("pane-title"),
        element::horizontal_space()};
    if (main) {
        const bool online = record.data.connected || record.data.wants_connection;
        header.push_back(
            element::button<Message>(element::text(online ? "Disconnect" : "Connect").size(12))
                .id("session-connect")
                .padding(element::Padding{2, 8, 2, 8})
                .on_press(online ? Message(sm::Disconnect{}) : Message(sm::Connect{})));
        header.push_back(element::button<Message>(element::text("\u00d7").size(13))
                             .id("session-close")
                             .padding(element::Padding{2, 8, 2, 8})
                             .on_press(sm::Close{}));
    }
    auto title_bar =
        element::container<Message>(
            element::row<Message>(std::move(header)).spacing(6).align_y(element::Alignment::Center))
            .width(element::fill)
            .padding(element::Padding{4, 10, 4, 10})
            .style(filled(Color::rgba(1, 1, 1, active ? 0.08 : 0.03)));
    Element<Message> body = element::space(element::fill, element::fill);
    if (main) {
        body = session_content_view(record, appearance);
    } else if (auto found = record.data.panes.find(pane);
               found != record.data.panes.end() && found->second.buffer) {
        body = element::container<Message>(session_terminal_view(record, appearance,
                                                                 found->second.buffer,
                                                                 found->second.selection))
                   .padding(element::Padding{6, 10, 10, 10});
    }
    return element::column<Message>({std::move(title_bar), std::move(body)})
        .width(element::fill)
        .height(element::fill);
}

} // namespace tarvex_ui::sessions
