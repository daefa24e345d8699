#include "windows/automations/folder_page/update.hpp"

#include "record_files/path_pieces.hpp"
#include "script_packages/package_names.hpp"

namespace tarvex_ui::windows::automations::folder_page {
namespace {

FolderPage* open_page(State& state) { return std::get_if<FolderPage>(&state.page); }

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

void show_recorded(State& state, const std::string& path, bool enabled) {
    state.selection = selection::Folder{path};
    state.page = FolderPage{.path_text = path,
                            .opened_path = path,
                            .error = std::nullopt,
                            .existing = true,
                            .enabled = enabled};
}

// The open page when it is the one a finished change was made from.
FolderPage* page_showing(State& state, const std::optional<std::string>& opened) {
    FolderPage* page = open_page(state);
    if (!page || page->opened_path != opened) return nullptr;
    return page;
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

Update handle(State& state, SelectFolder open) {
    reset_editor_state(state);
    const bool enabled = recorded_switch(state.package_tree, open.path);
    show_recorded(state, open.path, enabled);
    return {};
}

Update handle(State& state, NewFolder) {
    std::string path = prefill(state.selection);
    reset_editor_state(state);
    state.page = FolderPage{.path_text = std::move(path),
                            .opened_path = std::nullopt,
                            .error = std::nullopt,
                            .existing = false,
                            .enabled = true};
    return {};
}

Update handle(State& state, FolderNameChanged edit) {
    if (FolderPage* page = open_page(state)) page->path_text = std::move(edit.text);
    return {};
}

Update handle(State& state, CreateFolder) {
    FolderPage* page = open_page(state);
    if (!page) return {};
    auto path = checked_folder_path(page->path_text);
    if (!path) {
        page->error = std::move(path.error());
        return {};
    }
    if (auto blocked = placement_error(state.folder_tree, *path)) {
        page->error = std::move(blocked);
        return {};
    }
    if (!page->existing || !page->opened_path) {
        return {.task = start_change(state, files::change::CreateFolder{*path}),
                .request = std::nullopt};
    }
    if (*page->opened_path == *path) return {};
    files::change::RenameFolder rename{
        .from = *page->opened_path,
        .to = *path,
        .items = folder_tree::items_within(state.folder_tree, *page->opened_path)};
    return {.task = start_change(state, std::move(rename)), .request = std::nullopt};
}

Update handle(State& state, AskDeleteFolder) {
    state.folder_delete_confirm = true;
    return {};
}

Update handle(State& state, CancelDeleteFolder) {
    state.folder_delete_confirm = false;
    return {};
}

Update handle(State& state, DeleteFolder removal) {
    FolderPage* page = open_page(state);
    if (!page || !page->existing || !page->opened_path) return {};
    state.folder_delete_confirm = false;
    files::change::DeleteFolder change{
        .path = *page->opened_path,
        .mode = removal.mode,
        .items = folder_tree::items_within(state.folder_tree, *page->opened_path)};
    return {.task = start_change(state, std::move(change)), .request = std::nullopt};
}

Update toggle_folder_enabled(State& state, FolderPage& page) {
    if (!page.existing || !page.opened_path) return {};
    page.enabled = !page.enabled;
    return {.task = start_change(state,
                                 files::change::SetFolderEnabled{*page.opened_path, page.enabled}),
            .request = std::nullopt};
}

Update folder_created(State& state, const files::change::CreateFolder& create,
                      const files::ChangeOutcome& outcome) {
    FolderPage* page = page_showing(state, std::nullopt);
    if (outcome.error) {
        if (page) page->error = outcome.error;
        return {};
    }
    if (page) show_recorded(state, create.path, recorded_switch(state.package_tree, create.path));
    return {.task = show_status(state, "Folder created."), .request = std::nullopt};
}

Update folder_renamed(State& state, const files::change::RenameFolder& rename,
                      const files::ChangeOutcome& outcome) {
    FolderPage* page = page_showing(state, rename.from);
    if (outcome.error) {
        if (page) page->error = outcome.error;
        return {};
    }
    if (page) show_recorded(state, rename.to, recorded_switch(state.package_tree, rename.to));
    return reloading_sessions(state, {});
}

Update folder_deleted(State& state, const files::change::DeleteFolder& removal,
                      const files::ChangeOutcome& outcome) {
    FolderPage* page = page_showing(state, removal.path);
    if (outcome.error) {
        if (page) page->error = outcome.error;
        return {};
    }
    if (page) {
        state.selection = selection::Overview{};
        state.page = OverviewPage{};
    }
    return reloading_sessions(state, {});
}

Update folder_switched(State& state, const files::change::SetFolderEnabled& toggle,
                       const files::ChangeOutcome& outcome) {
    FolderPage* page = page_showing(state, toggle.path);
    if (outcome.error) {
        if (page) {
            page->error = outcome.error;
            page->enabled = recorded_switch(state.package_tree, toggle.path);
        }
        return {};
    }
    return reloading_sessions(state, {});
}

Update folder_page_update(State& state, Message message) {
    return std::visit([&state](auto& alternative) { return handle(state, std::move(alternative)); },
                      message);
}

} // namespace tarvex_ui::windows::automations::folder_page
