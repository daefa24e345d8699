/*
 * Supplies the build label, the version and the compile time as views of text that needs no
 * freeing; the first two come from macros set by the build, the third is assembled from the
 * compiler's date and time on first use.
 */
#include "build/build_info.hpp"

#include <array>
#include <string>

namespace tarvex_records::build {
namespace {

// __DATE__ reads "Mmm dd yyyy" with a blank-padded day; the start line wants ISO form.
std::string iso_build_stamp() {
    constexpr std::string_view kDate = __DATE__;
    constexpr std::string_view kTime = __TIME__;
    constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int month = 1;
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        if (kDate.substr(0, 3) == kMonths[i]) month = static_cast<int>(i) + 1;
    }
    // "Jan  5 2025" has " 5" at offset 4, which becomes "05"; the year at offset 7 goes first,
    // giving "2025-01-05".
    std::string day(kDate.substr(4, 2));
    if (day[0] == ' ') day[0] = '0';
    std::string text(kDate.substr(7, 4));
    text += '-';
    text += static_cast<char>('0' + month / 10);
    text += static_cast<char>('0' + month % 10);
    text += '-';
    text += day;
    text += ' ';
    text += kTime;
    return text;
}

} // namespace

std::string_view label() { return TARVEX_BUILD_LABEL; }
std::string_view version() { return TARVEX_VERSION; }

std::string_view stamp() {
    // The static string is built once and lives until the program ends, which keeps the returned
    // view valid.
    static const std::string kStamp = iso_build_stamp();
    return kStamp;
}

} // namespace tarvex_records::build
