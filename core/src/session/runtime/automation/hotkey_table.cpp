/*
 * Keeps two maps in step: ids_ leads from an owner and name to an id, and hotkeys_ from that id to
 * the hotkey. Insertion and removal update both, while a lookup by id needs hotkeys_ alone.
 */
#include "session/runtime/automation/hotkey_table.hpp"

#include <utility>

namespace tarvex_core::session::runtime::automation {

std::uint64_t HotkeyTable::insert(const AutomationOwner& owner, std::string_view name,
                                  RuntimeHotkey hotkey) {
    (void)remove(owner, name);
    // A replaced hotkey gets a new id too: if the first was 1, its replacement is 2 and find(1)
    // returns null.
    const std::uint64_t id = next_id_++;
    ids_[owner][std::string(name)] = id;
    hotkeys_.emplace(id, std::move(hotkey));
    return id;
}

std::optional<std::uint64_t> HotkeyTable::remove(const AutomationOwner& owner,
                                                 std::string_view name) {
    const auto names = ids_.find(owner);
    if (names == ids_.end()) return std::nullopt;
    const auto entry = names->second.find(std::string(name));
    if (entry == names->second.end()) return std::nullopt;
    const std::uint64_t id = entry->second;
    names->second.erase(entry);
    // Dropping an owner with its last name keeps ids_ free of empty inner maps. The id was copied
    // out beforehand because the erase invalidates the entry.
    if (names->second.empty()) ids_.erase(names);
    hotkeys_.erase(id);
    return id;
}

std::vector<std::pair<AutomationOwner, std::string>>
HotkeyTable::names_of(const IsolateId& isolate) const {
    std::vector<std::pair<AutomationOwner, std::string>> names;
    for (const auto& [owner, by_name] : ids_) {
        if (owner.isolate != isolate) continue;
        for (const auto& [name, id] : by_name)
            names.emplace_back(owner, name);
    }
    return names;
}

const RuntimeHotkey* HotkeyTable::find(std::uint64_t id) const {
    const auto found = hotkeys_.find(id);
    return found == hotkeys_.end() ? nullptr : &found->second;
}

void HotkeyTable::clear() {
    ids_.clear();
    hotkeys_.clear();
}

} // namespace tarvex_core::session::runtime::automation
