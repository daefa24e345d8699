#pragma once

#include "error/error.hpp"

#include <string>

namespace tarvex_jsrt::inspector {

/// A fresh, unguessable id for an inspector target: 128 bits from OpenSSL's generator, written
/// in the hyphenated lower-case UUID form. Every bit is random (no version nibble), as the id
/// is the only secret between the debugger and the script. Fails when the generator cannot be
/// seeded.
[[nodiscard]] tarvex_platform::Result<std::string> make_session_id();

} // namespace tarvex_jsrt::inspector
