/*
 * Builds the inspector pane as a tree of elements from the editor state and the map snapshot,
 * without changing either. `area_inspector_view` is the entry: it looks up the shown area, then
 * picks the view-only text, the area section, the view of one selected item or the section for
 * several, and wraps the result in a scrollable. Facts about the map are read from the snapshot,
 * while the editable fields show the drafts kept in `state.inspector`. Buttons and fields only
 * carry messages, so a press or a submit takes effect when the update handles it and the pane is
 * built again.
 */
#include "windows/map_editor/inspector/view.hpp"

#include "icons/icon_font.hpp"
#include "json/enum_text.hpp"
#include "look/metrics.hpp"
#include "looks/map_editor_look.hpp"
#include "mapper/mapper.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/area_list/copy_links.hpp"
#include "windows/map_editor/inspector/fields.hpp"
#include "windows/map_editor/inspector/secret_marks.hpp"
#include "windows/map_editor/inspector/values.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <tuple>

namespace tarvex_ui::windows::map_editor::inspector {
namespace {

namespace icons = tarvex_theme::icons;
namespace im = inspector_message;
namespace model = tarvex_maps::model;
namespace view = tarvex_mapview::view;
namespace metrics = tarvex_theme::look;
using view::MapItem;

// The first four are text sizes, from headings down to hints. `kToggleSize` sizes the glyph of the
// active toggle, and the last two are gaps between the items of a column.
constexpr double kTitleSize = 16;
constexpr double kBodySize = 13;
constexpr double kNoteSize = 12;
constexpr double kHintSize = 11;
constexpr double kToggleSize = 16;
constexpr double kSectionSpacing = 10;
constexpr double kViewOnlySpacing = 8;

InspectorElement section(std::vector<InspectorElement> children, double spacing) {
    return element::column<Message>(std::move(children))
        .padding(metrics::kPanePadding)
        .spacing(spacing)
        .width(element::fill);
}

// `received_shares` may be unset, in which case `shared_by` is given a null pointer in place of
// the shares.
std::string area_shared_by_text(const State& state, const model::AreaIndex& area) {
    return shared_by_text(
        shared_by(state.received_shares ? &*state.received_shares : nullptr, area));
}

InspectorElement no_area() { return section({inspector_text("No area selected", kTitleSize)}, 0); }

// Puts the line together from optional parts, so each missing fact just shortens it: a copy may
// read "Copied from “Forest” at rev 4" with no day. An area that is not a copy gives the empty
// string, which `area_section` takes as "show no line".
std::string origin_line(const model::MapperSnapshot& snapshot, const model::AreaIndex& area) {
    if (!area.copied_from_area_id) return {};
    const auto* source = snapshot.areas.get(*area.copied_from_area_id);
    std::string line = "Copied from ";
    // The source can be absent from this snapshot; its name is then unknown and a general phrase
    // stands in for it.
    line += source != nullptr ? "\u201c" + (*source)->name + "\u201d" : "a shared map";
    if (area.copied_from_rev) line += fmt::format(" at rev {}", *area.copied_from_rev);
    if (area.copied_at) {
        // `year_month_day` is built from a whole-day time point, so the time of day is floored
        // away first. No time zone is applied.
        const auto day = std::chrono::floor<std::chrono::days>(*area.copied_at);
        const std::chrono::year_month_day date{day};
        line += fmt::format(" on {:04}-{:02}-{:02}", static_cast<int>(date.year()),
                            static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    }
    // Any difference in revision counts, not just a higher one: copied at rev 4 with the source
    // now at rev 7 adds the note. It needs both the source and the copied revision, so a copy
    // whose source is not in the snapshot never claims a change.
    if (source != nullptr && area.copied_from_rev && *area.copied_from_rev != (*source)->rev) {
        line += " (source has changed since)";
    }
    return line;
}

// Shows whether this map is active and lets the user switch it. Glyph, tooltip and status text all
// follow the one `active` flag read at the top, so they cannot disagree within one build of the
// pane.
InspectorElement active_block(const State& state, const model::AreaIndex& area,
                              const looks::MapEditorLook& look) {
    const bool active = editor_area_active(state, area.id);
    // The glyph shows the present state, while the tooltip names what a click leads to. The
    // message carries only the area's id, not the state it should end in.
    auto toggle =
        element::button<Message>(glyph(active ? icons::kToggleOn : icons::kToggleOff, kToggleSize))
            .id("map-editor-inspector-active-toggle")
            .style(look.styles.toolbar)
            .on_press(area_list::ToggleAreaActive{area.id});
    auto state_text = active ? inspector_text("Active", kNoteSize).color(look.theme.success)
                             : inspector_text("Inactive", kNoteSize).color(look.muted);
    constexpr double kRowSpacing = 6;
    return element::column<Message>(
               {element::row<Message>(
                    {inspector_text("This map:", kNoteSize).color(look.muted), state_text,
                     element::horizontal_space(),
                     element::tooltip<Message>(
                         toggle, inspector_text(active ? "Active \u2014 click to deactivate"
                                                       : "Inactive \u2014 click to activate",
                                                kBodySize))})
                    .spacing(kRowSpacing)
                    .align_y(element::Alignment::Center),
                inspector_text("Active maps are used to find your location as you play.", kHintSize)
                    .color(look.muted)})
        .spacing(2);
}

// Lists the connected copies of a map, each with its status and, where it would change something,
// a button to make it the only active one. `area_section` pushes the result without testing it, so
// a map with no other copies returns a default-constructed element.
InspectorElement copies_block(const State& state, const model::MapperSnapshot& snapshot,
                              const model::AreaIndex& area, const looks::MapEditorLook& look) {
    const std::vector<map::AreaId> family =
        connected_areas(snapshot, state.area_family_tokens, area.id);
    if (family.size() <= 1) return {};
    // Counted over the whole family before the rows are built, because whether a row gets its
    // button depends on the total and not on that row alone.
    const auto active_count = std::ranges::count_if(
        family, [&](const map::AreaId& id) { return editor_area_active(state, id); });
    auto block = element::column<Message>({caption("Copies of this map", look)})
                     .spacing(metrics::kTightSpacing);
    for (const map::AreaId& id : family) {
        const auto* copy = snapshot.areas.get(id);
        // A family member that the snapshot does not hold has no name to show and gets no row.
        if (copy == nullptr) continue;
        const bool active = editor_area_active(state, id);
        std::string name = (*copy)->name;
        if (id == area.id) name += " (this map)";
        // The name takes the room the status and the button leave, wrapping in a narrow pane,
        // so the button keeps its label on one line.
        auto row = element::row<Message>(
                       {inspector_text(std::move(name), kBodySize)
                            .color(active ? look.theme.text : look.muted)
                            .width(element::fill),
                        active ? inspector_text("Active", kHintSize).color(look.theme.success)
                               : inspector_text("Inactive", kHintSize).color(look.muted)})
                       .spacing(6)
                       .align_y(element::Alignment::Center);
        // Only the sole active copy goes without the button, as it already is what the button asks
        // for. With A active and B inactive, just B has it; with both active, or neither, both
        // rows have it.
        if (!(active && active_count == 1)) {
            // The area's id is part of the element id, so the buttons of different rows stay
            // distinct.
            row.push(
                element::button<Message>(inspector_text("Use only this copy", kHintSize))
                    .id("map-editor-inspector-use-only-" + tarvex_platform::uuid::format_uuid(id))
                    .style(look.styles.secondary)
                    .on_press(area_list::UseOnlyArea{id}));
        }
        block.push(row);
    }
    // The note appears whenever there are several copies, even if just one or none of them is
    // active at the moment.
    block.push(inspector_text("You may have multiple copies active at a time. When visiting rooms "
                              "with copies in multiple active maps, the mapper may place you "
                              "unpredictably.",
                              kHintSize)
                   .color(look.muted));
    return block;
}

// Appends the room under the pointer, or nothing when no room is hovered or the area has no room
// of that number. It reads `state.view` without a test, so callers must have checked that a view
// exists.
void push_hovered_room(element::Column<Message>& column, const State& state,
                       const model::AreaIndex& area) {
    if (!state.view->hovered_room) return;
    const auto room = model::area_find_room(area, state.view->hovered_room->room_number);
    if (!room) return;
    column.push(inspector_text("Room #" + integer_text(room->room_number), kTitleSize));
    column.push(inspector_text(std::string(room->title()), kBodySize));
    column.push(inspector_text(std::string(room->description()), kNoteSize));
}

// The pane for an area that may be edited while nothing is selected: its facts, its active state,
// its copies, its properties and then the hovered room.
InspectorElement area_section(const State& state, const model::MapperSnapshot& snapshot,
                              const model::AreaIndex& area, const looks::MapEditorLook& look) {
    auto column =
        element::column<Message>({inspector_text(area.name, kTitleSize),
                                  inspector_text(fmt::format("{} rooms \u00b7 level {}",
                                                             area.rooms.size(), state.view->level),
                                                 kBodySize)})
            .padding(metrics::kPanePadding)
            .spacing(kSectionSpacing)
            .width(element::fill);
    // An own area tells what it was copied from, another's area who shared it. An own area that is
    // no copy yields the empty text, and the test below then leaves the line out instead of
    // pushing a blank one.
    const std::string origin =
        model::area_is_own(area) ? origin_line(snapshot, area) : area_shared_by_text(state, area);
    if (!origin.empty()) column.push(inspector_text(origin, kNoteSize).color(look.muted));
    column.push(active_block(state, area, look));
    column.push(copies_block(state, snapshot, area, look));
    const bool secrets = can_change_secrets(state);
    // The property editor is shown either way; the permission to change secrets goes in through
    // `locks_of` and sets its locks. The note on secrets below is added only with that permission.
    column.push(properties_editor_view(
        state.inspector.area_properties, state.inspector.new_area_property_name,
        state.inspector.new_area_property_value,
        property_editor_config(PropertyList::Area, locks_of(secrets)), look));
    if (secrets) column.push(inspector_secret_note_view(state.inspector, look));
    push_hovered_room(column, state, area);
    return column;
}

// The colour and level fields of several selected rooms, applied on Enter.
void push_room_fields(element::Column<Message>& column, const InspectorState& form,
                      const looks::MapEditorLook& look) {
    // The swatch button and the picker under the field are given this same target, so that both
    // speak of the same colour field; changing it for one alone would part them.
    const ColorTarget target{ColorField::RoomsColor, 0};
    constexpr double kFieldSize = 14;
    // Typing only updates the draft through `text_changes`. Enter sends `ApplyBulkColor`, which
    // carries no text, so the colour to apply has to come from the stored draft. The level field
    // below works the same way.
    column.push(
        element::column<Message>(
            {caption("Set color (Enter to apply)", look),
             element::row<Message>(
                 {field_input("map-editor-inspector-bulk-color",
                              form.mixed_color ? "(mixed)" : "(default)", form.selection_color_text,
                              text_changes(DraftField::SelectionColor), kFieldSize, look)
                      .on_submit(inspect(im::ApplyBulkColor{})),
                  color_swatch_button(form, form.selection_color_text, target,
                                      "map-editor-inspector-bulk-color-swatch", look)})
                 .spacing(metrics::kControlSpacing)
                 .align_y(element::Alignment::Center)})
            .spacing(2));
    column.push(picker_under(form, target));
    // When `mixed_level` is set the field is given "(mixed)" instead of "0", so rooms on different
    // levels are not presented as all being on level 0.
    column.push(element::column<Message>(
                    {caption("Set level (Enter to apply)", look),
                     field_input("map-editor-inspector-bulk-level",
                                 form.mixed_level ? "(mixed)" : "0", form.selection_level_text,
                                 text_changes(DraftField::SelectionLevel), kFieldSize, look)
                         .on_submit(inspect(im::ApplyBulkLevel{}))})
                    .spacing(2));
}

// The pane for a selection of two or more items in an editable area. It first counts the kinds,
// since the wording and the choice of fields depend on them: three rooms and a label give "4
// selected" and "3 rooms, 1 labels, 0 shapes".
InspectorElement several_section(const State& state, const looks::MapEditorLook& look) {
    const InspectorState& form = state.inspector;
    std::size_t rooms = 0;
    std::size_t labels = 0;
    std::size_t shapes = 0;
    for (const MapItem& item : state.view->selection) {
        switch (item.kind) {
        case MapItem::Kind::Room:
            ++rooms;
            break;
        case MapItem::Kind::Label:
            ++labels;
            break;
        case MapItem::Kind::Shape:
            ++shapes;
            break;
        }
    }
    auto column =
        element::column<Message>(
            {inspector_text(fmt::format("{} selected", state.view->selection.size()), kTitleSize),
             inspector_text(fmt::format("{} rooms, {} labels, {} shapes", rooms, labels, shapes),
                            kBodySize)})
            .padding(metrics::kPanePadding)
            .spacing(kSectionSpacing)
            .width(element::fill);
    // Colour and level here are bulk edits of rooms, so a selection of labels and shapes alone
    // gets no such fields.
    if (rooms > 0) push_room_fields(column, form, look);
    if (can_change_secrets(state)) {
        // Each button's message states the value to set rather than a flip, so its meaning does
        // not depend on which of the selected items are secret already.
        const auto press = [&](const char* text, const char* id, bool secret) {
            return element::button<Message>(inspector_text(text, kBodySize))
                .id(id)
                .style(look.styles.secondary)
                .on_press(inspect(im::SetSelectionSecret{secret}));
        };
        constexpr double kButtonSpacing = 8;
        column.push(element::column<Message>(
                        {caption("Secrecy", look),
                         element::row<Message>(
                             {press("Mark secret", "map-editor-inspector-mark-secret", true),
                              press("Unmark secret", "map-editor-inspector-unmark-secret", false)})
                             .spacing(kButtonSpacing)})
                        .spacing(2));
        column.push(inspector_secret_note_view(form, look));
    }
    return column;
}

// Takes the pairs by value because it sorts them and moves nothing back to the caller. The order
// is by name and then by value, compared byte by byte, so "Zone" comes before "area"; it does not
// depend on how the properties are stored.
InspectorElement property_lines(std::vector<std::pair<std::string, std::string>> pairs) {
    std::ranges::sort(pairs);
    auto lines = element::column<Message>();
    for (auto& [name, value] : pairs) {
        lines.push(inspector_text(name + ": " + value, kNoteSize));
    }
    return lines;
}

// Copies the name and the text of each property into plain pairs, which `property_lines` can then
// sort without touching the map's own data.
std::vector<std::pair<std::string, std::string>> pairs_of(const model::Properties& properties) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [name, value] : properties) {
        pairs.emplace_back(name, value.value);
    }
    return pairs;
}

// Describes where an exit leads, testing the cases in order of precedence: an unknown target wins
// over any area or room set beside it. From another area, room 12 of "Forest" reads "Forest, room
// 12"; within the shown area it is just "room 12".
std::string destination_text(const model::MapperSnapshot& snapshot, const model::AreaIndex& area,
                             const model::IndexedExit& exit) {
    if (exit.to_unknown) return "Unknown map";
    if (exit.to_area_id && *exit.to_area_id != area.id) {
        const auto* other = snapshot.areas.get(*exit.to_area_id);
        // The target area may not be in the snapshot; the room number is still added if the exit
        // has one.
        std::string text = other != nullptr ? (*other)->name : "another area";
        if (exit.to_room_number) text += ", room " + integer_text(*exit.to_room_number);
        return text;
    }
    // Reached when the exit names no area or the shown one. Without a room number it has no target
    // to show, even if it names this area.
    if (exit.to_room_number) return "room " + integer_text(*exit.to_room_number);
    return "nowhere";
}

// Appends the facts of the one selected item as plain text. The selection holds only a kind and a
// number or id, so the item is looked up in the area again, and one that is not found there adds
// nothing.
void push_view_only_item(element::Column<Message>& column, const model::MapperSnapshot& snapshot,
                         const model::AreaIndex& area, const MapItem& item,
                         const looks::MapEditorLook& look) {
    switch (item.kind) {
    case MapItem::Kind::Room: {
        const auto room = model::area_find_room(area, item.room_number);
        if (!room) return;
        column.push(inspector_text("Room #" + integer_text(room->room_number), kTitleSize));
        // Title, description, properties and exits are each left out when empty, so a bare room
        // shows just its number and its place.
        if (!room->title().empty())
            column.push(inspector_text(std::string(room->title()), kBodySize));
        if (!room->description().empty()) {
            column.push(inspector_text(std::string(room->description()), kNoteSize));
        }
        // Coordinates are rounded to one decimal for reading: 12.34 shows as 12.3. The editable
        // form uses `number_text` style texts instead, which must read back exactly, so the two
        // formats should not be swapped.
        column.push(inspector_text(fmt::format("Level {} \u00b7 ({:.1f}, {:.1f})", room->level,
                                               room->x, room->y),
                                   kNoteSize)
                        .color(look.muted));
        if (!room->properties().empty()) {
            column.push(caption("Properties", look));
            column.push(property_lines(pairs_of(room->properties())));
        }
        if (!room->exits.empty()) {
            column.push(caption("Exits", look));
            for (const model::IndexedExit& exit : room->exits) {
                column.push(inspector_text(
                    std::string(tarvex_platform::json::variant_name(exit.from_direction)) +
                        " \u2192 " + destination_text(snapshot, area, exit),
                    kNoteSize));
            }
        }
        return;
    }
    case MapItem::Kind::Label:
        if (const auto* label = view::find_by_id(area.labels, item.id)) {
            column.push(inspector_text("Label", kTitleSize));
            column.push(inspector_text(label->text, kBodySize));
        }
        return;
    case MapItem::Kind::Shape:
        if (const auto* shape = view::find_by_id(area.shapes, item.id)) {
            column.push(inspector_text("Shape", kTitleSize));
            // The size is rounded to whole units and the position to one decimal, so a width of
            // 10.6 shows as 11.
            column.push(inspector_text(fmt::format("{:.0f}\u00d7{:.0f} at ({:.1f}, {:.1f})",
                                                   shape->width, shape->height, shape->x, shape->y),
                                       kNoteSize)
                            .color(look.muted));
        }
        return;
    }
}

} // namespace

// The pane for an area the user may not edit. It is made of texts and a rule only, with no field
// or button that could send an edit. The caller must pass an area found for the current view,
// since `state.view` is read without a test.
InspectorElement view_only_inspector_view(const State& state, const model::MapperSnapshot& snapshot,
                                          const model::AreaIndex& area,
                                          const looks::MapEditorLook& look) {
    auto column =
        element::column<Message>(
            {inspector_text(area_shared_by_text(state, area) + " \u2014 view only.", kNoteSize)
                 .color(look.muted),
             element::horizontal_rule(1).style(look.styles.rule)})
            .padding(metrics::kPanePadding)
            .spacing(kViewOnlySpacing)
            .width(element::fill);
    const auto& selection = state.view->selection;
    if (selection.empty()) {
        column.push(inspector_text(area.name, kTitleSize));
        column.push(inspector_text(fmt::format("{} rooms", area.rooms.size()), kNoteSize)
                        .color(look.muted));
        if (!area.properties.empty()) {
            column.push(caption("Area properties", look));
            column.push(property_lines(pairs_of(area.properties)));
        }
    } else if (selection.size() == 1) {
        push_view_only_item(column, snapshot, area, *selection.begin(), look);
    } else {
        // Several items are only counted; unlike `several_section`, this does not split them by
        // kind.
        column.push(
            inspector_text(fmt::format("{} entities selected", selection.size()), kBodySize));
    }
    // Comes after the selection's own text whatever is selected, so a selected room and a hovered
    // one can both be described at once.
    push_hovered_room(column, state, area);
    return column;
}

// Chooses the one content the pane shows and gives it its scrollable frame. Without a view, or
// with an area that is not loaded, the content stays at the "No area selected" text set first.
InspectorElement area_inspector_view(const State& state, const looks::MapEditorLook& look) {
    InspectorElement content = no_area();
    const auto snapshot = state.view ? editor_snapshot(state) : nullptr;
    // The area is looked up through `snapshot`, which is kept in a local for as long as the area
    // is used. The branches below dereference `snapshot` only once an area was found.
    const auto* area = state.view ? view::loaded_area(snapshot, state.view->area) : nullptr;
    if (area != nullptr) {
        // Tested before the selection, so that an area without edit rights does not reach any of
        // the editing views. An area with no access record at all counts as editable here.
        if (area->access && !area->access->can_edit) {
            content = view_only_inspector_view(state, *snapshot, *area, look);
        } else if (state.view->selection.empty()) {
            content = area_section(state, *snapshot, *area, look);
        } else if (state.view->selection.size() == 1) {
            // The size was just found to be one, so `begin()` is the whole selection. A room's
            // view is told its number, while the label and shape views get only the state and the
            // look.
            const MapItem& item = *state.view->selection.begin();
            switch (item.kind) {
            case MapItem::Kind::Room:
                content = room_inspector_view(state, item.room_number, look);
                break;
            case MapItem::Kind::Label:
                content = label_inspector_view(state, look);
                break;
            case MapItem::Kind::Shape:
                content = shape_inspector_view(state, look);
                break;
            }
        } else {
            content = several_section(state, look);
        }
    }
    return element::container<Message>(
               // Filling the pane: a scrollable as tall as its content would stop at the
               // toolkit's default height and cut the fields off under a scroll bar.
               element::scrollable<Message>(std::move(content))
                   .style(look.styles.scrollable)
                   .width(element::fill)
                   .height(element::fill))
        .width(element::fill)
        .height(element::fill)
        .style(look.panel);
}

} // namespace tarvex_ui::windows::map_editor::inspector
