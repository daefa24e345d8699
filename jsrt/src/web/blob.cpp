/*
 * Gives scripts the Blob class: the constructor flattens its parts into one byte vector, and the
 * prototype's members read that back as text, an ArrayBuffer or a Uint8Array. Construction
 * collects the parts, then the options, and joins them last, because the line-ending choice is
 * known only once the options are read. A slice shares its parent's bytes and has its own offset,
 * size and type. Reading arguments can run script code, so those helpers report failure by their
 * return value with the exception left pending, and their callers return at once.
 */
#include "web/blob.hpp"

#include "convert/strings.hpp"
#include "handles/wrapper.hpp"
#include "ops/errors.hpp"
#include "runtime/runtime_context.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"
#include "web/globals.hpp"

#include <v8.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

namespace tarvex_jsrt::web {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The one tag that the class template, adopt, wrap and unwrap calls here are all given, so they
// agree on what a Blob is.
constexpr handles::WrapperType kBlobType{"Blob", "expected a Blob"};

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kNotASequence =
    "Failed to construct 'Blob': The provided value cannot be converted to a sequence.";

// A constructor part: bytes as given, or text whose line endings `endings: "native"` changes.
struct Part {
    Bytes bytes;
    // Set only for values that went through ToString. Bytes from buffers and other blobs keep
    // their CRs even under "native".
    bool is_text = false;
};

enum class Endings { Transparent, Native };

void append(Bytes& to, std::span<const std::uint8_t> bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// The span borrows the buffer's memory. read_part copies it out at once, before script can run
// again and change or detach the buffer.
std::span<const std::uint8_t> bytes_of(v8::Local<v8::ArrayBuffer> buffer) {
    return {static_cast<const std::uint8_t*>(buffer->GetBackingStore()->Data()),
            buffer->ByteLength()};
}

// Covers only the view's window: a Uint8Array of length 3 at offset 2 of an 8-byte buffer gives
// bytes 2 to 4.
std::span<const std::uint8_t> bytes_of(v8::Local<v8::ArrayBufferView> view) {
    return bytes_of(view->Buffer()).subspan(view->ByteOffset(), view->ByteLength());
}

// A media type with anything but printable ASCII is no type at all; the rest is lower-cased.
std::string normalized_type(std::string_view type) {
    // The text is UTF-8, so a non-ASCII character shows up as bytes above 0x7e and empties the
    // type. "Text/HTML" becomes "text/html", while "text/plain" with a trailing newline becomes
    // the empty string.
    const bool printable = std::all_of(type.begin(), type.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) <= 0x7e;
    });
    return printable ? tarvex_platform::text::to_ascii_lowercase(type) : std::string();
}

// Line endings in the platform's convention: every CR LF and lone CR becomes LF.
Bytes native_line_endings(const Bytes& text) {
    Bytes out;
    // The result is never longer than the input, so this one allocation is enough.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out.push_back(text[i]);
            continue;
        }
        out.push_back('\n');
        // Steps over the LF of a CR LF pair, which has already been written as one LF: "a\r\nb\rc"
        // becomes "a\nb\nc". The length test comes first because a CR may be the last byte.
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

// One element of the parts sequence; false with an exception pending when its ToString threw.
bool read_part(v8::Isolate* isolate, v8::Local<v8::Value> value, std::vector<Part>& parts) {
    // Buffers, views and blobs must be recognised before the ToString below, which would accept
    // them too and store text such as "[object ArrayBuffer]".
    if (value->IsArrayBuffer()) {
        const auto bytes = bytes_of(value.As<v8::ArrayBuffer>());
        parts.push_back({Bytes(bytes.begin(), bytes.end())});
        return true;
    }
    if (value->IsArrayBufferView()) {
        const auto bytes = bytes_of(value.As<v8::ArrayBufferView>());
        parts.push_back({Bytes(bytes.begin(), bytes.end())});
        return true;
    }
    if (const BlobData* blob = blob_data(value)) {
        const auto bytes = blob->view();
        parts.push_back({Bytes(bytes.begin(), bytes.end())});
        return true;
    }
    v8::Local<v8::String> text;
    // This can run a script's own toString, and it throws for a symbol. Other primitives become
    // their text, so the number 12 adds the two bytes of "12".
    if (!value->ToString(isolate->GetCurrentContext()).ToLocal(&text)) return false;
    const std::string utf8 = convert::utf8(isolate, text);
    parts.push_back({Bytes(utf8.begin(), utf8.end()), /*is_text=*/true});
    return true;
}

// `object[key]` when it is a function; empty with a TypeError pending when it is not.
v8::MaybeLocal<v8::Function> method_of(v8::Local<v8::Context> context, v8::Local<v8::Object> object,
                                       v8::Local<v8::Value> key) {
    v8::Local<v8::Value> method;
    // A getter or proxy may throw here; its exception is then the one the script sees, not the
    // TypeError below.
    if (!object->Get(context, key).ToLocal(&method)) return {};
    if (method->IsFunction()) return method.As<v8::Function>();
    ops::throw_type_error(context->GetIsolate(), kNotASequence);
    return {};
}

v8::MaybeLocal<v8::Object> object_result(v8::Local<v8::Context> context,
                                         v8::Local<v8::Function> function,
                                         v8::Local<v8::Value> receiver, std::string_view refusal) {
    // Serves both the Symbol.iterator call and each call of next, neither of which gets arguments.
    // `refusal` is used only when the call returns a primitive; if the call itself throws, that
    // exception stays.
    v8::Local<v8::Value> result;
    if (!function->Call(context, receiver, 0, nullptr).ToLocal(&result)) return {};
    if (result->IsObject()) return result.As<v8::Object>();
    ops::throw_type_error(context->GetIsolate(), refusal);
    return {};
}

// Walks an iterable through its iterator, as a sequence argument is read.
bool read_iterable(v8::Isolate* isolate, v8::Local<v8::Object> iterable, std::vector<Part>& parts) {
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Function> method;
    v8::Local<v8::Object> iterator;
    v8::Local<v8::Function> next;
    // The short-circuit keeps the protocol's order and stops at the first failure. `next` is
    // looked up once here and reused for every step, so replacing it during the walk has no
    // effect.
    if (!method_of(context, iterable, v8::Symbol::GetIterator(isolate)).ToLocal(&method) ||
        !object_result(context, method, iterable,
                       "Result of the Symbol.iterator method is not an object")
             .ToLocal(&iterator) ||
        !method_of(context, iterator, convert::small_string(isolate, "next")).ToLocal(&next)) {
        return false;
    }
    for (;;) {
        v8::Local<v8::Object> step;
        v8::Local<v8::Value> done;
        v8::Local<v8::Value> value;
        if (!object_result(context, next, iterator, "Iterator result is not an object")
                 .ToLocal(&step) ||
            !step->Get(context, convert::small_string(isolate, "done")).ToLocal(&done)) {
            return false;
        }
        // Any truthy `done` ends the walk, and that step's `value` is not read. A step without
        // `done` counts as not finished.
        if (done->BooleanValue(isolate)) return true;
        if (!step->Get(context, convert::small_string(isolate, "value")).ToLocal(&value) ||
            !read_part(isolate, value, parts)) {
            return false;
        }
    }
}

bool read_parts(v8::Isolate* isolate, v8::Local<v8::Value> value, std::vector<Part>& parts) {
    // With no argument the blob is simply empty. Null and primitives are refused, strings among
    // them: new Blob("abc") throws, since the text has to be wrapped in an array.
    if (value->IsUndefined()) return true;
    if (!value->IsObject()) {
        ops::throw_type_error(isolate, kNotASequence);
        return false;
    }
    // Arrays are read by index, without an iterator. A hole reads as undefined and so adds the
    // text "undefined".
    if (!value->IsArray()) return read_iterable(isolate, value.As<v8::Object>(), parts);
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Array> array = value.As<v8::Array>();
    // The length is asked for again on every round, because an element's toString may grow or
    // shrink the array.
    for (std::uint32_t i = 0; i < array->Length(); ++i) {
        v8::Local<v8::Value> element;
        if (!array->Get(context, i).ToLocal(&element) || !read_part(isolate, element, parts)) {
            return false;
        }
    }
    return true;
}

// The defaults stand when the bag, or the member in question, is absent.
struct Options {
    Endings endings = Endings::Transparent;
    std::string type;
};

// The options bag, members in the order they are read (alphabetical).
bool read_options(v8::Isolate* isolate, v8::Local<v8::Value> value, Options& options) {
    // Null counts as absent here, unlike for the parts.
    if (value->IsNullOrUndefined()) return true;
    if (!value->IsObject()) {
        ops::throw_type_error(isolate, "Failed to construct 'Blob': The provided value is not of "
                                       "type 'BlobPropertyBag'.");
        return false;
    }
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Object> bag = value.As<v8::Object>();
    v8::Local<v8::Value> endings;
    v8::Local<v8::String> text;
    if (!bag->Get(context, convert::small_string(isolate, "endings")).ToLocal(&endings)) {
        return false;
    }
    if (!endings->IsUndefined()) {
        if (!endings->ToString(context).ToLocal(&text)) return false;
        const std::string name = convert::utf8(isolate, text);
        // The comparison is exact, so "Native" is refused as well.
        if (name != "transparent" && name != "native") {
            ops::throw_type_error(isolate, "Failed to construct 'Blob': Failed to read the "
                                           "'endings' property from 'BlobPropertyBag': The "
                                           "provided value '" +
                                               name +
                                               "' is not a valid enum value of type EndingType.");
            return false;
        }
        options.endings = name == "native" ? Endings::Native : Endings::Transparent;
    }
    v8::Local<v8::Value> type;
    if (!bag->Get(context, convert::small_string(isolate, "type")).ToLocal(&type)) return false;
    // Only undefined leaves the type empty; null goes through ToString and gives the type "null".
    if (type->IsUndefined()) return true;
    if (!type->ToString(context).ToLocal(&text)) return false;
    options.type = normalized_type(convert::utf8(isolate, text));
    return true;
}

// Appends the parts in order into one vector, which the new blob covers from end to end.
BlobData joined(std::vector<Part> parts, Options options) {
    auto bytes = std::make_shared<Bytes>();
    for (const Part& part : parts) {
        if (part.is_text && options.endings == Endings::Native) {
            // Each part is converted on its own, so a CR that ends one part and an LF that starts
            // the next become two LFs.
            append(*bytes, native_line_endings(part.bytes));
            continue;
        }
        append(*bytes, part.bytes);
    }
    // Taken before `bytes` is moved from, after which the pointer is null.
    const std::size_t size = bytes->size();
    return BlobData{
        .bytes = std::move(bytes), .offset = 0, .size = size, .type = std::move(options.type)};
}

void construct(const v8::FunctionCallbackInfo<v8::Value>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    if (!info.IsConstructCall()) {
        ops::throw_type_error(isolate, "Failed to construct 'Blob': Please use the 'new' "
                                       "operator, this DOM object constructor cannot be called "
                                       "as a function.");
        return;
    }
    std::vector<Part> parts;
    Options options;
    // The parts come first, and if they fail the options' getters never run. Nothing has been
    // attached to the object by then.
    if (!read_parts(isolate, info[0], parts) || !read_options(isolate, info[1], options)) return;
    // For a `new` call V8 has already made the object, so the data is attached to it; make_blob is
    // the path that also creates the object.
    runtime::RuntimeContext::of(isolate).wrappers.adopt(
        info.This(), kBlobType,
        std::make_unique<BlobData>(joined(std::move(parts), std::move(options))));
}

// The receiver of a prototype member; the signature has already refused anything else.
const BlobData& receiver(const v8::FunctionCallbackInfo<v8::Value>& info) {
    // Dereferenced without a null test, relying on the v8::Signature that define_method and
    // define_getter give each member. A member installed without one would break this.
    return *handles::unwrap<BlobData>(info.This(), kBlobType);
}

void size(const v8::FunctionCallbackInfo<v8::Value>& info) {
    // A double, because a 32-bit integer could not hold a size of 4 GiB or more.
    info.GetReturnValue().Set(static_cast<double>(receiver(info).size));
}

void type(const v8::FunctionCallbackInfo<v8::Value>& info) {
    info.GetReturnValue().Set(convert::small_string(info.GetIsolate(), receiver(info).type));
}

// A `slice` bound: absent is `fallback`, negative counts from the end, all clamped to the size.
std::optional<std::size_t> slice_bound(v8::Isolate* isolate, v8::Local<v8::Value> value,
                                       std::size_t size, std::size_t fallback) {
    if (value->IsUndefined()) return fallback;
    double number = 0;
    // Conversion can run a script's valueOf and throw; nullopt tells the caller that an exception
    // is pending.
    if (!value->NumberValue(isolate->GetCurrentContext()).To(&number)) return std::nullopt;
    // NaN counts as 0, so slice("x") starts at the beginning.
    if (std::isnan(number)) number = 0;
    const double length = static_cast<double>(size);
    // With size 10, -3 gives 7, -20 gives 0 and 25 gives 10. Halves round to the even neighbour in
    // the default rounding mode, so 1.5 and 2.5 both give 2. Clamping comes before the cast
    // because converting an infinite or oversized double to an integer is undefined.
    const double relative = number < 0 ? std::max(length + std::nearbyint(number), 0.0)
                                       : std::min(std::nearbyint(number), length);
    return static_cast<std::size_t>(relative);
}

void slice(const v8::FunctionCallbackInfo<v8::Value>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    const BlobData& blob = receiver(info);
    // Both bounds are measured against this blob's own size, not the shared vector's, so a slice
    // of a slice cannot reach outside its parent.
    const auto start = slice_bound(isolate, info[0], blob.size, 0);
    if (!start) return;
    const auto end = slice_bound(isolate, info[1], blob.size, blob.size);
    if (!end) return;
    std::string content_type;
    // Without a third argument the slice has an empty type; it does not take over the parent's.
    if (!info[2]->IsUndefined()) {
        v8::Local<v8::String> text;
        if (!info[2]->ToString(isolate->GetCurrentContext()).ToLocal(&text)) return;
        content_type = normalized_type(convert::utf8(isolate, text));
    }
    v8::Local<v8::Object> made;
    // Only the pointer to the bytes is copied. For a blob at offset 2, slice(1, 3) gives offset 3
    // and size 2. An end before the start, as in slice(7, 3), gives size 0 where the unsigned
    // subtraction would wrap round.
    if (!make_blob(isolate->GetCurrentContext(), BlobData{.bytes = blob.bytes,
                                                          .offset = blob.offset + *start,
                                                          .size = *end > *start ? *end - *start : 0,
                                                          .type = std::move(content_type)})
             .ToLocal(&made)) {
        return;
    }
    info.GetReturnValue().Set(made);
}

// The blob's contents are in memory, so each read settles at once; callbacks still run later,
// as microtasks, the way they do for a read that waits.
void resolve_with(const v8::FunctionCallbackInfo<v8::Value>& info, v8::Local<v8::Value> value) {
    v8::Local<v8::Context> context = info.GetIsolate()->GetCurrentContext();
    v8::Local<v8::Promise::Resolver> resolver;
    if (!v8::Promise::Resolver::New(context).ToLocal(&resolver)) return;
    // An empty value is how text() says that no string could be made. The script gets a rejected
    // promise, not an exception thrown from the call.
    if (value.IsEmpty()) {
        resolver
            ->Reject(context, ops::make_error(info.GetIsolate(), ops::ErrorClass::TypeError,
                                              "failed to allocate string; buffer exceeds "
                                              "maximum length"))
            .Check();
    } else {
        resolver->Resolve(context, value).Check();
    }
    info.GetReturnValue().Set(resolver->GetPromise());
}

// Always a fresh copy: the script may write to the buffer it gets, and the blob's own bytes are
// shared with its slices.
v8::Local<v8::ArrayBuffer> copied_buffer(v8::Isolate* isolate, const BlobData& blob) {
    v8::Local<v8::ArrayBuffer> buffer = v8::ArrayBuffer::New(isolate, blob.size);
    // Skipped for an empty blob, where a data pointer may be null, which memcpy does not allow
    // even for zero bytes.
    if (blob.size > 0)
        std::memcpy(buffer->GetBackingStore()->Data(), blob.view().data(), blob.size);
    return buffer;
}

void text(const v8::FunctionCallbackInfo<v8::Value>& info) {
    const std::span<const std::uint8_t> bytes = receiver(info).view();
    std::string_view utf8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Removes one leading mark at most, and only for text(); arrayBuffer() and bytes() return it
    // with the rest. A slice may begin or end inside a character, so the remaining bytes pass
    // through to_valid_utf8_lossy before they become a string.
    if (utf8.starts_with(kUtf8ByteOrderMark)) utf8.remove_prefix(kUtf8ByteOrderMark.size());
    // Empty when the text is longer than a script string may be; the promise is then rejected.
    const v8::MaybeLocal<v8::String> made =
        convert::make_string(info.GetIsolate(), tarvex_platform::text::to_valid_utf8_lossy(utf8));
    resolve_with(info, made.FromMaybe(v8::Local<v8::String>()));
}

void array_buffer(const v8::FunctionCallbackInfo<v8::Value>& info) {
    resolve_with(info, copied_buffer(info.GetIsolate(), receiver(info)));
}

void bytes(const v8::FunctionCallbackInfo<v8::Value>& info) {
    const BlobData& blob = receiver(info);
    // The array spans the whole of its own new buffer, so its `buffer` property exposes nothing
    // beyond this blob.
    resolve_with(info, v8::Uint8Array::New(copied_buffer(info.GetIsolate(), blob), 0, blob.size));
}

void define_method(v8::Isolate* isolate, v8::Local<v8::FunctionTemplate> blob,
                   std::string_view name, v8::FunctionCallback callback, int length) {
    // The function is built from the callback and the data that host_callback returns, which
    // belong together. The signature makes V8 throw a TypeError for a receiver not made from this
    // template, and kThrow does the same for `new blob.text()`.
    const runtime::HostCallback host = runtime::host_callback(isolate, callback);
    blob->PrototypeTemplate()->Set(convert::small_string(isolate, name),
                                   v8::FunctionTemplate::New(isolate, host.callback, host.data,
                                                             v8::Signature::New(isolate, blob),
                                                             length,
                                                             v8::ConstructorBehavior::kThrow),
                                   v8::PropertyAttribute::DontEnum);
}

void define_getter(v8::Isolate* isolate, v8::Local<v8::FunctionTemplate> blob,
                   std::string_view name, v8::FunctionCallback callback) {
    const runtime::HostCallback host = runtime::host_callback(isolate, callback);
    // No setter is given, so assigning to the property is ignored in sloppy code and throws in
    // strict code.
    blob->PrototypeTemplate()->SetAccessorProperty(
        convert::small_string(isolate, name),
        v8::FunctionTemplate::New(isolate, host.callback, host.data,
                                  v8::Signature::New(isolate, blob), 0,
                                  v8::ConstructorBehavior::kThrow),
        {}, v8::PropertyAttribute::DontEnum);
}

} // namespace

void install_blob(v8::Local<v8::Context> context) {
    v8::Isolate* isolate = context->GetIsolate();
    v8::Local<v8::FunctionTemplate> blob =
        runtime::RuntimeContext::of(isolate).wrappers.class_template(isolate, kBlobType);
    // Everything is set on the template before GetFunction below creates the constructor, since V8
    // does not allow a template to be changed once it has been instantiated.
    blob->SetCallHandler(construct);
    blob->SetLength(0);
    define_getter(isolate, blob, "size", size);
    define_getter(isolate, blob, "type", type);
    define_method(isolate, blob, "slice", slice, 0);
    define_method(isolate, blob, "text", text, 0);
    define_method(isolate, blob, "arrayBuffer", array_buffer, 0);
    define_method(isolate, blob, "bytes", bytes, 0);
    // Makes Object.prototype.toString answer "[object Blob]"; scripts can read the tag but not
    // assign to it.
    blob->PrototypeTemplate()->Set(
        v8::Symbol::GetToStringTag(isolate), convert::small_string(isolate, "Blob"),
        static_cast<v8::PropertyAttribute>(v8::PropertyAttribute::ReadOnly |
                                           v8::PropertyAttribute::DontEnum));
    define_builtin(context, context->Global(), "Blob", blob->GetFunction(context).ToLocalChecked());
}

// Moves the data to the heap and hands its ownership to the wrapper. slice() treats an empty
// result as failure and returns without setting a value.
v8::MaybeLocal<v8::Object> make_blob(v8::Local<v8::Context> context, BlobData data) {
    return runtime::RuntimeContext::of(context->GetIsolate())
        .wrappers.wrap(context, kBlobType, std::make_unique<BlobData>(std::move(data)));
}

// Takes any value; read_part relies on null for whatever is not a Blob. The pointer is borrowed,
// so the caller must not delete it.
const BlobData* blob_data(v8::Local<v8::Value> value) {
    return handles::unwrap<BlobData>(value, kBlobType);
}

} // namespace tarvex_jsrt::web
