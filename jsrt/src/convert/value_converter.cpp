#include "convert/value_converter.hpp"

#include "convert/strings.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace tarvex_jsrt::convert {
namespace {

// Beyond 16 words a BigInt exceeds any float; stop reading there.
constexpr int kMaxBigIntWordsForFloat = 16;
constexpr double kTwoTo64 = 18446744073709551616.0;
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr std::int64_t kMaxSafeInteger = (std::int64_t{1} << 53) - 1;

struct NamedCheck {
    bool (v8::Value::*is)() const;
    const char* word;
};

// Order matters: arrays and functions before the generic object checks, and boxed primitives
// by their class names.
constexpr NamedCheck kBuiltinObjects[] = {
    {&v8::Value::IsDate, "Date"},
    {&v8::Value::IsRegExp, "RegExp"},
    {&v8::Value::IsMap, "Map"},
    {&v8::Value::IsSet, "Set"},
    {&v8::Value::IsWeakMap, "WeakMap"},
    {&v8::Value::IsWeakSet, "WeakSet"},
    {&v8::Value::IsPromise, "Promise"},
    {&v8::Value::IsProxy, "Proxy"},
    {&v8::Value::IsNativeError, "Error"},
    {&v8::Value::IsArrayBuffer, "ArrayBuffer"},
    {&v8::Value::IsSharedArrayBuffer, "SharedArrayBuffer"},
    {&v8::Value::IsDataView, "DataView"},
    {&v8::Value::IsUint8Array, "Uint8Array"},
    {&v8::Value::IsUint8ClampedArray, "Uint8ClampedArray"},
    {&v8::Value::IsInt8Array, "Int8Array"},
    {&v8::Value::IsUint16Array, "Uint16Array"},
    {&v8::Value::IsInt16Array, "Int16Array"},
    {&v8::Value::IsUint32Array, "Uint32Array"},
    {&v8::Value::IsInt32Array, "Int32Array"},
    {&v8::Value::IsFloat32Array, "Float32Array"},
    {&v8::Value::IsFloat64Array, "Float64Array"},
    {&v8::Value::IsBigInt64Array, "BigInt64Array"},
    {&v8::Value::IsBigUint64Array, "BigUint64Array"},
    {&v8::Value::IsStringObject, "String"},
    {&v8::Value::IsNumberObject, "Number"},
    {&v8::Value::IsBooleanObject, "Boolean"},
    {&v8::Value::IsBigIntObject, "BigInt"},
    {&v8::Value::IsSymbolObject, "Symbol"},
    {&v8::Value::IsGeneratorObject, "Generator"},
};

double bigint_to_double(v8::Local<v8::BigInt> value) {
    const int word_count = value->WordCount();
    int sign_bit = 0;
    if (word_count > kMaxBigIntWordsForFloat) {
        int one = 1;
        std::uint64_t top = 0;
        value->ToWordsArray(&sign_bit, &one, &top);
        return sign_bit ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    }
    std::uint64_t words[kMaxBigIntWordsForFloat] = {};
    int count = word_count;
    value->ToWordsArray(&sign_bit, &count, words);
    double magnitude = 0.0;
    for (int i = count - 1; i >= 0; --i) {
        magnitude = magnitude * kTwoTo64 + static_cast<double>(words[i]);
    }
    return sign_bit ? -magnitude : magnitude;
}

} // namespace

std::string type_word(v8::Local<v8::Value> value) {
    if (value->IsUndefined()) return "undefined";
    if (value->IsNull()) return "null";
    if (value->IsString()) return "string";
    if (value->IsNumber()) return "Number";
    if (value->IsBoolean()) return "Boolean";
    if (value->IsBigInt()) return "bigint";
    if (value->IsSymbol()) return "symbol";
    if (value->IsArray()) return "array";
    if (value->IsFunction()) return "function";
    for (const NamedCheck& check : kBuiltinObjects) {
        if (((*value)->*check.is)()) return check.word;
    }
    return "unknown";
}

ConvertError invalid_type(std::string_view expected, v8::Local<v8::Value> got) {
    return {fmt::format("invalid type; expected: {}, got: {}", expected, type_word(got))};
}

ConvertError length_mismatch(std::size_t got, std::size_t expected) {
    return {fmt::format("length mismatch, got: {}, expected: {}", got, expected)};
}

ConvertError missing_field(std::string_view name) {
    return {fmt::format("missing field `{}`", name)};
}

ConvertError unknown_variant(std::string_view name, const std::vector<std::string_view>& expected) {
    std::string list;
    if (expected.empty()) {
        list = "there are no variants";
    } else if (expected.size() == 1) {
        list = fmt::format("expected `{}`", expected[0]);
    } else if (expected.size() == 2) {
        list = fmt::format("expected `{}` or `{}`", expected[0], expected[1]);
    } else {
        list = "expected one of ";
        for (std::size_t i = 0; i < expected.size(); ++i) {
            list += fmt::format("{}`{}`", i == 0 ? "" : ", ", expected[i]);
        }
    }
    return {fmt::format("unknown variant `{}`, {}", name, list)};
}

ConvertError pending_exception() { return {.message = {}, .exception_pending = true}; }

ConvertError string_too_long() {
    return {"Cannot allocate String: buffer exceeds maximum length."};
}

Converted<std::int32_t> read_i32(const Scope&, v8::Local<v8::Value> value) {
    if (value->IsInt32()) return value.As<v8::Int32>()->Value();
    if (value->IsNumber()) {
        const double number = value.As<v8::Number>()->Value();
        if (std::isnan(number)) return 0;
        if (number >= std::numeric_limits<std::int32_t>::max()) {
            return std::numeric_limits<std::int32_t>::max();
        }
        if (number <= std::numeric_limits<std::int32_t>::min()) {
            return std::numeric_limits<std::int32_t>::min();
        }
        return static_cast<std::int32_t>(std::trunc(number));
    }
    if (value->IsBigInt()) {
        const std::uint64_t low = value.As<v8::BigInt>()->Uint64Value();
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(low));
    }
    return std::unexpected(invalid_type("integer", value));
}

Converted<std::uint32_t> read_u32(const Scope&, v8::Local<v8::Value> value) {
    if (value->IsUint32()) return value.As<v8::Uint32>()->Value();
    if (value->IsNumber()) {
        const double number = value.As<v8::Number>()->Value();
        if (std::isnan(number) || number <= 0) return 0u;
        if (number >= std::numeric_limits<std::uint32_t>::max()) {
            return std::numeric_limits<std::uint32_t>::max();
        }
        return static_cast<std::uint32_t>(number);
    }
    if (value->IsBigInt()) {
        return static_cast<std::uint32_t>(value.As<v8::BigInt>()->Uint64Value());
    }
    return std::unexpected(invalid_type("integer", value));
}

Converted<std::uint64_t> read_u64(const Scope&, v8::Local<v8::Value> value) {
    if (value->IsNumber()) {
        const double number = value.As<v8::Number>()->Value();
        if (std::isnan(number) || number <= 0) return std::uint64_t{0};
        if (number >= kTwoTo64) return std::numeric_limits<std::uint64_t>::max();
        return static_cast<std::uint64_t>(number);
    }
    if (value->IsBigInt()) return value.As<v8::BigInt>()->Uint64Value();
    return std::unexpected(invalid_type("integer", value));
}

Converted<std::int64_t> read_i64(const Scope&, v8::Local<v8::Value> value) {
    if (value->IsNumber()) {
        const double number = value.As<v8::Number>()->Value();
        if (std::isnan(number)) return std::int64_t{0};
        if (number >= kTwoTo63) return std::numeric_limits<std::int64_t>::max();
        if (number <= -kTwoTo63) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(number);
    }
    if (value->IsBigInt()) return value.As<v8::BigInt>()->Int64Value();
    return std::unexpected(invalid_type("integer", value));
}

Converted<float> read_f32(const Scope&, v8::Local<v8::Value> value) {
    if (value->IsNumber()) return static_cast<float>(value.As<v8::Number>()->Value());
    if (value->IsBigInt()) return static_cast<float>(bigint_to_double(value.As<v8::BigInt>()));
    return std::unexpected(invalid_type("number", value));
}

Converted<double> read_f64(const Scope&, v8::Local<v8::Value> value) {
    if (value->IsNumber()) return value.As<v8::Number>()->Value();
    if (value->IsBigInt()) return bigint_to_double(value.As<v8::BigInt>());
    return std::unexpected(invalid_type("number", value));
}

Converted<std::string> read_text(const Scope& scope, v8::Local<v8::Value> value) {
    std::string text;
    if (read_string(scope.isolate, value, text)) return text;
    return std::unexpected(invalid_type("string", value));
}

Converted<Uuid> read_uuid(const Scope& scope, v8::Local<v8::Value> value) {
    auto text = read_text(scope, value);
    if (!text) return std::unexpected(std::move(text.error()));
    auto uuid = tarvex_platform::uuid::parse_uuid(*text);
    if (!uuid) {
        return std::unexpected(ConvertError{"UUID parsing failed: " + uuid.error().message()});
    }
    return *uuid;
}

Converted<IdPair> read_id_pair(const Scope& scope, v8::Local<v8::Value> value) {
    if (!value->IsObject()) return std::unexpected(invalid_type("array", value));
    if (value->IsArray()) {
        const std::uint32_t length = value.As<v8::Array>()->Length();
        if (length != 2) return std::unexpected(length_mismatch(length, 2));
    }
    v8::Local<v8::Object> object = value.As<v8::Object>();
    IdPair pair;
    std::uint64_t* halves[] = {&pair.hi, &pair.lo};
    for (std::uint32_t i = 0; i < 2; ++i) {
        v8::Local<v8::Value> half;
        if (!object->Get(scope.context, i).ToLocal(&half)) {
            return std::unexpected(pending_exception());
        }
        auto number = read_u64(scope, half);
        if (!number) return std::unexpected(std::move(number.error()));
        *halves[i] = *number;
    }
    return pair;
}

Converted<std::string> read_variant_name(const Scope& scope, v8::Local<v8::Value> value) {
    std::string name;
    if (read_string(scope.isolate, value, name)) return name;
    if (!value->IsObject()) return std::unexpected(invalid_type("enum", value));
    v8::Local<v8::Array> keys;
    if (!value.As<v8::Object>()
             ->GetOwnPropertyNames(
                 scope.context,
                 static_cast<v8::PropertyFilter>(v8::ONLY_ENUMERABLE | v8::SKIP_SYMBOLS),
                 v8::KeyConversionMode::kKeepNumbers)
             .ToLocal(&keys)) {
        return std::unexpected(pending_exception());
    }
    if (keys->Length() != 1) return std::unexpected(length_mismatch(keys->Length(), 1));
    v8::Local<v8::Value> key;
    if (!keys->Get(scope.context, 0).ToLocal(&key)) return std::unexpected(pending_exception());
    // An array-index key such as {0: x} comes back as a number: no variant is named that way.
    if (!read_string(scope.isolate, key, name)) {
        return std::unexpected(invalid_type("string", key));
    }
    return name;
}

Converted<std::vector<std::string>> string_list_from_v8(const Scope& scope,
                                                        v8::Local<v8::Value> value) {
    return from_value<std::vector<std::string>>(scope, value);
}

v8::Local<v8::Value> write_u64(v8::Isolate* isolate, std::uint64_t value) {
    if (value <= static_cast<std::uint64_t>(kMaxSafeInteger)) {
        return v8::Number::New(isolate, static_cast<double>(value));
    }
    return v8::BigInt::NewFromUnsigned(isolate, value);
}

v8::Local<v8::Value> write_i64(v8::Isolate* isolate, std::int64_t value) {
    if (value <= kMaxSafeInteger && value >= -kMaxSafeInteger) {
        return v8::Number::New(isolate, static_cast<double>(value));
    }
    return v8::BigInt::New(isolate, value);
}

Converted<v8::Local<v8::Value>> write_text(const Scope& scope, std::string_view text) {
    v8::Local<v8::String> made;
    if (!make_string(scope.isolate, text).ToLocal(&made)) {
        return std::unexpected(string_too_long());
    }
    return made.As<v8::Value>();
}

namespace detail {

v8::MaybeLocal<v8::Value> get_property(const Scope& s, v8::Local<v8::Object> object,
                                       std::string_view name) {
    return object->Get(s.context, small_string(s.isolate, name));
}

bool set_property(const Scope& s, v8::Local<v8::Object> object, std::string_view name,
                  v8::Local<v8::Value> value) {
    return object->CreateDataProperty(s.context, small_string(s.isolate, name), value)
        .FromMaybe(false);
}

} // namespace detail

} // namespace tarvex_jsrt::convert
