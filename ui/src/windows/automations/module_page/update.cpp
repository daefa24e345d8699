#include "windows/automations/module_page/update.hpp"

#include "script_packages/package_names.hpp"
#include "text/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace tarvex_ui::windows::automations::module_page {
namespace {

ModuleUpdate with_steps(std::vector<WindowStep> steps) {
    return {.task = {}, .steps = std::move(steps)};
}

ModuleUpdate handle(ModulePage*, ModuleRead read, const AutomationsContext& context) {
    if (context.selection != SidebarSelection(selection::Module{read.name})) return {};
    if (!read.text) {
        return with_steps(
            {window_step::SetPage{LoadErrorsPage{std::make_shared<const std::vector<std::string>>(
                std::vector<std::string>{read.error.value_or("")})}}});
    }
    return with_steps({window_step::SetScript{std::move(*read.text)},
                       window_step::SetPage{ModulePage{.module_name = read.name,
                                                       .name_text = {},
                                                       .file_path = read.file,
                                                       .error = std::nullopt,
                                                       .is_new = false}}});
}

ModuleUpdate handle(ModulePage* page, ModuleNameChanged edit, const AutomationsContext&) {
    if (page) page->name_text = std::move(edit.text);
    return {};
}

ModuleUpdate handle(ModulePage* page, CreateModule, const AutomationsContext& context) {
    if (!page || !page->is_new) return {};
    auto name = checked_module_name(page->name_text);
    if (!name) {
        page->error = std::move(name.error());
        return {};
    }
    page->error.reset();
    return with_steps({window_step::StartChange{
        files::change::CreateModule{std::move(*name), context.script.text()}}});
}

ModuleUpdate handle(ModulePage* page, SaveModule, const AutomationsContext& context) {
    if (!page || !page->file_path) return {};
    return with_steps({window_step::StartChange{
        files::change::SaveModule{page->module_name, *page->file_path, context.script.text()}}});
}

} // namespace

std::expected<std::string, std::string> checked_module_name(std::string_view text) {
    const std::string_view name = tarvex_platform::text::trim_white_space(text);
    if (name.empty()) return std::unexpected("Module name cannot be empty");
    if (name.starts_with('/')) return std::unexpected("Module name cannot start with '/'");
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = name.find('/', start);
        const std::string_view segment = name.substr(start, slash - start);
        if (segment.empty()) return std::unexpected("Module path cannot contain empty segments");
        if (segment == "." || segment == "..") {
            return std::unexpected("Module path cannot contain '.' or '..' segments");
        }
        if (auto invalid = tarvex_records::script_packages::validate_file_name(segment)) {
            return std::unexpected(std::move(*invalid));
        }
        if (slash == std::string_view::npos) return std::string(name);
        start = slash + 1;
    }
}

ModuleUpdate open_module(std::string name, const AutomationsContext& context) {
    ModuleUpdate update =
        with_steps({window_step::CloseMenus{}, window_step::Select{selection::Module{name}}});
    const auto found = std::ranges::find(
        context.modules, name, &tarvex_records::automations::ServerModuleFile::relative_path);
    if (found != context.modules.end()) update.task = read_module(std::move(name), found->path);
    return update;
}

ModuleUpdate new_module() {
    return with_steps({window_step::CloseMenus{}, window_step::Select{selection::Nothing{}},
                       window_step::SetScript{std::string(kNewModuleTemplate)},
                       window_step::SetPage{ModulePage{}}});
}

ModuleUpdate module_created(ModulePage* page, const files::change::CreateModule& create,
                            const files::ChangeOutcome& outcome) {
    if (outcome.error) {
        if (page && page->is_new) page->error = outcome.error;
        return {};
    }
    ModuleUpdate update;
    if (page && page->is_new) {
        update.steps = {window_step::ClearUnsaved{.forget_held = false},
                        window_step::Select{selection::Overview{}},
                        window_step::SetPage{OverviewPage{}}};
    }
    update.steps.emplace_back(window_step::Send{Loading{ReloadModules{}}});
    update.steps.emplace_back(
        window_step::ShowStatus{fmt::format("Created module {}.", create.name)});
    update.steps.emplace_back(window_step::ReloadSessions{});
    return update;
}

ModuleUpdate module_saved(ModulePage* page, const files::change::SaveModule& save,
                          const files::ChangeOutcome& outcome) {
    const bool shown = page && page->file_path == save.file;
    if (outcome.error) {
        if (shown) page->error = outcome.error;
        return {};
    }
    ModuleUpdate update;
    if (shown) {
        page->error.reset();
        update.steps.emplace_back(window_step::ClearUnsaved{.forget_held = true});
    }
    update.steps.emplace_back(window_step::ShowStatus{"Saved module."});
    update.steps.emplace_back(window_step::ReloadSessions{});
    return update;
}

ModuleUpdate module_page_update(ModulePage* page, Message message,
                                const AutomationsContext& context) {
    // Every alternative has its `handle` overload: a new message without one does not compile.
    return std::visit(
        [&](auto& alternative) { return handle(page, std::move(alternative), context); }, message);
}

} // namespace tarvex_ui::windows::automations::module_page
