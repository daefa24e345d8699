#include "windows/automations/package_settings/view.hpp"

#include "script_packages/package_params.hpp"

#include <fmt/format.h>

namespace tarvex_ui::windows::automations::package_settings {
namespace {

using M = automations::Message;
using tarvex_records::script_packages::ParamType;
using List = std::vector<ParamValue>;
using Table = std::vector<ParamRow>;
namespace icons = tarvex_theme::icons;

constexpr double kLabelWidth = 140;
constexpr std::string_view kNone = "(none)";

// Where a field writes: the whole value, a list entry, or a table cell.
struct Target {
    enum class Kind : std::uint8_t { Whole, Entry, Cell } kind = Kind::Whole;
    std::size_t row = 0;
    std::size_t column = 0;
};

// What a control's message names; copied into the handlers, which outlive the view.
struct Sender {
    std::string key;
    bool in_required_settings = false;

    M edit(ParamValueEdit edit) const {
        return M(PackageSettings{ParamValueEdited{key, std::move(edit), in_required_settings}});
    }
    M set(const Target& target, ParamScalar scalar) const {
        switch (target.kind) {
        case Target::Kind::Entry:
            return edit(param_edit::SetEntry{std::move(scalar), target.row});
        case Target::Kind::Cell:
            return edit(param_edit::SetCell{std::move(scalar), target.row, target.column});
        case Target::Kind::Whole:
            break;
        }
        return edit(param_edit::Set{std::move(scalar)});
    }
};

struct Field {
    const blocks::BlockLook& look;
    Sender sender;

    [[nodiscard]] const std::string& key() const { return sender.key; }
    [[nodiscard]] M edit(ParamValueEdit edit) const { return sender.edit(std::move(edit)); }
};

std::string display_name(const PackageParameter& parameter, bool mark_required) {
    std::string name =
        parameter.label && !parameter.label->empty() ? *parameter.label : parameter.key;
    if (mark_required && parameter.required) name += " *";
    return name;
}

std::string field_id(const Field& field, const Target& target) {
    std::string id = "automations-param-" + field.key();
    if (target.kind == Target::Kind::Entry) id += fmt::format("-{}", target.row);
    if (target.kind == Target::Kind::Cell) id += fmt::format("-{}-{}", target.row, target.column);
    return id;
}

Element field_editor(const Field& field, const PackageParameter& spec, const ParamValue& value,
                     const Target& target) {
    const bool whole = target.kind == Target::Kind::Whole;
    if (spec.type == ParamType::Bool) {
        const bool* checked = std::get_if<bool>(&value.value);
        return element::checkbox<M>("", checked && *checked)
            .box_size(18)
            .style(field.look.styles.checkbox)
            .on_toggle([sender = field.sender, target](bool on) { return sender.set(target, on); });
    }
    if (spec.type == ParamType::Dropdown) {
        const bool offer_none = !whole || !spec.required;
        std::vector<std::string> shown;
        std::vector<std::string> values;
        if (offer_none) {
            shown.emplace_back(kNone);
            values.emplace_back();
        }
        for (const ParamOption& option : spec.options) {
            shown.push_back(option.label && !option.label->empty() ? *option.label : option.value);
            values.push_back(option.value);
        }
        // Two options may share a label, and an option may be labelled "(none)": the pick
        // maps back by position, never by its shown text.
        const auto* choice = std::get_if<ParamValue::Choice>(&value.value);
        std::optional<std::size_t> selected;
        for (std::size_t i = offer_none ? 1 : 0; choice && choice->value && i < values.size();
             ++i) {
            if (values[i] == *choice->value) {
                selected = i;
                break;
            }
        }
        if (!selected && offer_none) selected = 0;
        return element::pick_list<M>(std::move(shown), std::nullopt)
            .selected_index(selected)
            .id(field_id(field, target))
            .text_size(13)
            .padding(element::Padding::axes(5, 10))
            .width(element::fill)
            .style(field.look.styles.pick_list)
            .on_select_index([sender = field.sender, target, values](std::size_t at) {
                const std::string chosen = at < values.size() ? values[at] : std::string();
                return sender.set(target, ParamValue::Choice{chosen});
            });
    }
    std::string placeholder = "value";
    if (whole && spec.default_value) {
        placeholder = "default: " + json_value_display_text(*spec.default_value);
    } else if (spec.type == ParamType::Number) {
        placeholder = "number";
    }
    const auto* text = std::get_if<std::string>(&value.value);
    return element::text_input<M>(std::move(placeholder), text ? *text : std::string())
        .id(field_id(field, target))
        .size(14)
        .style(field.look.styles.text_input)
        .on_input([sender = field.sender, target](std::string typed) {
            return sender.set(target, std::move(typed));
        });
}

element::Button<M> icon_button(const Field& field, char32_t glyph, ParamValueEdit edit) {
    return element::button<M>(icon(glyph, 13))
        .padding(element::Padding::axes(6, 8))
        .style(field.look.styles.secondary)
        .on_press(field.edit(std::move(edit)));
}

element::Button<M> labeled_icon_button(const Field& field, std::string label, ParamValueEdit edit) {
    return element::button<M>(
               element::row<M>({icon(icons::kPlusLg, 11), element::text(std::move(label)).size(12)})
                   .spacing(6)
                   .align_y(element::Alignment::Center))
        .padding(element::Padding::axes(5, 10))
        .style(field.look.styles.secondary)
        .on_press(field.edit(std::move(edit)));
}

Element card(const blocks::BlockLook& look, element::Column<M> column) {
    return element::container<M>(column.spacing(6))
        .width(element::fill)
        .padding(12)
        .style(look.tinted_card);
}

Element list_editor(const Field& field, const PackageParameter& parameter, const List& entries) {
    const blocks::BlockLook& look = field.look;
    auto column = element::column<M>(
        {element::text(display_name(parameter, true)).size(13).color(look.text)});
    if (entries.empty()) column.push(body_text("No entries.", look.faint, 12));
    const PackageParameter* element_spec =
        parameter.fields.empty() ? nullptr : &parameter.fields.front();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Element entry = element_spec
                            ? field_editor(field, *element_spec, entries[i],
                                           {.kind = Target::Kind::Entry, .row = i, .column = 0})
                            : Element(body_text("(no element type declared)", look.faint, 12));
        column.push(
            element::row<M>({element::container<M>(entry).width(element::fill),
                             icon_button(field, icons::kChevronUp, param_edit::InsertEntry{i}),
                             icon_button(field, icons::kTrash3, param_edit::RemoveEntry{i})})
                .spacing(6)
                .align_y(element::Alignment::Center));
    }
    column.push(labeled_icon_button(field, "Add entry", param_edit::AddEntry{}));
    return card(look, std::move(column));
}

Element table_editor(const Field& field, const PackageParameter& parameter, const Table& rows) {
    const blocks::BlockLook& look = field.look;
    auto column = element::column<M>(
        {element::text(display_name(parameter, true)).size(13).color(look.text)});
    if (parameter.fields.empty()) {
        column.push(body_text("No columns declared.", look.faint, 12));
        return card(look, std::move(column));
    }
    auto header = element::row<M>().spacing(8).align_y(element::Alignment::Center);
    for (const PackageParameter& spec : parameter.fields) {
        header.push(element::container<M>(body_text(display_name(spec, false), look.muted, 11))
                        .width(element::fill));
    }
    header.push(element::container<M>(element::text("")).width(element::Length::fixed(72)));
    column.push(header);
    if (rows.empty()) column.push(body_text("No rows.", look.faint, 12));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        auto row = element::row<M>().spacing(8).align_y(element::Alignment::Center);
        for (std::size_t c = 0; c < parameter.fields.size(); ++c) {
            Element cell = c < rows[r].size()
                               ? field_editor(field, parameter.fields[c], rows[r][c],
                                              {.kind = Target::Kind::Cell, .row = r, .column = c})
                               : Element(element::text(""));
            row.push(element::container<M>(cell).width(element::fill));
        }
        row.push(icon_button(field, icons::kChevronUp, param_edit::InsertRow{r}));
        row.push(icon_button(field, icons::kTrash3, param_edit::RemoveRow{r}));
        column.push(row);
    }
    column.push(labeled_icon_button(field, "Add row", param_edit::AddRow{}));
    return card(look, std::move(column));
}

Element labelled(const blocks::BlockLook& look, const PackageParameter& parameter, Element field) {
    return element::row<M>(
               {element::container<M>(
                    element::text(display_name(parameter, true)).size(13).color(look.text))
                    .width(element::Length::fixed(kLabelWidth)),
                std::move(field)})
        .spacing(8)
        .align_y(element::Alignment::Center);
}

} // namespace

Element param_value_editor_view(const blocks::BlockLook& look, const PackageParameter& parameter,
                                const ParamValue& value, bool in_required_settings) {
    const Field field{look, {parameter.key, in_required_settings}};
    if (const auto* entries = std::get_if<List>(&value.value);
        entries && parameter.type == ParamType::List) {
        return list_editor(field, parameter, *entries);
    }
    if (const auto* rows = std::get_if<Table>(&value.value);
        rows && parameter.type == ParamType::Table) {
        return table_editor(field, parameter, *rows);
    }
    return labelled(look, parameter, field_editor(field, parameter, value, {}));
}

Element param_input_row(const blocks::BlockLook& look, const PackageParameter& parameter,
                        const ParamValue* value, bool in_required_settings, std::string placeholder,
                        std::optional<automations::Message> clear) {
    const Sender sender{parameter.key, in_required_settings};
    const std::string* text = value ? std::get_if<std::string>(&value->value) : nullptr;
    auto row = element::row<M>(
                   {element::container<M>(
                        element::text(display_name(parameter, true)).size(13).color(look.text))
                        .width(element::Length::fixed(kLabelWidth)),
                    element::text_input<M>(std::move(placeholder), text ? *text : std::string())
                        .id("automations-param-" + parameter.key)
                        .style(look.styles.text_input)
                        .secure()
                        .on_input([sender](std::string typed) {
                            return sender.set({}, std::move(typed));
                        })})
                   .spacing(8)
                   .align_y(element::Alignment::Center);
    if (clear) {
        row.push(element::button<M>(element::text("Clear").size(11))
                     .padding(element::Padding::axes(5, 10))
                     .style(look.styles.secondary)
                     .on_press(std::move(*clear)));
    }
    return row;
}

Element required_settings_view(const State& state, const RequiredSettingsEntry& entry) {
    const blocks::BlockLook& look = state.look->blocks;
    auto column =
        element::column<M>(
            {element::text(fmt::format("Configure {} v{}", entry.name, entry.version))
                 .size(16)
                 .id("automations-settings-title"),
             body_text("Required settings (the package won't load until these are filled):",
                       look.muted, 12)})
            .spacing(12);
    for (const PackageParameter& parameter : entry.missing) {
        const auto value = entry.values.find(parameter.key);
        if (tarvex_records::script_packages::package_param_is_secret(parameter)) {
            column.push(param_input_row(look, parameter,
                                        value == entry.values.end() ? nullptr : &value->second,
                                        true, "secret value", std::nullopt));
        } else if (value != entry.values.end()) {
            column.push(param_value_editor_view(look, parameter, value->second, true));
        }
    }
    if (entry.error) {
        column.push(
            body_text(*entry.error, look.theme.danger, 12).id("automations-settings-error"));
    }
    const bool saving = state.package_settings.saving_required;
    auto cancel = element::button<M>(element::text("Cancel").size(12))
                      .id("automations-settings-cancel")
                      .padding(element::Padding::axes(5, 10))
                      .style(look.styles.secondary);
    auto save = element::button<M>(element::text(saving ? "Saving\u2026" : "Save").size(12))
                    .id("automations-settings-save")
                    .padding(element::Padding::axes(5, 10))
                    .style(look.styles.primary);
    if (!saving) {
        cancel.on_press(M(PackageSettings{SkipRequiredSettings{}}));
        save.on_press(M(PackageSettings{SaveRequiredSettings{}}));
    }
    column.push(element::row<M>({element::horizontal_space(), cancel, save}).spacing(8));
    return element::container<M>(column).width(element::fill).padding(16).style(look.card);
}

std::optional<Element> package_settings_view(const State& state, std::string_view specifier) {
    const auto& page = state.package_settings.settings;
    if (!page || page->specifier != specifier) return std::nullopt;
    const blocks::BlockLook& look = state.look->blocks;
    auto fields =
        element::column<M>({body_text("Values this package reads at runtime. Required ones must "
                                      "be set for it to load.",
                                      look.muted, 12)})
            .spacing(10);
    for (const PackageParameter& parameter : page->parameters) {
        const auto value = page->values.find(parameter.key);
        const ParamValue* held = value == page->values.end() ? nullptr : &value->second;
        if (tarvex_records::script_packages::package_param_is_secret(parameter)) {
            const bool stored = page->stored_secrets.contains(parameter.key);
            fields.push(param_input_row(
                look, parameter, held, false,
                stored ? "set \u2014 leave blank to keep" : "secret value",
                stored ? std::optional(M(PackageSettings{ClearPackageSecret{parameter.key}}))
                       : std::nullopt));
        } else if (held) {
            fields.push(param_value_editor_view(look, parameter, *held, false));
        }
    }
    if (page->message) {
        fields.push(body_text(*page->message, look.theme.danger, 12)
                        .id("automations-package-settings-error"));
    } else if (page->saved) {
        fields.push(
            body_text("Saved.", look.theme.success, 12).id("automations-package-settings-saved"));
    }
    auto save = element::button<M>(element::text("Save settings").size(12))
                    .id("automations-package-settings-save")
                    .padding(element::Padding::axes(5, 10))
                    .style(look.styles.primary);
    if (!page->writing) save.on_press(M(PackageSettings{SavePackageSettings{}}));
    fields.push(element::row<M>({element::horizontal_space(), save}));
    return element::column<M>(
               {body_text("Settings", look.faint, 11),
                element::container<M>(fields).width(element::fill).padding(16).style(look.card)})
        .spacing(8);
}

} // namespace tarvex_ui::windows::automations::package_settings
