#include "windows/automations/files/file_change.hpp"

#include "automations/automation_file.hpp"
#include "files/safe_join.hpp"
#include "files/write_file_atomic.hpp"
#include "record_files/home_dir.hpp"
#include "script_packages/package_lock.hpp"
#include "server_config/package_tree.hpp"
#include "variant/overloaded.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <system_error>

namespace tarvex_ui::windows::automations::files {
namespace {

namespace automations = tarvex_records::automations;
namespace server_config = tarvex_records::server_config;
using tarvex_platform::Result;
using tarvex_platform::variant::Overloaded;

constexpr std::string_view kNameInUse = "Name already in use";

// The outcome of a change that failed with `text`.
ChangeOutcome failed(std::string text) {
    return ChangeOutcome{.error = std::move(text), .reloaded = std::nullopt};
}

// Runs `edit` on the records of `kind`'s file. `edit` answers whether it changed anything;
// it may refuse with a text, which stops the write.
using RecordEdit = std::function<bool(std::optional<std::string>& refusal)>;

template <typename Map> struct KindFile;
template <> struct KindFile<automations::Aliases> {
    static constexpr const automations::AutomationFile& file = automations::kAliasesFile;
};
template <> struct KindFile<automations::Hotkeys> {
    static constexpr const automations::AutomationFile& file = automations::kHotkeysFile;
};
template <> struct KindFile<automations::Triggers> {
    static constexpr const automations::AutomationFile& file = automations::kTriggersFile;
};

// Why an edit of a file did not go through: the edit refused (its text is for the page as it
// is), or the file could not be read or written (its text wants the operation's prefix).
struct FileFailure {
    enum class Kind : std::uint8_t { Refused, Failed };
    Kind kind = Kind::Failed;
    std::string text;
};
using FileResult = std::optional<FileFailure>;

std::optional<std::string> worded(const FileResult& failure, std::string_view prefix) {
    if (!failure) return std::nullopt;
    if (failure->kind == FileFailure::Kind::Refused) return failure->text;
    return fmt::format("{}{}", prefix, failure->text);
}

// Edits the map of one kind under its file's lock; nothing when the edit went through (or
// changed nothing).
template <typename Map, typename Edit>
FileResult edit_file(const std::filesystem::path& home, std::string_view server, Edit edit) {
    std::optional<std::string> refusal;
    auto written = automations::update_automation_file<Map>(
        home, server, KindFile<Map>::file, [&](Map& records) { return edit(records, refusal); });
    if (refusal) return FileFailure{FileFailure::Kind::Refused, std::move(*refusal)};
    if (!written) return FileFailure{FileFailure::Kind::Failed, written.error().short_text()};
    return std::nullopt;
}

// Calls `f` with a value of the map type of `kind`.
template <typename F> decltype(auto) with_kind(ItemKind kind, F f) {
    switch (kind) {
    case ItemKind::Alias:
        return f(automations::Aliases{});
    case ItemKind::Hotkey:
        return f(automations::Hotkeys{});
    case ItemKind::Trigger:
        return f(automations::Triggers{});
    }
    return f(automations::Aliases{});
}

// An alias's form holds every field the file keeps.
automations::AliasDefinition merged(const automations::AliasDefinition& saved,
                                    const std::optional<automations::AliasDefinition>&,
                                    KeyRewrite) {
    return saved;
}

automations::TriggerDefinition merged(const automations::TriggerDefinition& saved,
                                      const std::optional<automations::TriggerDefinition>& stored,
                                      KeyRewrite) {
    automations::TriggerDefinition record = saved;
    if (stored) record.prompt = stored->prompt;
    return record;
}

automations::HotkeyDefinition merged(const automations::HotkeyDefinition& saved,
                                     const std::optional<automations::HotkeyDefinition>& stored,
                                     KeyRewrite keys) {
    automations::HotkeyDefinition record = saved;
    if (stored && keys == KeyRewrite::Keep) {
        record.key = stored->key;
        record.modifiers = stored->modifiers;
    }
    return record;
}

template <typename Map, typename Record>
FileResult save_record(const std::filesystem::path& home, std::string_view server,
                       const change::SaveItem& save, const Record& record) {
    return edit_file<Map>(home, server, [&](Map& records, std::optional<std::string>& refusal) {
        std::optional<Record> stored;
        const bool renamed = !save.stored || save.stored->name != save.name;
        if (save.stored) {
            if (auto found = records.find(save.stored->name); found != records.end()) {
                stored = found->second;
            }
        }
        // A record of that name the window could not place (or a script's, made meanwhile) is
        // never overwritten by another one.
        if (renamed && records.contains(save.name)) {
            refusal = std::string(kNameInUse);
            return false;
        }
        if (save.stored) records.erase(save.stored->name);
        records.insert_or_assign(save.name, merged(record, stored, save.keys));
        return true;
    });
}

std::optional<std::string> save_item(const std::filesystem::path& home, std::string_view server,
                                     const change::SaveItem& save) {
    return worded(
        std::visit(Overloaded{
                       [&](const automations::AliasDefinition& record) {
                           return save_record<automations::Aliases>(home, server, save, record);
                       },
                       [&](const automations::HotkeyDefinition& record) {
                           return save_record<automations::Hotkeys>(home, server, save, record);
                       },
                       [&](const automations::TriggerDefinition& record) {
                           return save_record<automations::Triggers>(home, server, save, record);
                       },
                   },
                   save.record),
        "Failed to save: ");
}

std::string no_longer_stored(const ItemRef& item) {
    return fmt::format("The {} '{}' is no longer stored", folder_tree::kind_word(item.kind),
                       item.name);
}

// Changes one field of each listed record of one kind that the file still holds.
template <typename Set>
FileResult set_fields(const std::filesystem::path& home, std::string_view server, ItemKind kind,
                      const std::vector<ItemRef>& items, Set set) {
    return with_kind(kind, [&]<typename Map>(Map) {
        return edit_file<Map>(home, server, [&](Map& records, std::optional<std::string>&) {
            bool changed = false;
            for (const ItemRef& item : items) {
                if (item.kind != kind) continue;
                const auto found = records.find(item.name);
                if (found == records.end()) continue;
                set(item, found->second);
                changed = true;
            }
            return changed;
        });
    });
}

// The same edit for the listed items of every kind, kind by kind; the first failure stops.
template <typename Set>
FileResult set_fields_all_kinds(const std::filesystem::path& home, std::string_view server,
                                const std::vector<ItemRef>& items, Set set) {
    for (const ItemKind kind : {ItemKind::Alias, ItemKind::Hotkey, ItemKind::Trigger}) {
        if (std::ranges::none_of(items, [&](const ItemRef& item) { return item.kind == kind; })) {
            continue;
        }
        if (auto failure = set_fields(home, server, kind, items, set)) return failure;
    }
    return std::nullopt;
}

std::optional<std::string> set_one_field(const std::filesystem::path& home, std::string_view server,
                                         const ItemRef& item,
                                         const std::function<void(ItemRecord&)>& set) {
    return worded(with_kind(item.kind,
                            [&]<typename Map>(Map) {
                                return edit_file<Map>(
                                    home, server,
                                    [&](Map& records, std::optional<std::string>& refusal) {
                                        const auto found = records.find(item.name);
                                        if (found == records.end()) {
                                            refusal = no_longer_stored(item);
                                            return false;
                                        }
                                        ItemRecord record = found->second;
                                        set(record);
                                        found->second = std::get<typename Map::mapped_type>(record);
                                        return true;
                                    });
                            }),
                  "Failed to save: ");
}

FileResult delete_items(const std::filesystem::path& home, std::string_view server,
                        const std::vector<ItemRef>& items) {
    for (const ItemKind kind : {ItemKind::Alias, ItemKind::Hotkey, ItemKind::Trigger}) {
        const auto failure = with_kind(kind, [&]<typename Map>(Map) {
            return edit_file<Map>(home, server, [&](Map& records, std::optional<std::string>&) {
                std::size_t erased = 0;
                for (const ItemRef& item : items) {
                    if (item.kind == kind) erased += records.erase(item.name);
                }
                return erased > 0;
            });
        });
        if (failure) return failure;
    }
    return std::nullopt;
}

// Loads `packages.json`, lets `edit` change it and writes it back when it answers true.
std::optional<std::string>
edit_folders(const std::filesystem::path& home, std::string_view server,
             const std::function<bool(server_config::PackageTree&)>& edit) {
    auto tree = server_config::load_server_packages(home, server);
    if (!tree) return fmt::format("Failed to save folders: {}", tree.error().short_text());
    if (!edit(*tree)) return std::nullopt;
    auto saved = server_config::save_server_packages(home, server, *tree);
    if (!saved) return fmt::format("Failed to save folders: {}", saved.error().short_text());
    return std::nullopt;
}

// Lays `moved` over `onto`: the moved switches win, both subfolder sets are kept.
void merge_folder(server_config::PackageNode& onto, server_config::PackageNode moved) {
    onto.enabled = moved.enabled;
    for (auto& [name, child] : moved.children) {
        auto found = onto.children.find(name);
        if (found == onto.children.end()) {
            onto.children.emplace(name, std::move(child));
        } else {
            merge_folder(found->second, std::move(child));
        }
    }
}

void with_package(ItemRecord& record, std::optional<std::string> folder) {
    std::visit([&](auto& definition) { definition.package = folder; }, record);
}

std::optional<std::string> rename_folder(const std::filesystem::path& home, std::string_view server,
                                         const change::RenameFolder& rename) {
    const auto folders = edit_folders(home, server, [&](server_config::PackageTree& tree) {
        std::optional<server_config::PackageNode> moved =
            server_config::package_tree_take_node(tree, rename.from);
        if (!moved) return false;
        server_config::PackageNode* target =
            server_config::package_tree_ensure_node(tree, rename.to);
        if (target) merge_folder(*target, std::move(*moved));
        return true;
    });
    if (folders) return folders;
    const auto scripts =
        set_fields_all_kinds(home, server, rename.items, [&](const ItemRef&, auto& definition) {
            if (folder_tree::folder_within(definition.package, rename.from)) {
                definition.package = moved_folder(*definition.package, rename.from, rename.to);
            }
        });
    return worded(scripts, "Failed to save scripts: ");
}

std::optional<std::string> delete_folder(const std::filesystem::path& home, std::string_view server,
                                         const change::DeleteFolder& removal) {
    const auto folders = edit_folders(home, server, [&](server_config::PackageTree& tree) {
        return server_config::package_tree_take_node(tree, removal.path).has_value();
    });
    if (folders) return folders;
    FileResult scripts;
    switch (removal.mode) {
    case FolderDeleteMode::MoveToParent: {
        const std::optional<std::string> parent = parent_folder(removal.path);
        scripts = set_fields_all_kinds(
            home, server, removal.items, [&](const ItemRef&, auto& definition) {
                if (folder_tree::folder_within(definition.package, removal.path)) {
                    definition.package = parent;
                }
            });
        break;
    }
    case FolderDeleteMode::DeleteScripts:
        scripts = delete_items(home, server, removal.items);
        break;
    }
    return worded(scripts, "Failed to save scripts: ");
}

std::optional<std::string> create_module(const std::filesystem::path& home, std::string_view server,
                                         const change::CreateModule& create) {
    auto folder = tarvex_records::script_packages::home_path_join(home, server);
    if (!folder)
        return fmt::format("Failed to resolve modules dir: {}", folder.error().short_text());
    auto file = tarvex_platform::files::safe_join_relative(*folder / "modules", create.name);
    if (!file) return fmt::format("Failed to create module: {}", file.error().short_text());
    std::error_code failure;
    if (std::filesystem::exists(*file, failure)) {
        return fmt::format("A module named '{}' already exists", create.name);
    }
    std::filesystem::create_directories(file->parent_path(), failure);
    if (failure) return fmt::format("Failed to create module: {}", failure.message());
    auto written = tarvex_platform::files::write_file_atomic(*file, create.text);
    if (!written) return fmt::format("Failed to create module: {}", written.error().short_text());
    return std::nullopt;
}

std::optional<std::string> save_module(const change::SaveModule& save) {
    auto written = tarvex_platform::files::write_file_atomic(save.file, save.text);
    if (!written) return fmt::format("Failed to save module: {}", written.error().short_text());
    return std::nullopt;
}

std::optional<std::string> apply(const std::filesystem::path& home, std::string_view server,
                                 const FileChange& change) {
    return std::visit(
        Overloaded{
            [&](const change::SaveItem& save) { return save_item(home, server, save); },
            [&](const change::SetItemFolder& move) {
                return set_one_field(home, server, move.item, [&](ItemRecord& record) {
                    with_package(record, move.folder);
                });
            },
            [&](const change::SetItemEnabled& toggle) {
                return set_one_field(home, server, toggle.item, [&](ItemRecord& record) {
                    std::visit([&](auto& definition) { definition.enabled = toggle.enabled; },
                               record);
                });
            },
            [&](const change::DeleteItems& removal) {
                return worded(delete_items(home, server, removal.items),
                              "Failed to save after delete: ");
            },
            [&](const change::CreateFolder& create) {
                return edit_folders(home, server, [&](server_config::PackageTree& tree) {
                    return server_config::package_tree_ensure_node(tree, create.path) != nullptr;
                });
            },
            [&](const change::RenameFolder& rename) { return rename_folder(home, server, rename); },
            [&](const change::DeleteFolder& removal) {
                return delete_folder(home, server, removal);
            },
            [&](const change::SetFolderEnabled& toggle) {
                return edit_folders(home, server, [&](server_config::PackageTree& tree) {
                    server_config::PackageNode* node =
                        server_config::package_tree_ensure_node(tree, toggle.path);
                    if (!node) return false;
                    node->enabled = toggle.enabled;
                    return true;
                });
            },
            [&](const change::CreateModule& create) { return create_module(home, server, create); },
            [&](const change::SaveModule& save) { return save_module(save); },
        },
        change);
}

bool touches_automations(const FileChange& change) {
    return !std::holds_alternative<change::CreateModule>(change) &&
           !std::holds_alternative<change::SaveModule>(change);
}

} // namespace

std::optional<std::string> parent_folder(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return std::nullopt;
    return std::string(path.substr(0, slash));
}

std::string moved_folder(std::string_view folder, std::string_view from, std::string_view to) {
    return std::string(to) + std::string(folder.substr(from.size()));
}

ChangeOutcome apply_file_change(const std::optional<std::filesystem::path>& home,
                                std::string_view server, const FileChange& change) {
    auto held = tarvex_records::record_files::held_home(home);
    if (!held) return failed(fmt::format("Failed to save: {}", held.error().short_text()));
    ChangeOutcome outcome{.error = apply(*held, server, change), .reloaded = std::nullopt};
    if (touches_automations(change)) {
        outcome.reloaded = folder_tree::build_loaded_automations(
            folder_tree::read_automation_files(*held, server));
    }
    return outcome;
}

} // namespace tarvex_ui::windows::automations::files
