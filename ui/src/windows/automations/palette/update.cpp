#include "windows/automations/palette/update.hpp"

#include "variant/overloaded.hpp"
#include "windows/automations/palette/entries.hpp"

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

Update run_command(State& state, PaletteCommand command) {
    state.palette_open = false;
    return {.task = task::done(command_message(std::move(command))), .request = std::nullopt};
}

Update handle(State& state, PaletteQueryChanged changed) {
    state.palette_query = std::move(changed.text);
    state.palette_selected = 0;
    return {};
}

Update handle(State& state, PaletteActivate activate) {
    if (!state.palette_open) return {};
    state.palette_selected = activate.index;
    return run_command(state, std::move(activate.command));
}

} // namespace

Update palette_update(State& state, Message message) {
    return std::visit(
        Overloaded{
            [&](PaletteQueryChanged& changed) { return handle(state, std::move(changed)); },
            [&](PaletteActivate& activate) { return handle(state, std::move(activate)); },
        },
        message);
}

Update handle(State& state, OpenPalette) {
    state.palette_open = true;
    state.palette_query.clear();
    state.palette_selected = 0;
    state.new_menu_open = false;
    Task focus = task::focus(std::string(kPaletteInputId));
    return {.task = std::move(focus).in_window(state.id), .request = std::nullopt};
}

Update handle(State& state, ClosePalette) {
    state.palette_open = false;
    return {};
}

Update handle(State& state, PaletteMove move) {
    // Up and Down move nothing else: a text field that leaves them to the window must not
    // move the sidebar's selection under an edit.
    if (!state.palette_open) return {};
    const auto length = static_cast<std::int64_t>(palette_entries(state)->size());
    if (length == 0) {
        state.palette_selected = 0;
        return {};
    }
    const std::int64_t moved =
        (static_cast<std::int64_t>(state.palette_selected) + move.step) % length;
    state.palette_selected = static_cast<std::size_t>(moved < 0 ? moved + length : moved);
    return {};
}

Update handle(State& state, PaletteSubmit) {
    if (!state.palette_open) return {};
    const std::shared_ptr<const PaletteEntries> entries = palette_entries(state);
    if (state.palette_selected >= entries->size()) return {};
    PaletteCommand command = (*entries)[state.palette_selected].command;
    return run_command(state, std::move(command));
}

} // namespace tarvex_ui::windows::automations::palette
