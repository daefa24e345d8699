/*
 * Changes secret marks on cloud maps from the inspector's controls. A control's message updates
 * the form's flag and becomes a set of marks; items that already have the wanted flag are dropped,
 * and the rest are set in the mapper's memory and sent to the cloud. The cloud's answer comes back
 * as a later message, which either reports the counts or takes the marks back in memory. Taking
 * back just flips the flag for the marks that were sent, so it relies on the unchanged items
 * having been dropped first.
 */
#include "windows/map_editor/inspector/secret_marks.hpp"

#include "variant/overloaded.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/commands/edit_command.hpp"
#include "windows/map_editor/inspector/update.hpp"
#include "windows/map_editor/selection/selection_copies.hpp"
#include "windows/map_editor/tasks.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <set>
#include <string_view>
#include <utility>

namespace tarvex_ui::windows::map_editor::inspector {
namespace {

namespace im = inspector_message;
namespace mapper = tarvex_maps::mapper;
namespace model = tarvex_maps::model;
namespace view = tarvex_mapview::view;
namespace cloud_api = tarvex_cloud::cloud_api;
using view::MapItem;

// Null without an open view or when the view's area is not loaded. Callers use the pointer within
// a single update and don't keep it.
const model::AreaIndex* shown_area(const State& state) {
    if (!state.view) return nullptr;
    return view::loaded_area(editor_snapshot(state), state.view->area);
}

// Gives the selected item only if it is the single one and of the kind asked for, so a caller can
// read the matching id or room number without further checks.
std::optional<MapItem> single_item(const State& state, MapItem::Kind kind) {
    if (!state.view || !state.view->area) return std::nullopt;
    auto item = view::map_view_single_selection(*state.view);
    if (!item || item->kind != kind) return std::nullopt;
    return item;
}

// Keeps the items of `items` that `already` does not say hold the flag asked.
template <typename Item, typename Already>
void keep_changing(std::vector<Item>& items, Already already) {
    std::erase_if(items, [&](const Item& item) { return already(item); });
}

// An id without a row stays in the list, since nothing shows that it already has the flag. Marking
// A, B and C secret, with A secret, B not and C not among the rows, leaves B and C.
template <typename Row>
void drop_marked_rows(std::vector<tarvex_platform::uuid::Uuid>& ids, const std::vector<Row>& rows,
                      bool secret) {
    if (ids.empty()) return;
    const std::set<tarvex_platform::uuid::Uuid> asked(ids.begin(), ids.end());
    std::set<tarvex_platform::uuid::Uuid> already;
    // One pass over the rows collects the ids to drop, instead of a search through the rows for
    // each id.
    for (const Row& row : rows) {
        if (row.is_secret == secret && asked.contains(row.id)) already.insert(row.id);
    }
    keep_changing(ids, [&](const auto& id) { return already.contains(id); });
}

mapper::SecretMarks marks_for(const map::AreaId& area, bool secret) {
    return {.area_id = area, .secret = secret};
}

} // namespace

// True only with a cloud client, a mapper, a loaded area that is one of the cloud's, and flags
// that are kept for that area. The room view asks this before showing its boxes and the handlers
// ask it again before acting, so both follow one rule.
bool can_change_secrets(const State& state) {
    if (!state.cloud.client || !state.maps) return false;
    const model::AreaIndex* area = shown_area(state);
    if (area == nullptr) return false;
    if (!editor_stores(state).cloud_areas.contains(area->id)) return false;
    return commands::secret_flags_for(*area).kept;
}

// The counts are the cloud's, not the number of marks sent. Two rooms and one exit with `mark` set
// give "2 rooms, 1 exit marked secret"; all zeros give "Nothing changed".
std::string secret_marks_summary(const tarvex_cloud::shares::records::SecretMarksResult& counts,
                                 bool mark) {
    struct Kind {
        std::uint64_t count;
        std::string_view one;
        std::string_view many;
    };
    const std::array<Kind, 6> kinds{{{counts.rooms, "room", "rooms"},
                                     {counts.exits, "exit", "exits"},
                                     {counts.labels, "label", "labels"},
                                     {counts.shapes, "shape", "shapes"},
                                     {counts.room_properties, "room property", "room properties"},
                                     {counts.area_properties, "area property", "area properties"}}};
    std::string text;
    for (const Kind& kind : kinds) {
        // Zero counts are skipped before the comma is added, so one exit, no labels and three
        // shapes read "1 exit, 3 shapes".
        if (kind.count == 0) continue;
        if (!text.empty()) text += ", ";
        text += fmt::format("{} {}", kind.count, kind.count == 1 ? kind.one : kind.many);
    }
    if (text.empty()) return "Nothing changed";
    return text + (mark ? " marked secret" : " unmarked");
}

// Matters beyond saving work: a refused request is undone by flipping the flag of everything in
// it. If room 1 is already secret and room 2 is not, marking both sends only room 2, and undoing
// that leaves room 1 secret. Items the area doesn't hold stay in the request.
void drop_unchanged_marks(mapper::SecretMarks& marks, const model::AreaIndex& area) {
    const bool secret = marks.secret;
    keep_changing(marks.rooms, [&](model::RoomNumber number) {
        const auto room = model::area_find_room(area, number);
        return room && room->is_secret == secret;
    });
    if (!marks.exits.empty()) {
        const std::set<tarvex_platform::uuid::Uuid> asked(marks.exits.begin(), marks.exits.end());
        std::set<tarvex_platform::uuid::Uuid> already;
        // The walk ends once every exit asked for is found.
        std::size_t left = asked.size();
        // Exits are stored inside their rooms, so finding them by id means walking the rooms.
        // `left` starts from the set's size, so an id listed twice is counted once and the walk
        // can still end early.
        for (const auto& [number, room] : area.rooms_by_number) {
            for (const model::IndexedExit& exit : room->exits) {
                if (!asked.contains(exit.id)) continue;
                // Counts an exit as found whatever its flag, and relies on an exit id occurring
                // once in the area.
                --left;
                if (exit.is_secret == secret) already.insert(exit.id);
            }
            if (left == 0) break;
        }
        keep_changing(marks.exits, [&](const auto& id) { return already.contains(id); });
    }
    drop_marked_rows(marks.labels, area.labels, secret);
    drop_marked_rows(marks.shapes, area.shapes, secret);
    // A property has no id here and is found by room number and name. If the room or the property
    // is missing, the mark is kept.
    keep_changing(marks.room_properties, [&](const mapper::RoomPropertyName& property) {
        const auto room = model::area_find_room(area, property.room_number);
        if (!room) return false;
        const model::PropertyValue* value = model::find_property(room->properties(), property.name);
        return value != nullptr && value->is_secret == secret;
    });
    keep_changing(marks.area_properties, [&](const std::string& name) {
        const model::PropertyValue* value = model::find_property(area.properties, name);
        return value != nullptr && value->is_secret == secret;
    });
}

// The common path for every kind of mark. It checks permission itself because it can also be
// called without going through `inspector_secret_entry`.
Update inspector_set_secret_marks(State& state, mapper::SecretMarks marks, bool report) {
    if (!can_change_secrets(state)) return {};
    InspectorState& form = state.inspector;
    // Cleared before anything else is decided, so a note about an earlier change never stands
    // beside the outcome of this one.
    form.secret_error.reset();
    form.secret_status.reset();
    // The shown area can only answer for its own items; marks for another area go on untrimmed.
    if (const model::AreaIndex* area = shown_area(state);
        area != nullptr && area->id == marks.area_id) {
        drop_unchanged_marks(marks, *area);
    }
    const bool any = !marks.rooms.empty() || !marks.exits.empty() || !marks.labels.empty() ||
                     !marks.shapes.empty() || !marks.room_properties.empty() ||
                     !marks.area_properties.empty();
    // With nothing left to change, neither the mapper nor the cloud is involved. Only a caller
    // that asked for a report gets a line about it.
    if (!any) {
        if (report) form.secret_status = "Nothing changed";
        return {};
    }
    // The mapper gets the marks first and the save takes them over by move. In the other order the
    // mapper would be handed emptied lists.
    tarvex_toolkit::task::Task<Message> tasks = set_inspector_secret_marks(state.maps, marks);
    tasks.append(task_inspector_save_secret_marks(cloud_secret_marks_client(*state.cloud.client),
                                                  std::move(marks), report));
    return {.task = std::move(tasks), .request = {}};
}

Update inspector_secret_entry(State& state, const SecretEntry& entry) {
    using tarvex_platform::variant::Overloaded;
    // The controls show only where marking is allowed: a message from elsewhere changes
    // nothing, not even the form's flag.
    if (!can_change_secrets(state)) return {};
    InspectorState& form = state.inspector;
    // Relies on the check above, which passes only with an open view and a loaded area.
    const map::AreaId area = *state.view->area;
    const auto room = single_item(state, MapItem::Kind::Room);
    return std::visit(
        Overloaded{
            [&](const im::SetRoomSecret& set) {
                // `Update{}` is spelled out because std::visit needs the same return type from
                // every lambda, and a bare `{}` would not let it be deduced.
                if (!room) return Update{};
                form.secret = set.secret;
                auto marks = marks_for(area, set.secret);
                marks.rooms = {room->room_number};
                return inspector_set_secret_marks(state, std::move(marks), false);
            },
            [&](const im::SetExitSecret& set) {
                // The row comes from the message, so it is checked against the form as it is now.
                // The mark itself uses the exit's id, which does not depend on the position.
                if (!room || set.row >= form.exits.size()) return Update{};
                form.exits[set.row].secret = set.secret;
                auto marks = marks_for(area, set.secret);
                marks.exits = {form.exits[set.row].id};
                return inspector_set_secret_marks(state, std::move(marks), false);
            },
            [&](const im::SetLabelSecret& set) {
                const auto label = single_item(state, MapItem::Kind::Label);
                if (!label) return Update{};
                form.secret = set.secret;
                auto marks = marks_for(area, set.secret);
                marks.labels = {label->id};
                return inspector_set_secret_marks(state, std::move(marks), false);
            },
            [&](const im::SetShapeSecret& set) {
                const auto shape = single_item(state, MapItem::Kind::Shape);
                if (!shape) return Update{};
                form.secret = set.secret;
                auto marks = marks_for(area, set.secret);
                marks.shapes = {shape->id};
                return inspector_set_secret_marks(state, std::move(marks), false);
            },
            [&](const im::SetPropertySecret& set) {
                if (!room || set.row >= form.properties.size()) return Update{};
                PropertyRow& row = form.properties[set.row];
                row.is_secret = set.secret;
                auto marks = marks_for(area, set.secret);
                marks.room_properties = {{.room_number = room->room_number, .name = row.name}};
                return inspector_set_secret_marks(state, std::move(marks), false);
            },
            [&](const im::SetAreaPropertySecret& set) {
                // Needs no selected room, since the property belongs to the area.
                if (set.row >= form.area_properties.size()) return Update{};
                PropertyRow& row = form.area_properties[set.row];
                row.is_secret = set.secret;
                auto marks = marks_for(area, set.secret);
                marks.area_properties = {row.name};
                return inspector_set_secret_marks(state, std::move(marks), false);
            },
            [&](const im::SetSelectionSecret& set) {
                // Covers the selected rooms, labels and shapes; the exits and properties of those
                // rooms are not added. It leaves the form's own flag alone and asks for a report,
                // as the change may reach many items.
                const view::Selection& picked = state.view->selection;
                auto marks = marks_for(area, set.secret);
                marks.rooms = selection::collect_selected_room_numbers(picked);
                marks.labels = selection::collect_selected_label_ids(picked);
                marks.shapes = selection::collect_selected_shape_ids(picked);
                if (marks.rooms.empty() && marks.labels.empty() && marks.shapes.empty()) {
                    return Update{};
                }
                return inspector_set_secret_marks(state, std::move(marks), true);
            },
        },
        entry);
}

// Does not ask `can_change_secrets` again: the view may have moved to another map since the
// request, and the marks name their own area.
Update inspector_secret_marks_saved(State& state, im::SecretMarksSaved saved) {
    if (!state.maps) return {};
    InspectorState& form = state.inspector;
    if (saved.result) {
        if (saved.report)
            form.secret_status = secret_marks_summary(*saved.result, saved.marks.secret);
        return {.task = wake_sync(state.maps), .request = {}};
    }
    // Applied to memory alone, because the cloud did not accept the marks. Going through
    // `inspector_set_secret_marks` would send the reversal to the cloud too.
    mapper::SecretMarks undone = std::move(saved.marks);
    undone.secret = !undone.secret;
    Update taken_back{.task = set_inspector_secret_marks(state.maps, std::move(undone)),
                      .request = {}};
    form.secret_error =
        std::holds_alternative<cloud_api::CloudError::NotFoundOrNoAccess>(saved.result.error().kind)
            ? std::string("You can't change secrets here.")
            : cloud_api::cloud_error_text(saved.result.error());
    return taken_back;
}

} // namespace tarvex_ui::windows::map_editor::inspector
