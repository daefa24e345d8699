/*
 * Builds the form for one selected room as a tree of elements: heading, text fields, colour,
 * secret marking, tags, properties and exits, from top to bottom. Values come from the inspector's
 * form in State, which nothing here changes; the controls report edits as inspector messages
 * instead. Those messages carry no room number, and the ones about an exit name it by its row, so
 * they make sense only against the form and selection the view was built from. Whether secrets may
 * be changed is asked once at the top and handed down to the parts that need it.
 */
#include "json/enum_text.hpp"
#include "look/metrics.hpp"
#include "looks/map_editor_look.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/inspector/fields.hpp"
#include "windows/map_editor/inspector/secret_marks.hpp"
#include "windows/map_editor/inspector/values.hpp"
#include "windows/map_editor/inspector/view.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

namespace tarvex_ui::windows::map_editor::inspector {
namespace {

namespace im = inspector_message;
namespace metrics = tarvex_theme::look;

constexpr double kRoomFieldSize = 14;
// Shared by an exit's inputs, pick lists and checkboxes, so a change here resizes the text of
// nearly the whole exit block; the arrow and the note under an unknown map have sizes of their
// own.
constexpr double kExitFieldSize = 12;
constexpr double kChipSize = 12;
constexpr double kSuggestionSize = 11;
constexpr double kTagInputSize = 13;
constexpr double kFormSpacing = 10;
constexpr double kBoxSize = 14;
constexpr double kSecretBoxTextSize = 13;

// The directions in the order the lists offer them.
constexpr std::array kDirections{
    map::Direction::North,     map::Direction::Northeast, map::Direction::East,
    map::Direction::Southeast, map::Direction::South,     map::Direction::Southwest,
    map::Direction::West,      map::Direction::Northwest, map::Direction::Up,
    map::Direction::Down,      map::Direction::In,        map::Direction::Out,
    map::Direction::Special,   map::Direction::Other};
// The order here is the order of the style list, and a style left out could not be chosen in the
// form.
constexpr std::array kStyles{map::ExitStyle::Normal, map::ExitStyle::Dashed, map::ExitStyle::Dotted,
                             map::ExitStyle::Meandering, map::ExitStyle::Stub};

// Keeps the order of the array. Nothing depends on the position afterwards, since a pick list
// hands back the chosen name and `named` finds the value from it.
template <typename E, std::size_t N>
std::vector<std::string> names_of(const std::array<E, N>& values) {
    std::vector<std::string> names;
    for (E value : values) {
        names.emplace_back(tarvex_platform::json::variant_name(value));
    }
    return names;
}

// The way back from `names_of`: both use the JSON names of the enum, so a name made there is found
// here. A name that belongs to no value gives nullopt.
template <typename E> std::optional<E> named(const std::string& name) {
    auto value = tarvex_platform::json::variant_from_name<E>(name);
    if (!value) return std::nullopt;
    return *value;
}

// A pick list of an enum's values that sends `choose(value)`.
template <typename E, std::size_t N, typename Choose>
InspectorElement enum_list(std::string id, const std::array<E, N>& values, std::optional<E> shown,
                           std::string placeholder, Choose choose,
                           const looks::MapEditorLook& look) {
    // With no value to show, no selection is passed and the placeholder has its use. Of the lists
    // built here only the return direction can be unset, which is why the others pass an empty
    // placeholder.
    std::optional<std::string> selected;
    if (shown) selected = std::string(tarvex_platform::json::variant_name(*shown));
    return element::pick_list<Message>(names_of(values), std::move(selected))
        .id(std::move(id))
        .placeholder(std::move(placeholder))
        .text_size(kExitFieldSize)
        .style(look.styles.pick_list)
        .on_select([choose](std::string name) -> Message {
            // The lookup can fail as far as the types go, so a fallback is needed to have
            // something to send: E{} is the enum's zero value. `choose` is captured by copy
            // because the handler runs after this function has returned.
            const auto value = named<E>(name);
            // The list offers only its values' names.
            return choose(value.value_or(E{}));
        })
        .width(element::fill);
}

// Three parts: the room's tags as buttons that remove them, an input for a new tag, and the area's
// other tags as buttons that add them. Typed and suggested tags both go out as AddTag, so one
// handler covers both.
InspectorElement tags_section(const InspectorState& form, const looks::MapEditorLook& look) {
    auto section =
        element::column<Message>({caption("Tags", look)}).spacing(metrics::kTightSpacing);
    // The flow is pushed only when there is a tag to show, so the column gets no empty child
    // between its caption and the input.
    if (!form.tags.empty()) {
        auto chips = element::flow<Message>().spacing(6).line_spacing(6);
        // The id is made from the tag's text and not its position, so a button keeps its id when a
        // tag before it is removed.
        for (const std::string& tag : form.tags) {
            chips.push(element::button<Message>(inspector_text(tag + "  \u00d7", kChipSize))
                           .id("map-editor-inspector-tag-" + tag)
                           .style(look.styles.secondary)
                           .on_press(inspect(im::RemoveTag{tag})));
        }
        section.push(chips);
    }
    // Enter and the button send the same message, with the text the form held when this view was
    // built. The text is not checked here, so an empty one is sent as well and is left to the
    // handler.
    section.push(element::row<Message>(
                     {field_input("map-editor-inspector-new-tag", "add a tag", form.new_tag,
                                  text_changes(DraftField::NewTag), kTagInputSize, look)
                          .on_submit(inspect(im::AddTag{form.new_tag})),
                      element::button<Message>(inspector_text("Add", kTagInputSize))
                          .id("map-editor-inspector-add-tag")
                          .style(look.styles.secondary)
                          .on_press(inspect(im::AddTag{form.new_tag}))})
                     .spacing(metrics::kTightSpacing)
                     .align_y(element::Alignment::Center));
    // Tags the room already has are skipped: with known tags cave, shop and water and a room
    // tagged shop, the suggestions are "+ cave" and "+ water".
    auto suggestions = element::flow<Message>().spacing(6).line_spacing(metrics::kTightSpacing);
    bool any = false;
    for (const std::string& tag : form.known_tags) {
        if (std::ranges::find(form.tags, tag) != form.tags.end()) continue;
        any = true;
        suggestions.push(element::button<Message>(inspector_text("+ " + tag, kSuggestionSize))
                             .id("map-editor-inspector-suggest-" + tag)
                             .style(look.styles.secondary)
                             .on_press(inspect(im::AddTag{tag})));
    }
    // Without this test the heading would stand over nothing when the area has no known tags or
    // the room already has them all.
    if (any) {
        section.push(inspector_text("In this area:", kSuggestionSize));
        section.push(suggestions);
    }
    return section;
}

// One box for any of the three flags; `flag` travels in the message so that they share a handler.
// The message holds the box's new state, not a request to flip it, so handling it does not depend
// on what the form held before.
InspectorElement flag_box(std::size_t row, const char* label, im::ExitFlag flag, bool checked,
                          const std::string& id, const looks::MapEditorLook& look) {
    return element::checkbox<Message>(label, checked)
        .id(id)
        .text_size(kExitFieldSize)
        .box_size(kBoxSize)
        .spacing(metrics::kControlSpacing)
        .style(look.styles.checkbox)
        .on_toggle([row, flag](bool now) {
            return inspect(im::ExitFlagToggled{row, flag, now});
        });
}

// Builds the controls of the exit at `index`, which must be below the number of rows, as it is not
// checked. `targets` must not be null when the exit's map is known. It is a shared pointer so that
// the target list's handler can keep the areas alive without copying them.
InspectorElement exit_block(const InspectorState& form,
                            const std::shared_ptr<const std::vector<AreaChoice>>& targets,
                            std::size_t index, bool secrets, const looks::MapEditorLook& look) {
    // This reference serves only while the block is built. The handlers capture `index` instead,
    // because loading the form again rebuilds its rows and would leave a captured reference
    // dangling.
    const ExitRow& row = form.exits[index];
    const std::string id = "map-editor-inspector-exit-" + std::to_string(index);
    auto block = element::column<Message>().spacing(metrics::kTightSpacing);
    // Built ahead of the branch because both arms place it: alone on its line for an unknown map,
    // beside the delete button otherwise.
    auto direction = enum_list(
        id + "-direction", kDirections, std::optional(row.from_direction), "",
        [index](map::Direction chosen) {
            return inspect(im::ExitDirectionChanged{index, im::ExitEnd::From, chosen});
        },
        look);
    const auto arrow = inspector_text("\u2192", 13);
    // The direction and where the exit leads stand on lines of their own: side by side at the
    // window's first size, neither list shows its choice whole.
    if (row.target_unknown) {
        block.push(direction);
        block.push(element::row<Message>({arrow, element::text_input<Message>("Unknown map", "")
                                                     .id(id + "-target")
                                                     .size(kExitFieldSize)
                                                     .style(look.styles.text_input)})
                       .spacing(metrics::kTightSpacing)
                       .align_y(element::Alignment::Center));
        block.push(
            inspector_text("Leads to a map that wasn't shared with you.", 11).color(look.muted));
    } else {
        // The names keep the order of the targets, and the entry whose id matches the row becomes
        // the selection. If no target matches, `shown` stays empty and the list falls back to its
        // "area" placeholder.
        std::vector<std::string> names;
        std::optional<std::string> shown;
        for (const AreaChoice& choice : *targets) {
            names.push_back(choice.name);
            if (!shown && choice.id == row.target_area) shown = choice.name;
        }
        auto target = element::pick_list<Message>(std::move(names), std::move(shown))
                          .id(id + "-target")
                          .placeholder("area")
                          .text_size(kExitFieldSize)
                          .style(look.styles.pick_list)
                          .on_select([index, targets](std::string name) {
                              // The list reports a name, while the message needs an id. The search
                              // runs over the same vector the names were taken from, held by the
                              // captured pointer even if the catalogue gets a new one in the
                              // meantime.
                              const auto found =
                                  std::ranges::find(*targets, name, &AreaChoice::name);
                              // The list offers only the targets' names.
                              return inspect(im::ExitToAreaChanged{
                                  index, found != targets->end() ? found->id : map::AreaId{}});
                          })
                          .width(element::fill);
        block.push(
            element::row<Message>({direction, trash_icon_button(inspect(im::DeleteExit{index}),
                                                                id + "-delete", look)})
                .spacing(metrics::kTightSpacing)
                .align_y(element::Alignment::Center));
        block.push(element::row<Message>({arrow, target})
                       .spacing(metrics::kTightSpacing)
                       .align_y(element::Alignment::Center));
        // The room number takes one part of the line's width and the return direction two.
        // `enum_list` returns a finished element already set to fill, so its share has to be put
        // on a container around it; the style list further down is wrapped for the same reason.
        block.push(element::row<Message>(
                       {field_input(id + "-room", "room #", row.room_number_text,
                                    text_changes(index, ExitField::Room), kExitFieldSize, look)
                            .width(element::Length::fill_portion(1)),
                        element::container<Message>(
                            enum_list(
                                id + "-return", kDirections, row.return_direction, "return dir",
                                [index](map::Direction chosen) {
                                    return inspect(
                                        im::ExitDirectionChanged{index, im::ExitEnd::To, chosen});
                                },
                                look))
                            .width(element::Length::fill_portion(2))})
                       .spacing(metrics::kTightSpacing)
                       .align_y(element::Alignment::Center));
    }
    // The flags wrap: with "secret" they are wider than the pane at the window's first size.
    auto flags =
        element::flow<Message>(
            {flag_box(index, "hidden", im::ExitFlag::Hidden, row.hidden, id + "-hidden", look),
             flag_box(index, "closed", im::ExitFlag::Closed, row.closed, id + "-closed", look),
             flag_box(index, "locked", im::ExitFlag::Locked, row.locked, id + "-locked", look)})
            .spacing(metrics::kControlSpacing)
            .line_spacing(metrics::kTightSpacing);
    // The box is absent, not disabled, when secrets can't be changed here. It joins the same flow
    // as the other flags so that it wraps with them.
    if (secrets) {
        flags.push(secret_checkbox(
            "secret", row.secret, id + "-secret",
            [index](bool now) {
                return inspect(im::SetExitSecret{index, now});
            },
            kExitFieldSize, look));
    }
    block.push(flags);
    // The field alone would name the colour of every exit, so the row is part of the target. The
    // swatch and the picker must get the same target, or pressing the swatch would not open the
    // picker under this row.
    const ColorTarget color_target{ColorField::ExitColor, index};
    // The style and weight, then the colour: four in one line are cut at the first size.
    block.push(element::row<Message>(
                   {element::container<Message>(
                        enum_list(
                            id + "-style", kStyles, std::optional(row.style), "",
                            [index](map::ExitStyle chosen) {
                                return inspect(im::ExitStyleChanged{index, chosen});
                            },
                            look))
                        .width(element::Length::fill_portion(3)),
                    field_input(id + "-weight", "weight", row.weight_text,
                                text_changes(index, ExitField::Weight), kExitFieldSize, look)
                        .width(element::Length::fill_portion(2))})
                   .spacing(metrics::kTightSpacing)
                   .align_y(element::Alignment::Center));
    block.push(element::row<Message>(
                   {field_input(id + "-color", "(default)", row.color_text,
                                text_changes(index, ExitField::Color), kExitFieldSize, look),
                    color_swatch_button(form, row.color_text, color_target, id + "-swatch", look)})
                   .spacing(metrics::kTightSpacing)
                   .align_y(element::Alignment::Center));
    // Called for every exit, directly after the colour line, so that an open picker appears under
    // the field it edits.
    block.push(picker_under(form, color_target));
    block.push(element::row<Message>(
                   {field_input(id + "-command", "command", row.command,
                                text_changes(index, ExitField::Command), kExitFieldSize, look),
                    field_input(id + "-path", "path", row.path,
                                text_changes(index, ExitField::Path), kExitFieldSize, look)})
                   .spacing(metrics::kTightSpacing));
    return block;
}

// Takes the whole State because the target areas live in the catalogue and not in the form. The
// position in the form's list becomes the index in each block's ids and messages, so the rows must
// be drawn in the form's order.
InspectorElement exits_section(const State& state, bool secrets, const looks::MapEditorLook& look) {
    auto section =
        element::column<Message>({caption("Exits", look)}).spacing(metrics::kControlSpacing);
    for (std::size_t index = 0; index < state.inspector.exits.size(); ++index) {
        // The rule goes before each row but the first, so three exits get two rules and a single
        // exit none.
        if (index > 0) section.push(element::horizontal_rule(1).style(look.styles.rule));
        section.push(
            exit_block(state.inspector, state.catalogue.exit_targets, index, secrets, look));
    }
    // Stands outside the loop, so a room without exits still offers it.
    section.push(element::button<Message>(inspector_text("Add exit", 13))
                     .id("map-editor-inspector-add-exit")
                     .style(look.styles.secondary)
                     .on_press(inspect(im::AddExit{})));
    return section;
}

// Equal portions share a row evenly, so two of these side by side, as for X and Y, come out
// equally wide.
InspectorElement half(InspectorElement field) {
    return element::container<Message>(std::move(field)).width(element::Length::fill_portion(1));
}

} // namespace

// `room` is used for the heading alone; the other values come from the form, which therefore has
// to be loaded for that same room before this is called.
InspectorElement room_inspector_view(const State& state, RoomNumber room,
                                     const looks::MapEditorLook& look) {
    const InspectorState& form = state.inspector;
    // A room has a single colour, so the row is just a filler. The colour field and the picker
    // below must be given this same target.
    const ColorTarget color_target{ColorField::RoomColor, 0};
    auto column =
        element::column<Message>(
            {inspector_heading_view("Room #" + integer_text(room),
                                    form.secret ? Secrecy::Secret : Secrecy::Public, look),
             form_field(form, RoomField::Title,
                        {"Title", "map-editor-inspector-title", "room title"}, look),
             labelled_field("Description",
                            element::text_editor<Message>(form.description)
                                .id("map-editor-inspector-description")
                                .placeholder("room description")
                                .size(kRoomFieldSize)
                                .padding(5)
                                .style(look.styles.text_editor)
                                .scrollbar_style(look.styles.scrollable)
                                .on_action([](tarvex_toolkit::editor::Action action) {
                                    return inspect(im::DescriptionEdited{std::move(action)});
                                }),
                            Validity::Valid, look),
             form_field(form, RoomField::Level, {"Level", "map-editor-inspector-level", "0"}, look),
             element::row<Message>(
                 {half(form_field(form, RoomField::X, {"X", "map-editor-inspector-x", "0"}, look)),
                  half(form_field(form, RoomField::Y, {"Y", "map-editor-inspector-y", "0"}, look))})
                 .spacing(metrics::kControlSpacing),
             color_form_field(form, RoomField::Color, color_target,
                              {"Color", "map-editor-inspector-color", "(default)"}, look)})
            .padding(metrics::kPanePadding)
            .spacing(kFormSpacing)
            .width(element::fill);
    // The colour field is the last child in the list above, so pushing the picker first puts it
    // right beneath that field. Anything pushed between the two would separate them.
    column.push(picker_under(form, color_target));
    // The same answer drives the room's box, the locks of the property rows and the box of each
    // exit, so they can't disagree within one view. The heading does not depend on it and shows a
    // secret room as secret either way.
    const bool secrets = can_change_secrets(state);
    if (secrets) {
        column.push(secret_checkbox(
            "Secret room", form.secret, "map-editor-inspector-secret",
            [](bool now) { return inspect(im::SetRoomSecret{now}); }, kSecretBoxTextSize, look));
        column.push(inspector_secret_note_view(form, look));
    }
    column.push(tags_section(form, look));
    // Messages about properties are shared by several lists, and PropertyList::Room tells the
    // handler that these rows belong to the room.
    column.push(properties_editor_view(
        form.properties, form.new_property_name, form.new_property_value,
        property_editor_config(PropertyList::Room, locks_of(secrets)), look));
    column.push(exits_section(state, secrets, look));
    return column;
}

} // namespace tarvex_ui::windows::map_editor::inspector
