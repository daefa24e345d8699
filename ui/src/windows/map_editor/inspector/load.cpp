/*
 * Fills the inspector's form from a map snapshot and the current selection, turning model values
 * into the texts that the fields edit. load_inspector_form empties the form first and then picks
 * one of three ways: area properties for no selection, a full form for one item, and shared colour
 * and level for several. The load helpers write only the parts they own and rely on that reset for
 * the rest. The remaining functions list an area's tags, list the areas an exit may lead to, and
 * find the text behind a colour target.
 */
#include "windows/map_editor/inspector/load.hpp"

#include "script_packages/package_names.hpp"
#include "windows/map_editor/inspector/values.hpp"

#include <algorithm>
#include <set>
#include <tuple>

namespace tarvex_ui::windows::map_editor::inspector {
namespace {

namespace model = tarvex_maps::model;
using tarvex_mapview::view::MapItem;

std::vector<PropertyRow> property_rows(const model::Properties& properties) {
    std::vector<PropertyRow> rows;
    rows.reserve(properties.size());
    for (const auto& [name, value] : properties) {
        rows.push_back({name, value.value, value.is_secret});
    }
    // The editor's messages name a row by its index, so the order is settled here, by name, and
    // does not depend on how the properties are stored.
    std::ranges::stable_sort(rows, {}, &PropertyRow::name);
    return rows;
}

// Optional parts that are absent become empty texts. The room number is tested for presence and
// not for its value, so an exit to room 0 still gets a number text while one without a room gets
// "".
ExitRow exit_row(const model::IndexedExit& exit) {
    return {.room_number_text = exit.to_room_number ? integer_text(*exit.to_room_number) : "",
            .path = exit.path().value_or(""),
            .command = exit.command().value_or(""),
            .weight_text = number_text(exit.weight),
            .color_text = exit.color().value_or(""),
            .id = exit.id,
            .target_area = exit.to_area_id,
            .hidden = exit.is_hidden,
            .closed = exit.is_closed,
            .locked = exit.is_locked,
            .target_unknown = exit.to_unknown,
            .secret = exit.is_secret,
            .style = exit.style(),
            .from_direction = exit.from_direction,
            .return_direction = exit.to_direction};
}

// Appends to form.exits, so the form must be freshly reset; loading twice into the same form would
// list the exits twice.
void load_room(InspectorState& form, const model::IndexedRoom& room,
               const std::vector<std::string>* known_tags) {
    form.title = std::string(room.title());
    form.description = tarvex_toolkit::editor::Content(room.description());
    form.level_text = integer_text(room.level);
    form.x_text = number_text(room.x);
    form.y_text = number_text(room.y);
    form.color_text = room.color();
    form.secret = room.is_secret;
    form.properties = property_rows(room.properties());
    form.tags.assign(room.tags().begin(), room.tags().end());
    // A null pointer means no tag list was supplied and leaves known_tags as the reset made it.
    if (known_tags != nullptr) form.known_tags = *known_tags;
    for (const model::IndexedExit& exit : room.exits) {
        form.exits.push_back(exit_row(exit));
    }
    // ColorTarget refers to an exit by its index in this list, so sorting by id keeps the indexes
    // independent of the order in the model.
    std::ranges::sort(form.exits, {}, &ExitRow::id);
}

void load_label(InspectorState& form, const map::Label& label) {
    form.label_text = label.text;
    form.label_color_text = label.color;
    form.label_background_text = label.background_color;
    form.font_size_text = integer_text(label.font_size);
    form.font_weight_text = integer_text(label.font_weight);
    form.horizontal_alignment = label.horizontal_alignment;
    form.vertical_alignment = label.vertical_alignment;
    // The initialisers are matched by position: x, y, width, height. All four are texts, so a
    // swapped pair would still compile and show up in the wrong fields.
    form.label_geometry = {number_text(label.x), number_text(label.y), number_text(label.width),
                           number_text(label.height)};
    form.secret = label.is_secret;
}

void load_shape(InspectorState& form, const map::Shape& shape) {
    form.shape_type = shape.shape_type;
    // An absent colour and an empty one look the same in the form: both give an empty text.
    form.fill_text = shape.background_color.value_or("");
    form.stroke_text = shape.stroke_color.value_or("");
    form.stroke_width_text = number_text(shape.stroke_width);
    form.corner_radius_text = number_text(shape.border_radius);
    form.shape_geometry = {number_text(shape.x), number_text(shape.y), number_text(shape.width),
                           number_text(shape.height)};
    form.secret = shape.is_secret;
}

// The kind decides which key of the item is read: room_number for a room, id for a label or shape.
// If the area no longer has the item, the form keeps its reset values.
void load_one(InspectorState& form, const model::AreaIndex& area, const MapItem& item,
              const std::vector<std::string>* known_tags) {
    switch (item.kind) {
    case MapItem::Kind::Room:
        if (const auto room = model::area_find_room(area, item.room_number)) {
            load_room(form, *room, known_tags);
        }
        return;
    case MapItem::Kind::Label:
        if (const auto* label = tarvex_mapview::view::find_by_id(area.labels, item.id)) {
            load_label(form, *label);
        }
        return;
    case MapItem::Kind::Shape:
        if (const auto* shape = tarvex_mapview::view::find_by_id(area.shapes, item.id)) {
            load_shape(form, *shape);
        }
        return;
    }
}

// Keeps a colour and a level only as long as every room found agrees with the first. Rooms
// coloured red, red and blue, all on level 2, end with mixed_color set, an empty colour text and
// the text for level 2. Labels, shapes and rooms missing from the area are passed over.
void load_several(InspectorState& form, const model::AreaIndex& area,
                  const tarvex_mapview::view::Selection& selection) {
    std::optional<std::string> color;
    std::optional<std::int32_t> level;
    bool any = false;
    for (const MapItem& item : selection) {
        if (item.kind != MapItem::Kind::Room) continue;
        const auto room = model::area_find_room(area, item.room_number);
        if (!room) continue;
        if (!any) {
            color = room->color();
            level = room->level;
            any = true;
            continue;
        }
        // Once emptied, the value is not set again, so levels 1, 2, 1 stay mixed although the last
        // room matches the first. Colour and level are tracked separately.
        if (color && *color != room->color()) color.reset();
        if (level && *level != room->level) level.reset();
    }
    // Without this return, a selection of labels and shapes alone would be reported as mixed,
    // since both optionals are still empty.
    if (!any) return;
    form.mixed_color = !color;
    form.mixed_level = !level;
    form.selection_color_text = color.value_or("");
    form.selection_level_text = level ? integer_text(*level) : "";
}

} // namespace

std::vector<std::string> area_known_tags(const model::AreaIndex& area) {
    // The set drops tags repeated across rooms and hands them back sorted.
    std::set<std::string> tags;
    for (const model::SharedRoom& room : area.rooms) {
        // Rooms that hold no extras are skipped before their tags are asked for, so they add
        // nothing to the list.
        if (!room->extras.held()) continue;
        tags.insert(room->tags().begin(), room->tags().end());
    }
    return {tags.begin(), tags.end()};
}

std::vector<AreaChoice> exit_targets_of(const model::MapperSnapshot& snapshot,
                                        const std::set<map::AreaId>& session_areas) {
    // Holds the lowercase name beside the choice, so it is worked out once per area and not again
    // in each comparison of the sort.
    struct Keyed {
        std::string key;
        AreaChoice choice;
    };
    std::vector<Keyed> keyed;
    for (const auto& [id, index] : snapshot.areas) {
        if (session_areas.contains(id)) continue;
        keyed.push_back({tarvex_records::script_packages::to_unicode_lowercase(index->name),
                         {index->name, id}});
    }
    // Orders without regard to case first, then by exact name, then by id. "Cave" and "cave" share
    // the key "cave" and are told apart by the name; two areas both called "Cave" fall back to
    // their ids, which keeps the order the same on each call.
    std::ranges::sort(keyed, [](const Keyed& a, const Keyed& b) {
        return std::tie(a.key, a.choice.name, a.choice.id) <
               std::tie(b.key, b.choice.name, b.choice.id);
    });
    std::vector<AreaChoice> choices;
    choices.reserve(keyed.size());
    for (Keyed& entry : keyed) {
        choices.push_back(std::move(entry.choice));
    }
    return choices;
}

// The pointers in the source must not lead into the form itself, because the form is emptied
// before they are read.
void load_inspector_form(InspectorState& form, const FormSource& source) {
    // The outcome of the last secret marking has to outlive a reload, so both notes are taken out
    // before the reset and put back after it. This happens ahead of the early returns, so they
    // survive even when nothing is loaded.
    std::optional<std::string> secret_error = std::move(form.secret_error);
    std::optional<std::string> secret_status = std::move(form.secret_status);
    form = InspectorState{};
    form.secret_error = std::move(secret_error);
    form.secret_status = std::move(secret_status);
    if (source.snapshot == nullptr || !source.area || source.selection == nullptr) return;
    const model::SharedAreaIndex* found = source.snapshot->areas.get(*source.area);
    if (found == nullptr) return;
    const model::AreaIndex& area = **found;
    const tarvex_mapview::view::Selection& selection = *source.selection;
    // With nothing selected the form describes the area itself, through its properties.
    if (selection.empty()) {
        form.area_properties = property_rows(area.properties);
        return;
    }
    if (selection.size() == 1) {
        load_one(form, area, *selection.begin(), source.known_tags);
        return;
    }
    load_several(form, area, selection);
}

// Returns a view into the form's own text, so it must not be kept past a change or reload of the
// form.
std::string_view inspector_color_text(const InspectorState& form, const ColorTarget& target) {
    switch (target.field) {
    case ColorField::RoomColor:
        return form.color_text;
    case ColorField::RoomsColor:
        return form.selection_color_text;
    case ColorField::LabelTextColor:
        return form.label_color_text;
    case ColorField::LabelBackgroundColor:
        return form.label_background_text;
    case ColorField::ShapeBackgroundColor:
        return form.fill_text;
    case ColorField::ShapeStrokeColor:
        return form.stroke_text;
    case ColorField::ExitColor:
        // A target can name a row that the form no longer has after a reload with fewer exits; it
        // then reads as an empty text.
        if (target.exit_row >= form.exits.size()) return {};
        return form.exits[target.exit_row].color_text;
    }
    return {};
}

} // namespace tarvex_ui::windows::map_editor::inspector
