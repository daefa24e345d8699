#pragma once

#include "error/error.hpp"
#include "json/reader.hpp"
#include "settings/settings.hpp"

namespace tarvex_records::server_config {

/// Reads one settings value at the reader's position into a `Settings` record: an object
/// (keys in any order, unknown keys skipped, a repeated key refused, absent keys taking their
/// defaults) or an array of the fields in declared order that may stop early; nested records
/// read the same way. The first error met is returned, the reader's, with its place; there
/// are no partial results. What follows the value is the caller's to check.
[[nodiscard]] tarvex_platform::Result<tarvex_records::settings::Settings>
settings_visitor(tarvex_platform::json::Reader& reader);

} // namespace tarvex_records::server_config
