#include "windows/automations/editing/update.hpp"

#include "variant/overloaded.hpp"
#include "windows/automations/folder_page/update.hpp"
#include "windows/automations/item_editor/update.hpp"
#include "windows/automations/package_editor/update.hpp"

namespace tarvex_ui::windows::automations::editing {
namespace {

namespace task = tarvex_toolkit::task;
using tarvex_platform::variant::Overloaded;

Update handle(State& state, EditorAction edit) {
    state.script_content.perform(edit.action);
    return {};
}

Update handle(State& state, ToggleEnabled) {
    if (auto* item = std::get_if<ItemEditorPage>(&state.page)) {
        return item_editor::toggle_item_enabled(state, *item);
    }
    if (auto* folder = std::get_if<FolderPage>(&state.page)) {
        return folder_page::toggle_folder_enabled(state, *folder);
    }
    return {};
}

Update handle(State& state, DiscardEdits) {
    state.unsaved_changes = false;
    package_editor::discard_manifest_edits(state);
    state.pending_navigation.reset();
    show_page(state, selection::Overview{}, OverviewPage{});
    return {};
}

Update handle(State& state, DiscardAndContinue) {
    state.unsaved_changes = false;
    package_editor::discard_manifest_edits(state);
    std::optional<Navigation> held = std::move(state.pending_navigation);
    state.pending_navigation.reset();
    if (!held) return {};
    return {.task = task::done(automations::Message(Navigate{std::move(*held)})),
            .request = std::nullopt};
}

Update handle(State& state, KeepEditing) {
    state.pending_navigation.reset();
    return {};
}

} // namespace

Update editing_update(State& state, Message message) {
    // Every alternative has its `handle` overload: a new message without one does not compile.
    return std::visit([&state](auto& alternative) { return handle(state, std::move(alternative)); },
                      message);
}

bool marks_unsaved(const Message& message) {
    return std::visit(
        Overloaded{
            [](const EditorAction& edit) { return tarvex_toolkit::editor::is_edit(edit.action); },
            [](const ToggleEnabled&) { return false; },
            [](const DiscardEdits&) { return false; },
            [](const DiscardAndContinue&) { return false; },
            [](const KeepEditing&) { return false; },
        },
        message);
}

} // namespace tarvex_ui::windows::automations::editing
