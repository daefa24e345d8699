#pragma once

#include "error/error.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_platform::semver {

/// A version as written inside a range or requirement: later numbers may be left out or
/// written as a wildcard ("x", "X" or "*"). A pre-release or build part needs all three numbers.
struct PartialVersion {
    std::optional<std::uint64_t> major{};
    std::optional<std::uint64_t> minor{};
    std::optional<std::uint64_t> patch{};
    std::vector<std::string> pre_release{};
    std::vector<std::string> build{};
    /// Whether a wildcard was written, as opposed to numbers simply left out.
    bool has_wildcard = false;

    bool is_complete() const { return patch.has_value(); }
};

enum class VersionForm {
    /// All three numbers, no wildcard.
    Complete,
    /// Numbers may be left out from the end or written as wildcards.
    Partial,
};

/// Reads one version text in the given form. No white space is accepted; the error says what
/// is wrong and quotes the text.
[[nodiscard]] Result<PartialVersion> parse_partial_version(std::string_view text, VersionForm form);

} // namespace tarvex_platform::semver
