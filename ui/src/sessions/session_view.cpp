/*
 * Turns a session's record and the current appearance into the element tree of its pane, keeping
 * no state of its own. What the user does comes back as SessionMessage values: input-line events,
 * page keys, link clicks, copied text and answers to the prompts. The content view puts the
 * terminal and its widget layer above the input line, then stacks the notice bar and, over that,
 * the consent prompt when the record carries them. Buffer, selection and page count reach the
 * terminal view apart from the record, so one view serves different terminals.
 */
#include "sessions/session_view.hpp"

#include "components/session_input/view.hpp"
#include "keyboard/key.hpp"
#include "look/theme.hpp"
#include "looks/main_window_look.hpp"
#include "session/runtime/automation/command_pieces.hpp"
#include "sessions/link_actions.hpp"
#include "sessions/pane_widget_layer.hpp"
#include "terminal_themes/theme_tweaks.hpp"
#include "widgets/split_terminal_pane/split_terminal_pane.hpp"
#include "widgets/terminal_pane/visible_text.hpp"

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
using widgets::terminal_pane::with_visible_controls;
using widgets::terminal_pane::with_visible_spaces;

// Lifts the input line's own message type into the session's, so both travel through the same
// update.
Message input_message(input::InputMessage message) { return sm::Input{std::move(message)}; }

// A border is drawn only when its colour has some alpha: the default transparent border gets width
// 0 and a visible one gets 1. The radius rounds the background in either case.
element::Shared<element::ContainerStyle>
filled(element::Background background, Color border = Color::transparent(), float radius = 0) {
    element::ContainerStyle style;
    style.background = std::move(background);
    style.border = element::Border{.color = border,
                                   .width = border.a > 0 ? 1.0F : 0.0F,
                                   .radius = element::Radius::all(radius)};
    return style;
}

Element<Message> input_line(const SessionData& data, const looks::Appearance& appearance) {
    using tarvex_toolkit::keyboard::Key;
    // The two page keys bypass the wrapped input messages and arrive as PageKeyPressed, since they
    // move the terminal and not the text being typed.
    return input::session_input_view<Message>(
        data.input,
        {.font_family = appearance.terminal_font_family,
         .font_size = appearance.terminal_font_size,
         .style = looks::main_window_look(appearance)->command_input},
        {.wrap = input_message,
         .keys = {{Key::named("PageUp"), sm::PageKeyPressed{sm::PageKey::Up}},
                  {Key::named("PageDown"), sm::PageKeyPressed{sm::PageKey::Down}}}});
}

// Over the terminal, in the window's own colours so that its text reads in every theme.
constexpr double kNoticeAlpha = 0.7;
constexpr double kConsentTextAlpha = 0.35;

// Notice text with an optional button; without a button label the bar holds text alone and offers
// no way to dismiss it here.
Element<Message> notice_bar(const Notice& notice, const tarvex_theme::look::Theme& theme) {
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
            .style(filled(theme.background.scale_alpha(kNoticeAlpha), Color::transparent(), 6));
    // The outer container fills the whole pane, and the stretching space above the bar takes all
    // spare height, which pushes the bar to the bottom while the column centres it.
    return element::container<Message>(
               element::column<Message>(
                   {element::space(element::shrink, element::fill), std::move(bar)})
                   .align_x(element::Alignment::Center))
        .width(element::fill)
        .height(element::fill)
        .padding(20);
}

// Modal card asking about one link action. Both checkboxes show the values held in the consent
// record, and toggling only sends a message, so a tick appears once the update has stored it. The
// same holds for the answer: the prompt stays until the record's pending consent is emptied.
Element<Message> consent_prompt(const LinkConsent& consent, std::string_view separator,
                                const tarvex_theme::look::Theme& theme) {
    const bool is_url = std::holds_alternative<LinkTarget::Url>(consent.action.value);
    std::vector<Element<Message>> lines;
    // The whole text, every command that will be sent on a line of its own; nothing hidden.
    if (is_url) {
        lines.push_back(element::text(with_visible_controls(consent.prompt_text)).size(13));
    } else {
        // Commands are cut with the same separator that applies to sending, so one line here
        // stands for one command; a URL is shown whole because it is never split.
        for (std::string& piece : consent_pieces(consent.prompt_text, separator))
            lines.push_back(element::text(std::move(piece)).size(13));
    }
    // Text taller than 240 scrolls inside its own box, so a long command doesn't stretch the card
    // and push the buttons away.
    auto shown =
        element::container<Message>(
            element::scrollable<Message>(element::column<Message>(std::move(lines)).spacing(2))
                .id("consent-text"))
            .width(element::fill)
            .max_height(240)
            .padding(8)
            .style(
                filled(theme.background.scale_alpha(kConsentTextAlpha), Color::transparent(), 4));
    std::vector<Element<Message>> card{
        element::text(is_url ? "The server wants to open a link in your browser"
                             : "The server wants to send a command as you")
            .size(15),
        std::move(shown)};
    // Host trust is offered only when the consent names a host. The host comes from the link, so
    // its control characters are made visible as well.
    if (consent.host) {
        card.push_back(element::checkbox<Message>("Always allow links to " +
                                                      with_visible_controls(*consent.host),
                                                  consent.trust_host)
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
            .style(filled(theme.panel_background, theme.border, 8));
    // The opaque wrapper keeps presses on the card from reaching the mouse area around the
    // backdrop; without it, a click on the card itself would count as Cancel.
    auto backdrop = element::container<Message>(element::opaque<Message>(std::move(card_box)))
                        .center()
                        .style(filled(Color::rgba(0, 0, 0, 0.55)));
    // A press anywhere outside the card has the same effect as the Cancel button.
    return element::mouse_area<Message>(std::move(backdrop))
        .id("consent-backdrop")
        .on_press(sm::ConsentCancel{});
}

} // namespace

// Line ends are settled first, then the text is cut, and only the finished pieces are made
// visible. Marking characters before the cut could alter the very line ends and separators it
// looks for. With ";" as separator, "look;north\r\nsouth\n" gives "look", "north" and "south"; the
// closing line end adds no empty fourth piece.
std::vector<std::string> consent_pieces(std::string_view command, std::string_view separator) {
    // Held in a local that outlives the loop, so views cut from it stay valid while each piece is
    // copied into its own string.
    const std::string lines = link_command_lines(command);
    std::vector<std::string> pieces;
    // Cut as the runtime cuts what is sent.
    for (const std::string_view piece :
         tarvex_core::session::runtime::automation::split_input_commands(lines, separator))
        pieces.push_back(with_visible_spaces(with_visible_controls(piece)));
    return pieces;
}

widgets::terminal_pane::TerminalLook terminal_look_of(const looks::Appearance& appearance) {
    widgets::terminal_pane::TerminalLook look;
    look.font = element::Font::with_family(appearance.terminal_font_family);
    look.font_size = appearance.terminal_font_size;
    look.line_height = appearance.line_height;
    look.line_length = appearance.line_length;
    look.generation = appearance.generation;
    look.selection = appearance.palette->selection;
    // The divider colour isn't a palette entry: it is derived from the palette through the main
    // window's theme, so it follows theme tweaks too.
    look.divider =
        tarvex_theme::look::window_theme(tarvex_theme::look::WindowRole::Main, *appearance.palette)
            .scrollback_divider;
    // The palette is shared, not copied: span lists built later still read the palette of the
    // generation they are stamped with.
    look.resolve = [palette =
                        appearance.palette](const tarvex_records::terminal_text::Color& color) {
        return terminal_themes::theme_resolve_color(*palette, color);
    };
    return look;
}

Element<Message> session_terminal_view(const SessionRecord& record,
                                       const looks::Appearance& appearance,
                                       SessionTerminal terminal) {
    // The handler for links starts out empty and is filled in below only under a condition,
    // whereas copying works in any state of the session.
    widgets::split_terminal_pane::SplitTerminalPane<Message> pane{
        .buffer = std::move(terminal.buffer),
        .selection = std::move(terminal.selection),
        .look = terminal_look_of(appearance),
        .on_link = {},
        .on_copy = [](std::string text) { return Message(sm::CopyText{std::move(text)}); },
        .pages = terminal.pages};
    // Links only work once there is a runtime to carry them out.
    if (record.runtime_tx) {
        pane.on_link = [](widgets::terminal_pane::TerminalLinkClick click) {
            return Message(sm::LinkClicked{std::move(click)});
        };
    }
    return widgets::split_terminal_pane::split_terminal_pane<Message>(std::move(pane));
}

// Layers are added from the bottom up, each stack wrapping the content built so far, so the order
// of the steps below decides what covers what.
Element<Message> session_content_view(const SessionRecord& record,
                                      const looks::Appearance& appearance) {
    const SessionData& data = record.data;
    // Releasing the mouse over the terminal hands focus to the input line; acting on release and
    // not on press lets a drag over the text run its course first.
    auto body =
        element::mouse_area<Message>(session_terminal_view(record, appearance,
                                                           {.buffer = data.main_buffer,
                                                            .selection = data.main_selection,
                                                            .pages = data.main_pages}))
            .id("session-terminal")
            .on_release(sm::FocusInput{});
    // The widget layer shares a stack with the terminal alone, so script widgets can cover the
    // terminal but not the input line below it.
    Element<Message> main_pane = element::stack<Message>(
        {std::move(body),
         pane_widget_layer(record, tarvex_core::session::runtime::kMainPaneId, LayerPane::Main)});
    Element<Message> content =
        element::column<Message>({std::move(main_pane), input_line(data, appearance)}).spacing(10);
    const tarvex_theme::look::Theme& theme = looks::main_window_look(appearance)->theme;
    if (data.notice) {
        content = element::stack<Message>({std::move(content), notice_bar(*data.notice, theme)});
    }
    // Two levels have to be checked: the holder may be null, and a present holder may be empty.
    // The double dereference below relies on both tests.
    if (data.pending_consent && data.pending_consent->has_value()) {
        // The ";" applies only while the record has no settings. A configured empty separator is
        // passed on as it is, and then line ends alone cut the command.
        const std::string separator = data.settings ? data.settings->command_separator : ";";
        // Added last, so its backdrop covers the terminal, the input line and a notice bar alike.
        content = element::stack<Message>(
            {std::move(content), consent_prompt(**data.pending_consent, separator, theme)});
    }
    return element::container<Message>(std::move(content))
        .width(element::fill)
        .height(element::fill)
        .padding(element::Padding{6, 10, 10, 10});
}

} // namespace tarvex_ui::sessions
