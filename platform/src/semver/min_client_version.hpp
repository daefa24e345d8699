#pragma once

#include "semver/version.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tarvex_platform::semver {

/// A requirement text that is not a version, with the package that declared it.
struct UnusableRequirement {
    std::string text;
    std::string package_name;
};

/// A required version, with the package that declared it.
struct RequiredVersion {
    Version version;
    std::string package_name;
};

/// Collects the lowest program versions that one or more packages need. Lives for one check;
/// it only gains content.
struct MinClientVersionCheck {
    /// The first requirement text seen that is not a version.
    std::optional<UnusableRequirement> unusable_requirement;
    /// The highest version required so far; on a tie the package noted first stays.
    std::optional<RequiredVersion> highest_requirement;
};

/// Notes one package's requirement. An absent, empty or white-space-only text adds nothing;
/// otherwise the text, trimmed of white space at both ends, must be a strict version. Build
/// metadata takes no part in deciding which requirement is highest.
void note_min_client_version(MinClientVersionCheck& check, std::string_view package_name,
                             std::optional<std::string_view> requirement);

/// The message that stops the noted packages from loading on `program_version`, or none when
/// they may load. An unusable text wins over any comparison. Build metadata is ignored in the
/// comparison, so 1.0.0+build does not exceed 1.0.0.
[[nodiscard]] std::optional<std::string> validate_min_version(const MinClientVersionCheck& check,
                                                              const Version& program_version);

} // namespace tarvex_platform::semver
