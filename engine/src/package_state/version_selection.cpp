#include "package_provider_state.hpp"
#include "packages/client/registry_calls.hpp"
#include "script_packages/permission_rules.hpp"
#include "semver/min_client_version.hpp"

#include <algorithm>
#include <set>

namespace tarvex_engine::package_state {
namespace {

namespace records = tarvex_records;
namespace semver = tarvex_platform::semver;

struct Closure {
    records::script_packages::PackagePermissions permissions;
    semver::MinClientVersionCheck client_version;
    /// Some package of the closure could not be resolved, so its needs are unknown.
    bool incomplete = false;
    /// A permission entry of the closure that no sandbox could check.
    std::optional<std::string> invalid_entry;
    /// Why the registry's answer for a package of the closure was refused, if one was.
    std::optional<std::string> refused_answer;
};

// A registry answer the client refused to use (a version, hash, subpath or URL it cannot
// trust): what the refusal says, as the user should see it.
std::optional<std::string> answer_refusal(const tarvex_cloud::cloud_api::CloudError& error) {
    const auto* refused = error.as<tarvex_cloud::cloud_api::CloudError::Serialization>();
    if (!refused) return std::nullopt;
    return refused->text;
}

boost::asio::awaitable<Closure> closure_requirements(PackageProviderState& state,
                                                     VersionKey start) {
    Closure closure;
    std::vector<std::pair<VersionKey, ResolveAs>> pending{{std::move(start), ResolveAs::User}};
    std::set<VersionKey> visited;
    while (!pending.empty()) {
        auto [key, as] = std::move(pending.back());
        pending.pop_back();
        if (!visited.insert(key).second) continue;
        auto [owner, name, version] = key;
        std::optional<std::string> asked = std::move(version);
        auto answer =
            co_await state.resolve_once(std::move(owner), std::move(name), std::move(asked), as);
        if (!answer) {
            closure.incomplete = true;
            if (!closure.refused_answer) closure.refused_answer = answer_refusal(answer.error());
            continue;
        }
        records::script_packages::fold_resolved_package(*answer, closure.permissions,
                                                        closure.client_version);
        // A package's own imports are fetched as nobody, so their answers are asked as such.
        for (const records::script_packages::ResolvedDependency& dependency :
             answer->dependencies) {
            if (dependency.owner_nickname.empty()) continue;
            pending.push_back(
                {{dependency.owner_nickname, dependency.name, dependency.resolved_version},
                 ResolveAs::Nobody});
        }
    }
    // The union holds every package's entries, so a bad entry of any is found in it.
    closure.invalid_entry = records::script_packages::permission_entries_error(closure.permissions);
    co_return closure;
}

} // namespace

boost::asio::awaitable<std::expected<std::string, VersionSelectionError>>
PackageProviderState::select_package_version(std::string specifier,
                                             records::script_packages::PackagePermissions consent) {
    using Error = VersionSelectionError;
    auto parsed = tarvex_script::module_loader::parse_package_specifier(specifier);
    const auto* ref = std::get_if<tarvex_script::module_loader::PackageSpecifier>(&parsed);
    if (ref == nullptr) co_return std::unexpected(Error{Error::NoVersionFound{}});
    const std::string owner = ref->owner;
    const std::string name = ref->name;

    std::optional<std::string> pinned;
    std::optional<std::string> last_resolved;
    {
        const auto lock = setup_.package_lock->read();
        auto entry = std::ranges::find(*lock, specifier, &LockedPackage::specifier);
        if (entry != lock->end()) {
            if (const auto* pin =
                    std::get_if<records::script_packages::PinnedVersion>(&entry->mode))
                pinned = pin->version;
            last_resolved = entry->last_resolved_version;
        }
    }

    std::vector<std::string> candidates;
    std::optional<std::string> first_refusal;
    if (pinned) {
        candidates.push_back(*pinned);
    } else {
        std::optional<std::string> latest;
        auto answer = co_await resolve_once(owner, name, std::move(latest), ResolveAs::User);
        if (!answer) {
            first_refusal = answer_refusal(answer.error());
            if (last_resolved) candidates.push_back(*last_resolved);
        } else {
            std::string package_id = tarvex_platform::uuid::format_uuid(answer->package_id);
            auto listed = co_await tarvex_cloud::packages::client::packages_list_versions_request(
                setup_.api_client, std::move(package_id));
            if (!listed) {
                candidates.push_back(answer->version);
            } else {
                std::vector<semver::Version> versions;
                for (const records::script_packages::VersionListItem& item : *listed) {
                    if (item.yanked || item.deleted) continue;
                    if (auto version = semver::parse(item.version)) versions.push_back(*version);
                }
                std::ranges::stable_sort(versions, std::greater<>{});
                for (const auto& version : versions)
                    candidates.push_back(semver::to_string(version));
            }
        }
    }
    if (candidates.empty()) {
        if (first_refusal) co_return std::unexpected(Error{Error::Blocked{*first_refusal}});
        co_return std::unexpected(Error{Error::NoVersionFound{}});
    }

    for (const std::string& candidate : candidates) {
        // Named, not a temporary: g++ 12 may destroy temporaries of a co_await operand twice.
        VersionKey start{owner, name, candidate};
        Closure closure = co_await closure_requirements(*this, std::move(start));
        // A closure the registry could not fully answer is trusted only for a version the user
        // already runs (or pinned); anything newer must show all it asks for.
        const bool known = candidate == pinned || candidate == last_resolved;
        if (closure.incomplete && !known) {
            if (!first_refusal) first_refusal = std::move(closure.refused_answer);
            continue;
        }
        if (closure.invalid_entry) {
            if (!first_refusal) first_refusal = std::move(closure.invalid_entry);
            continue;
        }
        if (!records::script_packages::permissions_covered_by(closure.permissions, consent))
            continue;
        auto refusal = semver::validate_min_version(closure.client_version, setup_.program_version);
        if (!refusal) co_return candidate;
        if (!first_refusal) first_refusal = std::move(*refusal);
    }
    if (first_refusal) co_return std::unexpected(Error{Error::Blocked{*first_refusal}});
    co_return std::unexpected(Error{Error::NeedsMorePermissions{}});
}

} // namespace tarvex_engine::package_state
