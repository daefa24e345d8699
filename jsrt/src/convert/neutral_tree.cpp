#include "convert/neutral_tree.hpp"

#include "convert/strings.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace tarvex_jsrt::convert {
namespace {

namespace json = tarvex_platform::json;

json::Value number_node(double number) {
    if (std::trunc(number) == number) {
        if (number >= 0 && number <= std::numeric_limits<std::uint32_t>::max()) {
            return json::Value(static_cast<std::uint64_t>(number));
        }
        if (number < 0 && number >= std::numeric_limits<std::int32_t>::min()) {
            return json::Value(static_cast<std::int64_t>(number));
        }
    }
    return json::Value(number);
}

Converted<json::Value> read_node(const Scope& scope, v8::Local<v8::Value> value, std::size_t depth);

Converted<json::Value> read_elements(const Scope& scope, v8::Local<v8::Array> array,
                                     std::size_t depth) {
    json::Array elements;
    const std::uint32_t length = array->Length();
    for (std::uint32_t i = 0; i < length; ++i) {
        v8::Local<v8::Value> element;
        if (!array->Get(scope.context, i).ToLocal(&element)) {
            return std::unexpected(pending_exception());
        }
        auto node = read_node(scope, element, depth + 1);
        if (!node) return node;
        elements.push_back(std::move(*node));
    }
    return json::Value(std::move(elements));
}

Converted<json::Value> read_members(const Scope& scope, v8::Local<v8::Object> object,
                                    std::size_t depth) {
    v8::Local<v8::Array> keys;
    if (!object
             ->GetOwnPropertyNames(
                 scope.context,
                 static_cast<v8::PropertyFilter>(v8::ONLY_ENUMERABLE | v8::SKIP_SYMBOLS),
                 v8::KeyConversionMode::kConvertToString)
             .ToLocal(&keys)) {
        return std::unexpected(pending_exception());
    }
    json::Object members;
    for (std::uint32_t i = 0; i < keys->Length(); ++i) {
        v8::Local<v8::Value> key;
        v8::Local<v8::Value> member;
        if (!keys->Get(scope.context, i).ToLocal(&key) ||
            !object->Get(scope.context, key).ToLocal(&member)) {
            return std::unexpected(pending_exception());
        }
        auto node = read_node(scope, member, depth + 1);
        if (!node) return node;
        members.insert_or_assign(utf8(scope.isolate, key.As<v8::String>()), std::move(*node));
    }
    return json::Value(std::move(members));
}

Converted<json::Value> read_node(const Scope& scope, v8::Local<v8::Value> value,
                                 std::size_t depth) {
    if (value->IsBoolean()) return json::Value(value->IsTrue());
    if (value->IsNumber()) return number_node(value.As<v8::Number>()->Value());
    if (value->IsBigInt()) {
        auto number = read_f64(scope, value);
        if (!number) return std::unexpected(std::move(number.error()));
        return json::Value(*number);
    }
    if (value->IsString()) return json::Value(utf8(scope.isolate, value.As<v8::String>()));
    if (!value->IsObject()) return json::Value(nullptr);
    if (depth >= kMaxNeutralTreeDepth)
        return std::unexpected(ConvertError{"value nested too deeply"});
    if (value->IsArray()) return read_elements(scope, value.As<v8::Array>(), depth);
    return read_members(scope, value.As<v8::Object>(), depth);
}

} // namespace

Converted<json::Value> read_neutral_tree(const Scope& scope, v8::Local<v8::Value> value) {
    return read_node(scope, value, 0);
}

} // namespace tarvex_jsrt::convert
