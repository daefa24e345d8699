#pragma once

#include "runtime/extension.hpp"

#include <vector>

namespace tarvex_jsrt::web {

/// The host side of `TextEncoder` and `TextDecoder` (web/encoding.js): `encodingName(label)`
/// (undefined for an unknown label), `encodeUtf8(text)` (a Uint8Array), `encodeInto(text,
/// bytes)` ([UTF-16 units read, bytes written]) and `decode(bytes, encoding, fatal,
/// ignoreBOM, stream)` ([text, bytes held back for the next call], undefined when `fatal` and
/// the bytes do not decode).
[[nodiscard]] std::vector<runtime::OpDecl> text_codec_natives();

} // namespace tarvex_jsrt::web
