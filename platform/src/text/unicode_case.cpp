#include "text/unicode_case.hpp"

#include "text/utf8.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/stringpiece.h>

namespace tarvex_platform::text {

std::string to_unicode_uppercase(std::string_view text) {
    const std::string valid = to_valid_utf8_lossy(text);
    std::string upper;
    icu::StringByteSink<std::string> sink(&upper, static_cast<int32_t>(valid.size()));
    UErrorCode status = U_ZERO_ERROR;
    icu::CaseMap::utf8ToUpper("", 0,
                              icu::StringPiece(valid.data(), static_cast<int32_t>(valid.size())),
                              sink, nullptr, status);
    // Valid UTF-8 leaves ICU nothing to fail on but memory; the text then stays as it was.
    if (U_FAILURE(status)) return valid;
    return upper;
}

} // namespace tarvex_platform::text
