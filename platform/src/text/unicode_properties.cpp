/*
 * Answers both questions from ICU's character data, without state of its own.
 */
#include "text/unicode_properties.hpp"

#include <unicode/uchar.h>

namespace tarvex_platform::text {

bool is_grapheme_extend(char32_t code_point) {
    return u_hasBinaryProperty(static_cast<UChar32>(code_point), UCHAR_GRAPHEME_EXTEND) != 0;
}

// Works by exclusion on the general category, so spaces and combining marks count as printable,
// while U+200D, a format character, does not.
bool is_printable(char32_t code_point) {
    switch (u_charType(static_cast<UChar32>(code_point))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
        return false;
    default:
        return true;
    }
}

} // namespace tarvex_platform::text
