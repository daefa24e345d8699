#include "windows/map_editor/dialogs/sharing/view.hpp"

#include "looks/map_editor_look.hpp"
#include "uuid/uuid.hpp"
#include "windows/map_editor/dialogs/sharing/update.hpp"

#include <utility>

namespace tarvex_ui::windows::map_editor::dialogs {
namespace {

namespace element = tarvex_toolkit::element;
using element::Element;

constexpr double kShareSectionSpacing = 12;
constexpr double kShareBodyHeight = 540;
constexpr double kCountLabelWidth = 120;

} // namespace

std::string user_id_text(const UserId& id) { return tarvex_platform::uuid::format_uuid(id); }

components::share_picker::PickerLook picker_look(const looks::MapEditorLook& look) {
    return {.styles = look.styles, .theme = look.theme, .muted = look.muted};
}

Element<Message> share_checkbox(const looks::MapEditorLook& look, std::string label, bool checked,
                                std::string id, std::function<Message(bool)> on_toggle,
                                double text_size) {
    auto box = element::checkbox<Message>(std::move(label), checked)
                   .id(std::move(id))
                   .text_size(text_size)
                   .box_size(14)
                   .spacing(8)
                   .style(look.styles.checkbox);
    if (on_toggle) box.on_toggle(std::move(on_toggle));
    return box;
}

Element<Message>
recipient_picker_section(const components::share_picker::Recipients& recipients,
                         std::function<Message(components::share_picker::PickerMessage)> wrap,
                         const looks::MapEditorLook& look) {
    return components::share_picker::recipient_checklist<Message>(
        picker_look(look), recipients,
        {.filter = "map-editor-share-filter", .friend_prefix = "map-editor-share-recipient-"},
        std::move(wrap));
}

Element<Message> server_disclosure_section(const std::vector<ServerDisclosure>& servers,
                                           std::function<Message(std::string, bool)> toggled,
                                           const looks::MapEditorLook& look) {
    auto section = element::column<Message>(
                       {muted_text("Disclose servers", kShareHint, look),
                        muted_text("Recipients see these server names so their client can place "
                                   "the maps on the matching game automatically. Uncheck any "
                                   "you'd rather not reveal (a localhost or staging host, say).",
                                   kShareHint, look)})
                       .spacing(4);
    for (const ServerDisclosure& server : servers) {
        section.push(share_checkbox(
            look, server.name, server.disclosed, "map-editor-share-server-" + server.name,
            [host = server.name, toggled](bool ticked) { return toggled(host, ticked); }));
    }
    return section;
}

Element<Message> share_dialog_footer(bool sharing, std::size_t selected, Message share,
                                     const looks::MapEditorLook& look) {
    const bool can_share = !sharing && selected > 0;
    return footer_row(
        {dialog_button(look, "Close", "map-editor-share-close", ButtonKind::Secondary,
                       CloseDialog{}),
         dialog_button(look, sharing ? "Sharing\u2026" : "Share", "map-editor-share-share",
                       ButtonKind::Primary,
                       can_share ? std::optional<Message>(std::move(share)) : std::nullopt)});
}

Element<Message> share_dialog_body(std::vector<Element<Message>> sections, Element<Message> footer,
                                   const looks::MapEditorLook& look) {
    auto content = element::column<Message>(std::move(sections)).spacing(kShareSectionSpacing);
    return element::column<Message>(
               {scrolled(content.width(element::fill), kShareBodyHeight, look), std::move(footer)})
        .spacing(kShareSectionSpacing);
}

Element<Message> count_row(std::string label, std::uint64_t count,
                           const looks::MapEditorLook& look) {
    return element::row<Message>(
        {element::container<Message>(muted_text(std::move(label), kShareNote, look))
             .width(element::Length::fixed(kCountLabelWidth)),
         dialog_text(std::to_string(count), kShareNote)});
}

std::string rights_words(std::initializer_list<std::pair<bool, std::string_view>> words) {
    std::string text;
    for (const auto& [given, word] : words) {
        if (!given) continue;
        if (!text.empty()) text += " \u00b7 ";
        text += word;
    }
    return text.empty() ? "view" : text;
}

std::string grant_flags_text(const tarvex_cloud::shares::records::ShareGrant& grant) {
    return rights_words({{grant.can_edit, "edit"},
                         {grant.can_reshare, "re-share"},
                         {grant.can_copy, "copy"},
                         {grant.include_secrets, "secrets"},
                         {grant.can_admin, "admin"}});
}

Element<Message> under_row_block(std::vector<Element<Message>> children) {
    return element::container<Message>(element::column<Message>(std::move(children))
                                           .spacing(6)
                                           .padding(element::Padding::axes(4, 0)))
        .padding(element::Padding::axes(0, 16));
}

Element<Message> revoke_buttons(bool revoking, Message cancel, Message confirm,
                                const looks::MapEditorLook& look) {
    return footer_row(
        {dialog_button(look, "Cancel", "map-editor-share-revoke-cancel", ButtonKind::Secondary,
                       std::move(cancel), kShareHint),
         dialog_button(look, revoking ? "Revoking\u2026" : "Revoke",
                       "map-editor-share-revoke-confirm", ButtonKind::Primary,
                       revoking ? std::nullopt : std::optional<Message>(std::move(confirm)),
                       kShareHint)},
        8);
}

Element<Message> access_section(const std::optional<std::string>& notice, Element<Message> list,
                                const looks::MapEditorLook& look) {
    auto block = element::column<Message>({dialog_text("Who has access", kShareText)}).spacing(6);
    if (notice) block.push(danger_text(*notice, kShareNote, look));
    block.push(std::move(list));
    return block;
}

} // namespace tarvex_ui::windows::map_editor::dialogs
