#include "windows/automations/package_index/package_index.hpp"

#include <algorithm>
#include <atomic>

namespace tarvex_ui::windows::automations::package_index {
namespace {

// Process-wide, so the memo two copies of a window share never takes one for the other.
std::uint64_t next_revision() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

std::size_t PackageIndex::package_count(const std::optional<std::string>& nickname) const {
    const auto copies = local_copies_.find(nickname ? std::string_view(*nickname) : "local");
    const std::size_t counted_as_local = copies == local_copies_.end() ? 0 : copies->second;
    return local_.size() + installed_.size() - counted_as_local;
}

void PackageIndex::replace_installed(std::vector<LockedPackage> lock) {
    if (lock == installed_) return;
    installed_ = std::move(lock);
    recount();
    changed();
}

void PackageIndex::put_installed(LockedPackage entry) {
    if (LockedPackage* held = find_installed(entry.specifier)) {
        if (*held == entry) return;
        *held = std::move(entry);
    } else {
        installed_.push_back(std::move(entry));
    }
    recount();
    changed();
}

void PackageIndex::replace_local(std::vector<std::string> names) {
    if (names == local_) return;
    local_ = std::move(names);
    recount();
    changed();
}

void PackageIndex::refresh_records(LocalManifests manifests) {
    PackageRequirementIndex refreshed = requirements_;
    refresh_local_package_records(refreshed, installed_, manifests);
    if (refreshed == requirements_) return;
    requirements_ = std::move(refreshed);
    changed();
}

void PackageIndex::record_requirements(std::string_view specifier,
                                       std::span<const PackageRequirement> dependencies) {
    const auto held = requirements_.requirements.find(specifier);
    if (held != requirements_.requirements.end() &&
        std::ranges::equal(held->second, dependencies)) {
        return;
    }
    record_resolved_requirements(requirements_, specifier, dependencies);
    changed();
}

void PackageIndex::set_enabled_flag(std::string_view specifier, bool enabled) {
    const auto flag = requirements_.enabled_flags.find(specifier);
    if (flag != requirements_.enabled_flags.end() && flag->second == enabled) return;
    requirements_.enabled_flags.insert_or_assign(std::string(specifier), enabled);
    changed();
}

void PackageIndex::index_installed() {
    bool any = false;
    for (const LockedPackage& entry : installed_) {
        any = requirements_.locked_keys.insert(entry.specifier).second || any;
        const auto [flag, added] =
            requirements_.enabled_flags.try_emplace(entry.specifier, entry.enabled);
        if (!added && flag->second != entry.enabled) {
            flag->second = entry.enabled;
            any = true;
        }
        any = added || any;
    }
    if (any) changed();
}

void PackageIndex::forget_removed(std::span<const std::string> removed,
                                  std::optional<std::string_view> kept_requirements) {
    bool any = false;
    for (const std::string& specifier : removed) {
        any = requirements_.enabled_flags.erase(specifier) > 0 || any;
        any = requirements_.locked_keys.erase(specifier) > 0 || any;
        if (kept_requirements == specifier) continue;
        any = requirements_.requirements.erase(specifier) > 0 || any;
    }
    if (any) changed();
}

void PackageIndex::hold_for_consent(std::string_view specifier, bool held) {
    if (held == consent_blocked_.contains(specifier)) return;
    if (held) {
        consent_blocked_.emplace(specifier);
    } else {
        consent_blocked_.erase(consent_blocked_.find(specifier));
    }
    changed();
}

void PackageIndex::replace_left_out(KeySet left_out) {
    if (left_out == left_out_) return;
    left_out_ = std::move(left_out);
    changed();
}

PackageIndex::LockedPackage* PackageIndex::find_installed(std::string_view specifier) {
    const auto found = std::ranges::find(installed_, specifier, &LockedPackage::specifier);
    return found == installed_.end() ? nullptr : &*found;
}

void PackageIndex::changed() { revision_ = next_revision(); }

void PackageIndex::recount() {
    // A local package's reference is "tarvex://{owner}/{folder}": counted here by owner, so the
    // count under any nickname is one lookup.
    KeySet folders(local_.begin(), local_.end());
    local_copies_.clear();
    for (const LockedPackage& entry : installed_) {
        std::string_view specifier = entry.specifier;
        if (!specifier.starts_with(kReferenceScheme)) continue;
        specifier.remove_prefix(kReferenceScheme.size());
        const auto slash = specifier.rfind('/');
        if (slash == std::string_view::npos || !folders.contains(specifier.substr(slash + 1))) {
            continue;
        }
        const std::string_view owner = specifier.substr(0, slash);
        const auto counted = local_copies_.find(owner);
        if (counted == local_copies_.end()) {
            local_copies_.emplace(std::string(owner), 1);
        } else {
            ++counted->second;
        }
    }
}

} // namespace tarvex_ui::windows::automations::package_index
