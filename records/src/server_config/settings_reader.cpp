#include "server_config/settings_reader.hpp"

#include "json/codec.hpp"

namespace tarvex_records::server_config {

tarvex_platform::Result<tarvex_records::settings::Settings>
settings_visitor(tarvex_platform::json::Reader& reader) {
    tarvex_records::settings::Settings settings = tarvex_records::settings::settings_default();
    if (auto read = tarvex_platform::json::read(reader, settings); !read) {
        return std::unexpected(std::move(read.error()));
    }
    return settings;
}

} // namespace tarvex_records::server_config
