// The settings file: what its reader accepts, its writer writes and the reader reads back
// equal; what it refuses is refused at a place inside the text.
#include "settings/settings.hpp"

#include "support/json_checks.hpp"
#include "support/record_checks.hpp"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace records = tarvex_records;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto settings = records::settings::settings_from_json(text);
    if (!settings) {
        tarvex_fuzz::require_position_inside(settings.error(), text);
        return 0;
    }
    auto written = records::settings::settings_to_json(*settings);
    tarvex_fuzz::require(written.has_value(), "settings read from a file write out");
    tarvex_fuzz::require_reads_back(*settings, records::settings::settings_from_json(*written),
                                    *written);
    return 0;
}
