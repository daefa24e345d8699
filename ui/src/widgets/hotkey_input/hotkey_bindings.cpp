#include "widgets/hotkey_input/hotkey_bindings.hpp"

#include "widgets/hotkey_input/key_string.hpp"

#include <algorithm>
#include <string>

namespace tarvex_ui::widgets::hotkey_input {
namespace {

using tarvex_toolkit::keyboard::Modifiers;

Modifiers modifiers_of(const std::vector<std::string>& names) {
    Modifiers modifiers;
    for (const std::string& name : names) {
        if (name == "SHIFT") modifiers.shift = true;
        if (name == "CTRL") modifiers.control = true;
        if (name == "ALT") modifiers.alt = true;
        if (name == "SUPER") modifiers.super = true;
    }
    return modifiers;
}

void unbind_hotkey(HotkeyMaps& maps, const HotkeyKey& key, HotkeyId id) {
    auto found = maps.hotkey_bindings.find(key);
    if (found == maps.hotkey_bindings.end()) return;
    std::erase_if(found->second, [&](const HotkeyBinding& binding) { return binding.id == id; });
    if (found->second.empty()) maps.hotkey_bindings.erase(found);
}

std::optional<HotkeyId> first_binding(const HotkeyMaps& maps, const HotkeyKey& key,
                                      Modifiers modifiers) {
    auto found = maps.hotkey_bindings.find(key);
    if (found == maps.hotkey_bindings.end()) return std::nullopt;
    for (const HotkeyBinding& binding : found->second) {
        if (binding.modifiers == modifiers) return binding.id;
    }
    return std::nullopt;
}

} // namespace

void register_hotkey(HotkeyMaps& maps, HotkeyId id,
                     const tarvex_records::automations::HotkeyDefinition& definition) {
    remove_hotkey(maps, id);
    if (!definition.enabled) return;
    HotkeyKey key = widgets::hotkey_input::parse_key_string(definition.key);
    maps.hotkey_bindings[key].push_back(
        {.modifiers = modifiers_of(definition.modifiers), .id = id});
    maps.hotkey_keys.insert_or_assign(id, std::move(key));
}

void remove_hotkey(HotkeyMaps& maps, HotkeyId id) {
    auto found = maps.hotkey_keys.find(id);
    if (found == maps.hotkey_keys.end()) return;
    const HotkeyKey key = std::move(found->second);
    maps.hotkey_keys.erase(found);
    unbind_hotkey(maps, key, id);
}

void clear_hotkeys(HotkeyMaps& maps) {
    maps.hotkey_keys.clear();
    maps.hotkey_bindings.clear();
}

std::optional<HotkeyId> match_hotkey(const HotkeyMaps& maps,
                                     const tarvex_toolkit::keyboard::Key& logical,
                                     std::string_view physical, Modifiers modifiers) {
    if (auto id = first_binding(maps, logical, modifiers)) return id;
    if (physical.empty()) return std::nullopt;
    return first_binding(maps, widgets::hotkey_input::PhysicalCode{std::string(physical)},
                         modifiers);
}

} // namespace tarvex_ui::widgets::hotkey_input
