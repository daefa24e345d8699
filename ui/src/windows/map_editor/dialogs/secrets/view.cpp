/*
 * Builds the body of the secrets dialog from the dialog's state. secrets_body picks between a
 * loading line, an empty note and the grouped list, and secrets_list fills that list from one
 * table of kinds and headings. Nothing here changes state: a press on a row, on Unmark or on Close
 * becomes a message for the update code.
 */
#include "windows/map_editor/dialogs/secrets/view.hpp"

#include "looks/map_editor_look.hpp"
#include "windows/map_editor/dialogs/parts.hpp"
#include "windows/map_editor/dialogs/secrets/update.hpp"

#include <array>
#include <utility>

namespace tarvex_ui::windows::map_editor::dialogs {

namespace element = tarvex_toolkit::element;
using element::Element;

namespace {

constexpr double kSecretsListHeight = 320;

// The list's groups, in their order.
struct SecretGroup {
    tarvex_cloud::shares::records::SecretEntityKind kind;
    const char* heading;
};
// The order here is the order on screen. secrets_list draws an entity only under a group of its
// own kind, so a new kind needs a line here or its secrets do not appear.
constexpr std::array kSecretGroups{
    SecretGroup{tarvex_cloud::shares::records::SecretEntityKind::Room, "Rooms"},
    SecretGroup{tarvex_cloud::shares::records::SecretEntityKind::Exit, "Exits"},
    SecretGroup{tarvex_cloud::shares::records::SecretEntityKind::Label, "Labels"},
    SecretGroup{tarvex_cloud::shares::records::SecretEntityKind::Shape, "Shapes"},
    SecretGroup{tarvex_cloud::shares::records::SecretEntityKind::RoomProperty, "Room properties"},
    SecretGroup{tarvex_cloud::shares::records::SecretEntityKind::AreaProperty, "Area properties"},
};

// Walks all secrets once per group, which keeps their given order inside a group: Exit A, Room B,
// Exit C come out as Rooms: B, then Exits: A, C.
Element<Message> secrets_list(const std::vector<SecretEntity>& secrets,
                              const tarvex_maps::model::AreaIndex* area,
                              const looks::MapEditorLook& look) {
    auto list = element::column<Message>().spacing(4);
    // Counts on across the groups so that no two rows share an id: in the example above B is 0, A
    // is 1 and C is 2.
    std::size_t row = 0;
    for (const SecretGroup& group : kSecretGroups) {
        bool headed = false;
        for (const SecretEntity& entity : secrets) {
            if (entity.kind != group.kind) continue;
            // The heading waits for the group's first match, so a kind without secrets leaves no
            // bare heading.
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

} // namespace

Element<Message> secrets_body(const SecretsDialog& dialog,
                              const tarvex_maps::model::AreaIndex* area,
                              const looks::MapEditorLook& look) {
    auto body = element::column<Message>().spacing(kBodySpacing);
    push_error(body, dialog.error, look);
    // An unset list means not loaded yet, an empty one that the area has none. The unset test
    // comes first because the next branch dereferences the list.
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

} // namespace tarvex_ui::windows::map_editor::dialogs
