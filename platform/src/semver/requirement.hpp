#pragma once

#include "error/error.hpp"
#include "semver/version.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_platform::semver {

/// One comparator of a requirement as written; numbers left out or written as wildcards are
/// none.
struct RequirementComparator {
    enum class Op {
        /// "=": the given numbers (and pre-release) exactly.
        Exact,
        Greater,
        GreaterEqual,
        Less,
        LessEqual,
        /// "~": patch updates, or minor ones when only the major number is given.
        Tilde,
        /// "^" or no operator: updates that keep the first non-zero number.
        Caret,
        /// No operator with a wildcard ("1.*", "1.2.x"): the given numbers exactly.
        Wildcard,
    };
    Op op;
    std::uint64_t major = 0;
    std::optional<std::uint64_t> minor{};
    std::optional<std::uint64_t> patch{};
    std::vector<std::string> pre_release{};

    bool operator==(const RequirementComparator&) const = default;
};

/// A version requirement in the comma-separated form (">=1.2.0, <2.0.0"): every comparator must
/// hold. No comparators ("*") admits every release.
struct Requirement {
    std::vector<RequirementComparator> comparators;
};

/// Reads a comma-separated requirement. Operators "=", ">", ">=", "<", "<=", "~", "^"; a bare
/// version means "^"; numbers may be left out from the end or written as "*", "x" or "X"; a
/// lone "*" stands for any version and cannot be combined with other comparators. White
/// space may surround comparators and follow an operator. Build metadata is accepted and
/// ignored. An empty text is an error.
[[nodiscard]] Result<Requirement> parse_requirement(std::string_view text);

/// Whether `version` meets every comparator. A pre-release version is admitted only when some
/// comparator names a pre-release of the same major, minor and patch numbers.
[[nodiscard]] bool matches(const Requirement& requirement, const Version& version);

} // namespace tarvex_platform::semver
