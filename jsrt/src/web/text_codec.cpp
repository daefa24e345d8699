/*
 * Gives the encoding script its native functions for looking up labels and for moving text between
 * script strings and bytes. No state is kept between calls: a streaming decode returns the number
 * of bytes it left over, and the caller has to send those again.
 */
#include "web/text_codec.hpp"

#include "ops/op_binding.hpp"
#include "text/encoding.hpp"
#include "text/utf8.hpp"

#include <v8.h>

#include <array>
#include <cstring>

namespace tarvex_jsrt::web {
namespace {

namespace text = tarvex_platform::text;

v8::Local<v8::Value> encoding_name(ops::OpCall& call, std::string label) {
    const std::optional<text::Encoding> encoding = text::encoding_for_label(label);
    if (!encoding) return v8::Undefined(call.isolate());
    return convert::small_string(call.isolate(), encoding->name);
}

v8::Local<v8::Value> encode_utf8(ops::OpCall& call, std::string input) {
    v8::Local<v8::ArrayBuffer> buffer = v8::ArrayBuffer::New(call.isolate(), input.size());
    // An empty buffer may have no data pointer, so the copy is skipped for it.
    if (!input.empty()) std::memcpy(buffer->Data(), input.data(), input.size());
    return v8::Uint8Array::New(buffer, 0, input.size());
}

// Whole code points only: one that does not fit ends the copy.
v8::Local<v8::Value> encode_into(ops::OpCall& call, std::string input, ops::BufferView into) {
    std::size_t written = 0;
    std::uint32_t read = 0;
    for (std::size_t offset = 0; offset < input.size();) {
        const text::DecodedCodePoint point = text::decode_utf8(input, offset);
        // With "a" and U+1F600 going into 4 bytes, "a" takes 1 and the next needs 4 more, so the
        // loop stops and the result is [1, 1]. With 5 bytes the result is [3, 5].
        if (written + point.length > into.bytes.size()) break;
        std::memcpy(into.bytes.data() + written, input.data() + offset, point.length);
        written += point.length;
        offset += point.length;
        // UTF-16 writes a code point above U+FFFF as a surrogate pair, which counts as 2 units.
        read += point.code_point > 0xFFFF ? 2 : 1;
    }
    std::array<v8::Local<v8::Value>, 2> result = {
        v8::Integer::NewFromUnsigned(call.isolate(), read),
        v8::Number::New(call.isolate(), static_cast<double>(written))};
    return v8::Array::New(call.isolate(), result.data(), result.size());
}

v8::Local<v8::Value> decode_bytes(ops::OpCall& call, ops::BufferView bytes, std::string name,
                                  bool fatal, bool ignore_bom, bool stream) {
    const std::optional<text::Encoding> encoding = text::encoding_for_label(name);
    if (!encoding) return v8::Undefined(call.isolate());
    const std::string_view all(reinterpret_cast<const char*>(bytes.bytes.data()),
                               bytes.bytes.size());
    // Only a streaming call holds bytes back: if 2 of 10 are held, 8 are decoded. Otherwise a
    // sequence cut off at the end goes to the decoder and falls under the chosen error mode.
    const std::size_t held = stream ? text::unfinished_tail(all, *encoding) : 0;
    const std::optional<std::string> decoded = text::decode(
        all.substr(0, all.size() - held), *encoding,
        {.errors = fatal ? text::DecodeErrors::Fatal : text::DecodeErrors::Replace,
         .byte_order_mark = ignore_bom ? text::ByteOrderMark::Keep : text::ByteOrderMark::Strip});
    // An unknown encoding gives undefined as well, so the result alone does not tell the two
    // apart.
    if (!decoded) return v8::Undefined(call.isolate());
    v8::Local<v8::String> decoded_text;
    // The length is passed because the text may contain NUL characters.
    if (!v8::String::NewFromUtf8(call.isolate(), decoded->data(), v8::NewStringType::kNormal,
                                 static_cast<int>(decoded->size()))
             .ToLocal(&decoded_text)) {
        return v8::Undefined(call.isolate());
    }
    std::array<v8::Local<v8::Value>, 2> result = {
        decoded_text, v8::Number::New(call.isolate(), static_cast<double>(held))};
    return v8::Array::New(call.isolate(), result.data(), result.size());
}

} // namespace

// The script finds these functions by name, so a rename here needs one there.
std::vector<runtime::OpDecl> text_codec_natives() {
    return {ops::sync_op<encoding_name>("encodingName"), ops::sync_op<encode_utf8>("encodeUtf8"),
            ops::sync_op<encode_into>("encodeInto"), ops::sync_op<decode_bytes>("decode")};
}

} // namespace tarvex_jsrt::web
