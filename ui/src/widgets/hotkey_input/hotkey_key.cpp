#include "widgets/hotkey_input/hotkey_key.hpp"

#include <functional>

namespace tarvex_ui::widgets::hotkey_input {
namespace {

std::size_t mix(std::size_t seed, std::size_t value) {
    // The boost hash_combine step: spreads `value` before folding it into `seed`.
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

struct KeyHash {
    std::size_t operator()(const tarvex_toolkit::keyboard::Key& key) const {
        return mix(static_cast<std::size_t>(key.kind), std::hash<std::string>{}(key.value));
    }
    std::size_t operator()(const PhysicalCode& code) const {
        return std::hash<std::string>{}(code.name);
    }
    std::size_t operator()(const NativeCode& code) const {
        return mix(static_cast<std::size_t>(code.platform), code.value);
    }
};

} // namespace

std::size_t HotkeyKeyHash::operator()(const HotkeyKey& key) const {
    return mix(key.index(), std::visit(KeyHash{}, key));
}

} // namespace tarvex_ui::widgets::hotkey_input
