// The manifest form's cards: fields, permissions, settings declared with their types, options
// and columns, dependencies, the minimum client version, and the summary shown beside them.
#include "windows/automations/manifest/view.hpp"

#include "blocks/small_text.hpp"
#include "semver/version.hpp"
#include "text/unicode_case.hpp"
#include "text/utf8.hpp"
#include "windows/automations/manifest/field_texts.hpp"

#include <fmt/format.h>

namespace tarvex_ui::windows::automations::manifest {
namespace {

namespace icons = tarvex_theme::icons;
namespace metrics = tarvex_theme::look;
namespace script_packages = tarvex_records::script_packages;
using blocks::BlockLook;

// Code points from Unicode's private use area: they have no meaning of their own and depend on the
// font that draws them.
constexpr char32_t kPlusGlyph = 0xF64D;
constexpr char32_t kTrashGlyph = 0xF78B;
constexpr char32_t kPencilGlyph = 0xF4CB;

// Wraps an edit in ManifestEdited and PackageEditor. The controls don't touch the form they are
// drawn from; they send such a message, and the views read whatever form they are given next.
Message edited(ManifestEdit edit) {
    return Message(PackageEditor{ManifestEdited{std::move(edit)}});
}

// The handlers of a family's inputs: each sends the field it was made for with the new text.
auto on_field(ManifestField field) {
    // Captures by value, because the handler runs later, when the arguments of this call are gone.
    // The text goes out untrimmed, so a space typed at the end of a word isn't taken away here;
    // the save trims.
    return [field](std::string text) {
        return edited(edit::ManifestFieldChanged{field, std::move(text)});
    };
}
// `param` is the row's position in form.params, not a lasting id, so a handler fits just the form
// it was drawn from.
auto on_field(std::uint64_t param, ParamField field) {
    return [param, field](std::string text) {
        return edited(edit::ParamFieldChanged{param, field, std::move(text)});
    };
}
// `column` is the position within the parameter's columns; the element of a list goes by 0.
auto on_field(std::uint64_t param, std::uint64_t column, ColumnField field) {
    return [param, column, field](std::string text) {
        return edited(edit::ColumnFieldChanged{param, column, field, std::move(text)});
    };
}
// `owner` tells whether the option belongs to a parameter or to one of its columns, so one handler
// serves both kinds of option list.
auto on_field(OptionsOwner owner, std::uint64_t option, OptionField field) {
    return [owner, option, field](std::string text) {
        return edited(edit::OptionFieldChanged{owner, option, field, std::move(text)});
    };
}

element::Font mono() { return element::Font::with_family(std::string(metrics::kMonoFontFamily)); }

std::string trimmed_text(std::string_view text) {
    return std::string(tarvex_platform::text::trim_white_space(text));
}

// Same rule as the save's: a text of white space alone counts as empty.
bool is_blank(std::string_view text) {
    return tarvex_platform::text::trim_white_space(text).empty();
}

// Every field of the form in the theme's boxed look, so an empty one still shows where it is.
element::TextInput<Message> input(const BlockLook& look, std::string placeholder,
                                  std::string value) {
    // Returned as a TextInput, not an Element, so that callers can still add the id and the
    // on_input handler.
    return element::text_input<Message>(std::move(placeholder), std::move(value))
        .size(metrics::kBodyTextSize + 1)
        .padding(5)
        .style(look.styles.text_input);
}

// Gives back the Button so that a caller may set an id on it, as the list editor does. `press` has
// to carry the position of the row to remove, since the button itself knows nothing about it.
element::Button<Message> remove_button(const BlockLook& look, double glyph_size, double padding,
                                       Message press) {
    return element::button<Message>(icon(kTrashGlyph, glyph_size))
        .padding(padding)
        .style(look.styles.secondary)
        .on_press(std::move(press));
}

Element centred_row(std::vector<Element> children, double spacing) {
    return element::row<Message>(std::move(children))
        .spacing(spacing)
        .align_y(element::Alignment::Center);
}

Element caption(const BlockLook& look, std::string_view text) {
    return blocks::small_text(look, text);
}

Element help(const BlockLook& look, std::string text, double size = 11) {
    return body_text(std::move(text), look.muted, size);
}

// Indexed by the value of ParamType, so the order is fixed by that enum. The four types a column
// may have come first, which lets type_labels cut the list by length.
constexpr std::array<std::string_view, 6> kTypeLabels = {"Text",     "Boolean", "Number",
                                                         "Dropdown", "List",    "Table"};

// `count` must not exceed the size of kTypeLabels, as the end iterator is computed without a
// check. 4 gives Text, Boolean, Number and Dropdown; 6 gives the whole table.
std::vector<std::string> type_labels(std::size_t count) {
    return {kTypeLabels.begin(), kTypeLabels.begin() + static_cast<std::ptrdiff_t>(count)};
}

// The inverse of type_label: the position in the table is the type's value, so "Number" at index 2
// becomes the type whose value is 2. An unknown label gives value 0, which is shown as Text.
ParamType type_named(std::string_view label) {
    const auto found = std::ranges::find(kTypeLabels, label);
    return static_cast<ParamType>(found == kTypeLabels.end() ? 0 : found - kTypeLabels.begin());
}

// A value outside the table shows the first label instead of reading past the end.
std::string type_label(ParamType type) {
    const auto index = static_cast<std::size_t>(type);
    return std::string(index < kTypeLabels.size() ? kTypeLabels[index] : kTypeLabels[0]);
}

// The pick list works with strings, so the type goes out as a label and comes back through
// type_named before `choose` sees it. `count` limits what is offered, while the label of the
// current type is shown regardless.
Element type_choice(const BlockLook& look, ParamType type, std::size_t count,
                    std::function<Message(ParamType)> choose, std::string id) {
    return element::pick_list<Message>(type_labels(count), type_label(type))
        .id(std::move(id))
        .text_size(metrics::kBodyTextSize)
        .padding(element::Padding::axes(5, 10))
        .style(look.styles.pick_list)
        .on_select([choose = std::move(choose)](std::string picked) {
            return choose(type_named(picked));
        });
}

Element flag_box(std::string label, bool checked, std::function<Message(bool)> toggle) {
    return element::checkbox<Message>(std::move(label), checked)
        .text_size(metrics::kBodyTextSize)
        .box_size(14)
        .spacing(8)
        .on_toggle(std::move(toggle));
}

Element min_version_block(const BlockLook& look, const ManifestForm& form,
                          std::string_view program_version) {
    auto column = element::column<Message>().spacing(4);
    column.push(manifest_labeled_field(
        look, "Requires tarvex",
        input(look, "any version", field_text(form, ManifestField::MinVersion))
            .on_input(on_field(ManifestField::MinVersion))));
    column.push(help(look,
                     "The minimum tarvex version this package runs on. Generally used to prevent "
                     "users of this package on older tarvex versions from auto-updating to a new "
                     "package version that won't run. Leave empty to allow any tarvex version.",
                     12));
    // The check comes and goes as the version is typed; its two lines are kept either way, so
    // nothing under it moves under the pointer.
    constexpr double kCheckHeight = 30;
    auto line = min_version_check(form.min_tarvex_version, program_version);
    // No line means there is nothing to say; a space of height 0 then stands inside the container,
    // whose fixed height does the reserving.
    column.push(
        element::container<Message>(
            line ? Element(
                       body_text(std::move(*line), kHintAmber, 11).id("manifest-min-version-check"))
                 : Element(element::space(element::shrink, element::fixed(0))))
            .height(element::fixed(kCheckHeight)));
    return column;
}

Element dependencies_block(const BlockLook& look, const ManifestForm& form,
                           std::span<const std::string> suggestions) {
    auto column = element::column<Message>().spacing(8);
    // No refused entry is passed along here, because refused_grant_entry looks at the grant lists
    // and not at the dependencies.
    column.push(manifest_text_list_editor(look, ManifestListKind::Dependencies, form.dependencies));
    if (!suggestions.empty()) {
        // The selection is given as nullopt on every draw, so the box shows its placeholder again
        // after a pick and works as a menu for adding, not as a value.
        column.push(
            element::pick_list<Message>({suggestions.begin(), suggestions.end()}, std::nullopt)
                .id("manifest-dependency-suggestions")
                .placeholder("Add one of your installed or local packages\u2026")
                .text_size(metrics::kBodyTextSize)
                .padding(element::Padding::axes(5, 10))
                .style(look.styles.pick_list)
                .on_select([](std::string picked) {
                    // Carries the picked text, whereas the list's Add button sends an AddListEntry
                    // with nothing but the list's kind.
                    return edited(edit::AddListEntryUnique{ManifestListKind::Dependencies,
                                                           std::move(picked)});
                }));
    }
    column.push(
        element::container<Message>(
            help(look, "Publishing locks the exact version of every dependency at PUBLISH time. "
                       "Users of your package will only realize newer versions of your "
                       "dependencies if you release a new version of your package that updates "
                       "them."))
            .width(element::fill)
            .padding(element::Padding::axes(8, 12))
            .style(look.tinted_card));
    return column;
}

Element importable_block(const BlockLook& look, const ManifestForm& form) {
    return element::column<Message>(
               {flag_box("Allow others to import this package", form.importable,
                         [](bool value) { return edited(edit::SetImportable{value}); }),
                help(look,
                     "Off: only your packages may import this one's modules.  Other packages may "
                     "still import it but will only receive its types.  Note: This is subject to "
                     "change and it is likely in the future that even your own packages will "
                     "only receive types as well.",
                     12)})
        .spacing(4);
}

// Called for the types that default_editor draws as a text input, that is text, Boolean and
// number; dropdown, list and table have branches of their own there.
std::string_view default_placeholder(ParamType type) {
    switch (type) {
    case ParamType::Bool:
        return "default: true or false";
    case ParamType::Number:
        return "default number (optional)";
    default:
        return "default text (optional)";
    }
}

// `i` is the parameter's position, used in the ids and messages. The type picks the editor: a
// dropdown chooses among its options, while a list and a table edit their columns and offer no
// default, matching default_for, which gives those two none.
Element default_editor(const BlockLook& look, std::uint64_t i, const ManifestParamRow& row) {
    switch (row.param_type) {
    case ParamType::Dropdown: {
        // default_choices puts "(no default)" first, so front() below is valid for an empty option
        // list as well.
        const std::vector<DefaultChoice> choices = default_choices(row.options);
        std::vector<std::string> labels;
        const std::string wanted = trimmed_text(row.default_text);
        std::string shown = choices.front().label;
        bool found = false;
        // Doesn't stop at a match, because the labels are still being collected; `found` keeps the
        // first match if a value occurs twice. With an empty default text the first choice, whose
        // value is empty, matches at once.
        for (const DefaultChoice& choice : choices) {
            labels.push_back(choice.label);
            if (!found && choice.value == wanted) {
                shown = choice.label;
                found = true;
            }
        }
        auto pick =
            element::pick_list<Message>(labels, shown)
                .id(fmt::format("manifest-param-{}-default", i))
                .text_size(metrics::kBodyTextSize)
                .padding(element::Padding::axes(5, 10))
                .style(look.styles.pick_list)
                .on_select([i, choices](std::string picked) {
                    // The pick list hands back a label, which is turned into the stored value
                    // here. Picking "(no default)" sends an empty text, which the save reads as no
                    // default. `choices` is captured as a copy because the handler outlives this
                    // call.
                    const auto chosen = std::ranges::find(choices, picked, &DefaultChoice::label);
                    return edited(edit::ParamFieldChanged{i, ParamField::Default,
                                                          chosen == choices.end() ? std::string()
                                                                                  : chosen->value});
                });
        // An owner without a column means that the options are the parameter's own.
        return element::column<Message>(
                   {caption(look, "Options"),
                    manifest_param_options_editor(look, {.param = i, .column = std::nullopt},
                                                  row.options),
                    centred_row({element::container<Message>(body_text("Default", look.muted))
                                     .width(element::fixed(72)),
                                 pick},
                                8)})
            .spacing(8);
    }
    case ParamType::List: {
        auto column = element::column<Message>({caption(look, "Each entry is")}).spacing(8);
        // A list has one element type, held in the first column row; further rows are not shown,
        // just as param_from_row doesn't save them. With no row there is nothing to edit and the
        // caption stands alone.
        if (!row.columns.empty()) {
            column.push(manifest_param_columns_editor(look, i, 0, row.columns.front(), false));
        }
        return column;
    }
    case ParamType::Table: {
        auto column = element::column<Message>(
                          {caption(look, "Columns"),
                           help(look, "Each row stores one value per column, keyed by the column "
                                      "key.")})
                          .spacing(8);
        // Each column is passed its position `c`, by which its edits find it again; `true` gives
        // it a key input and a remove button.
        for (std::size_t c = 0; c < row.columns.size(); ++c) {
            column.push(manifest_param_columns_editor(look, i, c, row.columns[c], true));
        }
        column.push(manifest_add_button(look, "Add column", edited(edit::AddColumn{i})));
        return column;
    }
    default:
        return input(look, std::string(default_placeholder(row.param_type)),
                     field_text(row, ParamField::Default))
            .id(fmt::format("manifest-param-{}-default", i))
            .on_input(on_field(i, ParamField::Default));
    }
}

// Must depend on nothing but `look`, `i` and `row`: params_block keeps the result and reuses it
// while these three are the same. Anything else read here could go stale on screen.
Element param_card(const BlockLook& look, std::uint64_t i, const ManifestParamRow& row) {
    auto flags =
        element::row<Message>({flag_box("Required", row.required,
                                        [i](bool value) {
                                            return edited(edit::SetParamRequired{i, value});
                                        })})
            .spacing(20)
            .align_y(element::Alignment::Center);
    // Text is the one type for which param_from_row saves the flag, so the box is left out for the
    // others. Leaving it out does not in itself clear the row's flag.
    if (row.param_type == ParamType::String) {
        flags.push(flag_box("Secret", row.secret, [i](bool value) {
            return edited(edit::SetParamSecret{i, value});
        }));
    }
    auto column =
        element::column<Message>(
            {centred_row({input(look, "key (e.g. apiToken)", field_text(row, ParamField::Key))
                              .id(fmt::format("manifest-param-{}-key", i))
                              .on_input(on_field(i, ParamField::Key)),
                          type_choice(
                              look, row.param_type, kTypeLabels.size(),
                              [i](ParamType type) {
                                  return edited(edit::SetParamType{i, type});
                              },
                              fmt::format("manifest-param-{}-type", i)),
                          remove_button(look, 14, 8, edited(edit::RemoveParam{i}))},
                         8),
             input(look, "label shown to users (optional)", field_text(row, ParamField::Label))
                 .id(fmt::format("manifest-param-{}-label", i))
                 .on_input(on_field(i, ParamField::Label)),
             default_editor(look, i, row), flags})
            .spacing(8);
    return element::container<Message>(column)
        .id(fmt::format("manifest-param-{}", i))
        .width(element::fill)
        .padding(12)
        .style(look.tinted_card);
}

Element params_block(const BlockLook& look, const ManifestForm& form) {
    auto column = element::column<Message>(
                      {caption(look, "Parameters"),
                       help(look, "Values configured at install time. Required ones gate loading "
                                  "until set; secrets go to the OS keychain.")})
                      .spacing(8);
    if (form.params.empty()) column.push(body_text("No parameters.", look.faint, 12));
    // A card is a function of its row and position: the cards of rows a keystroke did not touch
    // are the last view's, which the reconciler passes over whole.
    struct Card {
        // A copy of the row as it was when the card was built, to compare the next form's row
        // with.
        ManifestParamRow row;
        Element element;
    };
    // Kept across calls, one set per thread. Cards built for another look carry its styles, so a
    // different look empties the memo.
    thread_local const BlockLook* memo_look = nullptr;
    thread_local std::vector<Card> memo;
    if (memo_look != &look) memo.clear();
    std::vector<Card> cards;
    cards.reserve(form.params.size());
    for (std::size_t i = 0; i < form.params.size(); ++i) {
        const ManifestParamRow& row = form.params[i];
        // Position and row must both agree, since ids and messages hold the position. Editing the
        // second of three rows rebuilds that card alone. Removing the first shifts the others, and
        // each is then compared with the row that stood at its new place.
        if (i < memo.size() && memo[i].row == row) {
            // The memo's card may be moved from, because each index is visited once and the memo
            // is replaced as a whole after the loop.
            cards.push_back(std::move(memo[i]));
        } else {
            cards.push_back({.row = row, .element = param_card(look, i, row)});
        }
        // The column gets a copy, as the card itself stays behind for the next call.
        column.push(cards.back().element);
    }
    memo_look = &look;
    // Cards past the end of a form that got shorter go away with the old vector.
    memo = std::move(cards);
    column.push(manifest_add_button(look, "Add parameter", edited(edit::AddParam{})));
    return column;
}

// The text row of a capability: clickable when `press` is given.
Element checkbox_text_row(std::string_view id, Element box, std::string key,
                          std::string description, element::Color tone,
                          std::optional<Message> press) {
    Element texts =
        centred_row({element::text(std::move(key)).size(metrics::kBodyTextSize).font(mono()),
                     body_text(std::move(description), tone)},
                    8);
    // The text becomes a press target of its own, with the box's id plus "-text", so the two can
    // be told apart by id. Without `press` the text stays plain and sends nothing.
    if (press) {
        texts = element::mouse_area<Message>(texts)
                    .id(std::string(id) + "-text")
                    .on_press(std::move(*press));
    }
    return centred_row({std::move(box), std::move(texts)}, 10);
}

// One line of the capabilities section. `group` is the heading it stands under; `key` is shown in
// the fixed-width font with `description` beside it. The row finds its flag by `capability`, not
// by its place in the table.
struct CapabilityRow {
    std::string_view group;
    ManifestCapability capability;
    std::string_view key;
    std::string_view description;
};

// Rows of one group have to be neighbours, because a new heading starts wherever the group differs
// from the one before. Raising kManifestCapabilityCount calls for a new row here: without it the
// code still compiles, and the language fills the gap with a row of empty texts and capability
// value 0.
constexpr std::array<CapabilityRow, kManifestCapabilityCount> kCapabilityRows = {{
    {"Automations", ManifestCapability::Aliases, "createAlias", "define input aliases"},
    {"Automations", ManifestCapability::Triggers, "createTrigger / createTriggers",
     "act on game output"},
    {"Session", ManifestCapability::Send, "send",
     "send commands as if typed (runs through your aliases)"},
    {"Session", ManifestCapability::SendDirect, "sendRaw",
     "send straight to the game (bypasses your aliases)"},
    {"Session", ManifestCapability::Echo, "echo", "print text to your screen"},
    {"Session", ManifestCapability::ReachOthers, "sessions / byName",
     "reach your other connected sessions"},
    {"Display", ManifestCapability::DisplayChange, "line / buffer",
     "gag, highlight, insert, or replace text"},
    {"Mapper", ManifestCapability::MapperRead, "mapper", "read your maps"},
    {"Mapper", ManifestCapability::MapperWrite, "mapper", "change your maps"},
    {"Widgets", ManifestCapability::WidgetsCreate, "createWidget",
     "create & change on-screen widgets"},
    {"Interop", ManifestCapability::InteropWrite, "emit / set",
     "broadcast events and publish shared state other packages can react to"},
    {"Interop", ManifestCapability::InteropRead, "on / get / watch",
     "listen for events and read shared state"},
    {"Panes", ManifestCapability::PanesCreate, "pane", "create or interact with split panes"},
    {"GMCP", ManifestCapability::GmcpSend, "gmcp.send",
     "send GMCP messages to the game and manage GMCP modules"},
}};

// The flags are laid out by the enum's value, the same layout that manifest_from_form reads by
// position when it saves them.
bool flag(const std::array<bool, kManifestCapabilityCount>& flags, ManifestCapability capability) {
    return flags[static_cast<std::size_t>(capability)];
}

Element capability_row(const BlockLook& look, const CapabilityRow& row,
                       const std::array<bool, kManifestCapabilityCount>& flags) {
    const ManifestCapability capability = row.capability;
    // Built from the enum's number, so reordering ManifestCapability changes the ids.
    const std::string id = "manifest-capability-" + std::to_string(static_cast<int>(capability));
    // Changing maps needs reading them: the read row follows the write flag and takes no press.
    if (capability == ManifestCapability::MapperRead &&
        flag(flags, ManifestCapability::MapperWrite)) {
        // Without on_toggle and press this row sends no message. The read flag itself is not set
        // here: the tick is for display, and manifest_from_form turns the permission on.
        return checkbox_text_row(id, element::checkbox<Message>("", true).box_size(16).id(id),
                                 std::string(row.key), "read your maps (required by change maps)",
                                 look.faint, std::nullopt);
    }
    const bool value = flag(flags, capability);
    // The box reports its new state itself, but the text has no state, so its message holds the
    // opposite of the value this view was drawn with.
    return checkbox_text_row(id,
                             element::checkbox<Message>("", value).box_size(16).id(id).on_toggle(
                                 [capability](bool checked) {
                                     return edited(edit::SetCapability{capability, checked});
                                 }),
                             std::string(row.key), std::string(row.description), look.muted,
                             edited(edit::SetCapability{capability, !value}));
}

// The summary's pieces: a label 104 wide beside its value.
Element summary_labeled_row(const BlockLook& look, std::string label, Element value) {
    return element::row<Message>(
               {element::container<Message>(body_text(std::move(label), look.muted))
                    .width(element::fixed(104)),
                std::move(value)})
        .spacing(12);
}

// White space is ignored just for the blank test; a value that passes is shown as it stands.
Element summary_value_text(const BlockLook& look, const std::string& value,
                           std::string_view fallback) {
    if (!is_blank(value)) return element::text(value).size(14);
    return body_text(std::string(fallback), look.faint, 14);
}

// A list made up of blank entries shows the fallback in the same way as an empty one, which is why
// `any` is tracked instead of testing entries.empty().
Element summary_list_value(const BlockLook& look, const std::vector<std::string>& entries,
                           std::string_view fallback) {
    auto column = element::column<Message>().spacing(2);
    bool any = false;
    for (const std::string& entry : entries) {
        if (is_blank(entry)) continue;
        column.push(element::text(entry).size(metrics::kBodyTextSize).font(mono()));
        any = true;
    }
    if (!any) return body_text(std::string(fallback), look.faint);
    return column;
}

// Lower-case names for use inside a phrase, in the same ParamType order as kTypeLabels; a value
// out of range reads as "text".
std::string_view plain_type_name(ParamType type) {
    constexpr std::array<std::string_view, 6> kNames = {"text",     "boolean", "number",
                                                        "dropdown", "list",    "table"};
    const auto index = static_cast<std::size_t>(type);
    return index < kNames.size() ? kNames[index] : kNames[0];
}

// Adds the shape of the type to its name: a dropdown with three options gives "dropdown (3
// options)", and a table with the keys name and level gives "table [name, level]". A list without
// an element type reads as a list of text.
std::string summary_type_text(const script_packages::PackageParameter& parameter) {
    switch (parameter.type) {
    case ParamType::Dropdown:
        return fmt::format("dropdown ({} options)", parameter.options.size());
    case ParamType::List:
        return fmt::format("list of {}", parameter.fields.empty()
                                             ? std::string_view("text")
                                             : plain_type_name(parameter.fields.front().type));
    case ParamType::Table: {
        std::string keys;
        for (const auto& field : parameter.fields) {
            if (!keys.empty()) keys += ", ";
            keys += field.key;
        }
        return fmt::format("table [{}]", keys);
    }
    default:
        return std::string(plain_type_name(parameter.type));
    }
}

Element summary_param_line(const BlockLook& look,
                           const script_packages::PackageParameter& parameter,
                           const std::string& default_text) {
    auto row = element::row<Message>(
                   {element::text(parameter.key).size(metrics::kBodyTextSize).font(mono())})
                   .spacing(8)
                   .align_y(element::Alignment::Center);
    // The label can be absent, or present but empty; neither gets a place in the row.
    if (parameter.label && !parameter.label->empty()) {
        row.push(body_text(*parameter.label, look.muted, 12));
    }
    std::string tags = summary_type_text(parameter);
    if (parameter.required) tags += " \u00b7 required";
    if (parameter.secret) tags += " \u00b7 secret";
    row.push(body_text(std::move(tags), look.faint, 12));
    // A secret's default is never shown.
    if (!parameter.secret && parameter.default_value && !default_text.empty()) {
        // default_value decides whether there is a default at all; an empty text is skipped so
        // that the word "default" doesn't stand alone.
        row.push(body_text("default " + default_text, look.faint, 12));
    }
    return row;
}

// Worded separately for the summary, so a change to kCapabilityRows doesn't reach it. Each line is
// tied to its capability by the pair, and the order here is the order shown.
constexpr std::array<std::pair<ManifestCapability, std::string_view>, kManifestCapabilityCount>
    kSummaryCapabilityLines = {{
        {ManifestCapability::Aliases, "createAlias \u2014 define input aliases"},
        {ManifestCapability::Triggers, "createTrigger / createTriggers \u2014 act on game output"},
        {ManifestCapability::Send,
         "send \u2014 send commands as if typed (runs through your aliases)"},
        {ManifestCapability::SendDirect,
         "sendRaw \u2014 send straight to the game (bypasses your aliases)"},
        {ManifestCapability::Echo, "echo \u2014 print text to your screen"},
        {ManifestCapability::ReachOthers,
         "getSessions / byName \u2014 reach your other connected sessions"},
        {ManifestCapability::DisplayChange,
         "line / buffer \u2014 gag, highlight, insert, or replace text"},
        {ManifestCapability::MapperRead, "mapper \u2014 read your maps"},
        {ManifestCapability::MapperWrite, "mapper \u2014 change your maps"},
        {ManifestCapability::WidgetsCreate, "widgets \u2014 create and change on-screen widgets"},
        {ManifestCapability::InteropWrite,
         "emit / set \u2014 broadcast events and publish shared state"},
        {ManifestCapability::InteropRead,
         "on / get / watch \u2014 listen for events and read shared state"},
        {ManifestCapability::PanesCreate, "pane \u2014 create or interact with split panes"},
        {ManifestCapability::GmcpSend,
         "gmcp.send \u2014 send GMCP messages to the game and manage GMCP modules"},
    }};

} // namespace

// Looked up by the enum's value without a range check, so there must be one row for each
// ManifestListKind, in its order. The table is static, which keeps the returned reference valid
// after the call.
const ListLabels& list_labels(ManifestListKind kind) {
    static const std::array<ListLabels, 7> kLabels = {{
        {"Aligned MUD hosts",
         "Hosts this package targets in Discover, applied when you publish. Leave empty for "
         "host-agnostic.",
         "e.g. mud.example.org", "host"},
        {"Dependencies",
         "Other tarvex packages this one imports: tarvex://owner/name@^1.2. Currently this only "
         "supports tarvex:// packages. Version management for jsr and npm packages is handled "
         "by the module loaders backing `import` and `require`, and any jsr or npm package may "
         "be imported by a package with permission to access those registries.",
         "tarvex://owner/name@^1.0", "dependency"},
        {"Required packages",
         "Packages that will be automatically installed _alongside_ this one, but will run in "
         "their own separate sandbox. tarvex://owner/name[@^1.2].",
         "tarvex://owner/arctic-prompt", "required package"},
        {"Allowed hosts", "hostname or hostname:port.", "api.example.org:443", "host"},
        {"Readable paths", "$DATA is the package's data dir", "$DATA/maps", "path"},
        {"Writable paths", std::nullopt, "$DATA", "path"},
        {"Readable environment variables", "Exact variable names it may read.", "MYPKG_TOKEN",
         "variable"},
    }};
    return kLabels[static_cast<std::size_t>(kind)];
}

// Draws one list of the form, with an input and a remove button for every entry, blank ones too,
// so that a new entry can be typed into. Ids and messages combine the kind with the position,
// which keeps the lists apart when several stand on one page.
Element manifest_text_list_editor(const BlockLook& look, ManifestListKind kind,
                                  std::span<const std::string> entries,
                                  const std::optional<ManifestEntryError>& refused) {
    const ListLabels& labels = list_labels(kind);
    const auto kind_number = static_cast<int>(kind);
    auto column = element::column<Message>({caption(look, labels.title)}).spacing(6);
    if (labels.help) column.push(help(look, std::string(*labels.help)));
    if (entries.empty()) column.push(body_text("None.", look.faint, 12));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        column.push(
            centred_row({input(look, std::string(labels.placeholder), entries[i])
                             .id(fmt::format("manifest-list-{}-{}", kind_number, i))
                             .on_input([kind, i](std::string text) {
                                 return edited(edit::SetListEntry{kind, i, std::move(text)});
                             }),
                         remove_button(look, 14, 8, edited(edit::RemoveListEntry{kind, i}))
                             .id(fmt::format("manifest-list-{}-{}-remove", kind_number, i))},
                        8));
        // Both kind and index must match: callers pass the same refused entry to more than one
        // list, and the error belongs under a single row. The index counts blank rows, as it does
        // where refused_grant_entry sets it.
        if (refused && refused->kind == kind && refused->index == i) {
            column.push(body_text(refused->reason, look.theme.danger, 12)
                            .id(fmt::format("manifest-list-{}-{}-error", kind_number, i)));
        }
    }
    column.push(manifest_add_button(look, fmt::format("Add {}", labels.noun),
                                    edited(edit::AddListEntry{kind})));
    return column;
}

// The id is made from the label, so new wording on a button also changes its id: "Add column"
// gives "manifest-add-Add column". `label` is copied into the text because the id still needs it
// afterwards.
Element manifest_add_button(const BlockLook& look, std::string label, Message press) {
    return element::button<Message>(
               centred_row(
                   {icon(kPlusGlyph, 12), element::text(label).size(metrics::kBodyTextSize)}, 6))
        .id("manifest-add-" + label)
        .padding(element::Padding::axes(5, 10))
        .style(look.styles.secondary)
        .on_press(std::move(press));
}

Element manifest_labeled_field(const BlockLook& look, std::string label, Element field) {
    // The fixed label width makes fields stacked one under another start at the same left edge.
    constexpr double kLabelWidth = 104;
    constexpr double kLabelHeight = 34;
    return centred_row({element::container<Message>(body_text(std::move(label), look.muted))
                            .width(element::fixed(kLabelWidth))
                            .height(element::fixed(kLabelHeight))
                            .align_y(element::Alignment::Center),
                        std::move(field)},
                       12);
}

Element manifest_sandbox_note(const BlockLook& look) {
    return help(look, "A sandboxed install is denied anything not listed here.");
}

Element manifest_section_tab(const BlockLook& look, ManifestSection selected, ManifestSection tab,
                             std::string label, bool show_count, std::uint64_t count) {
    auto row =
        element::row<Message>({element::text(label).size(metrics::kBodyTextSize)}).spacing(6);
    // A count of 0 is left out, as if `show_count` were off.
    if (show_count && count != 0) row.push(body_text(std::to_string(count), look.faint, 11));
    return element::button<Message>(row)
        .id("manifest-tab-" + label)
        .padding(element::Padding::axes(6, 12))
        .style(selected == tab ? look.styles.selected : look.styles.tab)
        .on_press(Message(PackageEditor{ManifestSectionSelected{tab}}));
}

// Serves a parameter's options and a column's options alike; owner.column decides which messages
// and ids are used. Blank and duplicate values are not marked here: at save, options_from_rows
// drops the blank ones and refuses the duplicates.
Element manifest_param_options_editor(const BlockLook& look, OptionsOwner owner,
                                      std::span<const ManifestOptionRow> options) {
    auto column = element::column<Message>().spacing(6);
    if (options.empty()) column.push(body_text("No options yet.", look.faint, 12));
    const std::uint64_t p = owner.param;
    // For option 0 of parameter 2 the value input's id is "manifest-param-2-option-0-value"; if
    // the option belongs to column 1 of that parameter, it is
    // "manifest-param-2-column-1-option-0-value".
    const std::string prefix =
        owner.column ? fmt::format("manifest-param-{}-column-{}-option-", p, *owner.column)
                     : fmt::format("manifest-param-{}-option-", p);
    for (std::size_t j = 0; j < options.size(); ++j) {
        auto value = input(look, "value (stored)", field_text(options[j], OptionField::Value))
                         .id(fmt::format("{}{}-value", prefix, j))
                         .on_input(on_field(owner, j, OptionField::Value));
        auto label = input(look, "label (optional)", field_text(options[j], OptionField::Label))
                         .id(fmt::format("{}{}-label", prefix, j))
                         .on_input(on_field(owner, j, OptionField::Label));
        // Adding and removing have separate messages for the two kinds of owner, while text
        // changes carry the owner itself.
        Message remove = owner.column ? edited(edit::RemoveColumnOption{p, *owner.column, j})
                                      : edited(edit::RemoveOption{p, j});
        column.push(centred_row({value, label, remove_button(look, 13, 6, std::move(remove))}, 8));
    }
    column.push(manifest_add_button(look, "Add option",
                                    owner.column ? edited(edit::AddColumnOption{p, *owner.column})
                                                 : edited(edit::AddOption{p})));
    return column;
}

Element manifest_param_columns_editor(const BlockLook& look, std::uint64_t param,
                                      std::uint64_t column, const ManifestColumnRow& row,
                                      bool table) {
    // The first four labels leave out List and Table, which column_to_param refuses inside a
    // column.
    constexpr std::size_t kColumnTypes = 4;
    Element choice = type_choice(
        look, row.param_type, kColumnTypes,
        [param, column](ParamType type) {
            return edited(edit::SetColumnType{param, column, type});
        },
        fmt::format("manifest-param-{}-column-{}-type", param, column));
    // A list's element has no key to type and no remove button, so it gets a fixed phrase where a
    // table column has both. Its key stays as the row has it, and param_from_row uses "value" when
    // that is blank.
    Element head =
        table ? centred_row({input(look, "column key", field_text(row, ColumnField::Key))
                                 .on_input(on_field(param, column, ColumnField::Key)),
                             choice,
                             remove_button(look, 13, 6, edited(edit::RemoveColumn{param, column}))},
                            8)
              : centred_row({body_text("a value of type", look.muted), choice}, 8);
    auto content = element::column<Message>(
                       {head, input(look, "label (optional)", field_text(row, ColumnField::Label))
                                  .on_input(on_field(param, column, ColumnField::Label))})
                       .spacing(6);
    // These options belong to the column, so the owner names both positions; edits then go to the
    // column's list and not to the parameter's.
    if (row.param_type == ParamType::Dropdown) {
        content.push(caption(look, "Options"));
        content.push(
            manifest_param_options_editor(look, {.param = param, .column = column}, row.options));
    }
    return element::container<Message>(content)
        .width(element::fill)
        .padding(8)
        .style(look.styles.panel);
}

std::optional<std::string> min_version_check(std::string_view text,
                                             std::string_view program_version) {
    // Has to run first, because the parsed version is dereferenced below without a test: apart
    // from a blank text, field_accepts must take nothing that semver::parse fails on.
    if (!field_accepts(ManifestField::MinVersion, text))
        return "Not a version. Must be in semver format, e.g. 0.3.5 (or empty) to save.";
    const std::string wanted = trimmed_text(text);
    if (wanted.empty()) return std::nullopt;
    auto required = tarvex_platform::semver::parse(wanted);
    auto own = tarvex_platform::semver::parse(program_version);
    // If the program's own version can't be read there is nothing to compare with, and no note is
    // given. With an own version of 0.4.0, a wanted 0.4.0 stays quiet and 0.5.0 gives the note.
    if (!own || *required <= *own) return std::nullopt;
    return fmt::format("Newer than this tarvex ({}) \u2014 installing and loading are refused "
                       "below {} (your local dev copy stays exempt).",
                       tarvex_platform::semver::to_string(*own),
                       tarvex_platform::semver::to_string(*required));
}

// Trims values and skips blank ones in the same way as options_from_rows, so the picker offers
// what a save would keep. The first choice has an empty value and is there even without options,
// which default_editor depends on.
std::vector<DefaultChoice> default_choices(std::span<const ManifestOptionRow> options) {
    std::vector<DefaultChoice> choices{{.value = "", .label = "(no default)"}};
    for (const ManifestOptionRow& option : options) {
        std::string value = trimmed_text(option.value);
        if (value.empty()) continue;
        std::string label = trimmed_text(option.label);
        // A choice without a label shows its value: " red " with a blank label gives "red" for
        // both.
        choices.push_back({.value = value, .label = label.empty() ? value : std::move(label)});
    }
    return choices;
}

Element manifest_form_view(const BlockLook& look, const ManifestForm& form,
                           std::span<const std::string> suggestions,
                           std::string_view program_version) {
    // The lists here are drawn without a refused entry; the grant lists, which can have one, stand
    // in the sections for hosts, paths and environment.
    return element::column<Message>(
               {manifest_text_list_editor(look, ManifestListKind::Hosts, form.hosts),
                min_version_block(look, form, program_version),
                dependencies_block(look, form, suggestions),
                manifest_text_list_editor(look, ManifestListKind::Requires, form.requires_packages),
                importable_block(look, form), params_block(look, form)})
        .spacing(16);
}

Element manifest_capabilities_section(const BlockLook& look,
                                      const std::array<bool, kManifestCapabilityCount>& flags) {
    auto column = element::column<Message>(
                      {help(look, "The tarvex:core APIs your scripts may call (the "
                                  "permissions.tarvex block). Calling one you didn't request "
                                  "throws at runtime.")})
                      .spacing(16);
    // `i` runs through both loops. The inner one takes at least the row that set `group`, so the
    // outer loop moves on each time and ends.
    std::size_t i = 0;
    while (i < kCapabilityRows.size()) {
        const std::string_view group = kCapabilityRows[i].group;
        auto rows =
            element::column<Message>().spacing(8).padding(element::Padding::sides(0, 0, 0, 18));
        for (; i < kCapabilityRows.size() && kCapabilityRows[i].group == group; ++i) {
            rows.push(capability_row(look, kCapabilityRows[i], flags));
        }
        column.push(
            element::column<Message>(
                {body_text(tarvex_platform::text::to_unicode_uppercase(group), look.muted, 11),
                 rows})
                .spacing(8));
    }
    return column;
}

Element manifest_hosts_section(const BlockLook& look, const ManifestForm& form) {
    using script_packages::ImportMode;
    // The choices appear in this order, from no outside modules at all to modules from anywhere.
    constexpr std::array<std::pair<ImportMode, std::string_view>, 3> kModes = {{
        {ImportMode::None, "No modules outside of the tarvex ecosystem"},
        {ImportMode::Registries, "Can download and run modules from public registries (npm, jsr)"},
        {ImportMode::Any, "Can download and run modules from anywhere"},
    }};
    auto imports = element::column<Message>({caption(look, "Code imports")}).spacing(6);
    const std::optional<ImportMode> selected = form.import;
    for (const auto& [mode, label] : kModes) {
        imports.push(element::radio<Message>(
                         std::string(label), mode, selected,
                         [](ImportMode chosen) { return edited(edit::SetImportMode{chosen}); })
                         .id("manifest-import-" + std::to_string(static_cast<int>(mode)))
                         .text_size(metrics::kBodyTextSize)
                         .size(16)
                         .spacing(8));
    }
    // form.entry_error may be about a path or a variable; the list editor shows it just where the
    // kind matches.
    return element::column<Message>(
               {manifest_sandbox_note(look),
                manifest_text_list_editor(look, ManifestListKind::Net, form.net, form.entry_error),
                imports})
        .spacing(16);
}

Element manifest_paths_section(const BlockLook& look, const ManifestForm& form) {
    // Both lists get the same error, and the kind inside it settles which of the two shows it.
    return element::column<Message>({manifest_sandbox_note(look),
                                     manifest_text_list_editor(look, ManifestListKind::Read,
                                                               form.read, form.entry_error),
                                     manifest_text_list_editor(look, ManifestListKind::Write,
                                                               form.write, form.entry_error)})
        .spacing(16);
}

Element manifest_env_section(const BlockLook& look, const ManifestForm& form) {
    return element::column<Message>(
               {manifest_sandbox_note(look),
                manifest_text_list_editor(look, ManifestListKind::Env, form.env, form.entry_error)})
        .spacing(12);
}

} // namespace tarvex_ui::windows::automations::manifest

namespace tarvex_ui::windows::automations::manifest {

Element manifest_summary_view(const BlockLook& look,
                              const script_packages::PackageManifest& manifest) {
    using script_packages::ImportMode;
    // The form's reading of the manifest gives the capability flags and the defaults' texts.
    const ManifestForm form = manifest_form_from_manifest(manifest);
    // `form` is a fresh reading of `manifest`, not the form being edited, so unsaved edits don't
    // show up in this summary.
    auto column = element::column<Message>().spacing(10);
    // The stretch of space between the two pushes the Edit button to the far end of the row.
    column.push(centred_row(
        {caption(look, "Manifest"), element::horizontal_space(),
         element::button<Message>(
             centred_row(
                 {icon(kPencilGlyph, 12), element::text("Edit").size(metrics::kBodyTextSize)}, 6))
             .id("manifest-edit")
             .padding(element::Padding::axes(5, 10))
             .style(look.styles.secondary)
             .on_press(Message(PackageEditor{EditManifest{}}))},
        0));
    column.push(summary_labeled_row(look, "Version",
                                    element::text(trimmed_text(manifest.version)).size(14)));
    column.push(summary_labeled_row(
        look, "Description", summary_value_text(look, manifest.description, "No description")));
    // An entry that is unset and one that is empty look the same here: both are shown as resolved
    // automatically.
    column.push(summary_labeled_row(
        look, "Entry",
        manifest.entry && !manifest.entry->empty()
            ? Element(element::text(*manifest.entry).size(14))
            : Element(body_text("index.* (resolved automatically)", look.faint, 14))));
    // An unset minimum becomes an empty text, which summary_value_text replaces with the fallback.
    column.push(summary_labeled_row(
        look, "Requires tarvex",
        summary_value_text(look, manifest.min_tarvex_version.value_or(""), "Any version")));
    column.push(summary_labeled_row(look, "Aligned hosts",
                                    summary_list_value(look, manifest.hosts, "Any host")));
    column.push(summary_labeled_row(look, "Dependencies",
                                    summary_list_value(look, manifest.dependencies, "None")));
    if (manifest.params.empty()) {
        column.push(summary_labeled_row(look, "Parameters", body_text("None", look.faint)));
    } else {
        auto params = element::column<Message>().spacing(4);
        // Manifest parameters and form rows are paired by index, so manifest_form_from_manifest
        // has to give one row per parameter, in the same order.
        for (std::size_t i = 0; i < manifest.params.size(); ++i) {
            params.push(summary_param_line(look, manifest.params[i], form.params[i].default_text));
        }
        column.push(summary_labeled_row(look, "Parameters", params));
    }
    column.push(caption(look, "Permissions"));
    const auto& permissions = manifest.permissions;
    column.push(summary_labeled_row(look, "Connections",
                                    summary_list_value(look, permissions.net, "None")));
    // Any mode but these two maps to an empty text, so that the fallback "None" is shown in the
    // faint colour.
    const std::string imports = permissions.import == ImportMode::Registries
                                    ? "Public registries (npm, jsr)"
                                : permissions.import == ImportMode::Any ? "Anywhere on the web"
                                                                        : "";
    column.push(
        summary_labeled_row(look, "Code imports", summary_value_text(look, imports, "None")));
    column.push(summary_labeled_row(look, "Read files",
                                    summary_list_value(look, permissions.read, "None")));
    column.push(summary_labeled_row(look, "Write files",
                                    summary_list_value(look, permissions.write, "None")));
    column.push(summary_labeled_row(look, "Environment",
                                    summary_list_value(look, permissions.env, "None")));
    auto lines = element::column<Message>().spacing(2);
    // Becomes true once a line is pushed; if it stays false, the sandbox sentence takes the place
    // of an empty column.
    bool any = false;
    for (const auto& [capability, line] : kSummaryCapabilityLines) {
        // Changing maps includes reading them.
        const bool set = flag(form.capabilities, capability) ||
                         (capability == ManifestCapability::MapperRead &&
                          flag(form.capabilities, ManifestCapability::MapperWrite));
        if (!set) continue;
        lines.push(element::text(std::string(line)).size(metrics::kBodyTextSize));
        any = true;
    }
    column.push(summary_labeled_row(
        look, "Capabilities",
        any ? Element(lines)
            : Element(body_text("Fully sandboxed \u2014 no special abilities.", look.faint))));
    return column;
}

} // namespace tarvex_ui::windows::automations::manifest
