/*
 * Turns key presses and the map view's editing events into edits of the shown map.
 * `keyboard_shortcut_action` only translates a key into an action, `map_editor_canvas_action`
 * carries the action out, and `map_editor_mutate` handles what was drawn or dragged, including
 * nudges from the keyboard. An edit usually follows one path: take the current snapshot, build a
 * command against it, pass it to `apply_edit_command`, and adjust the selection. The helpers
 * dereference `state.view` without a check, so the public functions test it first.
 */
#include "windows/map_editor/canvas/canvas_actions.hpp"

#include "logging/log.hpp"
#include "mapper/mapper.hpp"
#include "variant/overloaded.hpp"
#include "windows/map_editor/commands/canvas_commands.hpp"
#include "windows/map_editor/commands/delete_selection.hpp"
#include "windows/map_editor/edits.hpp"

#include <array>
#include <limits>
#include <string_view>
#include <vector>

namespace tarvex_ui::windows::map_editor {
namespace {

namespace input = tarvex_toolkit::event;

// A key whose action is the same whatever modifiers are held.
struct NamedKey {
    std::string_view name;
    CanvasAction action;
};

// Left and up are negative steps, right and down positive, each of one unit. PageUp and PageDown
// are not listed because their action depends on Control.
const std::array kNamedKeys{
    NamedKey{"ArrowLeft", canvas_action::Nudge{-1, 0}},
    NamedKey{"ArrowRight", canvas_action::Nudge{1, 0}},
    NamedKey{"ArrowUp", canvas_action::Nudge{0, -1}},
    NamedKey{"ArrowDown", canvas_action::Nudge{0, 1}},
    NamedKey{"Backspace", canvas_action::DeleteSelection{}},
    NamedKey{"Delete", canvas_action::DeleteSelection{}},
    NamedKey{"Escape", canvas_action::Escape{}},
};

// The page keys change the shown level, and with Control they take the selection along.
std::optional<CanvasAction> named_key_action(const input::KeyPressed& pressed) {
    const bool control = pressed.modifiers.control;
    if (pressed.key.is_named("PageUp")) {
        return control ? CanvasAction(canvas_action::MoveSelectionUp{})
                       : CanvasAction(canvas_action::LevelUp{});
    }
    if (pressed.key.is_named("PageDown")) {
        return control ? CanvasAction(canvas_action::MoveSelectionDown{})
                       : CanvasAction(canvas_action::LevelDown{});
    }
    // Modifiers are not looked at here, so Control with Delete deletes just as Delete does.
    for (const NamedKey& named : kNamedKeys) {
        if (pressed.key.is_named(named.name)) return named.action;
    }
    return std::nullopt;
}

// Handles the Control shortcuts on letters. The size test both keeps `text[0]` valid for an empty
// string and turns away characters of more than one byte.
std::optional<CanvasAction> control_key_action(const input::KeyPressed& pressed) {
    const std::string& text = pressed.key.value;
    if (!pressed.modifiers.control || text.size() != 1) return std::nullopt;
    // Setting bit 0x20 lowers an ASCII letter: 'Z' is 0x5A and becomes 0x7A, 'z'. Shift or Caps
    // Lock can deliver the capital, so without this Control+Shift+Z would not match.
    switch (text[0] | 0x20) {
    case 'z':
        // Shift turns undo into redo, the same action as Control+Y.
        if (pressed.modifiers.shift) return canvas_action::Redo{};
        return canvas_action::Undo{};
    case 'y':
        return canvas_action::Redo{};
    case 'c':
        return canvas_action::Copy{};
    case 'x':
        return canvas_action::Cut{};
    case 'v':
        return canvas_action::Paste{};
    default:
        return std::nullopt;
    }
}

namespace logging = tarvex_platform::logging;
namespace view = tarvex_mapview::view;
namespace event = tarvex_mapview::view::editor_event;
namespace element = tarvex_toolkit::element;
using view::MapItem;

const logging::Target kCanvasLog{"tarvex_ui::windows::map_editor"};

// Returns a copy, so callers can clear or change the selection and still use the items.
std::vector<MapItem> selected_items(const State& state) {
    return {state.view->selection.begin(), state.view->selection.end()};
}

tarvex_maps::model::SharedSnapshot current_snapshot(const State& state) {
    return editor_snapshot(state);
}

// The shown level `delta` levels on, unless that passes the 32-bit range.
std::optional<std::int32_t> stepped_level(std::int32_t level, std::int32_t delta) {
    // The builtin returns true on overflow, where a plain signed addition would be undefined.
    // Level 2147483647 plus 1 gives no level; level -1 plus 1 gives 0.
    std::int32_t stepped = 0;
    if (__builtin_add_overflow(level, delta, &stepped)) return std::nullopt;
    return stepped;
}

// An owner may copy even without the `can_copy` grant. If the access is not known, the answer is
// no.
bool rooms_may_be_copied(const State& state) {
    const auto access = active_area_access(state);
    return access && (access->is_owner || access->can_copy);
}

// Adds a room on the shown level and selects it alone. The command builder already fixes the
// room's number, so the selection needn't wait for storage as it does for labels and shapes.
Update added_room(State& state, const AreaId& area, element::Point at) {
    const auto snapshot = current_snapshot(state);
    auto made =
        commands::map_command_add_room(*snapshot, area, {.level = state.view->level, .at = at});
    // No command could be built, so neither the map nor the selection changes.
    if (!made) return {};
    const RoomNumber number = made->room_number;
    Applied applied = apply_edit_command(state, std::move(made->command));
    // Without a command id the old selection stays, since the new number would then point at no
    // applied room.
    if (applied.command_id) view::map_view_select_only(*state.view, MapItem::room(number));
    return std::move(applied.update);
}

// Draws an exit, which may bring a new room with it. Only that new room is selected; when the
// builder reports none, the selection is left as it was.
Update connected(State& state, const AreaId& area, const event::CreateExit& drawn) {
    const auto snapshot = current_snapshot(state);
    auto made = commands::map_command_connect_rooms(*snapshot, area, state.view->level, drawn);
    if (!made) return {};
    const std::optional<RoomNumber> new_room = made->new_room;
    Applied applied = apply_edit_command(state, std::move(made->command));
    if (applied.command_id && new_room) {
        view::map_view_select_only(*state.view, MapItem::room(*new_room));
    }
    return std::move(applied.update);
}

// A new label or shape joins the selection, alone, once storage gave it its id.
Update drawn_item(State& state, commands::EditCommand command) {
    Applied applied = apply_edit_command(state, std::move(command));
    // The id of the command is kept so that the stored item can be matched to it later. The old
    // selection goes now, which leaves nothing else selected when the item arrives.
    if (applied.command_id) {
        state.pending_selection_command = applied.command_id;
        view::map_view_clear_selection(*state.view);
    }
    return std::move(applied.update);
}

// The items are copied before the selection is cleared, because the command must still know what
// to delete. The selection is emptied before the command is applied, whatever comes back.
Update deleted_selection(State& state) {
    if (!state.view->area || !shown_area_editable(state)) return {};
    const auto snapshot = current_snapshot(state);
    const std::vector<MapItem> items = selected_items(state);
    auto command = commands::map_command_delete_selection(*snapshot, *state.view->area, items);
    view::map_view_clear_selection(*state.view);
    return apply_edit_command(state, std::move(command)).update;
}

// Copies first and deletes only what was copied. On a view-only map the copy still happens and the
// deletion does not, so cutting there works as copying.
Update cut_selection(State& state) {
    const bool rooms_copied = rooms_may_be_copied(state);
    // A failed copy ends the cut here, so nothing is deleted that the clipboard lacks. Success
    // also means that the view and its area are set.
    if (!copy_selection_to_clipboard(state)) return {};
    if (!state.view->area || !shown_area_editable(state)) return {};
    std::vector<MapItem> cut = selected_items(state);
    // Rooms that were not allowed onto the clipboard must stay in the map, or they would be lost.
    // With a room and a label selected and no right to copy rooms, the label is cut and the room
    // remains.
    if (!rooms_copied) {
        std::erase_if(cut, [](const MapItem& item) { return item.kind == MapItem::Kind::Room; });
    }
    const auto snapshot = current_snapshot(state);
    auto command = commands::map_command_delete_selection(*snapshot, *state.view->area, cut);
    // Only the cut items leave the selection, so rooms that were held back stay selected.
    for (const MapItem& item : cut) {
        state.view->selection.erase(item);
    }
    return apply_edit_command(state, std::move(command)).update;
}

// Pastes onto the shown level and selects the pasted rooms. An empty clipboard or a view-only map
// changes nothing.
Update pasted(State& state) {
    if (!state.view->area) return {};
    // The loaded pointer keeps this content alive and unchanged for the whole paste, even if the
    // clipboard gets a new one meanwhile.
    const std::shared_ptr<const commands::MapClipboard> clipboard = state.clipboard->load();
    if (clipboard->rooms.empty() && clipboard->labels.empty() && clipboard->shapes.empty()) {
        return {};
    }
    if (!shown_area_editable(state)) return {};
    float offset = 0;
    // Pasting into the map the content came from shifts each paste further, so copies don't lie on
    // top of each other: the first goes 1 unit along both axes, the second 2. Another map gets no
    // offset.
    if (clipboard->source_area == state.view->area) {
        // The count stops at its maximum; wrapping to 0 would put a paste right on the original.
        if (state.paste_count < std::numeric_limits<std::uint32_t>::max()) ++state.paste_count;
        offset = static_cast<float>(state.paste_count);
    }
    const auto snapshot = current_snapshot(state);
    auto made =
        commands::map_command_paste(*snapshot, *state.view->area, *clipboard,
                                    {.level = state.view->level, .dx = offset, .dy = offset});
    if (!made) return {};
    const std::vector<RoomNumber> rooms = std::move(made->rooms);
    Applied applied = apply_edit_command(state, std::move(made->command));
    if (!applied.command_id) return std::move(applied.update);
    // Rooms have their numbers already and are selected below. The command id is kept as in
    // `drawn_item`, where ids come only from storage.
    state.pending_selection_command = applied.command_id;
    view::map_view_clear_selection(*state.view);
    for (RoomNumber number : rooms) {
        view::map_view_add_to_selection(*state.view, MapItem::room(number));
    }
    return std::move(applied.update);
}

// Each press undoes one layer, in the order dialog, tool, selection. With a dialog open and a
// drawing tool chosen, the first press closes the dialog, the second returns to Select and the
// third clears the selection.
void escaped(State& state) {
    if (state.dialog) {
        state.dialog.reset();
        return;
    }
    if (state.view->tool != view::MapTool::Select) {
        state.view->tool = view::MapTool::Select;
        return;
    }
    view::map_view_clear_selection(*state.view);
}

// A step past the 32-bit range leaves the shown level alone.
void stepped(State& state, std::int32_t delta) {
    if (const auto level = stepped_level(state.view->level, delta)) {
        view::map_view_set_level(*state.view, *level);
    }
}

// Moves the selected items by `delta` levels and lets the view follow them.
Update moved_between_levels(State& state, std::int32_t delta) {
    if (!state.view->area) return {};
    const auto snapshot = current_snapshot(state);
    const std::vector<MapItem> items = selected_items(state);
    Update update = apply_edit_command(state, commands::map_command_move_selection_levels(
                                                  *snapshot, *state.view->area, items, delta))
                        .update;
    // With nothing selected the level stays, so the keys don't act as a plain level change.
    // Otherwise the view steps by the same delta through the call that keeps the selection, so a
    // second press moves the same items on.
    if (!items.empty()) {
        if (const auto level = stepped_level(state.view->level, delta)) {
            view::map_view_show_level_keeping_selection(*state.view, *level);
        }
    }
    return update;
}

} // namespace

// Returns true only when the clipboard got new content. Each false return comes before the store,
// so the earlier content and the paste count survive.
bool copy_selection_to_clipboard(State& state) {
    if (!state.view || !state.view->area) return false;
    const commands::RoomCopying rooms = rooms_may_be_copied(state) ? commands::RoomCopying::Allowed
                                                                   : commands::RoomCopying::Refused;
    const std::vector<MapItem> items = selected_items(state);
    const bool rooms_selected = std::ranges::any_of(
        items, [](const MapItem& item) { return item.kind == MapItem::Kind::Room; });
    // The notice depends only on rooms being selected without the right to copy them. It is set
    // before the copy is tried, so it can appear even though labels or shapes are still copied.
    if (rooms == commands::RoomCopying::Refused && rooms_selected) state.copy_refused.emplace();
    const auto snapshot = current_snapshot(state);
    // The shown map may not be loaded in the snapshot; then there is nothing to read the items
    // from.
    const auto* area = view::loaded_area(snapshot, state.view->area);
    if (area == nullptr) return false;
    std::optional<commands::MapClipboard> copied = commands::copy_selection(*area, items, rooms);
    if (!copied) return false;
    state.clipboard->store(std::move(*copied));
    // New content starts the offsets again, so its first paste into the same map is shifted by 1.
    state.paste_count = 0;
    return true;
}

// The edit check stands before the visit and so covers each kind of mutation, including the nudges
// `map_editor_canvas_action` sends through here.
Update map_editor_mutate(State& state, const view::MapEditorEvent& mutation) {
    using tarvex_platform::variant::Overloaded;
    if (!state.view || !state.view->area) return {};
    if (!shown_area_editable(state)) {
        logging::info(kCanvasLog,
                      "map editor: ignoring mutation request — the active area is view-only");
        return {};
    }
    // A copy of the id, so it does not depend on the view while the edit changes the state.
    const AreaId area = *state.view->area;
    const auto snapshot = current_snapshot(state);
    // There is no catch-all arm, so an event type added to the variant has to be given an arm here
    // before this compiles.
    return std::visit(
        Overloaded{
            [&](const event::MoveSelected& moved) {
                return apply_edit_command(state,
                                          commands::map_command_move_selection(
                                              *snapshot, area, selected_items(state), moved.delta))
                    .update;
            },
            [&](const event::ResizeItem& resized) {
                // Resizing works on the item the event names, not on the selection.
                return apply_edit_command(state, commands::map_command_set_item_rect(
                                                     *snapshot, area, resized.item, resized.box))
                    .update;
            },
            [&](const event::CreateRoom& made) { return added_room(state, area, made.point); },
            [&](const event::CreateExit& drawn) { return connected(state, area, drawn); },
            [&](const event::CreateLabel& made) {
                return drawn_item(
                    state, commands::map_command_add_label(area, state.view->level, made.box));
            },
            [&](const event::CreateShape& made) {
                return drawn_item(
                    state, commands::map_command_add_shape(area, state.view->level, made.box));
            },
            // The map view's other events are the window's own.
            [](const event::SelectionChanged&) { return Update{}; },
            [](const event::HoverChanged&) { return Update{}; },
            [](const event::Nothing&) { return Update{}; },
        },
        mutation);
}

// Carries out one action and returns the follow-up work. Arms that only change the view, such as
// Escape and the level steps, return an empty update.
Update map_editor_canvas_action(State& state, const CanvasAction& action) {
    using tarvex_platform::variant::Overloaded;
    if (!state.view) return {};
    return std::visit(
        Overloaded{
            [&](canvas_action::DeleteSelection) { return deleted_selection(state); },
            [&](canvas_action::Nudge nudge) {
                // An arrow key with nothing selected ends here, so no empty move is applied.
                if (state.view->selection.empty()) return Update{};
                // A nudge becomes the same event as a drag: ArrowLeft, which is {-1, 0}, turns
                // into a move by {-1.0, 0.0}.
                return map_editor_mutate(state,
                                         event::MoveSelected{{static_cast<float>(nudge.dx),
                                                              static_cast<float>(nudge.dy)}});
            },
            [&](canvas_action::Undo) { return undo_step(state); },
            [&](canvas_action::Redo) { return redo_step(state); },
            [&](canvas_action::Copy) {
                // Nothing selected copies nothing; a refusal shows its own notice.
                (void)copy_selection_to_clipboard(state);
                return Update{};
            },
            [&](canvas_action::Cut) { return cut_selection(state); },
            [&](canvas_action::Paste) { return pasted(state); },
            [&](canvas_action::Escape) {
                escaped(state);
                return Update{};
            },
            [&](canvas_action::LevelUp) {
                stepped(state, 1);
                return Update{};
            },
            [&](canvas_action::LevelDown) {
                stepped(state, -1);
                return Update{};
            },
            [&](canvas_action::MoveSelectionUp) { return moved_between_levels(state, 1); },
            [&](canvas_action::MoveSelectionDown) { return moved_between_levels(state, -1); },
        },
        action);
}

// Translates only and needs no state, so the caller decides whether the action is run.
std::optional<CanvasAction> keyboard_shortcut_action(const input::Event& happened,
                                                     input::Status status) {
    const auto* pressed = std::get_if<input::KeyPressed>(&happened);
    // A captured key was already used by an element, such as a text input; without this test,
    // Backspace while typing a name would also delete the selection. Events other than key presses
    // end here too.
    if (pressed == nullptr || status == input::Status::Captured) return std::nullopt;
    switch (pressed->key.kind) {
    case tarvex_toolkit::keyboard::Key::Kind::Named:
        return named_key_action(*pressed);
    case tarvex_toolkit::keyboard::Key::Kind::Character:
        return control_key_action(*pressed);
    case tarvex_toolkit::keyboard::Key::Kind::Unidentified:
        return std::nullopt;
    }
    // Reached only if the kind is none of the enumerators above.
    return std::nullopt;
}

} // namespace tarvex_ui::windows::map_editor
