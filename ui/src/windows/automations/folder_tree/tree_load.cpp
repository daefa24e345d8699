/*
 * Turns a server's automation files into one folder tree plus a list of load errors.
 * read_automation_files gathers four results, and build_loaded_automations takes them by value and
 * moves the records into the tree. Failures become text in one shared error vector instead of
 * stopping the build, so one bad file or record still leaves the others placed. Items go in before
 * the recorded folders.
 */
#include "windows/automations/folder_tree/tree_load.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <future>

namespace tarvex_ui::windows::automations::folder_tree {
namespace {

std::string placed_where(const std::optional<std::string>& folder) {
    return folder ? fmt::format("in '{}'", *folder) : std::string("at the top level");
}

template <typename Map>
void place_all(FolderTree& tree, Map records, ItemKind kind, std::vector<std::string>& errors) {
    for (auto& [name, record] : records) {
        auto level = insert_item_at_folder_path(tree, record.package);
        if (!level) {
            errors.push_back(std::move(level.error()));
            continue;
        }
        // Copied before the move below: the node is built from the record even when try_emplace
        // finds the name taken, so record.package can't be relied on for the message afterwards.
        const std::optional<std::string> folder = record.package;
        auto [at, inserted] =
            (*level)->try_emplace(name, AutomationTreeNode{.value = std::move(record)});
        if (inserted) continue;
        errors.push_back(fmt::format("Failed to load the {} '{}': the name is already taken {}",
                                     kind_word(kind), name, placed_where(folder)));
    }
}

template <typename Map>
void place_file(FolderTree& tree, tarvex_platform::Result<Map> file, ItemKind kind,
                std::vector<std::string>& errors) {
    if (!file) {
        errors.push_back(file.error().short_text());
        return;
    }
    place_all(tree, std::move(*file), kind, errors);
}

} // namespace

void add_recorded_folders(FolderTree& tree, const PackageTree& switches,
                          std::vector<std::string>& errors) {
    std::vector<std::string> paths;
    tarvex_records::server_config::package_tree_folder_paths(switches, "", paths);
    // Sorting puts "a" ahead of "a/b" and makes the order of the errors repeatable.
    std::ranges::sort(paths);
    for (const std::string& path : paths) {
        auto level = insert_item_at_folder_path(tree, path);
        if (!level) errors.push_back(std::move(level.error()));
    }
}

LoadedAutomations build_loaded_automations(AutomationFiles files) {
    std::vector<std::string> errors;
    LoadedAutomations loaded;
    // Kinds share the names of a folder, so this order decides who wins: an alias "x" stays and a
    // trigger "x" beside it becomes an error.
    place_file(loaded.tree, std::move(files.aliases), ItemKind::Alias, errors);
    place_file(loaded.tree, std::move(files.hotkeys), ItemKind::Hotkey, errors);
    place_file(loaded.tree, std::move(files.triggers), ItemKind::Trigger, errors);
    if (files.switches) {
        loaded.switches = std::move(*files.switches);
        // Reads loaded.switches, because files.switches was just moved from.
        add_recorded_folders(loaded.tree, loaded.switches, errors);
    } else {
        loaded.switches_error = files.switches.error().short_text();
    }
    loaded.errors = std::make_shared<const std::vector<std::string>>(std::move(errors));
    return loaded;
}

AutomationFiles read_automation_files(const std::filesystem::path& home, std::string_view server) {
    // The files are independent: read and parsed at once, a large profile waits for the
    // largest of them instead of their sum.
    const auto in_parallel = [&](auto load) {
        // `home` is captured by reference and `server` copies only the view, so both must outlive
        // the task; the get() calls below wait for that.
        return std::async(std::launch::async, [&home, server, load] { return load(home, server); });
    };
    auto triggers = in_parallel(&tarvex_records::automations::load_server_triggers);
    auto hotkeys = in_parallel(&tarvex_records::automations::load_server_hotkeys);
    auto switches = in_parallel(&tarvex_records::server_config::load_server_packages);
    // Runs on the calling thread once the other three have started, so it overlaps with them.
    auto aliases = tarvex_records::automations::load_server_aliases(home, server);
    return AutomationFiles{
        .aliases = std::move(aliases),
        .hotkeys = hotkeys.get(),
        .triggers = triggers.get(),
        .switches = switches.get(),
    };
}

} // namespace tarvex_ui::windows::automations::folder_tree
