// A profile's profile.json, read through its file reader: what it accepts, the writer writes
// and the reader reads back equal.
#include "server_config/profile.hpp"

#include "support/record_checks.hpp"
#include "support/temp_folder.hpp"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace records = tarvex_records;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto config = records::server_config::profile_config_read(
        tarvex_fuzz::put_temp_file("profile.json", text));
    if (!config) return 0;
    const std::string written = records::server_config::profile_config_to_json(*config);
    tarvex_fuzz::require_reads_back(*config,
                                    records::server_config::profile_config_read(
                                        tarvex_fuzz::put_temp_file("profile.json", written)),
                                    written);
    return 0;
}
