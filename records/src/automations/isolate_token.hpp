#pragma once

#include "compiler/warnings.hpp"
#include "terminal_text/shared_text.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tarvex_records::automations {

TARVEX_BOGUS_UNINITIALIZED_BEGIN
/// Which script isolate of a session: the main one, running the user's scripts, or the
/// isolate of one package at one version.
struct IsolateId {
    struct Main {
        bool operator==(const Main&) const = default;
    };
    struct Package {
        tarvex_records::terminal_text::SharedText owner;
        tarvex_records::terminal_text::SharedText name;
        tarvex_records::terminal_text::SharedText version;
        bool operator==(const Package&) const = default;
    };

    using Variant = std::variant<Main, Package>;
    Variant value = Main{};

    bool operator==(const IsolateId&) const = default;
};
TARVEX_BOGUS_UNINITIALIZED_END

/// "Main", or `Package { owner: "o", name: "n", version: "v" }` with each text quoted as a
/// source-code string literal; for log lines.
[[nodiscard]] std::string isolate_id_display(const IsolateId& isolate);

/// "owner/name" of a package's isolate, as its refusals name it; "main" for the main isolate.
[[nodiscard]] std::string isolate_package_label(const IsolateId& isolate);

/// What a callback link or widget event carries back to the isolate that made it.
struct IsolateToken {
    /// The number the session's script engine gave the isolate when it created it. Numbers
    /// start at 1, so a token from a stale or broken text never names a live isolate.
    std::uint64_t instance = 0;
    IsolateId isolate;

    bool operator==(const IsolateToken&) const = default;
};

/// The token's text: the instance number in decimal, then fields each after a U+001F
/// separator: "main", or "pkg", owner, name and version.
[[nodiscard]] std::string isolate_token_text(const IsolateToken& token);

/// Reads a token's text. The number is the text before the first separator: optional "+" and
/// decimal digits below 2^64. The rest is "pkg", owner, name, version (more pieces ignored) for
/// a package isolate; anything else is the main isolate. A text whose number is missing,
/// malformed, out of range or 0 gives nothing: no isolate was ever given that number.
[[nodiscard]] std::optional<IsolateToken> parse_isolate_token(std::string_view text);

} // namespace tarvex_records::automations
