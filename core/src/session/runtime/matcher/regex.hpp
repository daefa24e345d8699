#pragma once

#include "error/error.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_core::session::runtime::matcher {

using tarvex_platform::Error;
using tarvex_platform::Result;

/// One capture group of a match: the text it took (empty when the group took no part in the
/// match) and its name when the expression names it.
struct CaptureGroup {
    std::string text;
    std::optional<std::string> name;

    bool operator==(const CaptureGroup&) const = default;
};

/// A compiled regular expression with the engine's default options: UTF-8, Unicode classes
/// (`\w \d \s \b`), case-sensitive, not multi-line, `.` not matching a line feed, and `$`
/// matching only at the very end of the text. Named groups may be written `(?<name>…)` or
/// `(?P<name>…)`.
///
/// A cheap handle: copies share the immutable compiled code, which may be used from several
/// threads at once. Every match runs under match, depth and heap limits; a match that hits
/// one counts as no match and is logged once per expression, so no text can stall a caller.
/// Texts need not be valid UTF-8: invalid sequences match nothing.
class Regex {
public:
    /// Compiles `pattern`; the error tells what is wrong and at which byte offset.
    [[nodiscard]] static Result<Regex> compile(std::string_view pattern);

    /// The pattern text it was compiled from.
    [[nodiscard]] const std::string& source() const;
    /// Number of capture groups, group 0 (the whole match) not counted.
    [[nodiscard]] std::size_t capture_count() const;

    /// Whether the expression matches anywhere in `text`.
    [[nodiscard]] bool is_match(std::string_view text) const;
    /// The leftmost match's groups, group 0 first, or nothing when there is no match.
    [[nodiscard]] std::optional<std::vector<CaptureGroup>> captures(std::string_view text) const;

private:
    struct Compiled;
    explicit Regex(std::shared_ptr<const Compiled> compiled);

    std::shared_ptr<const Compiled> compiled_;
};

} // namespace tarvex_core::session::runtime::matcher
