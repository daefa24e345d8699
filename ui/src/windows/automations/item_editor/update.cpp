#include "windows/automations/item_editor/update.hpp"

#include "script_packages/package_names.hpp"
#include "text/utf8.hpp"
#include "variant/overloaded.hpp"
#include "widgets/hotkey_input/key_string.hpp"
#include "windows/automations/item_editor/pattern_checks.hpp"

#include <fmt/format.h>

namespace tarvex_ui::windows::automations::item_editor {
namespace {

using tarvex_platform::variant::Overloaded;
using tarvex_records::automations::AliasDefinition;
using tarvex_records::automations::HotkeyDefinition;
using tarvex_records::automations::TriggerDefinition;

void recheck(const ItemEditorState& state, ItemEditorPage* page) {
    if (page) refresh_checks(*page, state.test_sample);
}

std::vector<PatternRow> rows_of(const TriggerDefinition& trigger) {
    std::vector<PatternRow> rows;
    const auto add = [&](const std::optional<std::vector<std::string>>& texts, PatternKind kind) {
        if (!texts) return;
        for (const std::string& text : *texts) {
            rows.push_back({kind, text});
        }
    };
    add(trigger.patterns, PatternKind::Match);
    add(trigger.anti_patterns, PatternKind::AntiMatch);
    add(trigger.raw_patterns, PatternKind::RawRegex);
    if (rows.empty()) rows.push_back({PatternKind::Match, ""});
    return rows;
}

struct Opened {
    ItemFields fields;
    std::optional<std::string> script;
    std::optional<std::string> folder;
    bool enabled = true;
    ScriptLang language = ScriptLang::Plaintext;
};

Opened opened_from(ItemEditorState& state, const folder_tree::AutomationTreeNode& node) {
    return std::visit(Overloaded{
                          [](const AliasDefinition& alias) {
                              return Opened{AliasFields{alias.pattern}, alias.script, alias.package,
                                            alias.enabled, alias.language};
                          },
                          [](const TriggerDefinition& trigger) {
                              return Opened{TriggerFields{rows_of(trigger)}, trigger.script,
                                            trigger.package, trigger.enabled, trigger.language};
                          },
                          [&](const HotkeyDefinition& hotkey) {
                              state.hotkey_capture = widgets::hotkey_input::chord_of_stored(hotkey);
                              return Opened{HotkeyFields{hotkey.key, hotkey.modifiers, false},
                                            hotkey.script, hotkey.package, hotkey.enabled,
                                            hotkey.language};
                          },
                          [](const folder_tree::Folder&) { return Opened{}; },
                      },
                      node.value);
}

std::optional<std::string> folder_for_new_item(const SidebarSelection& selection) {
    if (const auto* folder = std::get_if<selection::Folder>(&selection)) return folder->path;
    if (const auto* item = std::get_if<selection::Item>(&selection)) return item->folder;
    return std::nullopt;
}

PageUpdate start_new(ItemEditorState& state, ItemFields fields, const AutomationsContext& context) {
    const std::optional<std::string> folder = folder_for_new_item(context.selection);
    if (std::holds_alternative<HotkeyFields>(fields)) {
        state.hotkey_capture.clear();
    } else {
        state.test_sample.clear();
    }
    ItemEditorPage page{.name = {},
                        .stored = std::nullopt,
                        .error = std::nullopt,
                        .fields = std::move(fields),
                        .folder = folder,
                        .enabled = true,
                        .language = ScriptLang::Plaintext,
                        .checks = {}};
    refresh_checks(page, state.test_sample);
    return {.task = {},
            .steps = {window_step::CloseMenus{}, window_step::Select{selection::Nothing{}},
                      window_step::SetScript{{}}, window_step::SetPage{std::move(page)}}};
}

// The script as stored: without the line feeds at its end, none when nothing is left.
std::optional<std::string> stored_script(const tarvex_toolkit::editor::Content& content) {
    std::string text = content.text();
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<std::vector<std::string>> texts_of_kind(const std::vector<PatternRow>& rows,
                                                      PatternKind kind) {
    std::vector<std::string> texts;
    for (const PatternRow& row : rows) {
        if (row.kind == kind) texts.push_back(row.text);
    }
    if (texts.empty()) return std::nullopt;
    return texts;
}

files::ItemRecord record_of(const ItemEditorPage& page, const ItemEditorState& state,
                            std::optional<std::string> script) {
    return std::visit(
        Overloaded{
            [&](const AliasFields& alias) {
                return files::ItemRecord(AliasDefinition{.pattern = alias.pattern,
                                                         .script = std::move(script),
                                                         .package = page.folder,
                                                         .enabled = page.enabled,
                                                         .language = page.language});
            },
            [&](const TriggerFields& trigger) {
                return files::ItemRecord(TriggerDefinition{
                    .patterns = texts_of_kind(trigger.rows, PatternKind::Match),
                    .raw_patterns = texts_of_kind(trigger.rows, PatternKind::RawRegex),
                    .anti_patterns = texts_of_kind(trigger.rows, PatternKind::AntiMatch),
                    .script = std::move(script),
                    .package = page.folder,
                    .language = page.language,
                    .enabled = page.enabled,
                    .prompt = false});
            },
            [&](const HotkeyFields& hotkey) {
                HotkeyDefinition record{.key = hotkey.key,
                                        .modifiers = hotkey.modifiers,
                                        .script = std::move(script),
                                        .package = page.folder,
                                        .language = page.language,
                                        .enabled = page.enabled};
                if (hotkey.chord_recorded) {
                    widgets::hotkey_input::hotkey_chord_to_key_string(record, state.hotkey_capture);
                }
                return files::ItemRecord(std::move(record));
            },
        },
        page.fields);
}

files::KeyRewrite key_rewrite(const ItemEditorPage& page) {
    const auto* hotkey = std::get_if<HotkeyFields>(&page.fields);
    return hotkey && hotkey->chord_recorded ? files::KeyRewrite::FromChord
                                            : files::KeyRewrite::Keep;
}

// The first reason the name or the place cannot be saved.
std::optional<std::string> refusal(const FolderTree& tree, const ItemEditorPage& page,
                                   const std::string& name) {
    if (name.empty()) return "Name cannot be empty";
    if (auto invalid = tarvex_records::script_packages::validate_file_name(name)) return invalid;
    const bool same_name = page.stored && tarvex_records::script_packages::eq_trimmed_lowercase(
                                              page.stored->name, name);
    if (!same_name && folder_tree::tree_has_name_ci(tree, name)) return "Name already in use";
    return placement_error(tree, page.folder);
}

// Whether the open page still edits the record a finished change was for.
ItemEditorPage* page_editing(ItemEditorPage* page, const std::optional<ItemRef>& stored) {
    if (!page || page->stored != stored) return nullptr;
    return page;
}

PageUpdate changing(files::FileChange change) {
    return {.task = {}, .steps = {window_step::StartChange{std::move(change)}}};
}

// The sessions reload, after the toast tells `done` when there is one.
PageUpdate reloading_sessions(std::optional<std::string> done = std::nullopt) {
    PageUpdate update;
    if (done) update.steps.emplace_back(window_step::ShowStatus{std::move(*done)});
    update.steps.emplace_back(window_step::ReloadSessions{});
    return update;
}

} // namespace

PageUpdate open_item(ItemEditorState& state, SelectItem open, const AutomationsContext& context) {
    const folder_tree::AutomationTreeNode* node =
        folder_tree::find_item(context.folder_tree, open.name, open.folder);
    if (!node) return {};
    const std::optional<ItemRef> stored = folder_tree::item_ref(open.name, *node);
    state.test_sample.clear();
    Opened opened = opened_from(state, *node);
    ItemEditorPage page{.name = open.name,
                        .stored = stored,
                        .error = std::nullopt,
                        .fields = std::move(opened.fields),
                        .folder = std::move(opened.folder),
                        .enabled = opened.enabled,
                        .language = opened.language,
                        .checks = {}};
    refresh_checks(page, state.test_sample);
    return {.task = {},
            .steps = {window_step::CloseMenus{},
                      window_step::Select{selection::Item{open.name, open.folder}},
                      window_step::SetScript{opened.script.value_or("")},
                      window_step::SetPage{std::move(page)}}};
}

PageUpdate open_new(ItemEditorState& state, NewAlias, const AutomationsContext& context) {
    return start_new(state, AliasFields{}, context);
}

PageUpdate open_new(ItemEditorState& state, NewTrigger, const AutomationsContext& context) {
    return start_new(state, TriggerFields{{PatternRow{PatternKind::Match, ""}}}, context);
}

PageUpdate open_new(ItemEditorState& state, NewHotkey, const AutomationsContext& context) {
    return start_new(state, HotkeyFields{}, context);
}

namespace {

PageUpdate handle(ItemEditorState&, ItemEditorPage* page, EditName edit,
                  const AutomationsContext&) {
    if (page) page->name = std::move(edit.text);
    return {};
}

PageUpdate handle(ItemEditorState& state, ItemEditorPage* page, EditAliasPattern edit,
                  const AutomationsContext&) {
    if (!page) return {};
    if (auto* alias = std::get_if<AliasFields>(&page->fields))
        alias->pattern = std::move(edit.text);
    recheck(state, page);
    return {};
}

PageUpdate handle(ItemEditorState& state, ItemEditorPage* page, SetItemLanguage edit,
                  const AutomationsContext&) {
    if (page) page->language = edit.language;
    recheck(state, page);
    return {};
}

PageUpdate handle(ItemEditorState& state, ItemEditorPage* page, TestInputChanged edit,
                  const AutomationsContext&) {
    state.test_sample = std::move(edit.text);
    recheck(state, page);
    return {};
}

PageUpdate handle(ItemEditorState& state, ItemEditorPage* page, SetHotkeyChord edit,
                  const AutomationsContext&) {
    state.hotkey_capture = std::move(edit.chord);
    if (!page) return {};
    if (auto* hotkey = std::get_if<HotkeyFields>(&page->fields)) hotkey->chord_recorded = true;
    return {};
}

PageUpdate handle(ItemEditorState& state, ItemEditorPage* page, AddPattern,
                  const AutomationsContext&) {
    if (!page) return {};
    if (auto* trigger = std::get_if<TriggerFields>(&page->fields)) {
        trigger->rows.push_back({PatternKind::Match, ""});
    }
    recheck(state, page);
    return {};
}

PageUpdate handle(ItemEditorState& state, ItemEditorPage* page, RemovePattern edit,
                  const AutomationsContext&) {
    if (!page) return {};
    auto* trigger = std::get_if<TriggerFields>(&page->fields);
    if (trigger && edit.row < trigger->rows.size()) {
        trigger->rows.erase(trigger->rows.begin() + static_cast<std::ptrdiff_t>(edit.row));
    }
    recheck(state, page);
    return {};
}

PageUpdate handle(ItemEditorState& state, ItemEditorPage* page, SetPatternKind edit,
                  const AutomationsContext&) {
    if (!page) return {};
    auto* trigger = std::get_if<TriggerFields>(&page->fields);
    if (trigger && edit.row < trigger->rows.size()) trigger->rows[edit.row].kind = edit.kind;
    recheck(state, page);
    return {};
}

PageUpdate handle(ItemEditorState& state, ItemEditorPage* page, EditPattern edit,
                  const AutomationsContext&) {
    if (!page) return {};
    auto* trigger = std::get_if<TriggerFields>(&page->fields);
    if (trigger && edit.row < trigger->rows.size()) {
        trigger->rows[edit.row].text = std::move(edit.text);
    }
    recheck(state, page);
    return {};
}

PageUpdate handle(ItemEditorState&, ItemEditorPage* page, SetItemFolder move,
                  const AutomationsContext& context) {
    if (!page) return {};
    if (move.folder && move.folder->empty()) move.folder.reset();
    if (!page->stored) {
        page->folder = std::move(move.folder);
        return {};
    }
    if (auto refused = placement_error(context.folder_tree, move.folder)) {
        page->error = std::move(refused);
        return {};
    }
    page->error.reset();
    page->folder = move.folder;
    return changing(files::change::SetItemFolder{*page->stored, move.folder});
}

PageUpdate handle(ItemEditorState& state, ItemEditorPage* page, SaveItem,
                  const AutomationsContext& context) {
    if (!page) return {};
    page->error.reset();
    std::string name(tarvex_platform::text::trim_white_space(page->name));
    if (auto refused = refusal(context.folder_tree, *page, name)) {
        page->error = std::move(refused);
        return {};
    }
    files::change::SaveItem save{.stored = page->stored,
                                 .name = std::move(name),
                                 .record = record_of(*page, state, stored_script(context.script)),
                                 .keys = key_rewrite(*page)};
    return changing(std::move(save));
}

PageUpdate handle(ItemEditorState&, ItemEditorPage* page, DeleteItem, const AutomationsContext&) {
    if (!page || !page->stored) return {};
    return changing(files::change::DeleteItems{{*page->stored}});
}

} // namespace

PageUpdate toggle_item_enabled(ItemEditorPage& page) {
    page.enabled = !page.enabled;
    if (!page.stored) return {};
    return changing(files::change::SetItemEnabled{*page.stored, page.enabled});
}

PageUpdate item_saved(ItemEditorPage* open, const files::change::SaveItem& save,
                      const files::ChangeOutcome& outcome) {
    ItemEditorPage* page = page_editing(open, save.stored);
    if (outcome.error) {
        if (page) page->error = outcome.error;
        return {};
    }
    const std::optional<std::string> folder =
        std::visit([](const auto& record) { return record.package; }, save.record);
    if (page) {
        page->stored = ItemRef{.kind = page->kind(), .name = save.name, .folder = folder};
        if (auto* hotkey = std::get_if<HotkeyFields>(&page->fields);
            hotkey && hotkey->chord_recorded) {
            const auto& written = std::get<HotkeyDefinition>(save.record);
            hotkey->key = written.key;
            hotkey->modifiers = written.modifiers;
            hotkey->chord_recorded = false;
        }
    }
    PageUpdate update = reloading_sessions(fmt::format("Saved {}.", save.name));
    if (page) {
        update.steps.insert(update.steps.begin(),
                            {window_step::Select{selection::Item{save.name, folder}},
                             window_step::ClearUnsaved{.forget_held = true}});
    }
    return update;
}

PageUpdate item_moved(ItemEditorPage* open, const files::change::SetItemFolder& move,
                      const files::ChangeOutcome& outcome) {
    ItemEditorPage* page = page_editing(open, move.item);
    if (outcome.error) {
        if (page) page->error = outcome.error;
        return {};
    }
    PageUpdate update = reloading_sessions();
    if (page) {
        page->stored->folder = move.folder;
        update.steps.insert(update.steps.begin(),
                            window_step::Select{selection::Item{move.item.name, move.folder}});
    }
    return update;
}

PageUpdate item_switched(ItemEditorPage* open, const files::change::SetItemEnabled& toggle,
                         const files::ChangeOutcome& outcome) {
    if (outcome.error) {
        if (ItemEditorPage* page = page_editing(open, toggle.item)) page->error = outcome.error;
        return {};
    }
    return reloading_sessions();
}

PageUpdate items_deleted(ItemEditorPage* open, const files::change::DeleteItems& removal,
                         const files::ChangeOutcome& outcome) {
    const ItemRef& removed = removal.items.front();
    ItemEditorPage* page = page_editing(open, removed);
    if (outcome.error) {
        if (page) page->error = outcome.error;
        return {};
    }
    PageUpdate update = reloading_sessions(fmt::format("Deleted {}.", removed.name));
    if (page) {
        update.steps.insert(update.steps.begin(), {window_step::ClearUnsaved{.forget_held = true},
                                                   window_step::Select{selection::Overview{}},
                                                   window_step::SetPage{OverviewPage{}}});
    }
    return update;
}

PageUpdate item_editor_update(ItemEditorState& state, ItemEditorPage* page, Message message,
                              const AutomationsContext& context) {
    // Every alternative has its `handle` overload: a new message without one does not compile.
    return std::visit(
        [&](auto& alternative) { return handle(state, page, std::move(alternative), context); },
        message);
}

bool marks_unsaved(const Message& message) {
    return std::visit(Overloaded{
                          [](const EditName&) { return true; },
                          [](const EditAliasPattern&) { return true; },
                          [](const SetItemFolder&) { return false; },
                          [](const SetItemLanguage&) { return true; },
                          [](const TestInputChanged&) { return false; },
                          [](const SetHotkeyChord&) { return true; },
                          [](const AddPattern&) { return true; },
                          [](const RemovePattern&) { return true; },
                          [](const SetPatternKind&) { return true; },
                          [](const EditPattern&) { return true; },
                          [](const SaveItem&) { return false; },
                          [](const DeleteItem&) { return false; },
                      },
                      message);
}

} // namespace tarvex_ui::windows::automations::item_editor
