#include "convert/strings.hpp"

#include <v8.h>

#include <cassert>
#include <limits>

namespace tarvex_jsrt::convert {

std::string utf8(v8::Isolate* isolate, v8::Local<v8::String> text) {
    const int length = text->Utf8Length(isolate);
    std::string out(static_cast<std::size_t>(length), '\0');
    text->WriteUtf8(isolate, out.data(), length, nullptr,
                    v8::String::NO_NULL_TERMINATION | v8::String::REPLACE_INVALID_UTF8);
    return out;
}

bool read_string(v8::Isolate* isolate, v8::Local<v8::Value> value, std::string& out) {
    if (value->IsString()) {
        out = utf8(isolate, value.As<v8::String>());
        return true;
    }
    if (value->IsStringObject()) {
        out = utf8(isolate, value.As<v8::StringObject>()->ValueOf());
        return true;
    }
    return false;
}

v8::MaybeLocal<v8::String> make_string(v8::Isolate* isolate, std::string_view text) {
    // Longer texts cannot be a V8 string; checking first avoids V8's own exception.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return {};
    v8::MaybeLocal<v8::String> made = v8::String::NewFromUtf8(
        isolate, text.data(), v8::NewStringType::kNormal, static_cast<int>(text.size()));
    return made;
}

v8::Local<v8::String> small_string(v8::Isolate* isolate, std::string_view text) {
    v8::Local<v8::String> made;
    const bool ok = make_string(isolate, text).ToLocal(&made);
    assert(ok && "a small string could not be allocated");
    (void)ok;
    return made;
}

} // namespace tarvex_jsrt::convert
