#pragma once

#include "script_packages/package_lock.hpp"
#include "script_packages/package_manifest.hpp"

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// Which installed packages are still needed: enabled by the user, local, or required by a
// needed package. A cloud package is keyed by its lock specifier, a local one by "local:" and
// its folder name.

namespace tarvex_ui::windows::automations::package_index {

inline constexpr std::string_view kLocalKeyPrefix = "local:";
/// What a package reference starts with: "tarvex://owner/name".
inline constexpr std::string_view kReferenceScheme = "tarvex://";

/// "local:" and the folder name.
[[nodiscard]] std::string local_package_key(std::string_view folder);

struct PackageRequirement {
    std::string key;
    /// The range asked for; empty for a local package's manifest.
    std::string range;
    bool operator==(const PackageRequirement&) const = default;
};

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
        return std::hash<std::string_view>{}(text);
    }
};
using KeySet = std::unordered_set<std::string, StringHash, std::equal_to<>>;
template <typename Value>
using KeyMap = std::unordered_map<std::string, Value, StringHash, std::equal_to<>>;

/// One window's index. Requirement lists and enabled flags outlive a package's leaving the lock
/// until a later write replaces them.
struct PackageRequirementIndex {
    KeyMap<std::vector<PackageRequirement>> requirements;
    KeySet locked_keys;
    KeySet local_keys;
    KeyMap<bool> enabled_flags;
    bool operator==(const PackageRequirementIndex&) const = default;
};

/// Refills the locked and local keys from the lock entries and the local packages' folders,
/// writes each entry's enabled flag, and replaces each local package's requirements with its
/// manifest's `dependencies` (a manifest that did not load keeps the earlier list).
void refresh_local_package_records(
    PackageRequirementIndex& index,
    std::span<const tarvex_records::script_packages::LockedPackage> lock,
    std::span<const std::pair<std::string, const tarvex_records::script_packages::PackageManifest*>>
        local_packages);

/// Replaces a cloud package's requirements with its resolved dependencies, in their order.
void record_resolved_requirements(PackageRequirementIndex& index, std::string_view specifier,
                                  std::span<const PackageRequirement> dependencies);

/// The packages whose requirements name `key`, each once, ascending.
[[nodiscard]] std::vector<std::string> package_dependents(const PackageRequirementIndex& index,
                                                          std::string_view key);

/// Local, enabled, or a dependent of one that is needed; `visited` counts each package once, so
/// requirement cycles end. Callers pass an empty set.
[[nodiscard]] bool package_is_needed(const PackageRequirementIndex& index, std::string_view key,
                                     std::set<std::string, std::less<>>& visited);
[[nodiscard]] bool package_is_needed(const PackageRequirementIndex& index, std::string_view key);

[[nodiscard]] bool packages_both_needed(const PackageRequirementIndex& index, std::string_view a,
                                        std::string_view b);

/// Neither in the lock nor local, and something requires it.
[[nodiscard]] bool package_is_requirement_only(const PackageRequirementIndex& index,
                                               std::string_view key);

/// Not requirement-only, and no package that requires it is needed.
[[nodiscard]] bool package_has_no_needed_dependents(const PackageRequirementIndex& index,
                                                    std::string_view key);

/// The needed packages that require `key`, ascending.
[[nodiscard]] std::vector<std::string>
package_needed_dependents(const PackageRequirementIndex& index, std::string_view key);

/// The installed and local packages that are needed, and each needed package they require.
[[nodiscard]] KeySet needed_packages(const PackageRequirementIndex& index);

/// Every key `package_is_needed` holds for, worked out in one pass: each local or enabled
/// package and all it requires, followed through requirements of requirements.
[[nodiscard]] KeySet needed_keys(const PackageRequirementIndex& index);

/// "tarvex://{owner}/{name}" of a local package: the signed-in nickname, else "local".
[[nodiscard]] std::string package_ref_url(const std::optional<std::string>& nickname,
                                          std::string_view name);

/// Full references by their ASCII-lower-cased short name, in the order they were added.
using SameNameGroups = std::map<std::string, std::vector<std::string>, std::less<>>;

/// The others of `reference`'s group under `short_name`, in stored order.
[[nodiscard]] std::vector<std::string> same_name_packages(const SameNameGroups& groups,
                                                          std::string_view reference,
                                                          std::string_view short_name);

/// Whether the lock holds "tarvex://owner/name", compared exactly.
[[nodiscard]] bool
is_package_installed(std::span<const tarvex_records::script_packages::LockedPackage> lock,
                     std::string_view owner, std::string_view name);

/// Owner and name of "tarvex://owner/name", split at the last "/" (further slashes stay in
/// the owner); none for any other text or an empty part.
[[nodiscard]] std::optional<std::pair<std::string, std::string>>
parse_package_ref(std::string_view text);

/// What follows the last '/', the whole text without one.
[[nodiscard]] std::string_view last_path_segment(std::string_view text);

} // namespace tarvex_ui::windows::automations::package_index
