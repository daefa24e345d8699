#include "windows/automations/folder_page/update.hpp"

#include "record_files/path_pieces.hpp"
#include "script_packages/package_names.hpp"

namespace tarvex_ui::windows::automations::folder_page {
namespace {

// The folder's own switch as `packages.json` records it; a folder it does not record is on.
bool recorded_switch(const folder_tree::PackageTree& tree, std::string_view path) {
    const folder_tree::PackageTree* level = &tree;
    const tarvex_records::server_config::PackageNode* node = nullptr;
    for (std::string_view piece : tarvex_records::record_files::path_pieces(path)) {
        const auto found = level->find(std::string(piece));
        if (found == level->end()) return true;
        node = &found->second;
        level = &node->children;
    }
    return node ? node->enabled : true;
}

std::string prefill(const SidebarSelection& selection) {
    if (const auto* folder = std::get_if<selection::Folder>(&selection)) return folder->path + "/";
    if (const auto* item = std::get_if<selection::Item>(&selection); item && item->folder) {
        return *item->folder + "/";
    }
    return {};
}

// The recorded folder at `path` marked and on show, its switch as recorded.
void show_recorded(std::vector<WindowStep>& steps, const std::string& path,
                   const AutomationsContext& context) {
    steps.emplace_back(window_step::Select{selection::Folder{path}});
    steps.emplace_back(
        window_step::SetPage{FolderPage{.path_text = path,
                                        .opened_path = path,
                                        .error = std::nullopt,
                                        .existing = true,
                                        .enabled = recorded_switch(context.package_tree, path)}});
}

// The open page when it is the one a finished change was made from.
FolderPage* page_showing(FolderPage* page, const std::optional<std::string>& opened) {
    if (!page || page->opened_path != opened) return nullptr;
    return page;
}

PageUpdate changing(files::FileChange change) {
    return {.task = {}, .steps = {window_step::StartChange{std::move(change)}}};
}

PageUpdate handle(FolderPageState&, FolderPage* page, FolderNameChanged edit,
                  const AutomationsContext&) {
    if (page) page->path_text = std::move(edit.text);
    return {};
}

PageUpdate handle(FolderPageState&, FolderPage* page, CreateFolder,
                  const AutomationsContext& context) {
    if (!page) return {};
    auto path = checked_folder_path(page->path_text);
    if (!path) {
        page->error = std::move(path.error());
        return {};
    }
    if (auto blocked = placement_error(context.folder_tree, *path)) {
        page->error = std::move(blocked);
        return {};
    }
    if (!page->existing || !page->opened_path) return changing(files::change::CreateFolder{*path});
    if (*page->opened_path == *path) return {};
    return changing(files::change::RenameFolder{
        .from = *page->opened_path,
        .to = *path,
        .items = folder_tree::items_within(context.folder_tree, *page->opened_path)});
}

PageUpdate handle(FolderPageState& state, FolderPage*, AskDeleteFolder, const AutomationsContext&) {
    state.delete_confirm = true;
    return {};
}

PageUpdate handle(FolderPageState& state, FolderPage*, CancelDeleteFolder,
                  const AutomationsContext&) {
    state.delete_confirm = false;
    return {};
}

PageUpdate handle(FolderPageState& state, FolderPage* page, DeleteFolder removal,
                  const AutomationsContext& context) {
    if (!page || !page->existing || !page->opened_path) return {};
    state.delete_confirm = false;
    return changing(files::change::DeleteFolder{
        .path = *page->opened_path,
        .mode = removal.mode,
        .items = folder_tree::items_within(context.folder_tree, *page->opened_path)});
}

} // namespace

std::expected<std::string, std::string> checked_folder_path(std::string_view text) {
    const std::size_t first = text.find_first_not_of('/');
    if (first == std::string_view::npos) return std::unexpected("Folder name cannot be empty");
    const std::string_view path = text.substr(first, text.find_last_not_of('/') - first + 1);
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::string_view segment = path.substr(start, slash - start);
        if (segment.empty()) {
            return std::unexpected("Folder path cannot contain empty segments");
        }
        if (auto invalid = tarvex_records::script_packages::validate_file_name(segment)) {
            return std::unexpected(std::move(*invalid));
        }
        if (slash == std::string_view::npos) return std::string(path);
        start = slash + 1;
    }
}

PageUpdate open_folder(std::string path, const AutomationsContext& context) {
    PageUpdate update{.task = {}, .steps = {window_step::CloseMenus{}}};
    show_recorded(update.steps, path, context);
    return update;
}

PageUpdate new_folder(const AutomationsContext& context) {
    return {.task = {},
            .steps = {window_step::CloseMenus{},
                      window_step::SetPage{FolderPage{.path_text = prefill(context.selection),
                                                      .opened_path = std::nullopt,
                                                      .error = std::nullopt,
                                                      .existing = false,
                                                      .enabled = true}}}};
}

PageUpdate toggle_folder_enabled(FolderPage& page) {
    if (!page.existing || !page.opened_path) return {};
    page.enabled = !page.enabled;
    return changing(files::change::SetFolderEnabled{*page.opened_path, page.enabled});
}

PageUpdate folder_created(FolderPage* open, const files::change::CreateFolder& create,
                          const files::ChangeOutcome& outcome, const AutomationsContext& context) {
    FolderPage* page = page_showing(open, std::nullopt);
    if (outcome.error) {
        if (page) page->error = outcome.error;
        return {};
    }
    PageUpdate update;
    if (page) show_recorded(update.steps, create.path, context);
    update.steps.emplace_back(window_step::ShowStatus{"Folder created."});
    return update;
}

PageUpdate folder_renamed(FolderPage* open, const files::change::RenameFolder& rename,
                          const files::ChangeOutcome& outcome, const AutomationsContext& context) {
    FolderPage* page = page_showing(open, rename.from);
    if (outcome.error) {
        if (page) page->error = outcome.error;
        return {};
    }
    PageUpdate update;
    if (page) show_recorded(update.steps, rename.to, context);
    update.steps.emplace_back(window_step::ReloadSessions{});
    return update;
}

PageUpdate folder_deleted(FolderPage* open, const files::change::DeleteFolder& removal,
                          const files::ChangeOutcome& outcome) {
    FolderPage* page = page_showing(open, removal.path);
    if (outcome.error) {
        if (page) page->error = outcome.error;
        return {};
    }
    PageUpdate update;
    if (page) {
        update.steps.emplace_back(window_step::Select{selection::Overview{}});
        update.steps.emplace_back(window_step::SetPage{OverviewPage{}});
    }
    update.steps.emplace_back(window_step::ReloadSessions{});
    return update;
}

PageUpdate folder_switched(FolderPage* open, const files::change::SetFolderEnabled& toggle,
                           const files::ChangeOutcome& outcome, const AutomationsContext& context) {
    FolderPage* page = page_showing(open, toggle.path);
    if (outcome.error) {
        if (page) {
            page->error = outcome.error;
            page->enabled = recorded_switch(context.package_tree, toggle.path);
        }
        return {};
    }
    return {.task = {}, .steps = {window_step::ReloadSessions{}}};
}

PageUpdate folder_page_update(FolderPageState& state, FolderPage* page, Message message,
                              const AutomationsContext& context) {
    // Every alternative has its `handle` overload: a new message without one does not compile.
    return std::visit(
        [&](auto& alternative) { return handle(state, page, std::move(alternative), context); },
        message);
}

} // namespace tarvex_ui::windows::automations::folder_page
