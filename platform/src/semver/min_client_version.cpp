#include "semver/min_client_version.hpp"

#include "text/utf8.hpp"

#include <fmt/format.h>

namespace tarvex_platform::semver {

void note_min_client_version(MinClientVersionCheck& check, std::string_view package_name,
                             std::optional<std::string_view> requirement) {
    if (!requirement) return;
    const std::string_view text = tarvex_platform::text::trim_white_space(*requirement);
    if (text.empty()) return;
    auto version = parse(text);
    if (!version) {
        if (!check.unusable_requirement) {
            check.unusable_requirement =
                UnusableRequirement{std::string(text), std::string(package_name)};
        }
        return;
    }
    if (check.highest_requirement &&
        compare_precedence(*version, check.highest_requirement->version) <= 0) {
        return;
    }
    check.highest_requirement = RequiredVersion{std::move(*version), std::string(package_name)};
}

std::optional<std::string> validate_min_version(const MinClientVersionCheck& check,
                                                const Version& program_version) {
    if (check.unusable_requirement) {
        return fmt::format("{} declares an unusable min_tarvex_version (\"{}\" is not a semver "
                           "version); the package needs a corrected release",
                           check.unusable_requirement->package_name,
                           check.unusable_requirement->text);
    }
    if (!check.highest_requirement) return std::nullopt;
    const RequiredVersion& required = *check.highest_requirement;
    if (compare_precedence(required.version, program_version) <= 0) return std::nullopt;
    return fmt::format("{} requires tarvex {} or newer \u2014 this tarvex is {}; update tarvex "
                       "to use it",
                       required.package_name, to_string(required.version),
                       to_string(program_version));
}

} // namespace tarvex_platform::semver
