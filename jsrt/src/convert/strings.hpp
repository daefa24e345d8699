#pragma once

#include <v8-local-handle.h>

#include <string>
#include <string_view>

namespace v8 {
class Isolate;
class String;
class Value;
} // namespace v8

namespace tarvex_jsrt::convert {

/// A script string as UTF-8; lone surrogates become U+FFFD.
[[nodiscard]] std::string utf8(v8::Isolate* isolate, v8::Local<v8::String> text);

/// `value` if it is a string (or a String object) as UTF-8, else nothing is read.
[[nodiscard]] bool read_string(v8::Isolate* isolate, v8::Local<v8::Value> value, std::string& out);

/// A script string from UTF-8 text; empty when the text exceeds V8's string length limit
/// (2^29 - 24 characters), with no exception thrown.
[[nodiscard]] v8::MaybeLocal<v8::String> make_string(v8::Isolate* isolate, std::string_view text);

/// A script string from text the program knows to be small (names, messages): cannot fail.
[[nodiscard]] v8::Local<v8::String> small_string(v8::Isolate* isolate, std::string_view text);

} // namespace tarvex_jsrt::convert
