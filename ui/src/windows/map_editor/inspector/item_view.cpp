/*
 * Builds the inspector's forms for a label and for a shape as element trees, reading what they
 * show from the InspectorState inside State. The two view functions stack the shared pieces of
 * fields.hpp together with local helpers for colours, pick lists and the secret box. State is
 * taken as const, and an edit leaves as a Message wrapped by inspect, so nothing is changed here.
 * The texts come from the form and not from the map, so the form has to be loaded for the item
 * before its values appear.
 */
#include "json/enum_text.hpp"
#include "look/metrics.hpp"
#include "looks/map_editor_look.hpp"
#include "windows/map_editor/inspector/fields.hpp"
#include "windows/map_editor/inspector/secret_marks.hpp"
#include "windows/map_editor/inspector/view.hpp"

#include <array>
#include <string>

namespace tarvex_ui::windows::map_editor::inspector {
namespace {

namespace im = inspector_message;
namespace metrics = tarvex_theme::look;

constexpr double kListSize = 12;
// Used both between the entries of a form and between a colour field and its picker, so an open
// picker keeps the same distance as the next field.
constexpr double kItemSpacing = 10;

// A colour field with the picker under it when it is open there.
template <typename Field>
InspectorElement color_field(const InspectorState& form, Field field, ColorField color,
                             FieldLabels labels, const looks::MapEditorLook& look) {
    // The swatch and the picker get the same target, so both agree on which field the picker is
    // open for. The zero is the exit row, which inspector_color_text reads only for ExitColor.
    const ColorTarget target{color, 0};
    return element::column<Message>({color_form_field(form, field, target, std::move(labels), look),
                                     picker_under(form, target)})
        .spacing(kItemSpacing);
}

// Gives a field one portion of the row's free width. Two of them side by side, such as font size
// and font weight, come out equally wide because their portions are equal.
InspectorElement half(InspectorElement field) {
    return element::container<Message>(std::move(field)).width(element::Length::fill_portion(1));
}

// A pick list of an enum's values by name.
template <typename E, std::size_t N, typename Choose>
InspectorElement item_list(std::string id, const std::array<E, N>& values, std::optional<E> shown,
                           Choose choose, const looks::MapEditorLook& look) {
    // The pick list works on strings, so the values are turned into names here, in the order of
    // the array, and a picked name is turned back in on_select. Both directions must use the same
    // naming functions, or the picked name would not be found again.
    std::vector<std::string> names;
    for (E value : values) {
        names.emplace_back(tarvex_platform::json::variant_name(value));
    }
    // Without a value in the form the list is built with no selection, rather than showing its
    // first entry as if it had been chosen.
    std::optional<std::string> selected;
    if (shown) selected = std::string(tarvex_platform::json::variant_name(*shown));
    return element::pick_list<Message>(std::move(names), std::move(selected))
        .id(std::move(id))
        .text_size(kListSize)
        .style(look.styles.pick_list)
        .on_select([choose](std::string name) -> Message {
            // E is given explicitly because a name alone does not tell which enum it belongs to.
            auto value = tarvex_platform::json::variant_from_name<E>(name);
            // The list offers only its values' names.
            return choose(value ? *value : E{});
        })
        .width(element::fill);
}

// The "Secret" box and the marking's note, where the user may mark the map's items.
template <typename Set>
InspectorElement secret_controls(const State& state, const std::string& id,
                                 const looks::MapEditorLook& look) {
    // The same test hides the box and the note together. The heading's lock is drawn from the
    // form's secret flag instead, so a user who may not mark items still sees that one is secret.
    if (!can_change_secrets(state)) return {};
    constexpr double kSecretTextSize = 13;
    // Set is the message type of the item's family, so one template serves labels and shapes. The
    // lambda captures nothing and sends the box's new state, not a request to flip it.
    return element::column<Message>(
               {secret_checkbox(
                    "Secret", state.inspector.secret, id,
                    [](bool now) { return inspect(Set{now}); }, kSecretTextSize, look),
                inspector_secret_note_view(state.inspector, look)})
        .spacing(metrics::kControlSpacing);
}

} // namespace

// Expects a form filled by load_label. The heading and the secret box both read form.secret, a
// flag that labels, shapes and rooms share, so it describes whichever item was loaded last.
InspectorElement label_inspector_view(const State& state, const looks::MapEditorLook& look) {
    const InspectorState& form = state.inspector;
    // The order here is the order the list offers. The arrays may be local because item_list
    // copies the names out of them before it returns.
    constexpr std::array kHorizontal{map::LabelHorizontalAlign::Left,
                                     map::LabelHorizontalAlign::Center,
                                     map::LabelHorizontalAlign::Right};
    constexpr std::array kVertical{map::LabelVerticalAlign::Top, map::LabelVerticalAlign::Center,
                                   map::LabelVerticalAlign::Bottom};
    // The ids must stay distinct within the form. Some are derived: the colour field's
    // "map-editor-inspector-label-color" also yields "map-editor-inspector-label-color-swatch" for
    // its swatch, and the geometry fields receive "map-editor-inspector-label" as their prefix.
    return element::column<Message>(
               {inspector_heading_view("Label", form.secret ? Secrecy::Secret : Secrecy::Public,
                                       look),
                secret_controls<im::SetLabelSecret>(state, "map-editor-inspector-label-secret",
                                                    look),
                form_field(form, LabelField::Text,
                           {"Text", "map-editor-inspector-label-text", "label text"}, look),
                color_field(form, LabelField::Color, ColorField::LabelTextColor,
                            {"Color", "map-editor-inspector-label-color", "(default)"}, look),
                color_field(form, LabelField::Background, ColorField::LabelBackgroundColor,
                            {"Background", "map-editor-inspector-label-background", "(none)"},
                            look),
                element::row<Message>(
                    {half(form_field(form, LabelField::FontSize,
                                     {"Font size", "map-editor-inspector-font-size", "16"}, look)),
                     half(form_field(form, LabelField::FontWeight,
                                     {"Font weight", "map-editor-inspector-font-weight", "400"},
                                     look))})
                    .spacing(metrics::kControlSpacing),
                element::column<Message>(
                    {caption("Alignment", look),
                     element::row<Message>(
                         {item_list(
                              "map-editor-inspector-align-horizontal", kHorizontal,
                              form.horizontal_alignment,
                              [](map::LabelHorizontalAlign chosen) {
                                  // The enum value gets its own message type, which keeps a
                                  // horizontal choice apart from a vertical one although both
                                  // lists share item_list.
                                  return inspect(im::LabelHorizontalAlignmentChanged{chosen});
                              },
                              look),
                          item_list(
                              "map-editor-inspector-align-vertical", kVertical,
                              form.vertical_alignment,
                              [](map::LabelVerticalAlign chosen) {
                                  return inspect(im::LabelVerticalAlignmentChanged{chosen});
                              },
                              look)})
                         .spacing(metrics::kControlSpacing)})
                    .spacing(2),
                geometry_fields_view(
                    form.label_geometry, "map-editor-inspector-label",
                    [](GeometryField field, std::string text) {
                        // One handler serves all four geometry fields; the field travels in the
                        // message to tell them apart. The raw text is sent as typed, without being
                        // parsed here.
                        return inspect(im::LabelGeometryChanged{field, std::move(text)});
                    },
                    look)})
        .padding(metrics::kPanePadding)
        .spacing(kItemSpacing)
        .width(element::fill);
}

// Built like the label's form, but expects one filled by load_shape. It reads the shape's own
// texts and shape_geometry, so label values in the same state do not show up here.
InspectorElement shape_inspector_view(const State& state, const looks::MapEditorLook& look) {
    const InspectorState& form = state.inspector;
    constexpr std::array kTypes{map::ShapeType::Rectangle, map::ShapeType::RoundedRectangle};
    // An absent fill or stroke colour is loaded as an empty text, which lets the input show its
    // "(none)" placeholder. The placeholder is only a hint and is not part of the field's value.
    return element::column<Message>(
               {inspector_heading_view("Shape", form.secret ? Secrecy::Secret : Secrecy::Public,
                                       look),
                secret_controls<im::SetShapeSecret>(state, "map-editor-inspector-shape-secret",
                                                    look),
                element::column<Message>(
                    {caption("Shape", look),
                     item_list(
                         "map-editor-inspector-shape-type", kTypes, form.shape_type,
                         [](map::ShapeType chosen) {
                             return inspect(im::ShapeTypeChanged{chosen});
                         },
                         look)})
                    .spacing(2),
                color_field(form, ShapeField::Fill, ColorField::ShapeBackgroundColor,
                            {"Fill", "map-editor-inspector-shape-fill", "(none)"}, look),
                color_field(form, ShapeField::Stroke, ColorField::ShapeStrokeColor,
                            {"Stroke", "map-editor-inspector-shape-stroke", "(none)"}, look),
                element::row<Message>(
                    {half(form_field(form, ShapeField::StrokeWidth,
                                     {"Stroke width", "map-editor-inspector-stroke-width", "1"},
                                     look)),
                     half(form_field(form, ShapeField::CornerRadius,
                                     {"Corner radius", "map-editor-inspector-corner-radius", "0"},
                                     look))})
                    .spacing(metrics::kControlSpacing),
                geometry_fields_view(
                    form.shape_geometry, "map-editor-inspector-shape",
                    [](GeometryField field, std::string text) {
                        // Differs from the label's handler only in the message type, which decides
                        // whose geometry the edit belongs to.
                        return inspect(im::ShapeGeometryChanged{field, std::move(text)});
                    },
                    look)})
        .padding(metrics::kPanePadding)
        .spacing(kItemSpacing)
        .width(element::fill);
}

} // namespace tarvex_ui::windows::map_editor::inspector
