#pragma once

#include "convert/value_converter.hpp"
#include "json/value.hpp"

namespace tarvex_jsrt::convert {

/// Writes a JSON value as script values: objects keep their member order, and integers beyond
/// +-(2^53 - 1) become BigInts so that they keep every digit.
[[nodiscard]] Converted<v8::Local<v8::Value>> write_json(const Scope& scope,
                                                         const tarvex_platform::json::Value& value);

template <> struct Codec<tarvex_platform::json::Value> {
    static Converted<v8::Local<v8::Value>> write(const Scope& s,
                                                 const tarvex_platform::json::Value& value) {
        return write_json(s, value);
    }
};

} // namespace tarvex_jsrt::convert
