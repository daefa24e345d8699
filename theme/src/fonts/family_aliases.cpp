#include "fonts/family_aliases.hpp"

#include <QFont>
#include <QString>

#include <array>

namespace tarvex_theme::fonts {

namespace {

// The packaged Monaspace faces are the static regular cut, which names its family without
// the "Var" of the variable release.
constexpr std::array kFamilyAliases{
    FamilyAlias{"Monaspace Argon Var", "Monaspace Argon"},
    FamilyAlias{"Monaspace Krypton Var", "Monaspace Krypton"},
    FamilyAlias{"Monaspace Neon Var", "Monaspace Neon"},
    FamilyAlias{"Monaspace Radon Var", "Monaspace Radon"},
    FamilyAlias{"Monaspace Xenon Var", "Monaspace Xenon"},
};

QString to_qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

std::span<const FamilyAlias> family_aliases() { return kFamilyAliases; }

void register_family_aliases() {
    for (const FamilyAlias& alias : kFamilyAliases) {
        QFont::insertSubstitution(to_qstring(alias.offered), to_qstring(alias.packaged));
    }
}

} // namespace tarvex_theme::fonts
