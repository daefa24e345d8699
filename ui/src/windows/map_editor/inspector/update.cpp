// The map editor inspector's edits: a room's, an exit's, a label's and a shape's fields,
// properties and tags, the bulk colour and level, and the colour picker, each made a map command.
#include "windows/map_editor/inspector/update.hpp"

#include "map/color.hpp"
#include "map/tag.hpp"
#include "mapper/mapper.hpp"
#include "text/utf8.hpp"
#include "variant/overloaded.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/commands/exit_commands.hpp"
#include "windows/map_editor/commands/room_commands.hpp"
#include "windows/map_editor/edits.hpp"
#include "windows/map_editor/inspector/field_texts.hpp"
#include "windows/map_editor/inspector/load.hpp"
#include "windows/map_editor/inspector/secret_marks.hpp"
#include "windows/map_editor/inspector/values.hpp"

#include <algorithm>
#include <functional>
#include <variant>

namespace tarvex_ui::windows::map_editor::inspector {
namespace {

namespace im = inspector_message;
namespace view = tarvex_mapview::view;
namespace cmd = commands;
namespace field_code = commands::field_code;
namespace picker = widgets::color_picker;
using view::MapItem;

// The width or height a label or shape keeps at least.
constexpr float kSmallestSide = 0.1F;
// The colour a picker opens with over a field that holds none.
constexpr float kMidGrey = 128.0F / 255.0F;

tarvex_maps::model::SharedSnapshot snapshot_of(const State& state) {
    return editor_snapshot(state);
}

// None without a view or a shown area, and none when the single selected item is a label or a
// shape. The room edits below then return an empty update and send no command. The key pairs the
// shown area with the item's room number.
std::optional<map::RoomKey> selected_room(const State& state) {
    if (!state.view || !state.view->area) return std::nullopt;
    const auto item = view::map_view_single_selection(*state.view);
    if (!item || item->kind != MapItem::Kind::Room) return std::nullopt;
    return map::RoomKey{*state.view->area, item->room_number};
}

// A label or shape of the shown area.
struct ObjectKey {
    map::AreaId area;
    tarvex_platform::uuid::Uuid id;
};

// The kind is compared so that a label's message arriving while a shape is selected is dropped,
// instead of a label patch being built for the shape's id.
std::optional<ObjectKey> selected_object(const State& state, MapItem::Kind kind) {
    if (!state.view || !state.view->area) return std::nullopt;
    const auto item = view::map_view_single_selection(*state.view);
    if (!item || item->kind != kind) return std::nullopt;
    return ObjectKey{*state.view->area, item->id};
}

// The inspector shows its own edits already: loading it again would rewrite what is typed.
Update commit(State& state, std::optional<cmd::EditCommand> command) {
    // A command that is none is handed on as it is. Callers whose form changes depend on there
    // being a command, such as the tag edits, must test for it before they come here.
    return apply_edit_command(state, std::move(command), canvas::FormAfterRun::Keep).update;
}

// The room is taken from the selection at the moment of the edit, not from the form. The patch
// names just the member being changed; the snapshot gives the command builder the map as it stands
// before the edit.
Update edit_room(State& state, std::uint8_t field, map::RoomUpdate patch) {
    const auto room = selected_room(state);
    if (!room) return {};
    return commit(
        state, cmd::map_command_update_room(*snapshot_of(state), *room, field, std::move(patch)));
}

Update edit_label(State& state, std::uint8_t field, map::LabelUpdate patch) {
    const auto label = selected_object(state, MapItem::Kind::Label);
    if (!label) return {};
    return commit(state, cmd::map_command_update_label(*snapshot_of(state), label->area, label->id,
                                                       field, std::move(patch)));
}

Update edit_shape(State& state, std::uint8_t field, map::ShapeUpdate patch) {
    const auto shape = selected_object(state, MapItem::Kind::Shape);
    if (!shape) return {};
    return commit(state, cmd::map_command_update_shape(*snapshot_of(state), shape->area, shape->id,
                                                       field, std::move(patch)));
}

using ExitChange = std::function<void(map::ExitChanges&, const tarvex_maps::model::IndexedExit&)>;

// One edit of one field of the exit of that row of the selected room.
Update edit_exit(State& state, std::size_t row, std::uint8_t field, ExitChange change) {
    // The row is only a position in the form's list; the exit itself is found by the id stored in
    // that row. A row past the end, from a message sent before an exit was removed, ends here
    // without an edit.
    const auto room = selected_room(state);
    if (!room || row >= state.inspector.exits.size()) return {};
    const tarvex_platform::uuid::Uuid exit = state.inspector.exits[row].id;
    return commit(state, cmd::map_command_update_exit(*snapshot_of(state), *room, exit, field,
                                                      std::move(change)));
}

// The exit's destination members changed: its destination is no longer to be cleared.
void keep_destination(map::ExitChanges& changes) { changes.clear_to.reset(); }

// Null for a row past the end, which callers must test. The pointer goes into the vector, so it is
// good only until rows are added or erased.
template <typename Row> Row* row_at(std::vector<Row>& rows, std::size_t row) {
    return row < rows.size() ? &rows[row] : nullptr;
}

// Returns a string of its own, since a trimmed view would still point into the caller's text.
std::string trimmed(std::string_view text) {
    return std::string(tarvex_platform::text::trim_white_space(text));
}

// Keeps the typed text in its field: the text to commit, or none while the field refuses it.
template <typename Form, typename Changed>
const std::string* keep_typed(Form& form, Changed& changed) {
    // The text is stored before it is checked, so a refused text still stands in the field while
    // the map keeps its last accepted value. The pointer returned leads into the form itself, not
    // into the message, whose text has been moved out.
    std::string& kept = field_text(form, changed.field);
    kept = std::move(changed.text);
    return field_accepts(changed.field, kept) ? &kept : nullptr;
}

// The room, label and shape fields all take this course: keep_typed stores the text, a refused
// text ends here without a command, and an accepted one becomes a patch with a single member set.
Update room_field_changed(State& state, im::RoomFieldChanged& changed) {
    const std::string* text = keep_typed(state.inspector, changed);
    if (text == nullptr) return {};
    switch (changed.field) {
    case RoomField::Title:
        return edit_room(state, field_code::kTitle, {.title = *text});
    case RoomField::Level:
        // The optional from parse_integer goes into the patch unopened; field_accepts has already
        // passed the same text.
        return edit_room(state, field_code::kLevel, {.level = parse_integer(*text)});
    case RoomField::X:
        // X and Y go under the one position code, but each patch sets only its own coordinate, so
        // typing a new X does not carry the form's Y text along.
        return edit_room(state, field_code::kPosition, {.x = parse_number(*text)});
    case RoomField::Y:
        return edit_room(state, field_code::kPosition, {.y = parse_number(*text)});
    case RoomField::Color:
        return edit_room(state, field_code::kColor, {.color = *text});
    }
    // Reached only by a value outside the enumeration. The switch has no default case, so a
    // compiler can report an enumerator that is added but not handled.
    return {};
}

// The text is kept in the form before edit_label looks at the selection, so the field changes even
// when no single label is selected and no command is made.
Update label_field_changed(State& state, im::LabelFieldChanged& changed) {
    const std::string* text = keep_typed(state.inspector, changed);
    if (text == nullptr) return {};
    switch (changed.field) {
    case LabelField::Text:
        return edit_label(state, field_code::kLabelText, {.text = *text});
    case LabelField::Color:
        return edit_label(state, field_code::kColor, {.color = *text});
    case LabelField::Background:
        return edit_label(state, field_code::kBackground, {.background_color = *text});
    case LabelField::FontSize:
        return edit_label(state, field_code::kFontSize, {.font_size = parse_integer(*text)});
    case LabelField::FontWeight:
        return edit_label(state, field_code::kFontWeight, {.font_weight = parse_integer(*text)});
    }
    return {};
}

Update shape_field_changed(State& state, im::ShapeFieldChanged& changed) {
    const std::string* text = keep_typed(state.inspector, changed);
    if (text == nullptr) return {};
    switch (changed.field) {
    case ShapeField::Fill:
        // What the form calls fill is the background colour in the map's patch, under the same
        // field code as a label's background.
        return edit_shape(state, field_code::kBackground, {.background_color = *text});
    case ShapeField::Stroke:
        return edit_shape(state, field_code::kStrokeColor, {.stroke_color = *text});
    case ShapeField::StrokeWidth:
        return edit_shape(state, field_code::kStrokeWidth, {.stroke_width = parse_number(*text)});
    case ShapeField::CornerRadius:
        // The form's corner radius is named border_radius in the map's patch.
        return edit_shape(state, field_code::kCornerRadius, {.border_radius = parse_number(*text)});
    }
    return {};
}

// Gives a reference into the form, so callers change the rows in place. Any row pointer or
// reference taken from it ends with the next insertion or erasure.
std::vector<PropertyRow>& rows_of(InspectorState& form, PropertyList list) {
    switch (list) {
    case PropertyList::Room:
        return form.properties;
    case PropertyList::Area:
        return form.area_properties;
    }
    // A function returning a reference must return some list even for a value outside the
    // enumeration.
    return form.properties;
}

// Who holds a list's properties: the one selected room, or the shown area.
using PropertyOwner = std::variant<map::RoomKey, map::AreaId>;

// A room's properties need exactly that room selected, while an area's need only a shown area,
// whatever is selected in it.
std::optional<PropertyOwner> property_owner(const State& state, PropertyList list) {
    switch (list) {
    case PropertyList::Room:
        if (const auto room = selected_room(state)) return PropertyOwner(*room);
        return std::nullopt;
    case PropertyList::Area:
        // The view is read without a test here: map_editor_inspector_update returns before any
        // handler runs when there is no view. A new caller from elsewhere must keep to that.
        if (state.view->area) return PropertyOwner(*state.view->area);
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<cmd::EditCommand> set_property(const State& state, const PropertyOwner& owner,
                                             std::string name, std::string value) {
    using tarvex_platform::variant::Overloaded;
    // Held in a local for the whole visit, since both lambdas capture it by reference and read the
    // map through it.
    const auto snapshot = snapshot_of(state);
    // The owner's type picks the builder. Both lambdas must return the same type, as std::visit
    // requires of its visitor, so a new kind of owner needs a builder that also gives an optional
    // edit command.
    return std::visit(Overloaded{[&](const map::RoomKey& room) {
                                     return cmd::map_command_set_room_property(
                                         *snapshot, room, std::move(name), std::move(value));
                                 },
                                 [&](const map::AreaId& area) {
                                     return cmd::map_command_set_area_property(
                                         *snapshot, area, std::move(name), std::move(value));
                                 }},
                      owner);
}

std::optional<cmd::EditCommand> delete_property(const State& state, const PropertyOwner& owner,
                                                const std::string& name) {
    using tarvex_platform::variant::Overloaded;
    const auto snapshot = snapshot_of(state);
    return std::visit(
        Overloaded{[&](const map::RoomKey& room) {
                       return cmd::map_command_delete_room_property(*snapshot, room, name);
                   },
                   [&](const map::AreaId& area) {
                       return cmd::map_command_delete_area_property(*snapshot, area, name);
                   }},
        owner);
}

Update property_value_changed(State& state, const im::PropertyValueChanged& changed) {
    PropertyRow* row = row_at(rows_of(state.inspector, changed.list), changed.row);
    if (row == nullptr) return {};
    // The row is changed before the owner is looked up, because commit does not load the form
    // again and would leave the old value in it.
    row->value = changed.text;
    const auto owner = property_owner(state, changed.list);
    if (!owner) return {};
    return commit(state, set_property(state, *owner, row->name, changed.text));
}

Update property_removed(State& state, const im::RemoveProperty& removed) {
    std::vector<PropertyRow>& rows = rows_of(state.inspector, removed.list);
    if (removed.row >= rows.size()) return {};
    // The name is copied before the erase, which shifts the later rows down: with rows a, b and c,
    // removing row 1 leaves c at that place, and reading the name afterwards would delete the
    // wrong property.
    const std::string name = rows[removed.row].name;
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(removed.row));
    const auto owner = property_owner(state, removed.list);
    if (!owner) return {};
    return commit(state, delete_property(state, *owner, name));
}

void add_row(std::vector<PropertyRow>& rows, std::string name, std::string value) {
    // A name already listed is replaced instead of doubled: adding b with value 2 to the rows a=1,
    // b=1 leaves a=1, b=2.
    std::erase_if(rows, [&name](const PropertyRow& row) { return row.name == name; });
    rows.push_back({std::move(name), std::move(value), false});
    // The new row was appended at the end, so the list is put back in order of name: a, c and the
    // new b become a, b, c.
    std::ranges::stable_sort(rows, {}, &PropertyRow::name);
}

Update property_added(State& state, PropertyList list) {
    InspectorState& form = state.inspector;
    const PropertyDrafts drafts = property_drafts(list);
    // Both are references into the form's draft fields, so clearing them further down empties what
    // the user sees.
    std::string& new_name = field_text(form, drafts.name);
    std::string& new_value = field_text(form, drafts.value);
    // Only the name is trimmed; the value goes to the map exactly as typed, spaces included. A
    // name of nothing but white space counts as empty, and then both drafts stay in their fields.
    std::string name = trimmed(new_name);
    const auto owner = property_owner(state, list);
    if (name.empty() || !owner) return {};
    // The order matters. The command gets copies of the name and value, then the row takes the
    // name by move, and the drafts are cleared last because new_value is still read for the row.
    // The row is added by hand since commit leaves the form alone.
    Update update = commit(state, set_property(state, *owner, name, new_value));
    add_row(rows_of(form, list), std::move(name), new_value);
    new_name.clear();
    new_value.clear();
    return update;
}

// The list must already be ascending, as lower_bound relies on it. Adding b to a, c inserts at
// place 1; adding c finds c itself there and changes nothing, so the list stays free of doubles.
void insert_sorted(std::vector<std::string>& tags, const std::string& tag) {
    const auto at = std::ranges::lower_bound(tags, tag);
    if (at == tags.end() || *at != tag) tags.insert(at, tag);
}

Update tag_added(State& state, const std::string& text) {
    const auto room = selected_room(state);
    if (!room) return {};
    InspectorState& form = state.inspector;
    const std::string tag = tarvex_cloud::map::normalize_tag(text);
    // Tells whether the tag added is the one in the text field, comparing both in normalized form.
    // Pressing a suggestion while some other tag is half typed therefore leaves that text in the
    // field.
    const bool typed = tarvex_cloud::map::normalize_tag(form.new_tag) == tag;
    auto command = cmd::map_command_add_room_tag(*snapshot_of(state), *room, text);
    // Comes before the test for a command, so the field empties even when the typed tag yields
    // none.
    if (typed) form.new_tag.clear();
    if (!command) return {};
    Update update = commit(state, std::move(command));
    // The lists hold normalized tags, so the normalized form is inserted, although the command
    // builder was given the text as it came.
    insert_sorted(form.tags, tag);
    insert_sorted(form.known_tags, tag);
    // The catalogue needs the tag as well as the form: inspector_sync hands the catalogue's list
    // to the form on the next load, and build_catalogue does not build it again for the same area.
    // Without this line the new tag would drop out of the suggestions then.
    insert_sorted(state.catalogue.known_tags, tag);
    return update;
}

Update tag_removed(State& state, const std::string& text) {
    const auto room = selected_room(state);
    if (!room) return {};
    auto command = cmd::map_command_remove_room_tag(*snapshot_of(state), *room, text);
    if (!command) return {};
    Update update = commit(state, std::move(command));
    // Only the room's own list loses the tag. The known tags keep it, since another room may still
    // carry it, and so next_suggested_tag can offer it again for this room.
    std::erase(state.inspector.tags, tarvex_cloud::map::normalize_tag(text));
    return update;
}

// Copies the whole selection without filtering by kind, so labels and shapes selected along with
// rooms are passed on too. The view must exist, as for the other handlers.
std::vector<MapItem> selected_items(const State& state) {
    return {state.view->selection.begin(), state.view->selection.end()};
}

Update bulk_color_applied(State& state) {
    InspectorState& form = state.inspector;
    // An empty text passes this test, so applying a blank field sends an empty colour for the
    // selected rooms. Any other text must be a colour, or nothing is sent.
    if (!is_color_or_empty(form.selection_color_text) || !state.view->area) return {};
    auto command = cmd::map_command_set_selected_rooms(*snapshot_of(state), *state.view->area,
                                                       selected_items(state),
                                                       {.color = form.selection_color_text});
    // The flag is reset by hand because commit keeps the form as it is; only a later load would
    // work it out again.
    form.mixed_color = false;
    return commit(state, std::move(command));
}

Update bulk_level_applied(State& state) {
    InspectorState& form = state.inspector;
    const auto level = parse_integer(form.selection_level_text);
    // The level must parse to an integer, whereas the colour may be blank. A text that does not
    // parse leaves both the map and the mixed flag untouched.
    if (!level || !state.view->area) return {};
    auto command = cmd::map_command_set_selected_rooms(*snapshot_of(state), *state.view->area,
                                                       selected_items(state), {.level = *level});
    form.mixed_level = false;
    return commit(state, std::move(command));
}

// The room an exit leads to, as typed (a number, or blank for none).
Update exit_room_typed(State& state, std::size_t index, std::string_view text) {
    // Trimmed into a string of its own, so a field holding only spaces counts as blank and clears
    // the destination just as an empty one does.
    const std::string target = trimmed(text);
    if (target.empty()) {
        // Indexed without a test: exit_field_changed has already found this row. The typed room
        // number is in the row by now, so only the area and the return direction remain to be
        // emptied.
        ExitRow& row = state.inspector.exits[index];
        row.target_area.reset();
        row.return_direction.reset();
        return edit_exit(
            state, index, field_code::kExitDestination,
            [](map::ExitChanges& changes, const tarvex_maps::model::IndexedExit& exit) {
                changes.to_room_number.reset();
                changes.to_area_id.reset();
                changes.to_direction.reset();
                // With to_unknown set, clear_to stays empty like the three members above, so a
                // blank field asks for no change of destination. For any other exit, true asks for
                // the destination to be cleared, which the empty members alone would not say.
                changes.clear_to = exit.to_unknown ? std::nullopt : std::optional(true);
            });
    }
    // A typed number undoes an earlier request to clear. If the user blanks the field and then
    // types 12, to_room_number becomes 12 and clear_to is emptied, so the two do not contradict
    // each other in one set of changes.
    return edit_exit(state, index, field_code::kExitDestination,
                     [number = parse_integer(target)](map::ExitChanges& changes,
                                                      const tarvex_maps::model::IndexedExit&) {
                         changes.to_room_number = number;
                         keep_destination(changes);
                     });
}

Update exit_flag_toggled(State& state, const im::ExitFlagToggled& toggled) {
    ExitRow* row = row_at(state.inspector.exits, toggled.row);
    if (row == nullptr) return {};
    // Points at the member of the changes that the toggled flag belongs to, so one lambda serves
    // all three. It starts at is_hidden, which is why the Hidden case does not set it; toggling
    // Locked sets the row's locked and moves the pointer to is_locked.
    std::optional<bool> map::ExitChanges::*member = &map::ExitChanges::is_hidden;
    switch (toggled.flag) {
    case im::ExitFlag::Hidden:
        row->hidden = toggled.checked;
        break;
    case im::ExitFlag::Closed:
        row->closed = toggled.checked;
        member = &map::ExitChanges::is_closed;
        break;
    case im::ExitFlag::Locked:
        row->locked = toggled.checked;
        member = &map::ExitChanges::is_locked;
        break;
    }
    return edit_exit(state, toggled.row, field_code::kExitFlags,
                     [member, checked = toggled.checked](map::ExitChanges& changes,
                                                         const tarvex_maps::model::IndexedExit&) {
                         changes.*member = checked;
                     });
}

Update exit_deleted(State& state, std::size_t index) {
    auto& rows = state.inspector.exits;
    // An exit whose target is unknown is refused before the row is touched, so it stays both in
    // the list and in the map.
    if (index >= rows.size() || rows[index].target_unknown) return {};
    // The id must be copied before the erase, after which this place holds the next exit or none.
    const tarvex_platform::uuid::Uuid exit = rows[index].id;
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(index));
    const auto room = selected_room(state);
    if (!room) return {};
    return commit(state, cmd::map_command_delete_exit(*snapshot_of(state), *room, exit));
}

// A text member of an exit; the empty text clears it.
Update exit_text(State& state, std::size_t row, std::uint8_t field,
                 std::optional<std::string> map::ExitChanges::*member, std::string text) {
    // The text is moved into the closure, which then owns it and does not depend on the form's
    // field when the change is applied.
    return edit_exit(state, row, field,
                     [member, text = std::move(text)](map::ExitChanges& changes,
                                                      const tarvex_maps::model::IndexedExit&) {
                         changes.*member = text;
                     });
}

Update exit_field_changed(State& state, im::ExitFieldChanged& changed) {
    ExitRow* row = row_at(state.inspector.exits, changed.row);
    if (row == nullptr) return {};
    // The exit's texts live in its row and not in the form itself, so the row is what keep_typed
    // writes to. The pointer it returns leads into that row, and the helpers below copy from it.
    const std::string* text = keep_typed(*row, changed);
    if (text == nullptr) return {};
    switch (changed.field) {
    case ExitField::Room:
        return exit_room_typed(state, changed.row, *text);
    case ExitField::Path:
        return exit_text(state, changed.row, field_code::kExitPath, &map::ExitChanges::path, *text);
    case ExitField::Command:
        return exit_text(state, changed.row, field_code::kExitCommand, &map::ExitChanges::command,
                         *text);
    case ExitField::Weight:
        return edit_exit(state, changed.row, field_code::kExitWeight,
                         [weight = parse_number(*text)](map::ExitChanges& changes,
                                                        const tarvex_maps::model::IndexedExit&) {
                             // Assigned as an optional, so the change carries whatever
                             // parse_number made of the accepted text.
                             changes.weight = weight;
                         });
    case ExitField::Color:
        return exit_text(state, changed.row, field_code::kColor, &map::ExitChanges::color, *text);
    }
    return {};
}

Update exit_direction_changed(State& state, const im::ExitDirectionChanged& changed) {
    ExitRow* row = row_at(state.inspector.exits, changed.row);
    const map::Direction direction = changed.direction;
    switch (changed.end) {
    case im::ExitEnd::From:
        // The null test protects only the form; edit_exit checks the row again and returns an
        // empty update for one past the end.
        if (row != nullptr) row->from_direction = direction;
        return edit_exit(
            state, changed.row, field_code::kExitFrom,
            [direction](map::ExitChanges& changes, const tarvex_maps::model::IndexedExit&) {
                changes.from_direction = direction;
            });
    case im::ExitEnd::To:
        if (row != nullptr) row->return_direction = direction;
        // The far end's direction is part of the destination, so it shares the destination's field
        // code and, like a typed room number, withdraws a request to clear. The near end has a
        // code of its own and leaves the destination alone.
        return edit_exit(
            state, changed.row, field_code::kExitDestination,
            [direction](map::ExitChanges& changes, const tarvex_maps::model::IndexedExit&) {
                changes.to_direction = direction;
                keep_destination(changes);
            });
    }
    return {};
}

// Only sizes are raised: a width of 0 or of -3 becomes 0.1, while an X of -3 stays -3, as
// positions may be negative.
float at_least_smallest(GeometryField field, float value) {
    switch (field) {
    case GeometryField::X:
    case GeometryField::Y:
        return value;
    case GeometryField::Width:
    case GeometryField::Height:
        return std::max(value, kSmallestSide);
    }
    return value;
}

// Serves labels and shapes alike, since both patches name these four members the same. Just one of
// them is set, so a new width does not move the item.
template <typename Patch> Patch geometry_patch(GeometryField field, float value) {
    Patch patch;
    switch (field) {
    case GeometryField::X:
        patch.x = value;
        break;
    case GeometryField::Y:
        patch.y = value;
        break;
    case GeometryField::Width:
        patch.width = value;
        break;
    case GeometryField::Height:
        patch.height = value;
        break;
    }
    return patch;
}

std::string& geometry_text(GeometryTexts& texts, GeometryField field) {
    // The enumerator's value is the index, so Width (2) is the third text and Height (3) the last.
    // The values in GeometryField and the size of GeometryTexts must change together.
    return texts[static_cast<std::size_t>(field)];
}

// A text that gives no colour, an empty one included, opens the picker on an opaque grey with each
// channel at 128/255, about 0.5. The field's own text is not changed by this.
picker::HsvColor hsv_of(std::string_view text) {
    return picker::rgb_to_hsv(color_of(text).value_or(
        tarvex_toolkit::element::Color::rgba(kMidGrey, kMidGrey, kMidGrey, 1)));
}

void toggle_picker(State& state, const ColorTarget& target) {
    InspectorState& form = state.inspector;
    // Pressing the same field's button again closes the picker, while another field's moves it
    // there. Targets compare with their exit row, so the colours of exit rows 0 and 1 count as two
    // fields.
    if (form.picker && form.picker->target == target) {
        form.picker.reset();
        return;
    }
    form.picker = ColorPickerState{target, hsv_of(inspector_color_text(form, target))};
}

} // namespace

// Declared here because picked calls it ahead of its definition. It must stand outside the unnamed
// namespaces: a declaration inside one would name a different function with internal linkage.
Update map_editor_inspector_update(State& state, InspectorMessage message);

namespace {

// What typing the picked colour into the picker's field would send.
Update picked(State& state, const picker::ColorPickerEdit& edit) {
    InspectorState& form = state.inspector;
    if (!form.picker) return {};
    // The edit starts from the picker's own hue, saturation and value, not from the field's hex
    // text. A grey has no hue to recover from its hex form, so reading the colour back after each
    // step would lose the hue the user had set.
    const auto color = picker::color_picker_apply_hsv(form.picker->hsv, edit);
    if (!color) return {};
    std::string hex = picker::rgb_to_hex(*color);
    const ColorTarget target = form.picker->target;
    // Each case sends the message that typing would send, so a picked colour is stored, checked
    // and committed along the same path. None of these messages leads back to this function, so
    // the nesting stays one deep.
    switch (target.field) {
    case ColorField::RoomColor:
        return map_editor_inspector_update(state,
                                           im::RoomFieldChanged{RoomField::Color, std::move(hex)});
    case ColorField::RoomsColor:
        // The colour for several rooms is a draft that typing alone does not commit, so it is
        // written to its field and the apply message follows.
        form.selection_color_text = std::move(hex);
        return map_editor_inspector_update(state, im::ApplyBulkColor{});
    case ColorField::LabelTextColor:
        return map_editor_inspector_update(
            state, im::LabelFieldChanged{LabelField::Color, std::move(hex)});
    case ColorField::LabelBackgroundColor:
        return map_editor_inspector_update(
            state, im::LabelFieldChanged{LabelField::Background, std::move(hex)});
    case ColorField::ShapeBackgroundColor:
        return map_editor_inspector_update(state,
                                           im::ShapeFieldChanged{ShapeField::Fill, std::move(hex)});
    case ColorField::ShapeStrokeColor:
        return map_editor_inspector_update(
            state, im::ShapeFieldChanged{ShapeField::Stroke, std::move(hex)});
    case ColorField::ExitColor:
        return map_editor_inspector_update(
            state, im::ExitFieldChanged{target.exit_row, ExitField::Color, std::move(hex)});
    }
    return {};
}

} // namespace

Update map_editor_inspector_update(State& state, InspectorMessage message) {
    using tarvex_platform::variant::Overloaded;
    // The handlers below rely on this test: several of them read the view without checking it
    // again.
    if (!state.view) return {};
    InspectorState& form = state.inspector;
    // The message is held by value and visited as such, so handlers that take a reference that is
    // not const may move its texts into the form.
    return std::visit(
        Overloaded{
            [&](im::RoomFieldChanged& changed) { return room_field_changed(state, changed); },
            [&](const im::DescriptionEdited& edited) {
                // Each action is performed on the content, but one that is not an edit, such as
                // moving the cursor, must not make a map command. An edit sends the whole
                // description, not just the part that changed.
                form.description.perform(edited.action);
                if (!tarvex_toolkit::editor::is_edit(edited.action)) return Update{};
                return edit_room(state, field_code::kDescription,
                                 {.description = form.description.text()});
            },
            [&](im::DraftFieldChanged& changed) {
                // Stored without the field_accepts check that other fields go through; a draft is
                // tested only when it is used, as bulk_color_applied does with the colour.
                field_text(form, changed.field) = std::move(changed.text);
                return Update{};
            },
            [&](const im::PropertyValueChanged& changed) {
                return property_value_changed(state, changed);
            },
            [&](const im::RemoveProperty& removed) { return property_removed(state, removed); },
            [&](const im::AddProperty& added) { return property_added(state, added.list); },
            [&](const im::AddTag& added) { return tag_added(state, added.text); },
            [&](const im::RemoveTag& removed) { return tag_removed(state, removed.text); },
            [&](im::ApplyBulkColor) { return bulk_color_applied(state); },
            [&](im::ApplyBulkLevel) { return bulk_level_applied(state); },
            [&](im::ExitFieldChanged& changed) { return exit_field_changed(state, changed); },
            [&](const im::ExitDirectionChanged& changed) {
                return exit_direction_changed(state, changed);
            },
            [&](const im::ExitToAreaChanged& changed) {
                // The row is changed here because commit does not load the form again; a row past
                // the end is skipped here and refused by edit_exit.
                if (ExitRow* row = row_at(form.exits, changed.row)) row->target_area = changed.area;
                return edit_exit(state, changed.row, field_code::kExitDestination,
                                 [area = changed.area](map::ExitChanges& changes,
                                                       const tarvex_maps::model::IndexedExit&) {
                                     changes.to_area_id = area;
                                     keep_destination(changes);
                                 });
            },
            [&](const im::ExitFlagToggled& toggled) { return exit_flag_toggled(state, toggled); },
            [&](const im::ExitStyleChanged& changed) {
                if (ExitRow* row = row_at(form.exits, changed.row)) row->style = changed.style;
                return edit_exit(state, changed.row, field_code::kExitStyle,
                                 [style = changed.style](map::ExitChanges& changes,
                                                         const tarvex_maps::model::IndexedExit&) {
                                     changes.style = style;
                                 });
            },
            [&](const im::DeleteExit& deleted) { return exit_deleted(state, deleted.row); },
            [&](im::AddExit) {
                const auto room = selected_room(state);
                if (!room) return Update{};
                return commit(state, cmd::map_command_add_exit(*room));
            },
            [&](im::LabelFieldChanged& changed) { return label_field_changed(state, changed); },
            [&](const im::LabelHorizontalAlignmentChanged& changed) {
                form.horizontal_alignment = changed.alignment;
                return edit_label(state, field_code::kHorizontalAlignment,
                                  {.horizontal_alignment = changed.alignment});
            },
            [&](const im::LabelVerticalAlignmentChanged& changed) {
                form.vertical_alignment = changed.alignment;
                return edit_label(state, field_code::kVerticalAlignment,
                                  {.vertical_alignment = changed.alignment});
            },
            [&](im::LabelGeometryChanged& changed) {
                std::string& text = geometry_text(form.label_geometry, changed.field);
                // The field keeps the text as typed while the map gets the corrected value: typing
                // 0 as a width leaves 0 on screen and sends 0.1. Rewriting the text here would get
                // in the way of someone on the way to typing 0.5.
                text = std::move(changed.text);
                const auto value = parse_number(text);
                if (!value) return Update{};
                return edit_label(state, field_code::kGeometry,
                                  geometry_patch<map::LabelUpdate>(
                                      changed.field, at_least_smallest(changed.field, *value)));
            },
            [&](const im::ShapeTypeChanged& changed) {
                form.shape_type = changed.shape_type;
                return edit_shape(state, field_code::kShapeType,
                                  {.shape_type = changed.shape_type});
            },
            [&](im::ShapeFieldChanged& changed) { return shape_field_changed(state, changed); },
            [&](im::ShapeGeometryChanged& changed) {
                std::string& text = geometry_text(form.shape_geometry, changed.field);
                text = std::move(changed.text);
                const auto value = parse_number(text);
                // A text that is not a number yet stays in its field, and the shape keeps its last
                // size and place, just as with a label.
                if (!value) return Update{};
                return edit_shape(state, field_code::kGeometry,
                                  geometry_patch<map::ShapeUpdate>(
                                      changed.field, at_least_smallest(changed.field, *value)));
            },
            [&](const im::ToggleColorPicker& toggled) {
                toggle_picker(state, toggled.target);
                return Update{};
            },
            [&](const im::ColorPickerChanged& changed) { return picked(state, changed.edit); },
            [&](im::SecretMarksSet& set) {
                // The map must be taken in before the form is loaded, because inspector_sync reads
                // the state's snapshot; in the other order the form would show the flags from
                // before the marking.
                take_published(state, std::move(set.after));
                inspector_sync(state);
                return Update{};
            },
            [&](im::SecretMarksSaved& saved) {
                return inspector_secret_marks_saved(state, std::move(saved));
            },
            [&](const im::SetRoomSecret& set) { return inspector_secret_entry(state, set); },
            [&](const im::SetExitSecret& set) { return inspector_secret_entry(state, set); },
            [&](const im::SetLabelSecret& set) { return inspector_secret_entry(state, set); },
            [&](const im::SetShapeSecret& set) { return inspector_secret_entry(state, set); },
            [&](const im::SetPropertySecret& set) { return inspector_secret_entry(state, set); },
            [&](const im::SetAreaPropertySecret& set) {
                return inspector_secret_entry(state, set);
            },
            [&](const im::SetSelectionSecret& set) { return inspector_secret_entry(state, set); },
        },
        message);
}

namespace {

void build_catalogue(State& state, const tarvex_maps::model::SharedSnapshot& snapshot) {
    const auto* area = view::loaded_area(snapshot, state.view->area);
    AreaCatalogue& catalogue = state.catalogue;
    // Nothing is built while the area is not loaded or when the catalogue already belongs to it.
    // That makes the call cheap enough to run on each sync, but a change to the maps from outside
    // goes unnoticed here and needs inspector_rebuild_catalogue.
    if (area == nullptr || catalogue.area == state.view->area) return;
    const std::set<AreaId>& session_areas = editor_stores(state).session_areas;
    // The catalogue is replaced whole, with a new vector of exit targets. A view still holding the
    // previous shared list keeps that one alive and unchanged.
    catalogue = {.area = state.view->area,
                 .known_tags = area_known_tags(*area),
                 .exit_targets = std::make_shared<const std::vector<AreaChoice>>(
                     exit_targets_of(*snapshot, session_areas))};
}

} // namespace

void inspector_rebuild_catalogue(State& state) {
    // Emptying the catalogue also forgets its area; otherwise build_catalogue would find the same
    // area and return without building.
    state.catalogue = {};
    if (state.view) build_catalogue(state, snapshot_of(state));
}

void inspector_sync(State& state) {
    if (!state.view) return;
    // This local keeps the map alive for the whole function: the area pointer and the raw snapshot
    // pointer given to the loader both depend on it.
    const auto snapshot = snapshot_of(state);
    const auto* area = view::loaded_area(snapshot, state.view->area);
    // Must precede the load, which takes the known tags from the catalogue; after a change of area
    // the form would otherwise be given the previous area's tags.
    build_catalogue(state, snapshot);
    AreaCatalogue& catalogue = state.catalogue;
    load_inspector_form(state.inspector, {.snapshot = snapshot.get(),
                                          .area = state.view->area,
                                          .selection = &state.view->selection,
                                          .known_tags = &catalogue.known_tags});
    // Records which revision of the area the form was loaded from, or none when the area is not
    // loaded.
    state.inspector_area_rev = area ? std::optional(area->rev) : std::nullopt;
}

} // namespace tarvex_ui::windows::map_editor::inspector
