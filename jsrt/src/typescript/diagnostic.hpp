#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tarvex_jsrt::typescript {

/// One error the compiler found in a module's text.
struct Diagnostic {
    std::string file;
    /// One-based; 0 when the error has no place in the text (a compiler option, say).
    std::uint32_t line = 0;
    /// One-based, in UTF-16 units as editors and stack traces count; 0 without a place.
    std::uint32_t column = 0;
    /// Byte offset into the text (after a leading byte-order mark) and length in bytes.
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    /// The compiler's error number, shown as "TS<code>".
    std::uint32_t code = 0;
    std::string message;
};

/// "<file>:<line>:<column> - error TS<code>: <message>", without the place when there is none.
[[nodiscard]] std::string format_diagnostic(const Diagnostic& diagnostic);

/// Each diagnostic formatted, one per line.
[[nodiscard]] std::string format_diagnostics(std::span<const Diagnostic> diagnostics);

} // namespace tarvex_jsrt::typescript
