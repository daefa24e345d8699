#include "windows/automations/module_page/view.hpp"

#include "blocks/page_heading.hpp"
#include "blocks/page_parts.hpp"
#include "blocks/small_text.hpp"
#include "windows/automations/view_parts.hpp"

#include <filesystem>

namespace tarvex_ui::windows::automations::module_page {
namespace {

namespace metrics = tarvex_theme::look;

constexpr double kSourceHeight = 360;

} // namespace

std::string module_syntax(const ModulePage& page) {
    const std::filesystem::path path =
        page.file_path ? *page.file_path
                       : std::filesystem::path(page.is_new ? page.name_text : page.module_name);
    const std::string extension = path.extension().string();
    if (extension.size() <= 1) return "ts";
    return extension.substr(1);
}

Element module_view(const State& state, const ModulePage& page) {
    const blocks::BlockLook& look = state.look->blocks;
    auto column =
        element::column<automations::Message>(
            {blocks::page_heading<automations::Message>(
                look, {.status = blocks::StatusKind::Ok,
                       .title = page.is_new ? "New module" : page.module_name,
                       .caption = std::string("Local modules are loaded similar to packages, "
                                              "but run with full privileges and no sandbox"),
                       .trailing = std::nullopt,
                       .action = std::nullopt})})
            .spacing(metrics::kBlockSpacing);
    if (page.error) column.push(blocks::error_banner<automations::Message>(look, *page.error));
    if (page.is_new) {
        column.push(blocks::labeled_field_row<automations::Message>(
            look, "Name",
            element::text_input<automations::Message>("e.g. lib/util.ts", page.name_text)
                .id("automations-module-name")
                .size(14)
                .padding(5)
                .on_input([](std::string text) {
                    return automations::Message(Modules{ModuleNameChanged{std::move(text)}});
                })));
    }
    column.push(
        element::column<automations::Message>(
            {blocks::small_text(look, "Source"),
             element::container<automations::Message>(
                 element::text_editor<automations::Message>(state.script_content)
                     .id("automations-module-source")
                     .font(element::Font::with_family(std::string(metrics::kMonoFontFamily)))
                     .height(element::fixed(kSourceHeight))
                     .padding(5)
                     .highlight(module_syntax(page))
                     .style(look.styles.text_editor)
                     .scrollbar_style(look.styles.scrollable)
                     .on_action([](tarvex_toolkit::editor::Action action) {
                         return automations::Message(Editing{EditorAction{std::move(action)}});
                     }))
                 .width(element::fill)
                 .style(look.card)})
            .spacing(6));
    column.push(element::row<automations::Message>(
                    {element::horizontal_space(),
                     action_button("Discard", "automations-module-discard", Editing{DiscardEdits{}},
                                   look.styles.secondary),
                     page.is_new ? action_button("Create module", "automations-module-save",
                                                 Modules{CreateModule{}}, look.styles.primary)
                                 : action_button("Save", "automations-module-save",
                                                 Modules{SaveModule{}}, look.styles.primary)})
                    .spacing(12)
                    .padding(element::Padding::sides(12, 0, 4, 0))
                    .align_y(element::Alignment::Center));
    return blocks::page_container(column);
}

} // namespace tarvex_ui::windows::automations::module_page
