#include "windows/automations/item_editor/view.hpp"

#include "blocks/card.hpp"
#include "blocks/enabled_switch.hpp"
#include "blocks/page_heading.hpp"
#include "blocks/page_parts.hpp"
#include "blocks/small_text.hpp"
#include "variant/overloaded.hpp"
#include "widgets/hotkey_input/hotkey_input.hpp"
#include "windows/automations/view_parts.hpp"

#include <algorithm>
#include <array>

namespace tarvex_ui::windows::automations::item_editor {
namespace {

namespace icons = tarvex_theme::icons;
namespace metrics = tarvex_theme::look;
using tarvex_platform::variant::Overloaded;

constexpr double kFieldTextSize = 14;
constexpr double kFieldPadding = 5;
constexpr double kScriptHeight = 220;

struct KindWords {
    std::string_view word;
    std::string_view title;
    std::string_view create;
    std::string_view name_placeholder;
};

KindWords words_of(ItemKind kind) {
    switch (kind) {
    case ItemKind::Alias:
        return {"Alias", "New alias", "Create alias", "e.g. kill"};
    case ItemKind::Trigger:
        return {"Trigger", "New trigger", "Create trigger", "e.g. low-health-alert"};
    case ItemKind::Hotkey:
        return {"Hotkey", "New hotkey", "Create hotkey", "e.g. north"};
    }
    return {"Alias", "New alias", "Create alias", "e.g. kill"};
}

std::string behaviour_chip_text(ScriptLang language) {
    switch (language) {
    case ScriptLang::Plaintext:
        return "Text";
    case ScriptLang::JS:
        return "JavaScript";
    case ScriptLang::TS:
        return "TypeScript";
    }
    return "Text";
}

std::string_view highlight_token(ScriptLang language) {
    switch (language) {
    case ScriptLang::Plaintext:
        return "txt";
    case ScriptLang::JS:
        return "js";
    case ScriptLang::TS:
        return "ts";
    }
    return "txt";
}

std::string location_label(const ItemEditorPage& page, std::string_view word) {
    if (!page.existing()) return std::string(word);
    if (page.folder) return std::string(word) + " \u00b7 in " + *page.folder;
    return std::string(word) + " \u00b7 top level";
}

element::TextInput<automations::Message> field(std::string placeholder, std::string value,
                                               std::string id) {
    return element::text_input<automations::Message>(std::move(placeholder), std::move(value))
        .id(std::move(id))
        .size(kFieldTextSize)
        .padding(kFieldPadding);
}

Element chip_row(const blocks::BlockLook& look, const ItemEditorPage& page) {
    constexpr double kSpacing = 14;
    return element::row<automations::Message>(
               {blocks::caption_text<automations::Message>(look,
                                                           behaviour_chip_text(page.language)),
                blocks::enabled_switch<automations::Message>(
                    look, page.enabled, blocks::SwitchLock::Unlocked,
                    automations::Message(Editing{ToggleEnabled{}}), "automations-editor-enabled")})
        .spacing(kSpacing)
        .align_y(element::Alignment::Center);
}

Element folder_picker_row(const State& state, const ItemEditorPage& page) {
    const blocks::BlockLook& look = state.look->blocks;
    const std::string selected = page.folder.value_or(std::string(kTopLevelOption));
    return element::row<automations::Message>(
               {body_text("Folder", look.muted),
                element::pick_list<automations::Message>(folder_options(state, page.folder),
                                                         selected)
                    .id("automations-editor-folder")
                    .text_size(metrics::kBodyTextSize)
                    .padding(element::Padding::sides(3, 6, 3, 8))
                    .style(look.styles.pick_list)
                    .on_select([](std::string picked) {
                        if (picked == kTopLevelOption)
                            return automations::Message(ItemEditor{SetItemFolder{std::nullopt}});
                        return automations::Message(ItemEditor{SetItemFolder{std::move(picked)}});
                    })})
        .spacing(8)
        .align_y(element::Alignment::Center);
}

constexpr std::array<std::string_view, 3> kPatternKindNames = {"Match", "Anti-match", "Raw regex"};

PatternKind kind_named(std::string_view name) {
    const auto found = std::ranges::find(kPatternKindNames, name);
    return static_cast<PatternKind>(
        found == kPatternKindNames.end() ? 0 : found - kPatternKindNames.begin());
}

Element pattern_rows(const State& state, const ItemEditorPage& page, const TriggerFields& trigger) {
    const blocks::BlockLook& look = state.look->blocks;
    auto column = element::column<automations::Message>().spacing(6);
    const std::vector<std::string> kinds(kPatternKindNames.begin(), kPatternKindNames.end());
    for (std::size_t i = 0; i < trigger.rows.size(); ++i) {
        const PatternRow& row = trigger.rows[i];
        const std::string index = std::to_string(i);
        const StatusKind dot =
            i < page.checks.row_status.size() ? page.checks.row_status[i] : StatusKind::Inactive;
        column.push(
            element::row<automations::Message>(
                {element::pick_list<automations::Message>(
                     kinds, std::string(kPatternKindNames[static_cast<std::size_t>(row.kind)]))
                     .id("automations-editor-pattern-kind-" + index)
                     .padding(element::Padding::axes(5, 10))
                     .style(look.styles.pick_list)
                     .on_select([i](std::string picked) {
                         return automations::Message(
                             ItemEditor{SetPatternKind{i, kind_named(picked)}});
                     }),
                 field("\\bpattern\\b", row.text, "automations-editor-pattern-" + index)
                     .on_input([i](std::string text) {
                         return automations::Message(ItemEditor{EditPattern{std::move(text), i}});
                     }),
                 element::container<automations::Message>(
                     blocks::status_dot<automations::Message>(look, dot))
                     .id("automations-editor-pattern-dot-" + index)
                     .padding(element::Padding::axes(0, 4)),
                 element::button<automations::Message>(icon(icons::kTrash3, 14))
                     .id("automations-editor-pattern-remove-" + index)
                     .padding(8)
                     .style(look.styles.secondary)
                     .on_press(ItemEditor{RemovePattern{i}})})
                .spacing(8)
                .align_y(element::Alignment::Center));
    }
    column.push(element::button<automations::Message>(
                    element::row<automations::Message>(
                        {icon(icons::kPlusLg, 12),
                         element::text("Add pattern").size(metrics::kBodyTextSize)})
                        .spacing(6)
                        .align_y(element::Alignment::Center))
                    .id("automations-editor-add-pattern")
                    .padding(element::Padding::axes(5, 10))
                    .style(look.styles.secondary)
                    .on_press(ItemEditor{AddPattern{}}));
    return column;
}

element::Color verdict_color(const blocks::BlockLook& look, StatusKind kind) {
    switch (kind) {
    case StatusKind::Ok:
        return look.theme.success;
    case StatusKind::Error:
        return look.theme.danger;
    case StatusKind::Warning:
    case StatusKind::Inactive:
        return look.muted;
    }
    return look.muted;
}

// The sample input and what the patterns make of it.
Element pattern_test_view(const State& state, const ItemEditorPage& page, std::string title,
                          std::string placeholder) {
    const blocks::BlockLook& look = state.look->blocks;
    constexpr double kTitleSize = 10;
    constexpr double kVerdictSize = 12;
    const TestVerdict& verdict = page.checks.verdict;
    auto lines =
        element::column<automations::Message>(
            {body_text(std::move(title), look.faint, kTitleSize),
             element::text_input<automations::Message>(std::move(placeholder),
                                                       state.item_form.test_sample)
                 .id("automations-test-sample")
                 .size(metrics::kBodyTextSize)
                 .padding(5)
                 .on_input([](std::string text) {
                     return automations::Message(ItemEditor{TestInputChanged{std::move(text)}});
                 }),
             element::row<automations::Message>(
                 {blocks::status_dot<automations::Message>(look, verdict.kind),
                  body_text(verdict.text, verdict_color(look, verdict.kind), kVerdictSize)
                      .id("automations-test-verdict")})
                 .spacing(6)
                 .align_y(element::Alignment::Center)})
            .spacing(8);
    if (!verdict.detail.empty()) {
        lines.push(
            body_text(verdict.detail, look.muted, kVerdictSize).id("automations-test-reason"));
    }
    auto card =
        blocks::card<automations::Message>(look, std::move(lines), blocks::CardTone::Tinted);
    return blocks::labeled_field_row<automations::Message>(look, "", card);
}

std::vector<Element> kind_rows(const State& state, const ItemEditorPage& page) {
    const blocks::BlockLook& look = state.look->blocks;
    const KindWords words = words_of(page.kind());
    Element name = field(std::string(words.name_placeholder), page.name, "automations-editor-name")
                       .on_input([](std::string text) {
                           return automations::Message(ItemEditor{EditName{std::move(text)}});
                       });
    std::vector<Element> rows{blocks::labeled_field_row<automations::Message>(look, "Name", name)};
    std::visit(Overloaded{
                   [&](const AliasFields& alias) {
                       rows.push_back(blocks::labeled_field_row<automations::Message>(
                           look, "Pattern",
                           field("e.g. ^k (.+)$", alias.pattern, "automations-editor-pattern")
                               .on_input([](std::string text) {
                                   return automations::Message(
                                       ItemEditor{EditAliasPattern{std::move(text)}});
                               })));
                       rows.push_back(
                           pattern_test_view(state, page, "Test against a command", "k goblin"));
                   },
                   [&](const TriggerFields& trigger) {
                       rows.push_back(blocks::labeled_field_row<automations::Message>(
                           look, "Patterns", pattern_rows(state, page, trigger)));
                       rows.push_back(pattern_test_view(state, page, "Test against a line",
                                                        "You are badly hurt and bleeding."));
                   },
                   [&](const HotkeyFields&) {
                       rows.push_back(blocks::labeled_field_row<automations::Message>(
                           look, "Shortcut",
                           element::container<automations::Message>(
                               widgets::hotkey_input::hotkey_input<automations::Message>(
                                   34, state.item_form.hotkey_capture,
                                   [](std::vector<ChordKey> chord) {
                                       return automations::Message(
                                           ItemEditor{SetHotkeyChord{std::move(chord)}});
                                   },
                                   widgets::hotkey_input::MainKeyForm::Physical, look.text))
                               .id("automations-editor-shortcut")));
                   },
               },
               page.fields);
    return rows;
}

Element behavior_row(const blocks::BlockLook& look, ScriptLang language) {
    const std::optional<ScriptLang> selected = language;
    const auto choose = [](ScriptLang picked) {
        return automations::Message(ItemEditor{SetItemLanguage{picked}});
    };
    return element::row<automations::Message>(
               {element::radio<automations::Message>("Send as text", ScriptLang::Plaintext,
                                                     selected, choose)
                    .id("automations-editor-behavior-text")
                    .style(look.styles.radio),
                element::radio<automations::Message>("JavaScript", ScriptLang::JS, selected, choose)
                    .id("automations-editor-behavior-js")
                    .style(look.styles.radio)})
        .spacing(24)
        .align_y(element::Alignment::Center);
}

Element script_block(const State& state, ScriptLang language) {
    return element::column<automations::Message>(
               {blocks::small_text(state.look->blocks, "Script"),
                element::container<automations::Message>(
                    element::text_editor<automations::Message>(state.script_content)
                        .id("automations-editor-script")
                        .font(element::Font::with_family(std::string(metrics::kMonoFontFamily)))
                        .height(element::fixed(kScriptHeight))
                        .padding(5)
                        .highlight(std::string(highlight_token(language)))
                        .style(state.look->blocks.styles.text_editor)
                        .scrollbar_style(state.look->blocks.styles.scrollable)
                        .on_action([](tarvex_toolkit::editor::Action action) {
                            return automations::Message(Editing{EditorAction{std::move(action)}});
                        }))
                    .width(element::fill)
                    .style(state.look->editor_frame)})
        .spacing(6);
}

Element action_bar(const State& state, const ItemEditorPage& page, std::string_view create) {
    const blocks::BlockLook& look = state.look->blocks;
    auto row = element::row<automations::Message>()
                   .spacing(12)
                   .padding(element::Padding::sides(12, 0, 4, 0))
                   .align_y(element::Alignment::Center);
    if (page.existing()) {
        row.push(action_button("Delete", "automations-editor-delete", ItemEditor{DeleteItem{}},
                               look.styles.secondary));
    }
    if (state.unsaved_changes) {
        constexpr double kMarkerSize = 9;
        const element::Color marker =
            look.theme.border.mix(element::Color::white(), 0.45).scale_alpha(1);
        row.push(body_text("\u25cf", marker, kMarkerSize));
        row.push(body_text("Unsaved changes", look.muted));
        row.push(element::horizontal_space());
        row.push(action_button("Discard", "automations-editor-discard", Editing{DiscardEdits{}},
                               look.styles.secondary));
        row.push(action_button(page.existing() ? "Save" : std::string(create),
                               "automations-editor-save", ItemEditor{SaveItem{}},
                               look.styles.primary));
    }
    return element::container<automations::Message>(row).width(element::fill);
}

StatusKind header_status(const ItemEditorPage& page) {
    if (!page.enabled) return StatusKind::Inactive;
    if (page.existing() && page.kind() == ItemKind::Trigger && page.checks.invalid_row) {
        return StatusKind::Error;
    }
    return StatusKind::Ok;
}

std::optional<std::string> banner_text(const ItemEditorPage& page) {
    if (page.error) return page.error;
    if (page.kind() == ItemKind::Trigger && page.checks.invalid_row) {
        return "One or more patterns won't compile \u2014 check the highlighted rows.";
    }
    return std::nullopt;
}

} // namespace

std::vector<std::string> folder_options(const State& state,
                                        const std::optional<std::string>& current) {
    std::vector<std::string> paths;
    folder_tree::collect_folder_paths(state.folder_tree, "", paths);
    std::ranges::sort(paths);
    std::vector<std::string> options{std::string(kTopLevelOption)};
    options.insert(options.end(), paths.begin(), paths.end());
    if (current && !std::ranges::binary_search(paths, *current)) options.push_back(*current);
    return options;
}

Element item_editor_view(const State& state, const ItemEditorPage& page) {
    const blocks::BlockLook& look = state.look->blocks;
    const KindWords words = words_of(page.kind());
    auto column = element::column<automations::Message>().spacing(metrics::kBlockSpacing);
    column.push(blocks::page_heading<automations::Message>(
        look, {.status = header_status(page),
               .title = page.existing() ? page.name : std::string(words.title),
               .caption = location_label(page, words.word),
               .trailing = chip_row(look, page),
               .action = folder_picker_row(state, page)}));
    if (auto banner = banner_text(page)) {
        column.push(blocks::error_banner<automations::Message>(look, std::move(*banner)));
    }
    for (Element& row : kind_rows(state, page)) {
        column.push(std::move(row));
    }
    column.push(blocks::labeled_field_row<automations::Message>(look, "Behavior",
                                                                behavior_row(look, page.language)));
    column.push(script_block(state, page.language));
    return blocks::page_container(column);
}

Element item_editor_footer(const State& state, const ItemEditorPage& page) {
    // The page's own side margins and width, so the bar lines up with the form above it.
    constexpr double kSide = 30;
    constexpr double kBottom = 12;
    return element::container<automations::Message>(
               element::column<automations::Message>(
                   {action_bar(state, page, words_of(page.kind()).create)})
                   .max_width(tarvex_theme::look::kPageMaxWidth))
        .width(element::fill)
        .padding(element::Padding::sides(0, kSide, kBottom, kSide));
}

} // namespace tarvex_ui::windows::automations::item_editor
