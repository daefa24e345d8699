#pragma once

#include <span>
#include <string_view>

namespace tarvex_theme::fonts {

/// A family the program offers under a name its packaged file does not declare.
struct FamilyAlias {
    std::string_view offered;
    std::string_view packaged;
};

/// The offered terminal families whose packaged stand-ins declare another name.
[[nodiscard]] std::span<const FamilyAlias> family_aliases();

/// Makes a font request for each offered family resolve to its packaged stand-in, so a
/// saved terminal font setting keeps working. Needs the `QGuiApplication`; GUI thread only.
void register_family_aliases();

} // namespace tarvex_theme::fonts
