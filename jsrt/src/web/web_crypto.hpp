#pragma once

#include "runtime/extension.hpp"

#include <vector>

namespace tarvex_jsrt::web {

/// The host side of `crypto` and `performance` (web/crypto.js): `randomFill(view)` from the
/// system's cryptographic generator, `randomUUID()` (version 4), `digest(name, bytes)` (an
/// ArrayBuffer; SHA-1, SHA-256, SHA-384 or SHA-512) and `now()` (milliseconds of a monotonic
/// clock, with sub-millisecond precision).
[[nodiscard]] std::vector<runtime::OpDecl> crypto_natives();

} // namespace tarvex_jsrt::web
