#include "switches/switches.hpp"

#include "text/utf8.hpp"

#include <cstdlib>
#include <string_view>

namespace tarvex_renderer::switches {

bool is_present(const char* value) { return value != nullptr; }

bool is_other_than_zero(const char* value) {
    if (value == nullptr) return false;
    const std::string_view text(value);
    return text != "0" && tarvex_platform::text::is_valid_utf8(text);
}

bool full_damage() { return is_other_than_zero(std::getenv(kFullDamage)); }

bool paint_damage() { return is_present(std::getenv(kPaintDamage)); }

bool debug() { return is_present(std::getenv(kDebug)); }

} // namespace tarvex_renderer::switches
