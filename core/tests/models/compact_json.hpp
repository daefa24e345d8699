#pragma once

#include "json/value.hpp"
#include "json/writer.hpp"

#include <string>

namespace tarvex_core::models {

// `value` as compact JSON text, for comparing written records with expected text.
inline std::string compact(const tarvex_platform::json::Value& value) {
    namespace json = tarvex_platform::json;
    json::Writer writer({.layout = json::Layout::Compact});
    json::write_value(writer, value);
    return std::move(writer).finish().value();
}

} // namespace tarvex_core::models
