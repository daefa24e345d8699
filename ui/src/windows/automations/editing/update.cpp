#include "windows/automations/editing/update.hpp"

#include "variant/overloaded.hpp"

namespace tarvex_ui::windows::automations::editing {
namespace {

using tarvex_platform::variant::Overloaded;

PageUpdate with_steps(std::vector<WindowStep> steps) {
    return {.task = {}, .steps = std::move(steps)};
}

PageUpdate handle(EditorAction edit, const AutomationsContext&) {
    return with_steps({window_step::EditScript{edit.action}});
}

PageUpdate handle(ToggleEnabled, const AutomationsContext&) {
    return with_steps({window_step::ToggleOpenSwitch{}});
}

PageUpdate handle(DiscardEdits, const AutomationsContext&) {
    return with_steps({window_step::ClearUnsaved{.forget_held = true},
                       window_step::DiscardManifestEdits{},
                       window_step::ShowPage{selection::Overview{}, OverviewPage{}}});
}

PageUpdate handle(DiscardAndContinue, const AutomationsContext& context) {
    PageUpdate update = with_steps(
        {window_step::ClearUnsaved{.forget_held = true}, window_step::DiscardManifestEdits{}});
    if (context.pending_navigation) {
        update.steps.emplace_back(
            window_step::Send{automations::Message(Navigate{*context.pending_navigation})});
    }
    return update;
}

PageUpdate handle(KeepEditing, const AutomationsContext&) {
    return with_steps({window_step::DropHeldNavigation{}});
}

} // namespace

PageUpdate editing_update(Message message, const AutomationsContext& context) {
    // Every alternative has its `handle` overload: a new message without one does not compile.
    return std::visit([&](auto& alternative) { return handle(std::move(alternative), context); },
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
