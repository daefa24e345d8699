#pragma once

#include "web/blob.hpp"

#include <v8-local-handle.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace v8 {
class Context;
class Value;
} // namespace v8

namespace tarvex_jsrt::web {

/// A value in structured-clone form (V8's value serializer). Blobs in it travel by reference:
/// the bytes name each by its place in `blobs`, which keeps its contents alive until the copy
/// is read back.
struct ClonedValue {
    std::vector<std::uint8_t> bytes;
    std::vector<BlobData> blobs;
};

/// `value` in structured-clone form; none, with V8's "... could not be cloned." error pending,
/// when something in it cannot be copied (functions, symbols, host objects other than blobs).
[[nodiscard]] std::optional<ClonedValue> clone_value(v8::Local<v8::Context> context,
                                                     v8::Local<v8::Value> value);

/// A new copy of a cloned value; empty with an exception pending when it cannot be read back.
[[nodiscard]] v8::MaybeLocal<v8::Value> read_clone(v8::Local<v8::Context> context,
                                                   const ClonedValue& cloned);

} // namespace tarvex_jsrt::web
