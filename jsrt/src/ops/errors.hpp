#pragma once

#include <v8-local-handle.h>

#include <string>
#include <string_view>

namespace v8 {
class Isolate;
class Value;
} // namespace v8

namespace tarvex_jsrt::ops {

/// The built-in error classes the host throws.
enum class ErrorClass { Error, TypeError, RangeError, SyntaxError, ReferenceError, URIError };

/// A failure an op reports to script with a chosen class; an op returning
/// `tarvex_platform::Error` throws class "Error" instead.
struct OpError {
    ErrorClass error_class = ErrorClass::Error;
    std::string message;
};

/// A new error object of `error_class` whose `message` is `message` and nothing else. Needs an
/// entered context (URIError is built through its constructor).
[[nodiscard]] v8::Local<v8::Value> make_error(v8::Isolate* isolate, ErrorClass error_class,
                                              std::string_view message);

/// Throws a new error; the calling callback must return without using V8 further.
void throw_error(v8::Isolate* isolate, ErrorClass error_class, std::string_view message);

inline void throw_type_error(v8::Isolate* isolate, std::string_view message) {
    throw_error(isolate, ErrorClass::TypeError, message);
}

} // namespace tarvex_jsrt::ops
