#pragma once

#include "script_packages/package_lock.hpp"
#include "script_packages/package_manifest.hpp"
#include "windows/automations/package_index/requirement_index.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvex_ui::windows::automations::package_index {

/// One window's packages: the lock's entries, the local packages' folders, what each requires,
/// and the marks the session and the update check put on them. Every change goes through the
/// writers below; each moves `revision()` when it changed something and keeps the counts, so
/// what a frame works out from the packages tells a change by one number.
class PackageIndex {
public:
    using LockedPackage = tarvex_records::script_packages::LockedPackage;
    using LocalManifests = std::span<
        const std::pair<std::string, const tarvex_records::script_packages::PackageManifest*>>;

    [[nodiscard]] const std::vector<LockedPackage>& installed() const { return installed_; }
    [[nodiscard]] const std::vector<std::string>& local() const { return local_; }
    [[nodiscard]] const PackageRequirementIndex& requirements() const { return requirements_; }
    /// The packages whose newer version asks for more than their recorded consent.
    [[nodiscard]] const KeySet& consent_blocked() const { return consent_blocked_; }
    /// The enabled packages the session's last script build did not load, by specifier.
    [[nodiscard]] const KeySet& left_out() const { return left_out_; }
    /// Unique in the process: two copies of a window that changed apart never share one.
    [[nodiscard]] std::uint64_t revision() const { return revision_; }

    /// The installed and local packages, an installed copy of a local package (its reference
    /// under `nickname`, else "local") counted once.
    [[nodiscard]] std::size_t package_count(const std::optional<std::string>& nickname) const;

    /// The lock as the file now has it; the requirement records stay until refreshed.
    void replace_installed(std::vector<LockedPackage> lock);
    /// `entry` in place of the lock's entry of its specifier, or after the others.
    void put_installed(LockedPackage entry);
    /// `edit` applied to the lock's entry of `specifier`; false when the lock has none.
    template <typename Edit> bool edit_installed(std::string_view specifier, Edit&& edit) {
        LockedPackage* entry = find_installed(specifier);
        if (!entry) return false;
        LockedPackage edited = *entry;
        std::forward<Edit>(edit)(edited);
        if (edited != *entry) {
            const bool renamed = edited.specifier != entry->specifier;
            *entry = std::move(edited);
            if (renamed) recount();
            changed();
        }
        return true;
    }
    void replace_local(std::vector<std::string> names);

    /// `refresh_local_package_records` over this lock and `manifests`, by local folder.
    void refresh_records(LocalManifests manifests);
    /// `record_resolved_requirements` for a cloud package.
    void record_requirements(std::string_view specifier,
                             std::span<const PackageRequirement> dependencies);
    /// The package's switch as the index reads it; its lock entry keeps its own.
    void set_enabled_flag(std::string_view specifier, bool enabled);
    /// Each lock entry's key and switch in the index, before the lock is read again.
    void index_installed();
    /// An uninstall's removed packages leave the index; `kept_requirements` keeps its list, as
    /// a requirement of another it is still installed as.
    void forget_removed(std::span<const std::string> removed,
                        std::optional<std::string_view> kept_requirements);

    void hold_for_consent(std::string_view specifier, bool held);
    void replace_left_out(KeySet left_out);

private:
    LockedPackage* find_installed(std::string_view specifier);
    /// A new revision.
    void changed();
    /// The counts worked out again from the lock and the local packages.
    void recount();

    std::vector<LockedPackage> installed_;
    std::vector<std::string> local_;
    PackageRequirementIndex requirements_;
    KeySet consent_blocked_;
    KeySet left_out_;
    std::uint64_t revision_ = 0;
    /// By owner ("local" without an account): the lock entries that are the reference of a
    /// local package, which `package_count` counts as that package.
    std::map<std::string, std::size_t, std::less<>> local_copies_;
};

} // namespace tarvex_ui::windows::automations::package_index
