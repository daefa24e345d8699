#include "convert/json_value.hpp"

namespace tarvex_jsrt::convert {
namespace {

namespace json = tarvex_platform::json;

Converted<v8::Local<v8::Value>> write_number(const Scope& scope, const json::Value& value) {
    switch (*value.number_kind()) {
    case json::NumberKind::Unsigned:
        return write_u64(scope.isolate, *value.as_u64());
    case json::NumberKind::Signed:
        return write_i64(scope.isolate, *value.as_i64());
    case json::NumberKind::Float:
        return v8::Number::New(scope.isolate, *value.as_f64()).As<v8::Value>();
    }
    return v8::Number::New(scope.isolate, *value.as_f64()).As<v8::Value>();
}

Converted<v8::Local<v8::Value>> write_array(const Scope& scope, const json::Array& elements) {
    v8::Local<v8::Array> array = v8::Array::New(scope.isolate, static_cast<int>(elements.size()));
    for (std::uint32_t i = 0; i < elements.size(); ++i) {
        auto element = write_json(scope, elements[i]);
        if (!element) return element;
        if (array->CreateDataProperty(scope.context, i, *element).IsNothing()) {
            return std::unexpected(pending_exception());
        }
    }
    return array.As<v8::Value>();
}

Converted<v8::Local<v8::Value>> write_object(const Scope& scope, const json::Object& members) {
    v8::Local<v8::Object> object = v8::Object::New(scope.isolate);
    for (const json::Member& member : members) {
        auto name = write_text(scope, member.name);
        if (!name) return name;
        auto value = write_json(scope, member.value);
        if (!value) return value;
        if (object->CreateDataProperty(scope.context, name->As<v8::Name>(), *value).IsNothing()) {
            return std::unexpected(pending_exception());
        }
    }
    return object.As<v8::Value>();
}

} // namespace

Converted<v8::Local<v8::Value>> write_json(const Scope& scope, const json::Value& value) {
    switch (value.kind()) {
    case json::ValueKind::Null:
        return v8::Null(scope.isolate).As<v8::Value>();
    case json::ValueKind::Bool:
        return v8::Boolean::New(scope.isolate, *value.as_bool()).As<v8::Value>();
    case json::ValueKind::Number:
        return write_number(scope, value);
    case json::ValueKind::String:
        return write_text(scope, *value.as_string());
    case json::ValueKind::Array:
        return write_array(scope, *value.as_array());
    case json::ValueKind::Object:
        return write_object(scope, *value.as_object());
    }
    return v8::Null(scope.isolate).As<v8::Value>();
}

} // namespace tarvex_jsrt::convert
