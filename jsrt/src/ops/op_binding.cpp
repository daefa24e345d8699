/*
 * Turns script arguments into native values for ops, and native failures into errors. A reader
 * that refuses gives an empty optional with an exception already pending, so its caller has only
 * to stop. Result failures are described rather than thrown, which lets sync and async ops share
 * them.
 */
#include "ops/op_binding.hpp"

#include "runtime/runtime_context.hpp"

#include <cmath>

namespace tarvex_jsrt::ops {

runtime::OpState& OpCall::state() const { return runtime::RuntimeContext::of(isolate_).op_state; }

handles::WrapperRegistry& OpCall::wrappers() const {
    return runtime::RuntimeContext::of(isolate_).wrappers;
}

namespace detail {
namespace {

constexpr double kTwoTo32 = 4294967296.0;

// ECMAScript ToUint32 on a Number: truncate toward zero, then modulo 2^32 (NaN and infinities
// give 0).
std::uint32_t wrap_to_u32(double number) {
    // fmod of an infinity is NaN, and converting NaN to an integer is undefined, so these leave
    // first.
    if (!std::isfinite(number)) return 0;
    double wrapped = std::fmod(std::trunc(number), kTwoTo32);
    // fmod keeps the sign: -1 stays -1 and becomes 4294967295 here, while 4294967297.5 has already
    // been reduced to 1.
    if (wrapped < 0) wrapped += kTwoTo32;
    return static_cast<std::uint32_t>(wrapped);
}

std::optional<std::uint32_t> low_32_bits(OpCall& call, v8::Local<v8::Value> value,
                                         const char* expected) {
    if (value->IsUint32()) return value.As<v8::Uint32>()->Value();
    if (value->IsNumber()) return wrap_to_u32(value.As<v8::Number>()->Value());
    if (value->IsBigInt()) {
        // Keeps the low 32 bits without a range error: 2^32 + 5 reads as 5, and -1n as 4294967295.
        return static_cast<std::uint32_t>(value.As<v8::BigInt>()->Uint64Value());
    }
    throw_type_error(call.isolate(), expected);
    return std::nullopt;
}

} // namespace

std::optional<std::uint32_t> read_u32(OpCall& call, v8::Local<v8::Value> value) {
    return low_32_bits(call, value, "expected u32");
}

std::optional<std::int32_t> read_i32(OpCall& call, v8::Local<v8::Value> value) {
    if (value->IsInt32()) return value.As<v8::Int32>()->Value();
    auto bits = low_32_bits(call, value, "expected i32");
    if (!bits) return std::nullopt;
    // 4294967295 is no Int32, so it arrives here as bits and reads as -1.
    return static_cast<std::int32_t>(*bits);
}

std::optional<std::string> read_string(OpCall& call, v8::Local<v8::Value> value) {
    if (value->IsString()) return convert::utf8(call.isolate(), value.As<v8::String>());
    v8::Local<v8::String> text;
    // ToString can run script and throw; that exception is already in flight, so no second one is
    // raised.
    if (!value->ToString(call.context()).ToLocal(&text)) return std::nullopt;
    return convert::utf8(call.isolate(), text);
}

std::optional<BufferView> read_buffer(OpCall& call, v8::Local<v8::Value> value) {
    if (!value->IsArrayBufferView()) {
        throw_type_error(call.isolate(), "expected typed ArrayBufferView");
        return std::nullopt;
    }
    v8::Local<v8::ArrayBufferView> view = value.As<v8::ArrayBufferView>();
    const std::size_t length = view->ByteLength();
    auto* data = static_cast<std::byte*>(view->Buffer()->Data());
    if (!data && length > 0) {
        throw_type_error(call.isolate(), "buffer missing");
        return std::nullopt;
    }
    if (!data) return BufferView{};
    // Data() is the start of the whole buffer, so a view of 4 bytes at offset 8 spans bytes 8 to
    // 11.
    return BufferView{std::span<std::byte>(data + view->ByteOffset(), length)};
}

void throw_convert_error(OpCall& call, const convert::ConvertError& error) {
    if (error.exception_pending) return;
    throw_type_error(call.isolate(), error.message);
}

OpError as_op_error(const tarvex_platform::Error& error) {
    return OpError{ErrorClass::Error, error.full_text()};
}

ResultFailure string_too_long_failure() {
    return ResultFailure{
        OpError{ErrorClass::TypeError, "failed to allocate string; buffer exceeds maximum length"}};
}

ResultFailure convert_failure(const convert::ConvertError& error) {
    // An empty failure tells set_result to throw nothing and leave script's own exception in
    // flight.
    if (error.exception_pending) return ResultFailure{};
    return ResultFailure{OpError{ErrorClass::TypeError, error.message}};
}

} // namespace detail
} // namespace tarvex_jsrt::ops
