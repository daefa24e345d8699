#include "windows/automations/palette/update.hpp"

#include "variant/overloaded.hpp"
#include "windows/automations/palette/entries.hpp"
#include "windows/automations/steps.hpp"

namespace tarvex_ui::windows::automations::palette {
namespace {

namespace task = tarvex_toolkit::task;
using tarvex_platform::variant::Overloaded;

constexpr std::string_view kPaletteInputId = "automations-palette-input";

template <typename T, typename Variant> struct IsAlternative;
template <typename T, typename... Ts>
struct IsAlternative<T, std::variant<Ts...>> : std::bool_constant<(std::is_same_v<T, Ts> || ...)> {
};

// The window's message for a command: most are navigations, held like a click on the page.
automations::Message command_message(PaletteCommand command) {
    return std::visit(
        Overloaded{
            [](ReloadAll& reload) {
        return automations::Message(reload); },
            [](SetItemFolder& move) {
        return automations::Message(ItemEditor{std::move(move)}); },
            []<typename T>(T& navigation)
                requires IsAlternative<T, navigation::Message>::value
            { return automations::Message(Navigate{std::move(navigation)});
}
,
} // namespace
,
        command);
} // namespace tarvex_ui::windows::automations::palette

// The window's message for the entry, after this update: a navigation waits behind unsaved
// edits as it does from the page.
PageUpdate run_command(PaletteState& state, PaletteCommand command) {
    state.open = false;
    return {.task = {}, .steps = {window_step::Send{command_message(std::move(command))}}};
}

PageUpdate handle(PaletteState& state, PaletteQueryChanged changed, const AutomationsContext&) {
    state.query = std::move(changed.text);
    state.selected = 0;
    return {};
}

PageUpdate handle(PaletteState& state, PaletteActivate activate, const AutomationsContext&) {
    if (!state.open) return {};
    state.selected = activate.index;
    return run_command(state, std::move(activate.command));
}

PageUpdate handle(PaletteState& state, OpenPalette, const AutomationsContext& context) {
    state.open = true;
    state.query.clear();
    state.selected = 0;
    Task focus = task::focus(std::string(kPaletteInputId));
    return {.task = std::move(focus).in_window(context.window),
            .steps = {window_step::CloseNewMenu{}}};
}

PageUpdate handle(PaletteState& state, ClosePalette, const AutomationsContext&) {
    state.open = false;
    return {};
}

PageUpdate handle(PaletteState& state, PaletteMove move, const AutomationsContext& context) {
    // Up and Down move nothing else: a text field that leaves them to the window must not
    // move the sidebar's selection under an edit.
    if (!state.open) return {};
    const auto length = static_cast<std::int64_t>(context.palette_entries()->size());
    if (length == 0) {
        state.selected = 0;
        return {};
    }
    const std::int64_t moved = (static_cast<std::int64_t>(state.selected) + move.step) % length;
    state.selected = static_cast<std::size_t>(moved < 0 ? moved + length : moved);
    return {};
}

PageUpdate handle(PaletteState& state, PaletteSubmit, const AutomationsContext& context) {
    if (!state.open) return {};
    const std::shared_ptr<const PaletteEntries> entries = context.palette_entries();
    if (state.selected >= entries->size()) return {};
    PaletteCommand command = (*entries)[state.selected].command;
    return run_command(state, std::move(command));
}

// Every alternative has its `handle` overload: a new message without one does not compile.
template <typename Family>
PageUpdate dispatch(PaletteState& state, Family message, const AutomationsContext& context) {
    return std::visit(
        [&](auto& alternative) { return handle(state, std::move(alternative), context); }, message);
}

} // namespace

PageUpdate palette_update(PaletteState& state, Message message, const AutomationsContext& context) {
    return dispatch(state, std::move(message), context);
}

PageUpdate palette_key(PaletteState& state, Key key, const AutomationsContext& context) {
    return dispatch(state, std::move(key), context);
}

} // namespace tarvex_ui::windows::automations::palette
