/*
 * Drives the secrets dialog: opening it starts a load, and the answer fills the list or sets the
 * error. Revealing an entry closes the dialog and selects the entry on the map. Unmarking changes
 * the maps in memory and the cloud side by side, without waiting for the cloud. When the cloud
 * answers, a success loads the list again and a failure writes the mark back into memory. Dialogs
 * can change while a task runs, so the answers are matched to the open one by area.
 */
#include "windows/map_editor/dialogs/secrets/update.hpp"

#include "json/enum_text.hpp"
#include "mapper/mapper.hpp"
#include "task/task.hpp"
#include "text/utf8.hpp"
#include "uuid/uuid.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/dialogs/secrets/tasks.hpp"
#include "windows/map_editor/dialogs/update.hpp"
#include "windows/map_editor/inspector/secret_marks.hpp"
#include "windows/map_editor/inspector/update.hpp"
#include "windows/map_editor/tasks.hpp"

#include <fmt/format.h>

#include <cmath>
#include <utility>
#include <vector>

namespace tarvex_ui::windows::map_editor::dialogs {
namespace {

namespace task = tarvex_toolkit::task;
namespace cloud_api = tarvex_cloud::cloud_api;
namespace records = tarvex_cloud::shares::records;
namespace mapper = tarvex_maps::mapper;
namespace model = tarvex_maps::model;
namespace view = tarvex_mapview::view;
using Kind = records::SecretEntityKind;

// Longer label texts are cut there in the list.
constexpr std::size_t kLabelShown = 24;

// Null when no dialog or one of another kind is open, which the callers take as nothing to update.
SecretsDialog* open_list(State& state) { return open_dialog<SecretsDialog>(state); }

// The room of `area` holding the exit `id`, in the area's order.
const model::IndexedRoom* room_of_exit(const model::AreaIndex& area,
                                       const tarvex_platform::uuid::Uuid& id) {
    for (const model::SharedRoom& room : area.rooms) {
        for (const model::IndexedExit& exit : room->exits) {
            if (exit.id == id) return room.get();
        }
    }
    return nullptr;
}

// Gives the first item with the id, or null for a missing id or no match. The pointer leads into
// `items` and lasts only as long as that vector is unchanged.
template <typename Item>
const Item* find_by_id(const std::vector<Item>& items,
                       const std::optional<tarvex_platform::uuid::Uuid>& id) {
    if (!id) return nullptr;
    for (const Item& item : items) {
        if (item.id == *id) return &item;
    }
    return nullptr;
}

// Shows `level` and selects only `item` there.
void select_on_level(view::MapEditorViewState& shown, std::int32_t level,
                     const view::MapItem& item) {
    if (shown.level != level) view::map_view_set_level(shown, level);
    view::map_view_select_only(shown, item);
}

} // namespace

// Fills the one list that fits the entity's kind. An entity without the field its kind needs gives
// marks with every list empty.
mapper::SecretMarks secret_marks_for_entity(const AreaId& area, const SecretEntity& entity,
                                            bool secret) {
    mapper::SecretMarks marks{.area_id = area,
                              .secret = secret,
                              .rooms = {},
                              .exits = {},
                              .labels = {},
                              .shapes = {},
                              .room_properties = {},
                              .area_properties = {}};
    switch (entity.kind) {
    case Kind::Room:
        if (entity.room_number) marks.rooms.push_back(*entity.room_number);
        break;
    case Kind::Exit:
        if (entity.id) marks.exits.push_back(*entity.id);
        break;
    case Kind::Label:
        if (entity.id) marks.labels.push_back(*entity.id);
        break;
    case Kind::Shape:
        if (entity.id) marks.shapes.push_back(*entity.id);
        break;
    case Kind::RoomProperty:
        // Needs both fields, as a property is found by its room and its name: room 12 with "trap"
        // gives one entry, room 12 alone gives none.
        if (entity.room_number && entity.name) {
            marks.room_properties.push_back(
                {.room_number = *entity.room_number, .name = *entity.name});
        }
        break;
    case Kind::AreaProperty:
        if (entity.name) marks.area_properties.push_back(*entity.name);
        break;
    }
    return marks;
}

// Uses what the loaded area knows of the entity and falls back to a shorter text when `area` is
// null or no longer holds it, so an entry can be listed before its area is loaded.
std::string secret_entity_description(const SecretEntity& entity, const model::AreaIndex* area) {
    // A missing number is looked up and shown as 0, and a missing name as empty quotes.
    const std::int32_t number = entity.room_number.value_or(0);
    const std::string name = entity.name.value_or("");
    switch (entity.kind) {
    case Kind::Room: {
        const model::SharedRoom room =
            area != nullptr ? model::area_find_room(*area, number) : nullptr;
        if (room && !room->title().empty()) {
            return fmt::format("Room {} \u2014 {}", number, room->title());
        }
        return fmt::format("Room {}", number);
    }
    case Kind::Exit: {
        if (!entity.id) return "Exit";
        if (area != nullptr) {
            // The search gives the room only, so its exits are gone through once more for the
            // direction.
            if (const model::IndexedRoom* room = room_of_exit(*area, *entity.id)) {
                for (const model::IndexedExit& exit : room->exits) {
                    if (exit.id != *entity.id) continue;
                    return fmt::format("Exit {} from room {}",
                                       tarvex_platform::json::variant_name(exit.from_direction),
                                       room->room_number);
                }
            }
        }
        // Reached when the area is not loaded or has no such exit; the id still tells two such
        // entries apart.
        return "Exit " + tarvex_platform::uuid::format_uuid(*entity.id);
    }
    case Kind::Label: {
        const auto* label = area != nullptr ? find_by_id(area->labels, entity.id) : nullptr;
        if (label == nullptr) return "Label";
        // Cuts by code points, so a character of several bytes is not split. The byte sizes differ
        // only if something was cut: a label of 30 letters shows 24 and the ellipsis, one of 24
        // stays whole.
        std::string text(tarvex_platform::text::truncate_code_points(label->text, kLabelShown));
        if (text.size() < label->text.size()) text += "\u2026";
        return "Label \u201c" + text + "\u201d";
    }
    case Kind::Shape: {
        const auto* shape = area != nullptr ? find_by_id(area->shapes, entity.id) : nullptr;
        if (shape == nullptr) return "Shape";
        // Rounds to the nearest whole number, halves away from zero: (12.5, -3.4) reads as (13,
        // -3).
        return fmt::format("Shape at ({}, {})", std::lround(shape->x), std::lround(shape->y));
    }
    case Kind::RoomProperty:
        return fmt::format("Property \u201c{}\u201d on room {}", name, number);
    case Kind::AreaProperty:
        return fmt::format("Area property \u201c{}\u201d", name);
    }
    return {};
}

Update open_secrets(State& state) {
    if (!state.view || !state.view->area) return {};
    return open_secrets_of(state, *state.view->area);
}

// Replaces whatever dialog is open. The empty `secrets` means still loading, which differs from a
// loaded list with no entries.
Update open_secrets_of(State& state, const AreaId& area) {
    state.dialog = SecretsDialog{.secrets = std::nullopt, .error = std::nullopt, .area_id = area};
    return {.task = load_secrets(state.cloud, area), .request = {}};
}

void secrets_loaded(State& state, secrets::SecretsLoaded loaded) {
    SecretsDialog* dialog = open_list(state);
    // A list of another area, from a dialog opened before, is not this one's.
    if (dialog == nullptr || dialog->area_id != loaded.area) return;
    if (loaded.result) {
        dialog->secrets = std::move(*loaded.result);
        dialog->error.reset();
    } else {
        // The list is left as it was, so when a reload fails the earlier entries stay next to the
        // error.
        dialog->error = std::move(loaded.result.error());
    }
}

// Shows the entity on the map in place of the dialog. `entity` must not refer into the dialog's
// own list: the first step destroys that list, and `entity` is read afterwards.
void reveal_secret(State& state, const SecretEntity& entity) {
    state.dialog.reset();
    if (!state.view || !state.view->area) return;
    // The area the view shows is searched, not the one the dialog was opened for, whose id is gone
    // with it.
    const model::AreaIndex* area = view::loaded_area(editor_snapshot(state), state.view->area);
    if (area == nullptr) return;
    view::MapEditorViewState& shown = *state.view;
    switch (entity.kind) {
    // A property has no place of its own on the map, so its room is selected.
    case Kind::Room:
    case Kind::RoomProperty:
        if (entity.room_number) {
            if (const model::SharedRoom room = model::area_find_room(*area, *entity.room_number)) {
                select_on_level(shown, room->level, view::MapItem::room(room->room_number));
            }
        }
        break;
    // An exit is shown by the room that holds it, on that room's level.
    case Kind::Exit:
        if (entity.id) {
            if (const model::IndexedRoom* room = room_of_exit(*area, *entity.id)) {
                select_on_level(shown, room->level, view::MapItem::room(room->room_number));
            }
        }
        break;
    case Kind::Label:
        if (const auto* label = find_by_id(area->labels, entity.id)) {
            select_on_level(shown, label->level, view::MapItem::label(label->id));
        }
        break;
    case Kind::Shape:
        if (const auto* shape = find_by_id(area->shapes, entity.id)) {
            select_on_level(shown, shape->level, view::MapItem::shape(shape->id));
        }
        break;
    // Belongs to the area as a whole, so no item is left selected.
    case Kind::AreaProperty:
        view::map_view_clear_selection(shown);
        break;
    }
    // Runs after the switch so that the inspector follows the new selection; it also runs when the
    // entity was not found and the selection stayed.
    inspector::inspector_sync(state);
}

// Removes one mark in memory and in the cloud. The entry is not taken out of the dialog here: it
// stays until the list loaded after the cloud's answer replaces it.
Update unmark_secret(State& state, const SecretEntity& entity) {
    SecretsDialog* dialog = open_list(state);
    if (dialog == nullptr || editor_maps(state) == nullptr) return {};
    // The list is the shown area's; marks only its owner, or an editor given its secrets,
    // may change (else the change would show until the cloud refused it).
    if (!state.view || state.view->area != dialog->area_id ||
        !inspector::can_change_secrets(state)) {
        return {};
    }
    mapper::SecretMarks marks = secret_marks_for_entity(dialog->area_id, entity, false);
    // The write is made before the window's next message, so the map shows it at once; the
    // cloud's answer comes after.
    std::vector<task::Task<Message>> work;
    // Takes a copy, because the next line moves `marks` away; the two must not be swapped as they
    // stand.
    work.push_back(write_secret_marks(state.maps, marks));
    work.push_back(store_unmark(state.cloud, std::move(marks)));
    return started(task::batch(std::move(work)));
}

// The new maps are taken in first, so the inspector is synced with the marks already changed. Both
// the unmarking and its undoing end here.
void secret_marks_written(State& state, secrets::SecretMarksWritten written) {
    take_published(state, std::move(written.after));
    inspector::inspector_sync(state);
}

// Settles an unmark once the cloud has answered. The dialog may be closed or show another area by
// then, which limits what is shown but not what is done to the maps.
Update secret_unmarked(State& state, secrets::SecretUnmarked unmarked) {
    SecretsDialog* dialog = open_list(state);
    const bool current = dialog != nullptr && dialog->area_id == unmarked.marks.area_id;
    if (unmarked.error) {
        if (current) dialog->error = std::move(unmarked.error);
        if (editor_maps(state) == nullptr) return {};
        // The entry was secret when it was listed, so the same marks with `secret` turned on undo
        // the write made by `unmark_secret`. This happens even with the dialog gone, since the
        // maps in memory were changed either way.
        mapper::SecretMarks again = std::move(unmarked.marks);
        again.secret = true;
        return started(write_secret_marks(state.maps, std::move(again)));
    }
    std::vector<task::Task<Message>> next;
    if (state.maps) next.push_back(wake_sync(state.maps));
    // Loads the list afresh instead of erasing the one entry, so changes made elsewhere show as
    // well.
    if (current) next.push_back(load_secrets(state.cloud, dialog->area_id));
    return {.task = task::batch(std::move(next)), .request = {}};
}

} // namespace tarvex_ui::windows::map_editor::dialogs
