#include "windows/automations/module_page/update.hpp"

#include "script_packages/package_names.hpp"
#include "text/utf8.hpp"
#include "windows/automations/tasks.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace tarvex_ui::windows::automations::module_page {
namespace {

namespace task = tarvex_toolkit::task;

ModulePage* open_page(State& state) { return std::get_if<ModulePage>(&state.page); }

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

Update handle(State& state, SelectModule open) {
    reset_editor_state(state);
    state.selection = selection::Module{open.name};
    const auto found = std::ranges::find(
        state.modules, open.name, &tarvex_records::automations::ServerModuleFile::relative_path);
    if (found == state.modules.end()) return {};
    return {.task = tasks::read_module(open.name, found->path), .request = std::nullopt};
}

Update handle(State& state, ModuleRead read) {
    if (state.selection != SidebarSelection(selection::Module{read.name})) return {};
    if (!read.text) {
        state.page = LoadErrorsPage{std::make_shared<const std::vector<std::string>>(
            std::vector<std::string>{read.error.value_or("")})};
        return {};
    }
    state.script_content = tarvex_toolkit::editor::Content(*read.text);
    state.page = ModulePage{.module_name = read.name,
                            .name_text = {},
                            .file_path = read.file,
                            .error = std::nullopt,
                            .is_new = false};
    return {};
}

Update handle(State& state, NewModule) {
    reset_editor_state(state);
    state.selection = selection::Nothing{};
    state.script_content = tarvex_toolkit::editor::Content(kNewModuleTemplate);
    state.page = ModulePage{};
    return {};
}

Update handle(State& state, ModuleNameChanged edit) {
    if (ModulePage* page = open_page(state)) page->name_text = std::move(edit.text);
    return {};
}

Update handle(State& state, CreateModule) {
    ModulePage* page = open_page(state);
    if (!page || !page->is_new) return {};
    auto name = checked_module_name(page->name_text);
    if (!name) {
        page->error = std::move(name.error());
        return {};
    }
    page->error.reset();
    return {.task = start_change(
                state, files::change::CreateModule{std::move(*name), state.script_content.text()}),
            .request = std::nullopt};
}

Update handle(State& state, SaveModule) {
    ModulePage* page = open_page(state);
    if (!page || !page->file_path) return {};
    return {.task =
                start_change(state, files::change::SaveModule{page->module_name, *page->file_path,
                                                              state.script_content.text()}),
            .request = std::nullopt};
}

Update module_created(State& state, const files::change::CreateModule& create,
                      const files::ChangeOutcome& outcome) {
    ModulePage* page = open_page(state);
    if (outcome.error) {
        if (page && page->is_new) page->error = outcome.error;
        return {};
    }
    if (page && page->is_new) {
        state.unsaved_changes = false;
        state.selection = selection::Overview{};
        state.page = OverviewPage{};
    }
    Task reload = task::done(automations::Message(Loading{ReloadModules{}}));
    reload.append(show_status(state, fmt::format("Created module {}.", create.name)));
    return reloading_sessions(state, std::move(reload));
}

Update module_saved(State& state, const files::change::SaveModule& save,
                    const files::ChangeOutcome& outcome) {
    ModulePage* page = open_page(state);
    const bool shown = page && page->file_path == save.file;
    if (outcome.error) {
        if (shown) page->error = outcome.error;
        return {};
    }
    if (shown) {
        page->error.reset();
        state.unsaved_changes = false;
        state.pending_navigation.reset();
    }
    return reloading_sessions(state, show_status(state, "Saved module."));
}

Update module_page_update(State& state, Message message) {
    return std::visit([&state](auto& alternative) { return handle(state, std::move(alternative)); },
                      message);
}

} // namespace tarvex_ui::windows::automations::module_page
