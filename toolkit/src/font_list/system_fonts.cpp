#include "font_list/system_fonts.hpp"

#include <QFontDatabase>
#include <QStringList>

namespace tarvex_toolkit::font_list {

std::vector<std::string> system_font_families() {
    std::vector<std::string> families;
    for (const QString& family : QFontDatabase::families()) {
        families.push_back(family.toStdString());
    }
    return families;
}

} // namespace tarvex_toolkit::font_list
