#pragma once

#include <v8.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Reading script values inside a builder without letting a script error escape: a throwing
// getter, `valueOf` or `toString` makes the value unusable instead. A termination of the
// script is passed on, so a runaway script still stops.

namespace tarvex_widgets::extension {

/// `object[key]`, or empty when the lookup threw.
[[nodiscard]] v8::MaybeLocal<v8::Value>
lookup_prop(v8::Local<v8::Context> context, v8::Local<v8::Object> object, std::string_view key);

/// `array[index]`, or empty when the lookup threw.
[[nodiscard]] v8::MaybeLocal<v8::Value>
lookup_index(v8::Local<v8::Context> context, v8::Local<v8::Array> array, std::uint32_t index);

/// The script's number conversion of `value`, or none when it threw.
[[nodiscard]] std::optional<double> script_number(v8::Local<v8::Context> context,
                                                  v8::Local<v8::Value> value);

/// The script's string conversion of `value`, or none when it threw.
[[nodiscard]] std::optional<std::string> script_text(v8::Local<v8::Context> context,
                                                     v8::Local<v8::Value> value);

} // namespace tarvex_widgets::extension
