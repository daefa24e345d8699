/*
 * Builds script error objects from a class and a message, and throws them. Both entry points go
 * through make_error, which cuts the message and picks a V8 factory by class; URIError has no such
 * factory and is made by running the global constructor.
 */
#include "ops/errors.hpp"

#include "convert/strings.hpp"

#include <v8.h>

#include <algorithm>

namespace tarvex_jsrt::ops {
namespace {

// Messages longer than V8 can hold are cut: an error must always be throwable.
constexpr std::size_t kMaxMessageBytes = 64 * 1024;

// A 70000-byte message keeps its first 65536 bytes; the limit counts bytes, not characters.
v8::Local<v8::String> message_string(v8::Isolate* isolate, std::string_view message) {
    return convert::small_string(isolate,
                                 message.substr(0, std::min(message.size(), kMaxMessageBytes)));
}

// The constructor is looked up at each call in the current context, so script can have replaced
// it; hence the function check and the fallback when construction fails.
v8::Local<v8::Value> make_uri_error(v8::Isolate* isolate, v8::Local<v8::String> message) {
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Value> constructor;
    if (context->Global()
            ->Get(context, convert::small_string(isolate, "URIError"))
            .ToLocal(&constructor) &&
        constructor->IsFunction()) {
        v8::Local<v8::Value> argv[] = {message};
        v8::Local<v8::Object> error;
        if (constructor.As<v8::Function>()->NewInstance(context, 1, argv).ToLocal(&error)) {
            return error;
        }
    }
    // Only a script that replaced URIError gets here; a plain Error still says what failed.
    return v8::Exception::Error(message);
}

} // namespace

v8::Local<v8::Value> make_error(v8::Isolate* isolate, ErrorClass error_class,
                                std::string_view message) {
    v8::Local<v8::String> text = message_string(isolate, message);
    switch (error_class) {
    case ErrorClass::Error:
        return v8::Exception::Error(text);
    case ErrorClass::TypeError:
        return v8::Exception::TypeError(text);
    case ErrorClass::RangeError:
        return v8::Exception::RangeError(text);
    case ErrorClass::SyntaxError:
        return v8::Exception::SyntaxError(text);
    case ErrorClass::ReferenceError:
        return v8::Exception::ReferenceError(text);
    case ErrorClass::URIError:
        return make_uri_error(isolate, text);
    }
    // Reached only for a value outside the enum, since each listed class returns above.
    return v8::Exception::Error(text);
}

void throw_error(v8::Isolate* isolate, ErrorClass error_class, std::string_view message) {
    isolate->ThrowException(make_error(isolate, error_class, message));
}

} // namespace tarvex_jsrt::ops
