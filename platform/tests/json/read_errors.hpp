#pragma once

#include "json/codec.hpp"

#include <string>
#include <string_view>

namespace tarvex_platform::json {

// The message of a failed read of a T from JSON text, or "<read>" when it reads.
template <typename T> std::string text_error(std::string_view text) {
    Result<T> value = from_text<T>(text);
    return value ? "<read>" : value.error().message();
}

// The same for a T read from the value that well-formed JSON text parses to.
template <typename T> std::string value_error(std::string_view text) {
    Result<T> value = from_value<T>(parse(text).value());
    return value ? "<read>" : value.error().message();
}

} // namespace tarvex_platform::json
