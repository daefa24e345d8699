// A server's server.json, read and validated through its file reader: what it accepts is
// valid, and the writer writes what the reader reads back equal.
#include "server_config/server_config.hpp"

#include "support/record_checks.hpp"
#include "support/temp_folder.hpp"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace config = tarvex_records::server_config;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto read = config::read_server_config_file(tarvex_fuzz::put_temp_file("server.json", text));
    if (!read) return 0;
    tarvex_fuzz::require(config::server_config_violations(*read).empty(),
                         "an accepted server configuration is valid");
    auto written = config::server_config_to_json(*read);
    tarvex_fuzz::require(written.has_value(), "an accepted server configuration writes out");
    tarvex_fuzz::require_reads_back(
        *read, config::read_server_config_file(tarvex_fuzz::put_temp_file("server.json", *written)),
        *written);
    return 0;
}
