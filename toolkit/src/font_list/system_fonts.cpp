/*
 * Copies family names out of Qt's font database into standard strings, either all of them or only
 * the fixed-pitch ones, sorted and without repeats.
 */
#include "font_list/system_fonts.hpp"

#include <QFontDatabase>
#include <QStringList>

#include <algorithm>

namespace tarvex_toolkit::font_list {

std::vector<std::string> system_font_families() {
    std::vector<std::string> families;
    for (const QString& family : QFontDatabase::families()) {
        families.push_back(family.toStdString());
    }
    return families;
}

std::vector<std::string> monospaced_font_families() {
    std::vector<std::string> families;
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isFixedPitch(family)) families.push_back(family.toStdString());
    }
    // By bytes: upper-case initials before lower-case ones, whatever the locale.
    std::ranges::sort(families);
    // unique drops only neighbouring repeats, which is why the sort comes first; erase then
    // removes the leftover tail.
    const auto repeated = std::ranges::unique(families);
    families.erase(repeated.begin(), repeated.end());
    return families;
}

} // namespace tarvex_toolkit::font_list
