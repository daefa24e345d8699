/*
 * Turns a V8 value into bytes plus a list of blobs, and back. `clone_value` and `read_clone` each
 * pair V8's serializer or deserializer with a delegate that handles blobs: the writer stores an
 * index and appends the blob to the list, and the reader uses the index to build a new `Blob` over
 * the same shared bytes. Bytes and list therefore belong together and must not be reordered or
 * separated.
 */
#include "web/clone.hpp"

#include <v8.h>

#include <cstdlib>
#include <memory>

namespace tarvex_jsrt::web {
namespace {

struct FreeBuffer {
    void operator()(std::uint8_t* data) const { std::free(data); }
};

// Writes a blob as its place in the clone's list of blobs; other host objects cannot be copied.
class WriteBlobs : public v8::ValueSerializer::Delegate {
public:
    WriteBlobs(v8::Isolate* isolate, std::vector<BlobData>& blobs)
        : isolate_(isolate), blobs_(blobs) {}
    // The serializer's constructor needs the delegate, so the link back is made afterwards and
    // must be set before a value is written.
    void set_serializer(v8::ValueSerializer& serializer) { serializer_ = &serializer; }

    void ThrowDataCloneError(v8::Local<v8::String> message) override {
        isolate_->ThrowException(v8::Exception::Error(message));
    }
    v8::Maybe<bool> WriteHostObject(v8::Isolate* isolate, v8::Local<v8::Object> object) override {
        const BlobData* blob = blob_data(object);
        if (!blob) return v8::ValueSerializer::Delegate::WriteHostObject(isolate, object);
        // The index is the list's size before the append: the first blob is written as 0, the
        // second as 1.
        serializer_->WriteUint32(static_cast<std::uint32_t>(blobs_.size()));
        blobs_.push_back(*blob);
        return v8::Just(true);
    }

private:
    v8::Isolate* isolate_;
    std::vector<BlobData>& blobs_;
    v8::ValueSerializer* serializer_ = nullptr;
};

class ReadBlobs : public v8::ValueDeserializer::Delegate {
public:
    explicit ReadBlobs(const std::vector<BlobData>& blobs) : blobs_(blobs) {}
    void set_deserializer(v8::ValueDeserializer& deserializer) { deserializer_ = &deserializer; }

    v8::MaybeLocal<v8::Object> ReadHostObject(v8::Isolate* isolate) override {
        std::uint32_t index = 0;
        // Rejects a missing index and one beyond the list; with two blobs only 0 and 1 pass.
        if (!deserializer_->ReadUint32(&index) || index >= blobs_.size()) {
            isolate->ThrowException(v8::Exception::Error(
                v8::String::NewFromUtf8Literal(isolate, "Unable to deserialize cloned data.")));
            return {};
        }
        return make_blob(isolate->GetCurrentContext(), blobs_[index]);
    }

private:
    const std::vector<BlobData>& blobs_;
    v8::ValueDeserializer* deserializer_ = nullptr;
};

} // namespace

std::optional<ClonedValue> clone_value(v8::Local<v8::Context> context, v8::Local<v8::Value> value) {
    v8::Isolate* isolate = context->GetIsolate();
    ClonedValue cloned;
    WriteBlobs delegate(isolate, cloned.blobs);
    v8::ValueSerializer serializer(isolate, &delegate);
    delegate.set_serializer(serializer);
    serializer.WriteHeader();
    // The header goes first because `read_clone` reads it first. On failure the partly filled
    // `cloned` is discarded.
    if (!serializer.WriteValue(context, value).FromMaybe(false)) return std::nullopt;
    // The serializer hands over a buffer it allocated with malloc.
    const std::pair<std::uint8_t*, std::size_t> released = serializer.Release();
    // Takes ownership before the copy, so the buffer is freed even if `assign` throws.
    const std::unique_ptr<std::uint8_t, FreeBuffer> buffer(released.first);
    cloned.bytes.assign(released.first, released.first + released.second);
    return cloned;
}

v8::MaybeLocal<v8::Value> read_clone(v8::Local<v8::Context> context, const ClonedValue& cloned) {
    v8::Isolate* isolate = context->GetIsolate();
    ReadBlobs delegate(cloned.blobs);
    v8::ValueDeserializer deserializer(isolate, cloned.bytes.data(), cloned.bytes.size(),
                                       &delegate);
    delegate.set_deserializer(deserializer);
    if (!deserializer.ReadHeader(context).FromMaybe(false)) return {};
    return deserializer.ReadValue(context);
}

} // namespace tarvex_jsrt::web
