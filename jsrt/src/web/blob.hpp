#pragma once

#include <v8-local-handle.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace v8 {
class Context;
class Object;
class Value;
} // namespace v8

namespace tarvex_jsrt::web {

/// What a `Blob` holds: a range of bytes that never change once made, so a slice, a structured
/// clone or a message carrying the blob shares them instead of copying, and its media type.
struct BlobData {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    std::size_t offset = 0;
    std::size_t size = 0;
    /// Lower case; empty when unknown.
    std::string type;

    [[nodiscard]] std::span<const std::uint8_t> view() const {
        return std::span<const std::uint8_t>(*bytes).subspan(offset, size);
    }
};

/// Installs `Blob`: the constructor (parts of buffers, views, blobs and strings; `type` and
/// `endings` options), `size`, `type`, `slice`, `text`, `arrayBuffer` and `bytes`.
void install_blob(v8::Local<v8::Context> context);

/// A new `Blob` for `data`; empty with an exception pending when it cannot be made.
[[nodiscard]] v8::MaybeLocal<v8::Object> make_blob(v8::Local<v8::Context> context, BlobData data);

/// What `value` holds when it is a `Blob`, else null. Valid while `value` lives.
[[nodiscard]] const BlobData* blob_data(v8::Local<v8::Value> value);

} // namespace tarvex_jsrt::web
