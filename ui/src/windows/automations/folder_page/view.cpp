#include "windows/automations/folder_page/view.hpp"

#include "blocks/card.hpp"
#include "blocks/enabled_switch.hpp"
#include "blocks/page_heading.hpp"
#include "blocks/page_parts.hpp"
#include "blocks/small_text.hpp"
#include "variant/overloaded.hpp"
#include "windows/automations/view_parts.hpp"

#include <fmt/format.h>

namespace tarvex_ui::windows::automations::folder_page {
namespace {

namespace metrics = tarvex_theme::look;
using blocks::StatusKind;

std::string folder_title(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

Element content_rows(const State& state, const std::vector<FolderContentRow>& rows) {
    const blocks::BlockLook& look = state.look->blocks;
    auto column =
        element::column<automations::Message>({blocks::small_text(look, "Contents")}).spacing(4);
    for (const FolderContentRow& row : rows) {
        column.push(
            element::button<automations::Message>(
                element::row<automations::Message>(
                    {blocks::status_dot<automations::Message>(look, row.status),
                     icon(row.glyph, 14), element::text(row.label).size(metrics::kBodyTextSize)})
                    .spacing(8)
                    .align_y(element::Alignment::Center))
                .id("automations-folder-row-" + row.label)
                .width(element::fill)
                .padding(element::Padding::axes(5, 10))
                .style(look.styles.list_row)
                .on_press(row.press));
    }
    return column;
}

Element delete_confirmation(const State& state) {
    const blocks::BlockLook& look = state.look->blocks;
    return blocks::card<automations::Message>(
        look,
        element::row<automations::Message>(
            {element::text("Delete this folder?").size(metrics::kBodyTextSize),
             element::horizontal_space(),
             action_button("Move scripts to parent", "automations-folder-move-to-parent",
                           Folders{DeleteFolder{FolderDeleteMode::MoveToParent}},
                           look.styles.secondary),
             action_button("Delete scripts too", "automations-folder-delete-scripts",
                           Folders{DeleteFolder{FolderDeleteMode::DeleteScripts}},
                           look.styles.secondary),
             action_button("Cancel", "automations-folder-cancel", Folders{CancelDeleteFolder{}},
                           look.styles.secondary)})
            .spacing(10)
            .align_y(element::Alignment::Center),
        blocks::CardTone::Tinted);
}

Element action_row(const State& state, const FolderPage& page) {
    const blocks::BlockLook& look = state.look->blocks;
    auto row = element::row<automations::Message>()
                   .spacing(12)
                   .padding(element::Padding::sides(12, 0, 4, 0))
                   .align_y(element::Alignment::Center);
    if (page.existing) {
        row.push(action_button("Delete", "automations-folder-delete", Folders{AskDeleteFolder{}},
                               look.styles.secondary));
    }
    row.push(element::horizontal_space());
    row.push(action_button("Discard", "automations-folder-discard", Editing{DiscardEdits{}},
                           look.styles.secondary));
    row.push(action_button(page.existing ? "Save" : "Create folder", "automations-folder-save",
                           Folders{CreateFolder{}}, look.styles.primary));
    return row;
}

} // namespace

std::vector<FolderContentRow> folder_contents_rows(const State& state, std::string_view path) {
    std::vector<FolderContentRow> rows;
    const FolderTree* folder = folder_tree::find_folder(state.folder_tree, path);
    if (!folder) return rows;
    for (const auto& [name, node] : *folder) {
        if (folder_tree::is_folder(node)) {
            const std::string full = fmt::format("{}/{}", path, name);
            rows.push_back({name, kFolderGlyph, node.facts.status, Navigate{SelectFolder{full}}});
            continue;
        }
        rows.push_back({name, kind_glyph(*folder_tree::kind_of(node)), node.facts.status,
                        Navigate{SelectItem{name, folder_tree::item_folder(node)}}});
    }
    return rows;
}

Element folder_view(const State& state, const FolderPage& page) {
    const blocks::BlockLook& look = state.look->blocks;
    const std::vector<FolderContentRow> rows = page.opened_path
                                                   ? folder_contents_rows(state, *page.opened_path)
                                                   : std::vector<FolderContentRow>{};
    blocks::PageHeading<automations::Message> heading{.status = StatusKind::Ok,
                                                      .title = "New folder",
                                                      .caption = std::string("Folder"),
                                                      .trailing = std::nullopt,
                                                      .action = std::nullopt};
    if (page.existing) {
        heading.status = page.enabled ? StatusKind::Ok : StatusKind::Inactive;
        heading.title = page.opened_path ? folder_title(*page.opened_path) : "Folder";
        heading.caption = fmt::format("Folder \u00b7 {} items", rows.size());
        heading.trailing = blocks::enabled_switch<automations::Message>(
            look, page.enabled, blocks::SwitchLock::Unlocked,
            automations::Message(Editing{ToggleEnabled{}}), "automations-folder-enabled");
    }
    auto column = element::column<automations::Message>(
                      {blocks::page_heading<automations::Message>(look, std::move(heading))})
                      .spacing(metrics::kBlockSpacing);
    if (page.error) column.push(blocks::error_banner<automations::Message>(look, *page.error));
    column.push(blocks::labeled_field_row<automations::Message>(
        look, "Path",
        element::text_input<automations::Message>("e.g. combat/healing", page.path_text)
            .id("automations-folder-path")
            .size(14)
            .padding(5)
            .on_input([](std::string text) {
                return automations::Message(Folders{FolderNameChanged{std::move(text)}});
            })));
    column.push(body_text(page.existing && !page.enabled
                              ? "Disabled \u2014 scripts in this folder won't run. Use \"/\" to "
                                "nest folders."
                              : "Use \"/\" to nest folders. Move a script into a folder from its "
                                "Folder field in the editor (or the command palette).",
                          look.muted, 12));
    if (!rows.empty()) column.push(content_rows(state, rows));
    column.push(state.folders.delete_confirm ? delete_confirmation(state)
                                             : action_row(state, page));
    return blocks::page_container(column);
}

} // namespace tarvex_ui::windows::automations::folder_page
