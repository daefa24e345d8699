// A profile's profile.json, read through its file reader: what it accepts, the writer writes
// and the reader reads back equal.
#include "models/profile.hpp"

#include "support/record_checks.hpp"
#include "support/temp_folder.hpp"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace models = tarvex_core::models;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto config = models::profile_config_read(tarvex_fuzz::put_temp_file("profile.json", text));
    if (!config) return 0;
    const std::string written = models::profile_config_to_json(*config);
    tarvex_fuzz::require_reads_back(
        *config, models::profile_config_read(tarvex_fuzz::put_temp_file("profile.json", written)),
        written);
    return 0;
}
