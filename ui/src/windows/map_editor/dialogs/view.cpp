#include "windows/map_editor/dialogs/view.hpp"

#include "blocks/dialog_frame.hpp"
#include "variant/overloaded.hpp"
#include "windows/map_editor/look.hpp"

#include <string>
#include <utility>

namespace tarvex_ui::windows::map_editor::dialogs {
namespace {

namespace element = tarvex_toolkit::element;
using element::Element;

constexpr double kTitleBarHeight = 34;
constexpr double kTitlePadding = 10;
constexpr double kBodyPadding = 14;
constexpr double kTitleTextSize = 14;
constexpr double kNarrowWidth = 380;
constexpr double kScrollingBodyHeight = 360;
constexpr double kLineHeight = 1.3;

element::Text dialog_text(std::string content, double size) {
    return element::text(std::move(content))
        .size(size)
        .line_height(element::LineHeight::relative(kLineHeight));
}

// The body of the servers dialog: a box a server, each change taking effect at once.
Element<Message> server_scopes_body(const ServerScopesDialog& dialog) {
    constexpr double kSpacing = 6;
    constexpr double kQuestionSize = 13;
    constexpr double kNoteSize = 12;
    constexpr double kHintSize = 11;
    constexpr double kBoxSize = 14;
    constexpr double kBoxSpacing = 8;
    const MapEditorLook& look = map_editor_look();
    auto body = element::column<Message>(
                    {dialog_text("Show \u201c" + dialog.name + "\u201d on:", kQuestionSize)})
                    .spacing(kSpacing);
    if (dialog.servers.empty()) {
        body.push(dialog_text("No server entries yet.", kNoteSize).color(look.muted));
    } else {
        for (const std::string& server : dialog.servers) {
            body.push(element::checkbox<Message>(server, dialog.shown_on.contains(server))
                          .id("map-editor-servers-" + server)
                          .text_size(kQuestionSize)
                          .box_size(kBoxSize)
                          .spacing(kBoxSpacing)
                          .style(look.styles.checkbox)
                          .on_toggle([server](bool checked) {
                              return Message(ToggleServer{server, checked});
                          }));
        }
        body.push(
            dialog_text("Unchecked everywhere means \u201cshown on every server\u201d.", kHintSize)
                .color(look.muted));
    }
    body.push(element::row<Message>({element::horizontal_space(),
                                     element::button<Message>(dialog_text("Done", kQuestionSize))
                                         .id("map-editor-dialog-done")
                                         .style(look.styles.primary)
                                         .on_press(CloseDialog{})})
                  .align_y(element::Alignment::Center));
    return body;
}

Element<Message> delete_area_body(const DeleteAreaDialog& dialog) {
    constexpr double kSpacing = 10;
    constexpr double kQuestionSize = 13;
    constexpr double kWarningSize = 12;
    const MapEditorLook& look = map_editor_look();
    return element::column<Message>(
               {dialog_text("Delete \u201c" + dialog.area_name + "\u201d and its " +
                                std::to_string(dialog.room_count) + " rooms?",
                            kQuestionSize),
                dialog_text("This cannot be undone.", kWarningSize).color(look.theme.danger),
                element::row<Message>(
                    {element::horizontal_space(),
                     element::button<Message>(dialog_text("Cancel", kQuestionSize))
                         .id("map-editor-dialog-cancel")
                         .style(look.styles.secondary)
                         .on_press(CloseDialog{}),
                     element::button<Message>(dialog_text("Delete", kQuestionSize))
                         .id("map-editor-dialog-delete")
                         .style(look.styles.primary)
                         .on_press(ConfirmDeleteArea{})})
                    .spacing(8)
                    .align_y(element::Alignment::Center)})
        .spacing(kSpacing);
}

// A body taller than the dialog may be scrolls inside it; the title bar stays.
Element<Message> scrolling(Element<Message> body) {
    return element::container<Message>(element::scrollable<Message>(std::move(body))
                                           .style(map_editor_look().styles.scrollable))
        .max_height(kScrollingBodyHeight);
}

struct Framed {
    std::string title;
    Element<Message> body;
    double width = kNarrowWidth;
};

Framed framed(const MapEditorModal& dialog) {
    using tarvex_platform::variant::Overloaded;
    return std::visit(Overloaded{
                          [](const ServerScopesDialog& servers) {
                              return Framed{"Show on servers",
                                            scrolling(server_scopes_body(servers)), kNarrowWidth};
                          },
                          [](const DeleteAreaDialog& asked) {
                              return Framed{"Delete area", delete_area_body(asked), kNarrowWidth};
                          },
                      },
                      dialog);
}

} // namespace

Element<Message> map_editor_dialog_view(const MapEditorModal& dialog) {
    const MapEditorLook& look = map_editor_look();
    Framed parts = framed(dialog);
    auto title_bar =
        element::container<Message>(
            element::row<Message>({dialog_text(std::move(parts.title), kTitleTextSize)})
                .padding(element::Padding::axes(0, kTitlePadding))
                .height(element::fill)
                .align_y(element::Alignment::Center))
            .width(element::fill)
            .height(element::Length::fixed(kTitleBarHeight))
            .style(look.dialog_title);
    auto body = element::container<Message>(std::move(parts.body))
                    .padding(kBodyPadding)
                    .width(element::fill)
                    .style(look.dialog_body);
    return element::container<Message>(
               element::column<Message>({std::move(title_bar), std::move(body)}))
        .width(element::Length::fixed(parts.width))
        .style(look.dialog_shadow)
        .id("map-editor-dialog");
}

Element<Message> dialog_layer(Element<Message> frame, const MapEditorModal& dialog) {
    auto backdrop =
        blocks::dialog_frame<Message>("map-editor-dialog-backdrop", map_editor_dialog_view(dialog),
                                      CloseDialog{}, map_editor_look().backdrop);
    return element::stack<Message>(
               {std::move(frame), element::opaque<Message>(std::move(backdrop))})
        .into();
}

} // namespace tarvex_ui::windows::map_editor::dialogs
