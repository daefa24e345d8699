#include "json/enum_text.hpp"
#include "look/metrics.hpp"
#include "looks/map_editor_look.hpp"
#include "windows/map_editor/inspector/fields.hpp"
#include "windows/map_editor/inspector/secret_marks.hpp"
#include "windows/map_editor/inspector/values.hpp"
#include "windows/map_editor/inspector/view.hpp"

#include <array>
#include <string>

namespace tarvex_ui::windows::map_editor::inspector {
namespace {

namespace im = inspector_message;
namespace metrics = tarvex_theme::look;

constexpr double kItemFieldSize = 14;
constexpr double kListSize = 12;
constexpr double kItemSpacing = 10;
constexpr double kSwatchTop = 14;

using TextMessage = std::function<Message(std::string)>;

template <typename M> TextMessage sends() {
    return [](std::string text) { return inspect(M{std::move(text)}); };
}

// A colour field: its labelled input with the swatch beside it, the picker under both.
InspectorElement color_field(const InspectorState& form, const char* caption_text,
                             const std::string& text, const char* placeholder, ColorField field,
                             const std::string& id, TextMessage changed, Validity validity,
                             const looks::MapEditorLook& look) {
    const ColorTarget target{field, 0};
    auto line = element::row<Message>(
                    {element::container<Message>(
                         labelled_field(caption_text,
                                        field_input(id, placeholder, text, std::move(changed),
                                                    kItemFieldSize, look),
                                        validity, look))
                         .width(element::fill),
                     element::column<Message>(
                         {element::space(element::shrink, element::Length::fixed(kSwatchTop)),
                          color_swatch_button(form, text, target, id + "-swatch", look)})})
                    .spacing(metrics::kControlSpacing)
                    .align_y(element::Alignment::End);
    return element::column<Message>({line, picker_under(form, target)}).spacing(kItemSpacing);
}

Validity color_validity(bool valid) { return valid ? Validity::Valid : Validity::Invalid; }

bool positive_text(const std::string& text) {
    const auto value = parse_integer(text);
    return value && *value >= 1;
}

bool non_negative_text(const std::string& text) {
    const auto value = parse_number(text);
    return value && *value >= 0;
}

// A pick list of an enum's values by name.
template <typename E, std::size_t N, typename Choose>
InspectorElement item_list(std::string id, const std::array<E, N>& values, std::optional<E> shown,
                           Choose choose, const looks::MapEditorLook& look) {
    std::vector<std::string> names;
    for (E value : values) {
        names.emplace_back(tarvex_platform::json::variant_name(value));
    }
    std::optional<std::string> selected;
    if (shown) selected = std::string(tarvex_platform::json::variant_name(*shown));
    return element::pick_list<Message>(std::move(names), std::move(selected))
        .id(std::move(id))
        .text_size(kListSize)
        .style(look.styles.pick_list)
        .on_select([choose](std::string name) -> Message {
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
    if (!can_change_secrets(state)) return {};
    constexpr double kSecretTextSize = 13;
    return element::column<Message>(
               {secret_checkbox(
                    "Secret", state.inspector.secret, id,
                    [](bool now) { return inspect(Set{now}); }, kSecretTextSize, look),
                inspector_secret_note_view(state.inspector, look)})
        .spacing(metrics::kControlSpacing);
}

InspectorElement half(InspectorElement field) {
    return element::container<Message>(std::move(field)).width(element::Length::fill_portion(1));
}

} // namespace

InspectorElement label_inspector_view(const State& state, const looks::MapEditorLook& look) {
    const InspectorState& form = state.inspector;
    constexpr std::array kHorizontal{map::LabelHorizontalAlign::Left,
                                     map::LabelHorizontalAlign::Center,
                                     map::LabelHorizontalAlign::Right};
    constexpr std::array kVertical{map::LabelVerticalAlign::Top, map::LabelVerticalAlign::Center,
                                   map::LabelVerticalAlign::Bottom};
    return element::column<Message>(
               {inspector_heading_view("Label", form.secret ? Secrecy::Secret : Secrecy::Public,
                                       look),
                secret_controls<im::SetLabelSecret>(state, "map-editor-inspector-label-secret",
                                                    look),
                labelled_field("Text",
                               field_input("map-editor-inspector-label-text", "label text",
                                           form.label_text, sends<im::LabelTextChanged>(),
                                           kItemFieldSize, look),
                               Validity::Valid, look),
                color_field(form, "Color", form.label_color_text, "(default)",
                            ColorField::LabelTextColor, "map-editor-inspector-label-color",
                            sends<im::LabelColorChanged>(),
                            color_validity(is_color(form.label_color_text)), look),
                color_field(form, "Background", form.label_background_text, "(none)",
                            ColorField::LabelBackgroundColor,
                            "map-editor-inspector-label-background",
                            sends<im::LabelBackgroundChanged>(),
                            color_validity(is_color_or_empty(form.label_background_text)), look),
                element::row<Message>(
                    {half(labelled_field(
                         "Font size",
                         field_input("map-editor-inspector-font-size", "16", form.font_size_text,
                                     sends<im::LabelFontSizeChanged>(), kItemFieldSize, look),
                         color_validity(positive_text(form.font_size_text)), look)),
                     half(labelled_field(
                         "Font weight",
                         field_input("map-editor-inspector-font-weight", "400",
                                     form.font_weight_text, sends<im::LabelFontWeightChanged>(),
                                     kItemFieldSize, look),
                         color_validity(positive_text(form.font_weight_text)), look))})
                    .spacing(metrics::kControlSpacing),
                element::column<Message>(
                    {caption("Alignment", look),
                     element::row<Message>(
                         {item_list(
                              "map-editor-inspector-align-horizontal", kHorizontal,
                              form.horizontal_alignment,
                              [](map::LabelHorizontalAlign chosen) {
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
                        return inspect(im::LabelGeometryChanged{field, std::move(text)});
                    },
                    look)})
        .padding(metrics::kPanePadding)
        .spacing(kItemSpacing)
        .width(element::fill);
}

InspectorElement shape_inspector_view(const State& state, const looks::MapEditorLook& look) {
    const InspectorState& form = state.inspector;
    constexpr std::array kTypes{map::ShapeType::Rectangle, map::ShapeType::RoundedRectangle};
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
                color_field(form, "Fill", form.fill_text, "(none)",
                            ColorField::ShapeBackgroundColor, "map-editor-inspector-shape-fill",
                            sends<im::ShapeFillChanged>(),
                            color_validity(is_color_or_empty(form.fill_text)), look),
                color_field(form, "Stroke", form.stroke_text, "(none)",
                            ColorField::ShapeStrokeColor, "map-editor-inspector-shape-stroke",
                            sends<im::ShapeStrokeColorChanged>(),
                            color_validity(is_color_or_empty(form.stroke_text)), look),
                element::row<Message>(
                    {half(labelled_field(
                         "Stroke width",
                         field_input("map-editor-inspector-stroke-width", "1",
                                     form.stroke_width_text, sends<im::ShapeStrokeWidthChanged>(),
                                     kItemFieldSize, look),
                         color_validity(non_negative_text(form.stroke_width_text)), look)),
                     half(labelled_field(
                         "Corner radius",
                         field_input("map-editor-inspector-corner-radius", "0",
                                     form.corner_radius_text, sends<im::ShapeCornerRadiusChanged>(),
                                     kItemFieldSize, look),
                         color_validity(non_negative_text(form.corner_radius_text)), look))})
                    .spacing(metrics::kControlSpacing),
                geometry_fields_view(
                    form.shape_geometry, "map-editor-inspector-shape",
                    [](GeometryField field, std::string text) {
                        return inspect(im::ShapeGeometryChanged{field, std::move(text)});
                    },
                    look)})
        .padding(metrics::kPanePadding)
        .spacing(kItemSpacing)
        .width(element::fill);
}

} // namespace tarvex_ui::windows::map_editor::inspector
