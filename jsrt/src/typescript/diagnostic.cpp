#include "typescript/diagnostic.hpp"

#include <fmt/format.h>

namespace tarvex_jsrt::typescript {

std::string format_diagnostic(const Diagnostic& diagnostic) {
    if (diagnostic.line == 0) {
        return fmt::format("{} - error TS{}: {}", diagnostic.file, diagnostic.code,
                           diagnostic.message);
    }
    return fmt::format("{}:{}:{} - error TS{}: {}", diagnostic.file, diagnostic.line,
                       diagnostic.column, diagnostic.code, diagnostic.message);
}

std::string format_diagnostics(std::span<const Diagnostic> diagnostics) {
    std::string text;
    for (const Diagnostic& diagnostic : diagnostics) {
        if (!text.empty()) text += '\n';
        text += format_diagnostic(diagnostic);
    }
    return text;
}

} // namespace tarvex_jsrt::typescript
