#include "windows/map_editor/dialogs/view.hpp"

#include "blocks/dialog_frame.hpp"
#include "looks/map_editor_look.hpp"
#include "text/utf8.hpp"
#include "uuid/uuid.hpp"
#include "variant/overloaded.hpp"
#include "windows/map_editor/dialogs/area_share_view.hpp"
#include "windows/map_editor/dialogs/parts.hpp"
#include "windows/map_editor/dialogs/secrets.hpp"
#include "windows/map_editor/dialogs/sharing_view.hpp"

#include <array>
#include <string>
#include <utility>
#include <vector>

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
constexpr double kWideWidth = 600;
constexpr double kTransferWidth = 460;
constexpr double kQuestionSize = 13;
constexpr double kNoteSize = 12;
constexpr double kHintSize = 11;
constexpr double kInputSize = 14;
constexpr double kBodySpacing = 10;
constexpr double kSecretsListHeight = 320;

bool has_name(const std::string& name) {
    return !tarvex_platform::text::trim_white_space(name).empty();
}

// The one-line input of a naming dialog: every edit and Enter go to the update.
template <typename Changed>
Element<Message> name_input(std::string placeholder, const std::string& name, std::string id,
                            Message submit, const looks::MapEditorLook& look) {
    return element::text_input<Message>(std::move(placeholder), name)
        .id(std::move(id))
        .size(kInputSize)
        .padding(5)
        .style(look.styles.text_input)
        .on_input([](std::string text) { return Message(Changed{std::move(text)}); })
        .on_submit(std::move(submit));
}

void push_error(element::Column<Message>& body, const std::optional<std::string>& error,
                const looks::MapEditorLook& look) {
    if (error) body.push(danger_text(*error, kNoteSize, look));
}

Element<Message> new_area_body(const NewAreaDialog& dialog, const looks::MapEditorLook& look) {
    auto body = element::column<Message>({dialog_text("Name the new area", kQuestionSize),
                                          name_input<area_list::NewAreaNameChanged>(
                                              "area name", dialog.name, "map-editor-new-area-name",
                                              area_list::CreateArea{}, look)})
                    .spacing(kBodySpacing);
    push_error(body, dialog.error, look);
    body.push(footer_row(
        {cancel_button(look),
         dialog_button(look, "Create", "map-editor-dialog-create", ButtonKind::Primary,
                       has_name(dialog.name) ? std::optional<Message>(area_list::CreateArea{})
                                             : std::nullopt)}));
    return body;
}

Element<Message> new_folder_body(const NewFolderDialog& dialog, const looks::MapEditorLook& look) {
    auto body =
        element::column<Message>({dialog_text("Name the new folder", kQuestionSize),
                                  name_input<area_list::NewAtlasNameChanged>(
                                      "folder name", dialog.name, "map-editor-new-folder-name",
                                      area_list::CreateAtlas{}, look)})
            .spacing(kBodySpacing);
    if (dialog.cloud_available) {
        const std::optional<bool> chosen = dialog.save_local;
        const auto place = [&](std::string label, bool local, std::string id) {
            return element::radio<Message>(
                       std::move(label), local, chosen,
                       [](bool value) { return Message(area_list::SetNewAtlasLocal{value}); })
                .id(std::move(id))
                .size(14)
                .spacing(8)
                .text_size(kQuestionSize)
                .style(look.styles.radio);
        };
        body.push(element::column<Message>({muted_text("Save in", kHintSize, look),
                                            place("Cloud \u2014 synced across devices, shareable",
                                                  false, "map-editor-new-folder-cloud"),
                                            place("On this device \u2014 local only, never synced",
                                                  true, "map-editor-new-folder-local")})
                      .spacing(4));
    } else {
        body.push(muted_text("Saved on this device. Sign in to create cloud folders that sync "
                             "across devices and can be shared.",
                             kHintSize, look));
    }
    push_error(body, dialog.error, look);
    body.push(footer_row(
        {cancel_button(look),
         dialog_button(look, "Create", "map-editor-dialog-create", ButtonKind::Primary,
                       has_name(dialog.name) ? std::optional<Message>(area_list::CreateAtlas{})
                                             : std::nullopt)}));
    return body;
}

Element<Message> delete_folder_body(const DeleteFolderDialog& dialog,
                                    const looks::MapEditorLook& look) {
    std::string consequence = "This folder is empty.";
    if (dialog.map_count == 1) {
        consequence = "Its 1 map will move to Loose maps.";
    } else if (dialog.map_count > 1) {
        consequence = "Its " + std::to_string(dialog.map_count) + " maps will move to Loose maps.";
    }
    return element::column<Message>(
               {dialog_text("Delete folder \u201c" + dialog.folder_name + "\u201d?", kQuestionSize),
                muted_text(std::move(consequence), kNoteSize, look),
                footer_row({cancel_button(look),
                            dialog_button(look, "Delete folder", "map-editor-dialog-delete",
                                          ButtonKind::Primary, area_list::ConfirmDeleteAtlas{})})})
        .spacing(kBodySpacing);
}

// One folder a map may move into; the one it is in is marked and cannot be chosen.
Element<Message> folder_choice_button(std::string label, bool current, std::string id,
                                      Message press, const looks::MapEditorLook& look) {
    auto row =
        element::row<Message>(
            {dialog_text(std::move(label), kQuestionSize), element::horizontal_space(),
             current ? muted_text("\u2713", kQuestionSize, look) : dialog_text("", kQuestionSize)})
            .align_y(element::Alignment::Center)
            .width(element::fill);
    return element::button<Message>(std::move(row))
        .id(std::move(id))
        .width(element::fill)
        .style(current ? look.styles.selected : look.styles.list_row)
        .on_press_maybe(current ? std::nullopt : std::optional<Message>(std::move(press)));
}

Element<Message> move_body(const MoveToFolderDialog& dialog, const looks::MapEditorLook& look) {
    auto body =
        element::column<Message>(
            {dialog_text("Move \u201c" + dialog.area_name + "\u201d to:", kQuestionSize),
             folder_choice_button("Loose maps", !dialog.current_folder, "map-editor-move-loose",
                                  area_list::MoveArea{std::nullopt, dialog.area_id}, look)})
            .spacing(6);
    for (const auto& [id, name] : dialog.folders) {
        body.push(folder_choice_button(name, dialog.current_folder == id,
                                       "map-editor-move-" + tarvex_platform::uuid::format_uuid(id),
                                       area_list::MoveArea{id, dialog.area_id}, look));
    }
    body.push(footer_row({cancel_button(look)}, 0));
    return body;
}

// The body of the servers dialog: a box a server, each change taking effect at once.
Element<Message> server_scopes_body(const ServerScopesDialog& dialog,
                                    const looks::MapEditorLook& look) {
    constexpr double kSpacing = 6;
    constexpr double kBoxSize = 14;
    constexpr double kBoxSpacing = 8;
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
                              return Message(servers::ToggleServer{server, checked});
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

Element<Message> delete_area_body(const DeleteAreaDialog& dialog,
                                  const looks::MapEditorLook& look) {
    return element::column<Message>(
               {dialog_text("Delete \u201c" + dialog.area_name + "\u201d and its " +
                                std::to_string(dialog.room_count) + " rooms?",
                            kQuestionSize),
                danger_text("This cannot be undone.", kNoteSize, look),
                footer_row({cancel_button(look),
                            dialog_button(look, "Delete", "map-editor-dialog-delete",
                                          ButtonKind::Primary, area_list::ConfirmDeleteArea{})},
                           8)})
        .spacing(kBodySpacing);
}

Element<Message> copy_body(const CopyMapDialog& dialog, const looks::MapEditorLook& look) {
    auto body =
        element::column<Message>(
            {dialog_text(dialog.duplicate
                             ? "Makes a second copy of \u201c" + dialog.source_name +
                                   "\u201d that you own \u2014 useful for sharing a version "
                                   "with some secrets unmarked."
                             : "Creates your own editable copy of \u201c" + dialog.source_name +
                                   "\u201d exactly as you currently see it. Anything not shared "
                                   "with you is not copied.",
                         kNoteSize),
             name_input<CopyNameChanged>("name for your copy", dialog.name, "map-editor-copy-name",
                                         CopySubmit{}, look)})
            .spacing(kBodySpacing);
    if (dialog.duplicate) {
        body.push(muted_text("The duplicate starts inactive \u2014 it won't be used to find your "
                             "location, so it won't compete with this map. Activate it any time "
                             "from the area list.",
                             kHintSize, look));
    }
    push_error(body, dialog.error, look);
    if (dialog.notice) body.push(success_text(*dialog.notice, kNoteSize, look));
    if (!dialog.duplicate && dialog.atlas) {
        body.push(
            element::column<Message>(
                {element::horizontal_rule(1).style(look.styles.rule),
                 muted_text("This map belongs to an atlas you can see. You can fork the "
                            "whole atlas instead \u2014 every member you're allowed to "
                            "copy comes along, with links between them re-pointed at your "
                            "copies.",
                            kHintSize, look),
                 dialog_button(
                     look, "Copy whole atlas\u2026", "map-editor-copy-atlas", ButtonKind::Secondary,
                     dialog.busy ? std::nullopt : std::optional<Message>(CopyWholeAtlas{}),
                     kNoteSize)})
                .spacing(6));
    }
    const bool can_copy = !dialog.busy && has_name(dialog.name);
    body.push(footer_row(
        {cancel_button(look),
         dialog_button(look, dialog.busy ? "Copying\u2026" : "Copy", "map-editor-dialog-copy",
                       ButtonKind::Primary,
                       can_copy ? std::optional<Message>(CopySubmit{}) : std::nullopt)}));
    return body;
}

// The list's groups, in their order.
struct SecretGroup {
    tarvex_cloud::shares::records::SecretEntityKind kind;
    const char* heading;
};
constexpr std::array kSecretGroups{
    SecretGroup{tarvex_cloud::shares::records::SecretEntityKind::Room, "Rooms"},
    SecretGroup{tarvex_cloud::shares::records::SecretEntityKind::Exit, "Exits"},
    SecretGroup{tarvex_cloud::shares::records::SecretEntityKind::Label, "Labels"},
    SecretGroup{tarvex_cloud::shares::records::SecretEntityKind::Shape, "Shapes"},
    SecretGroup{tarvex_cloud::shares::records::SecretEntityKind::RoomProperty, "Room properties"},
    SecretGroup{tarvex_cloud::shares::records::SecretEntityKind::AreaProperty, "Area properties"},
};

Element<Message> secrets_list(const std::vector<SecretEntity>& secrets,
                              const tarvex_maps::model::AreaIndex* area,
                              const looks::MapEditorLook& look) {
    auto list = element::column<Message>().spacing(4);
    std::size_t row = 0;
    for (const SecretGroup& group : kSecretGroups) {
        bool headed = false;
        for (const SecretEntity& entity : secrets) {
            if (entity.kind != group.kind) continue;
            if (!headed) list.push(muted_text(group.heading, kHintSize, look));
            headed = true;
            const std::string id = std::to_string(row++);
            list.push(element::row<Message>(
                          {element::button<Message>(
                               dialog_text(secret_entity_description(entity, area), kQuestionSize))
                               .id("map-editor-secret-" + id)
                               .width(element::fill)
                               .style(look.styles.list_row)
                               .on_press(secrets::RevealSecret{entity}),
                           dialog_button(look, "Unmark", "map-editor-secret-unmark-" + id,
                                         ButtonKind::Secondary, secrets::UnmarkSecret{entity},
                                         kNoteSize)})
                          .spacing(8)
                          .align_y(element::Alignment::Center));
        }
    }
    return element::container<Message>(element::scrollable<Message>(list.width(element::fill))
                                           .style(look.styles.scrollable))
        .max_height(kSecretsListHeight);
}

Element<Message> secrets_body(const SecretsDialog& dialog,
                              const tarvex_maps::model::AreaIndex* area,
                              const looks::MapEditorLook& look) {
    auto body = element::column<Message>().spacing(kBodySpacing);
    push_error(body, dialog.error, look);
    if (!dialog.secrets) {
        body.push(dialog_text("Loading\u2026", kQuestionSize));
    } else if (dialog.secrets->empty()) {
        body.push(dialog_text("No secrets in this area.", kQuestionSize));
    } else {
        body.push(secrets_list(*dialog.secrets, area, look));
    }
    body.push(footer_row({dialog_button(look, "Close", "map-editor-dialog-close",
                                        ButtonKind::Secondary, CloseDialog{})}));
    return body;
}

// A body taller than the dialog may be scrolls inside it; the title bar stays.
Element<Message> scrolling(Element<Message> body, const looks::MapEditorLook& look) {
    return element::container<Message>(
               element::scrollable<Message>(std::move(body)).style(look.styles.scrollable))
        .max_height(kScrollingBodyHeight);
}

struct Framed {
    std::string title;
    Element<Message> body;
    double width = kNarrowWidth;
};

Framed framed(const MapEditorModal& dialog, const tarvex_maps::model::SharedSnapshot& snapshot,
              const looks::MapEditorLook& look) {
    using tarvex_platform::variant::Overloaded;
    return std::visit(
        Overloaded{
            [&](const ServerScopesDialog& servers) {
                return Framed{"Show on servers", scrolling(server_scopes_body(servers, look), look),
                              kNarrowWidth};
            },
            [&](const DeleteAreaDialog& asked) {
                return Framed{"Delete area", delete_area_body(asked, look), kNarrowWidth};
            },
            [&](const NewAreaDialog& naming) {
                return Framed{"New area", new_area_body(naming, look), kNarrowWidth};
            },
            [&](const NewFolderDialog& naming) {
                return Framed{"New folder", new_folder_body(naming, look), kNarrowWidth};
            },
            [&](const DeleteFolderDialog& asked) {
                return Framed{"Delete folder", delete_folder_body(asked, look), kNarrowWidth};
            },
            [&](const MoveToFolderDialog& move) {
                return Framed{"Move to folder", scrolling(move_body(move, look), look),
                              kNarrowWidth};
            },
            [&](const TransferDialog& transfer) {
                return Framed{"Transfer \u201c" + transfer.target.name + "\u201d",
                              transfer_body(transfer, look), kTransferWidth};
            },
            [&](const FolderShareDialog& share) {
                return Framed{"Share folder \u201c" + share.folder_name + "\u201d",
                              folder_share_body(share, look), kWideWidth};
            },
            [&](const AreaShareDialog& share) {
                return Framed{"Share \u201c" + share.area_name + "\u201d",
                              area_share_body(share, look), kWideWidth};
            },
            [&](const CopyMapDialog& copy) {
                return Framed{copy.duplicate ? "Duplicate map" : "Copy to my maps",
                              copy_body(copy, look), kNarrowWidth};
            },
            [&](const SecretsDialog& secrets) {
                const tarvex_maps::model::AreaIndex* area = nullptr;
                if (snapshot) {
                    if (const auto* found = snapshot->areas.get(secrets.area_id)) {
                        area = found->get();
                    }
                }
                return Framed{"Secrets in this area", secrets_body(secrets, area, look),
                              kNarrowWidth};
            },
        },
        dialog);
}

} // namespace

Element<Message> map_editor_dialog_view(const MapEditorModal& dialog,
                                        const looks::MapEditorLook& look,
                                        const tarvex_maps::model::SharedSnapshot& snapshot) {
    Framed parts = framed(dialog, snapshot, look);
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

Element<Message> dialog_layer(Element<Message> frame, const MapEditorModal& dialog,
                              const looks::MapEditorLook& look,
                              const tarvex_maps::model::SharedSnapshot& snapshot) {
    auto backdrop = blocks::dialog_frame<Message>("map-editor-dialog-backdrop",
                                                  map_editor_dialog_view(dialog, look, snapshot),
                                                  CloseDialog{}, look.backdrop);
    return element::stack<Message>(
               {std::move(frame), element::opaque<Message>(std::move(backdrop))})
        .into();
}

} // namespace tarvex_ui::windows::map_editor::dialogs
