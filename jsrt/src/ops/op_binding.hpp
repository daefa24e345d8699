#pragma once

#include "convert/strings.hpp"
#include "convert/value_converter.hpp"
#include "error/error.hpp"
#include "handles/wrapper.hpp"
#include "ops/errors.hpp"
#include "runtime/extension.hpp"
#include "runtime/op_state.hpp"

#include <v8.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

// Synchronous ops: a C++ function `R op(OpCall&, Args...)` becomes a script function whose
// arguments are converted in declaration order before the function runs. The first failed
// conversion throws its TypeError and later arguments are not read, so an op never touches
// shared state with half-read arguments.

namespace tarvex_jsrt::ops {

/// What an op body sees of its call.
class OpCall {
public:
    explicit OpCall(const v8::FunctionCallbackInfo<v8::Value>& info)
        : info_(info), isolate_(info.GetIsolate()) {}

    [[nodiscard]] v8::Isolate* isolate() const { return isolate_; }
    [[nodiscard]] v8::Local<v8::Context> context() const { return isolate_->GetCurrentContext(); }
    [[nodiscard]] convert::Scope scope() const { return {isolate_, context()}; }
    [[nodiscard]] const v8::FunctionCallbackInfo<v8::Value>& info() const { return info_; }
    /// The calling runtime's op state.
    [[nodiscard]] runtime::OpState& state() const;
    /// The calling runtime's wrapper objects.
    [[nodiscard]] handles::WrapperRegistry& wrappers() const;

private:
    const v8::FunctionCallbackInfo<v8::Value>& info_;
    v8::Isolate* isolate_;
};

/// A string argument that reads any non-string as "" instead of converting it.
struct TextOrEmpty {
    std::string text;
};

/// A boolean argument read by truthiness rather than only `true`.
struct Truthy {
    bool value;
};

/// Any ArrayBufferView, read in place: valid for the duration of the op call only.
struct BufferView {
    std::span<std::byte> bytes;
};

/// A wrapper object of type `T`, which declares `static constexpr handles::WrapperType
/// kWrapperType`; the argument is refused with that type's message otherwise.
template <typename T> struct Wrapped { T* payload; };

namespace detail {

[[nodiscard]] std::optional<std::uint32_t> read_u32(OpCall& call, v8::Local<v8::Value> value);
[[nodiscard]] std::optional<std::int32_t> read_i32(OpCall& call, v8::Local<v8::Value> value);
[[nodiscard]] std::optional<std::string> read_string(OpCall& call, v8::Local<v8::Value> value);
[[nodiscard]] std::optional<BufferView> read_buffer(OpCall& call, v8::Local<v8::Value> value);
void throw_convert_error(OpCall& call, const convert::ConvertError& error);

template <typename T> struct ArgReader {
    // Records, enums, lists and the other kinds of the value converter.
    static std::optional<T> read(OpCall& call, v8::Local<v8::Value> value) {
        auto converted = convert::from_value<T>(call.scope(), value);
        if (converted) return std::move(*converted);
        throw_convert_error(call, converted.error());
        return std::nullopt;
    }
};

template <> struct ArgReader<std::uint32_t> {
    static std::optional<std::uint32_t> read(OpCall& c, v8::Local<v8::Value> v) {
        return read_u32(c, v);
    }
};
template <> struct ArgReader<std::int32_t> {
    static std::optional<std::int32_t> read(OpCall& c, v8::Local<v8::Value> v) {
        return read_i32(c, v);
    }
};
template <> struct ArgReader<std::string> {
    static std::optional<std::string> read(OpCall& c, v8::Local<v8::Value> v) {
        return read_string(c, v);
    }
};
template <> struct ArgReader<TextOrEmpty> {
    static std::optional<TextOrEmpty> read(OpCall& c, v8::Local<v8::Value> v) {
        TextOrEmpty out;
        if (v->IsString()) out.text = convert::utf8(c.isolate(), v.As<v8::String>());
        return out;
    }
};
template <> struct ArgReader<bool> {
    static std::optional<bool> read(OpCall&, v8::Local<v8::Value> v) { return v->IsTrue(); }
};
template <> struct ArgReader<Truthy> {
    static std::optional<Truthy> read(OpCall& c, v8::Local<v8::Value> v) {
        return Truthy{v->BooleanValue(c.isolate())};
    }
};
template <> struct ArgReader<BufferView> {
    static std::optional<BufferView> read(OpCall& c, v8::Local<v8::Value> v) {
        return read_buffer(c, v);
    }
};
template <> struct ArgReader<v8::Local<v8::Value>> {
    static std::optional<v8::Local<v8::Value>> read(OpCall&, v8::Local<v8::Value> v) { return v; }
};

template <typename V, bool (v8::Value::*Is)() const, const char* Message> struct HandleReader {
    static std::optional<v8::Local<V>> read(OpCall& c, v8::Local<v8::Value> v) {
        if (((*v)->*Is)()) return v.As<V>();
        throw_type_error(c.isolate(), Message);
        return std::nullopt;
    }
};
inline constexpr char kExpectedFunction[] = "expected Function";
inline constexpr char kExpectedArray[] = "expected Array";
inline constexpr char kExpectedObject[] = "expected Object";
template <>
struct ArgReader<v8::Local<v8::Function>>
    : HandleReader<v8::Function, &v8::Value::IsFunction, kExpectedFunction> {};
template <>
struct ArgReader<v8::Local<v8::Array>>
    : HandleReader<v8::Array, &v8::Value::IsArray, kExpectedArray> {};
template <>
struct ArgReader<v8::Local<v8::Object>>
    : HandleReader<v8::Object, &v8::Value::IsObject, kExpectedObject> {};

template <typename T> struct ArgReader<Wrapped<T>> {
    static std::optional<Wrapped<T>> read(OpCall& c, v8::Local<v8::Value> v) {
        if (T* payload = handles::unwrap<T>(v, T::kWrapperType)) return Wrapped<T>{payload};
        throw_type_error(c.isolate(), T::kWrapperType.expected_message);
        return std::nullopt;
    }
};

// Overloads, not a partial specialisation, so types derived from `std::expected` (the
// platform's `Result`) match too.
template <typename V, typename E> std::true_type is_expected_base(const std::expected<V, E>&);
std::false_type is_expected_base(...);
template <typename T> struct IsExpected : decltype(is_expected_base(std::declval<const T&>())) {};

/// Why a result did not become a script value: the error to throw, or nothing when script
/// threw already and its exception is in flight.
struct ResultFailure {
    std::optional<OpError> error;
};
using ResultValue = std::expected<v8::Local<v8::Value>, ResultFailure>;

[[nodiscard]] OpError as_op_error(const tarvex_platform::Error& error);
[[nodiscard]] inline OpError as_op_error(const OpError& error) { return error; }
[[nodiscard]] ResultFailure string_too_long_failure();
[[nodiscard]] ResultFailure convert_failure(const convert::ConvertError& error);

// Results: 32-bit values as Numbers, 64-bit ones as Number up to 2^53 - 1 else BigInt,
// strings (TypeError when too long for V8), handles as they are, the rest by the converter.
// Shared by sync ops (the call's return value) and async ops (the settled promise).
template <typename R> ResultValue result_value(const convert::Scope& scope, R&& result) {
    using T = std::remove_cvref_t<R>;
    v8::Isolate* isolate = scope.isolate;
    if constexpr (std::is_void_v<T> || std::is_same_v<T, std::monostate>) {
        return v8::Undefined(isolate);
    } else if constexpr (IsExpected<T>::value) {
        if (!result) return std::unexpected(ResultFailure{as_op_error(result.error())});
        if constexpr (std::is_void_v<typename T::value_type>) {
            return v8::Undefined(isolate);
        } else {
            return result_value(scope, std::move(*result));
        }
    } else if constexpr (std::is_same_v<T, bool>) {
        return v8::Boolean::New(isolate, result);
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return v8::Integer::New(isolate, result);
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        return v8::Integer::NewFromUnsigned(isolate, result);
    } else if constexpr (std::is_same_v<T, double>) {
        return v8::Number::New(isolate, result);
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        return convert::write_u64(isolate, result);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return convert::write_i64(isolate, result);
    } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
        v8::Local<v8::String> text;
        if (!convert::make_string(isolate, result).ToLocal(&text)) {
            return std::unexpected(string_too_long_failure());
        }
        return text;
    } else if constexpr (requires { result.template As<v8::Value>(); }) {
        return result.template As<v8::Value>();
    } else {
        auto written = convert::to_value(scope, result);
        if (!written) return std::unexpected(convert_failure(written.error()));
        return *written;
    }
}

template <typename R> void set_result(OpCall& call, R&& result) {
    ResultValue value = result_value(call.scope(), std::forward<R>(result));
    if (value) {
        call.info().GetReturnValue().Set(*value);
        return;
    }
    if (value.error().error)
        throw_error(call.isolate(), value.error().error->error_class, value.error().error->message);
}

template <typename F> struct OpSignature;
template <typename R, typename... Args> struct OpSignature<R (*)(OpCall&, Args...)> {
    using Result = R;
    using Arguments = std::tuple<std::remove_cvref_t<Args>...>;
    static constexpr int kArity = sizeof...(Args);
};

// Converts the call's arguments in order into `out`; the first refused one throws its error and
// ends the reading, so later arguments are never touched.
template <typename... Args, std::size_t... I>
bool read_arguments(OpCall& call, std::tuple<std::optional<Args>...>& out,
                    std::index_sequence<I...>) {
    return (... && (std::get<I>(out) = ArgReader<Args>::read(call, call.info()[I])).has_value());
}

template <auto Fn, std::size_t... I>
void invoke(const v8::FunctionCallbackInfo<v8::Value>& info, std::index_sequence<I...>) {
    using Signature = OpSignature<decltype(Fn)>;
    using Arguments = typename Signature::Arguments;
    OpCall call(info);
    std::tuple<std::optional<std::tuple_element_t<I, Arguments>>...> arguments;
    if (!read_arguments(call, arguments, std::index_sequence<I...>{})) return;
    if constexpr (std::is_void_v<typename Signature::Result>) {
        Fn(call, std::move(*std::get<I>(arguments))...);
    } else {
        set_result(call, Fn(call, std::move(*std::get<I>(arguments))...));
    }
}

template <auto Fn> void op_entry(const v8::FunctionCallbackInfo<v8::Value>& info) {
    using Signature = OpSignature<decltype(Fn)>;
    invoke<Fn>(info, std::make_index_sequence<Signature::kArity>{});
}

} // namespace detail

/// Declares `Fn`, a function `R fn(OpCall&, Args...)`, as the synchronous op `name`.
/// Argument kinds: u32 and i32 (Number or BigInt), std::string (ToString), TextOrEmpty, bool
/// (only `true`), Truthy, Local<Function|Array|Object|Value>, BufferView, Wrapped<T>, and any
/// type the value converter reads. Results: void, bool, integers, double, strings, handles,
/// converter types, and `std::expected<T, tarvex_platform::Error | OpError>` whose error is
/// thrown (class "Error" with the error's text for the former).
template <auto Fn> [[nodiscard]] runtime::OpDecl sync_op(std::string name) {
    using Signature = detail::OpSignature<decltype(Fn)>;
    return runtime::OpDecl{std::move(name), &detail::op_entry<Fn>, Signature::kArity};
}

} // namespace tarvex_jsrt::ops
