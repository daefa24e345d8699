/*
 * Picks the version of a package to load: the first candidate whose needs, summed over its
 * dependencies, fit both the user's consent and the running client. Candidates come from the
 * lock's pin, or else from the registry's list in descending order, with fallbacks when the
 * registry does not answer. For each one a walk over the resolved dependencies gathers permissions
 * and minimum client versions into one `Closure`, and the selection loop then judges that sum.
 * Registry answers are kept in a map that lives for one selection, and the first refusal text met
 * decides which error the caller gets.
 */
#include "json/codec.hpp"
#include "package_provider_state.hpp"
#include "script_packages/permission_rules.hpp"
#include "semver/min_client_version.hpp"

#include <algorithm>
#include <set>

namespace tarvex_engine::package_provider {
namespace {

namespace records = tarvex_records;
namespace json = tarvex_platform::json;
namespace semver = tarvex_platform::semver;

// Running totals of one walk. Problems are recorded here instead of ending the walk, so the caller
// can weigh them against what it knows of the candidate.
struct Closure {
    records::script_packages::PackagePermissions permissions;
    semver::MinClientVersionCheck client_version;
    /// Some package of the closure could not be resolved, so its needs are unknown.
    bool incomplete = false;
    /// The first permission entry of the closure that no sandbox could check.
    std::optional<std::string> invalid_entry;
    /// Why the registry's answer for a package of the closure was refused, if one was.
    std::optional<std::string> refused_answer;
};

// A registry answer the client refused to use (a version, hash, subpath or URL it cannot
// trust): what the refusal says, as the user should see it.
std::optional<std::string> answer_refusal(const tarvex_cloud::cloud_api::CloudError& error) {
    // Null for every other kind of error. Such a failure leaves a closure incomplete but supplies
    // no text for a `Blocked` result.
    const auto* refused = error.as<tarvex_cloud::cloud_api::CloudError::Serialization>();
    if (!refused) return std::nullopt;
    return refused->text;
}

// Registry answers of one selection: the candidates' closures share most of their packages.
using Answers =
    std::map<VersionKey,
             tarvex_cloud::cloud_api::CloudResult<records::script_packages::ResolvedPackageWire>>;

// `client` and `answers` are held by reference across suspensions, so both must outlive the
// awaited call; `start` is taken by value and lives in the coroutine frame.
boost::asio::awaitable<Closure>
closure_requirements(const tarvex_cloud::packages::PackageApiClient& client, Answers& answers,
                     VersionKey start) {
    Closure closure;
    std::vector<VersionKey> pending{std::move(start)};
    std::set<VersionKey> visited;
    while (!pending.empty()) {
        VersionKey key = std::move(pending.back());
        pending.pop_back();
        // Marking a key before it is resolved ends cycles and repeats: with A needing B and B
        // needing A, the second A is dropped here. Two versions of one package are different keys,
        // and both are counted.
        if (!visited.insert(key).second) continue;
        const auto& [owner, name, version] = key;
        auto known = answers.find(key);
        if (known == answers.end()) {
            std::optional<std::string> asked = version;
            auto answer = co_await tarvex_cloud::packages::packages_resolve_request(client, owner,
                                                                                    name, asked);
            // Failures are stored as well, so a package that could not be resolved for one
            // candidate is not requested again for the next.
            known = answers.emplace(key, std::move(answer)).first;
        }
        const auto& answer = known->second;
        if (!answer) {
            closure.incomplete = true;
            if (!closure.refused_answer) closure.refused_answer = answer_refusal(answer.error());
            // The walk goes on with the remaining keys, so the permissions of a known version are
            // still summed from everything that did resolve.
            continue;
        }
        auto text = json::to_text(answer->manifest, {.layout = json::Layout::Compact});
        // A failed conversion to text is carried over as the manifest's own error, leaving one
        // check for both failures.
        auto manifest =
            text ? records::script_packages::package_manifest_from_json(*text)
                 : tarvex_platform::Result<PackageManifest>(std::unexpected(text.error()));
        if (manifest) {
            if (!closure.invalid_entry) {
                closure.invalid_entry =
                    records::script_packages::permission_entries_error(manifest->permissions);
            }
            records::script_packages::permissions_union(closure.permissions, manifest->permissions);
            semver::note_min_client_version(closure.client_version, name,
                                            manifest->min_tarvex_version);
        }
        for (const records::script_packages::ResolvedDependency& dependency :
             answer->dependencies) {
            if (dependency.owner_nickname.empty()) continue;
            // The exact version the registry resolved is queued, not a range, so the walk needs no
            // version solving of its own.
            pending.emplace_back(dependency.owner_nickname, dependency.name,
                                 dependency.resolved_version);
        }
    }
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
        // The read ends with this block, ahead of the first `co_await`; `pinned` and
        // `last_resolved` are copies that outlive it.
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
        // A pin is the only candidate: if it fails a check below, no other version is tried.
        candidates.push_back(*pinned);
    } else {
        // Left empty, so the request names no version.
        std::optional<std::string> latest;
        auto answer = co_await tarvex_cloud::packages::packages_resolve_request(
            setup_.api_client, owner, name, latest);
        if (!answer) {
            first_refusal = answer_refusal(answer.error());
            // Without an answer the version last resolved is the only one left to try. If there is
            // none either, the empty list is reported below, with the refusal text when there is
            // one.
            if (last_resolved) candidates.push_back(*last_resolved);
        } else {
            auto listed = co_await tarvex_cloud::packages::packages_list_versions(
                setup_.api_client, answer->package_id);
            if (!listed) {
                candidates.push_back(answer->version);
            } else {
                std::vector<semver::Version> versions;
                for (const records::script_packages::VersionListItem& item : *listed) {
                    // Only listed versions are filtered this way; a pin or the fallback versions
                    // do not pass through here.
                    if (item.yanked || item.deleted) continue;
                    if (auto version = semver::parse(item.version)) versions.push_back(*version);
                }
                // Descending order makes the first acceptable candidate the highest one.
                // Precedence is numeric, not textual: 1.2.0, 1.10.0 and 1.9.3 are tried as 1.10.0,
                // 1.9.3, 1.2.0.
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

    Answers answers;
    for (const std::string& candidate : candidates) {
        // Named, not a temporary: g++ 12 may destroy temporaries of a co_await operand twice.
        VersionKey start{owner, name, candidate};
        Closure closure =
            co_await closure_requirements(setup_.api_client, answers, std::move(start));
        // A closure the registry could not fully answer is trusted only for a version the user
        // already runs (or pinned); anything newer must show all it asks for.
        const bool known = candidate == pinned || candidate == last_resolved;
        // Say 1.4.0 was last resolved and 1.5.0 is listed, and both depend on a package that
        // cannot be resolved: 1.5.0 is skipped, while 1.4.0 goes on to the checks below. An empty
        // optional equals no candidate, so without a lock entry no version counts as known.
        if (closure.incomplete && !known) {
            if (!first_refusal) first_refusal = std::move(closure.refused_answer);
            continue;
        }
        if (closure.invalid_entry) {
            if (!first_refusal) first_refusal = std::move(closure.invalid_entry);
            continue;
        }
        // Exceeding the consent records no refusal, so an older version that asks for less can
        // still be chosen.
        if (!records::script_packages::permissions_covered_by(closure.permissions, consent))
            continue;
        auto refusal = semver::validate_min_version(closure.client_version, setup_.program_version);
        if (!refusal) co_return candidate;
        if (!first_refusal) first_refusal = std::move(*refusal);
    }
    // A recorded refusal outranks missing consent. If 2.0.0 asks for too much and 1.9.0 needs a
    // newer client, the result is `Blocked` with the text for 1.9.0; `NeedsMorePermissions` is
    // left for when no refusal text was recorded.
    if (first_refusal) co_return std::unexpected(Error{Error::Blocked{*first_refusal}});
    co_return std::unexpected(Error{Error::NeedsMorePermissions{}});
}

} // namespace tarvex_engine::package_provider
