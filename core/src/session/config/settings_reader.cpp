/*
 * Reads settings from JSON on top of the defaults.
 */
#include "session/config/settings_reader.hpp"

#include "json/codec.hpp"

namespace tarvex_core::session::config {

tarvex_platform::Result<models::Settings> settings_visitor(tarvex_platform::json::Reader& reader) {
    // Filled before reading, so the reader starts from the default values; a failed read returns
    // none of them.
    models::Settings settings = models::settings_default();
    if (auto read = tarvex_platform::json::read(reader, settings); !read) {
        return std::unexpected(std::move(read.error()));
    }
    return settings;
}

} // namespace tarvex_core::session::config
