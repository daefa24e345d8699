/*
 * Works out what an install would bring along, reading the registry and writing nothing to disk.
 * plan_install resolves the package, folds the permissions and minimum versions of its registry
 * dependencies, then walks its requires list. The walk first gathers the ranges set by the
 * packages in the lock, then picks one version for each required package, stopping at the first
 * conflict or refusal. Registry answers for packages and version lists go through one PlanLookups,
 * which remembers them, so the prefetch, the lock pass and the walk share results. Failed look-ups
 * inside the walk do not fail the plan; those that leave an installed package or a dependency
 * uncounted add a note.
 */
#include "packages/client/install_plan.hpp"

#include "packages/client/registry_calls.hpp"
#include "packages/client/uninstall_impact.hpp"
#include "script_packages/dependency_spec.hpp"
#include "script_packages/permission_rules.hpp"
#include "semver/requirement.hpp"
#include "text/utf8.hpp"
#include "variant/overloaded.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <variant>

namespace tarvex_cloud::packages::client {
namespace {

namespace semver = tarvex_platform::semver;
using script_packages::DependencySpec;
using script_packages::LockedPackage;
using script_packages::PackageManifest;
using script_packages::ResolvedPackageWire;

// Packages under this owner are planned from LocalManifests: the lock pass, the prefetch and
// choose_version each test for it before turning to the registry.
constexpr std::string_view kOwnerOfLocal = "local";

using PackageKey = std::pair<std::string, std::string>;

// One asker of a package: label is the short name shown in conflict texts, range the text it
// wrote, if it wrote one. Entries keep the order they were added in, which conflict_text relies
// on.
struct Requirer {
    std::string label;
    std::optional<std::string> range;
};
using Requirers = std::map<PackageKey, std::vector<Requirer>>;

// Builds the form used as the lock's specifier, so entry_for can compare by plain string equality;
// a change in format here would make installed packages look absent.
std::string reference(std::string_view owner, std::string_view name) {
    return fmt::format("tarvex://{}/{}", owner, name);
}

// An installed package's name in notes: its specifier after the last "/".
std::string installed_label(std::string_view specifier) {
    const auto slash = specifier.rfind('/');
    return std::string(slash == std::string_view::npos ? specifier : specifier.substr(slash + 1));
}

// Keeps the first copy of a note and drops repeats, since several steps can meet the same
// remembered failure. The linear search preserves the order in which notes arose.
void add_note(std::vector<std::string>& notes, std::string note) {
    if (std::ranges::find(notes, note) == notes.end()) notes.push_back(std::move(note));
}

// A look-up that failed leaves a hole in the plan; the consent says where.
std::string unanswered_installed(std::string_view name) {
    return fmt::format("{} is installed but could not be looked up in the registry, so what it "
                       "requires is not counted in this plan",
                       name);
}

std::string unanswered_dependency(std::string_view name, std::string_view version) {
    return fmt::format("{} v{} could not be looked up in the registry, so what it asks for is "
                       "not listed here",
                       name, version);
}

// A range of white space alone counts as not given, so it neither restricts versions nor appears
// in a conflict text.
bool range_given(const std::optional<std::string>& range) {
    return range && !tarvex_platform::text::trim_white_space(*range).empty();
}

// A requirer without a range takes any version; one whose range does not parse, none.
bool accepts(const std::optional<std::string>& range, const semver::Version& version) {
    if (!range_given(range)) return true;
    auto requirement = semver::parse_requirement(*range);
    return requirement && semver::matches(*requirement, version);
}

// An empty list accepts every version, as all_of does on an empty range.
bool all_accept(const std::vector<Requirer>& requirers, const semver::Version& version) {
    return std::ranges::all_of(requirers,
                               [&](const Requirer& r) { return accepts(r.range, version); });
}

// Names the first and the last requirer that give a range, leaving out those between. With name
// "json", "app" asking 1.x and "tool" asking 2.x it reads "app needs json 1.x but tool needs json
// 2.x". Since the walk appends the newest requirer last, the one that broke the plan is the one
// named second.
std::string conflict_text(std::string_view name, const std::vector<Requirer>& requirers) {
    std::vector<const Requirer*> constraining;
    for (const Requirer& requirer : requirers) {
        // Requirers without a range cannot cause a conflict; leaving them out also guarantees that
        // the ranges dereferenced below hold a value.
        if (range_given(requirer.range)) constraining.push_back(&requirer);
    }
    if (constraining.size() >= 2) {
        const Requirer& first = *constraining.front();
        const Requirer& last = *constraining.back();
        return fmt::format("{} needs {} {} but {} needs {} {}", first.label, name, *first.range,
                           last.label, name, *last.range);
    }
    if (constraining.size() == 1) {
        return fmt::format("no published version of {} satisfies {} (required by {})", name,
                           *constraining[0]->range, constraining[0]->label);
    }
    // Reached when nobody gives a range, for instance when every listed version is yanked, deleted
    // or has a version text that does not parse.
    return fmt::format("no published version of {} satisfies every requirer", name);
}

// A manifest value that cannot be read becomes nullopt. Callers then treat the package as one that
// asks for nothing: no permissions, parameters or requires are taken from it.
std::optional<PackageManifest> manifest_of(const ResolvedPackageWire& package) {
    auto manifest = script_packages::package_manifest_from_value(package.manifest);
    if (!manifest) return std::nullopt;
    return std::move(*manifest);
}

std::vector<DependencySpec> requires_of(const std::optional<PackageManifest>& manifest) {
    if (!manifest) return {};
    return script_packages::parse_dependency_list(manifest->requires_packages);
}

// Adds one member to the closure. Permissions and minimum versions accumulate over all members,
// while permission_problem keeps the first one found, so the order of folding decides which
// refusal the user reads.
void fold_manifest(DependencyClosure& closure, std::string_view name,
                   const PackageManifest& manifest) {
    script_packages::permissions_union(closure.permissions, manifest.permissions);
    semver::note_min_client_version(closure.min_version, name, manifest.min_tarvex_version);
    if (!closure.permission_problem) {
        closure.permission_problem =
            script_packages::permission_entries_error(manifest.permissions);
    }
}

// The outcome of choosing one required package's version.
struct Skip {};
// A successful choice, with the requires of that version still to be walked. They stay apart from
// PlannedPackage because they steer the walk and are not part of the preview.
struct Picked {
    PlannedPackage planned;
    std::vector<DependencySpec> requires_next;
};
using Choice = std::variant<Skip, VersionConflict, MinClientVersion, PermissionRefused, Picked>;

// The pointer refers into the given lock, so it holds only while that vector lives unchanged;
// plan_required_packages keeps the lock in its own frame for the whole walk. Returns null when the
// package is not installed.
const LockedPackage* entry_for(const std::vector<LockedPackage>& lock, std::string_view specifier) {
    const auto found = std::ranges::find(lock, specifier, &LockedPackage::specifier);
    return found == lock.end() ? nullptr : &*found;
}

// nullopt for a mode other than a pin makes the look-up ask without a version, the same key that
// the prefetch builds for that entry.
std::optional<std::string> pinned_version(const LockedPackage& entry) {
    if (const auto* pinned = std::get_if<script_packages::PinnedVersion>(&entry.mode)) {
        return pinned->version;
    }
    return std::nullopt;
}

// Turns a resolved package into a Picked, or into the reason it blocks the plan. The package is
// taken by value because the closure walk holds a reference to it across suspensions. The minimum
// version is checked before permissions, the same order as in plan_install, so a package with both
// problems reports the version one.
boost::asio::awaitable<Choice> planned_from(PlanLookups& lookups, ResolvedPackageWire package,
                                            bool already_installed, bool upgrade,
                                            const semver::Version& program,
                                            std::vector<std::string>& notes) {
    DependencyClosure closure = co_await collect_dependency_closure(lookups, package);
    for (std::string& note : closure.notes)
        add_note(notes, std::move(note));
    if (auto problem = semver::validate_min_version(closure.min_version, program)) {
        co_return MinClientVersion{std::move(*problem)};
    }
    if (closure.permission_problem) co_return PermissionRefused{*closure.permission_problem};
    std::optional<PackageManifest> manifest = manifest_of(package);
    PlannedPackage planned{.specifier = reference(package.owner_nickname, package.name),
                           .name = package.name,
                           .version = package.version,
                           .permissions = std::move(closure.permissions),
                           .params = manifest ? manifest->params
                                              : std::vector<script_packages::PackageParameter>{},
                           .already_installed = already_installed,
                           .upgrade = upgrade};
    // These are the requires of the package itself; requires lists in the manifests of its
    // registry dependencies are not followed.
    co_return Picked{std::move(planned), requires_of(manifest)};
}

// A local package is its folder's manifest: it is there or not, at its one version.
Choice choose_local(const std::string& name, const std::vector<Requirer>& requirers,
                    const std::vector<LockedPackage>& lock, const LocalManifests& local,
                    const semver::Version& program) {
    // A required local package with no folder is left out of the plan instead of ending it.
    const auto found = local.find(name);
    if (found == local.end()) return Skip{};
    const PackageManifest& manifest = found->second;
    auto version = semver::parse(manifest.version);
    // With a single version on offer there is nothing to fall back to, so a version text that does
    // not parse ends in a conflict just as an unaccepted one does.
    if (!version || !all_accept(requirers, *version))
        return VersionConflict{conflict_text(name, requirers)};
    // A closure of one member, built to run the same two checks that registry packages go through.
    DependencyClosure closure;
    fold_manifest(closure, name, manifest);
    if (auto problem = semver::validate_min_version(closure.min_version, program)) {
        return MinClientVersion{std::move(*problem)};
    }
    if (closure.permission_problem) return PermissionRefused{*closure.permission_problem};
    const std::string specifier = reference(kOwnerOfLocal, name);
    return Picked{PlannedPackage{.specifier = specifier,
                                 .name = name,
                                 .version = manifest.version,
                                 .permissions = manifest.permissions,
                                 .params = manifest.params,
                                 .already_installed = entry_for(lock, specifier) != nullptr,
                                 .upgrade = false},
                  script_packages::parse_dependency_list(manifest.requires_packages)};
}

// Chooses in order of preference: the installed version if every requirer accepts it, otherwise
// the highest published version they all accept. Owner, name and requirers are values so that they
// live in this frame across the awaits; the lock, manifests and notes stay with the caller, which
// awaits the result.
boost::asio::awaitable<Choice> choose_version(PlanLookups& lookups, std::string owner,
                                              std::string name, std::vector<Requirer> requirers,
                                              const std::vector<LockedPackage>& lock,
                                              const LocalManifests& local, semver::Version program,
                                              std::vector<std::string>& notes) {
    if (owner == kOwnerOfLocal) co_return choose_local(name, requirers, lock, local, program);
    const LockedPackage* entry = entry_for(lock, reference(owner, name));
    std::optional<std::string> installed;
    if (entry != nullptr) {
        installed = entry->last_resolved_version;
        // The lock entry has no recorded version, so the registry's answer for its pin, or for no
        // version when unpinned, stands in for it. If that fails too, installed stays empty and
        // the choice goes on to the published versions.
        if (!installed) {
            std::optional<std::string> pinned = pinned_version(*entry);
            // Copies are sent because owner and name are needed again by the later look-ups and
            // notes.
            std::string asked_owner = owner;
            std::string asked_name = name;
            auto answer = co_await lookups.resolve(std::move(asked_owner), std::move(asked_name),
                                                   std::move(pinned));
            if (answer) {
                installed = answer->version;
            } else {
                add_note(notes, unanswered_installed(name));
            }
        }
    }
    if (installed) {
        auto version = semver::parse(*installed);
        if (version && all_accept(requirers, *version)) {
            // Asks for the installed version exactly, so that the permissions and requires counted
            // are those of what is on disk, not of the latest release.
            std::optional<std::string> exact = *installed;
            std::string asked_owner = owner;
            std::string asked_name = name;
            auto answer = co_await lookups.resolve(std::move(asked_owner), std::move(asked_name),
                                                   std::move(exact));
            if (!answer) {
                // Still installed, so not planned anew; what it requires goes uncounted.
                add_note(notes, unanswered_installed(name));
                co_return Skip{};
            }
            co_return co_await planned_from(lookups, std::move(*answer), true, false, program,
                                            notes);
        }
    }
    // Asking without a version is how the package id is learned, which the version list needs. The
    // version in this answer is not itself a choice.
    std::optional<std::string> no_version;
    std::string latest_owner = owner;
    std::string latest_name = name;
    auto latest = co_await lookups.resolve(std::move(latest_owner), std::move(latest_name),
                                           std::move(no_version));
    if (!latest) co_return Skip{};
    auto listed = co_await lookups.versions(latest->package_id);
    if (!listed) co_return Skip{};
    std::optional<semver::Version> kept;
    for (const script_packages::VersionListItem& item : *listed) {
        // Withdrawn versions are not chosen for a new install. An installed version was already
        // tried above without consulting this list, so being yanked does not by itself move it.
        if (item.yanked || item.deleted) continue;
        auto version = semver::parse(item.version);
        if (!version || !all_accept(requirers, *version)) continue;
        // Compares every candidate, so the list may come in any order. Given 1.2.0, 2.0.0 and
        // 1.3.0 with a range that admits only 1.x, kept goes to 1.2.0, skips 2.0.0 and ends at
        // 1.3.0.
        if (!kept || *version > *kept) kept = std::move(*version);
    }
    if (!kept) co_return VersionConflict{conflict_text(name, requirers)};
    std::optional<std::string> chosen = semver::to_string(*kept);
    auto answer = co_await lookups.resolve(std::move(owner), std::move(name), std::move(chosen));
    if (!answer) co_return Skip{};
    // Reaching this point with a lock entry means its version was unknown or not accepted, so the
    // plan replaces it and marks the package as an upgrade.
    co_return co_await planned_from(lookups, std::move(*answer), false, entry != nullptr, program,
                                    notes);
}

using InstalledKey = std::tuple<std::string, std::string, std::optional<std::string>>;

// What each registry entry of the lock resolves to is asked for first, several at once: the
// walk then reads the answers in lock order, as it would have asked for them one by one.
struct Prefetch {
    // Distinct look-ups in lock order; next is the index of the first one no worker has taken.
    std::vector<InstalledKey> keys;
    std::size_t next = 0;
};

boost::asio::awaitable<void> prefetch_worker(PlanLookups& lookups,
                                             std::shared_ptr<Prefetch> prefetch) {
    // The workers share one strand, so the lookups and the counter are touched by one at a time.
    while (prefetch->next < prefetch->keys.size()) {
        // The key is copied out and the counter advanced before the first suspension, so two
        // workers cannot take the same key.
        auto [owner, name, version] = prefetch->keys[prefetch->next++];
        (void)co_await lookups.resolve(std::move(owner), std::move(name), std::move(version));
    }
}

// Fills the cache of lookups and reports nothing: failures are remembered there too, and the lock
// pass turns them into notes when it asks again.
boost::asio::awaitable<void> prefetch_installed(PlanLookups& lookups,
                                                const std::vector<LockedPackage>& lock) {
    auto prefetch = std::make_shared<Prefetch>();
    std::set<InstalledKey> seen;
    for (const LockedPackage& entry : lock) {
        auto parts = script_packages::parse_package_ref(entry.specifier);
        if (!parts || parts->owner == kOwnerOfLocal) continue;
        // Must match what the lock pass in plan_required_packages asks for, pin included; a
        // different key would miss the cache and send the request a second time.
        InstalledKey key{std::move(parts->owner), std::move(parts->name), pinned_version(entry)};
        // Duplicates are dropped here because PlanLookups remembers an answer only once it has
        // arrived; two workers asking for one key at once would both reach the registry.
        if (seen.insert(key).second) prefetch->keys.push_back(std::move(key));
    }
    if (prefetch->keys.empty()) co_return;
    namespace asio = boost::asio;
    // Needed because the plan may run on an executor with several threads, while the maps in
    // PlanLookups have no lock of their own. Requests still overlap, since a worker gives up the
    // strand while it awaits.
    const auto strand = asio::make_strand(co_await asio::this_coro::executor);
    using Spawned =
        decltype(asio::co_spawn(strand, prefetch_worker(lookups, prefetch), asio::deferred));
    // Deferred operations do not start until the group launches them. The group then waits for all
    // of them, which keeps the borrowed lookups alive for as long as a worker uses it.
    std::vector<Spawned> workers;
    // Three keys start at most three workers, so none is spawned without a key to take.
    const std::size_t count = std::min(kMaxConcurrentResolves, prefetch->keys.size());
    for (std::size_t worker = 0; worker < count; ++worker)
        workers.push_back(
            asio::co_spawn(strand, prefetch_worker(lookups, prefetch), asio::deferred));
    (void)co_await asio::experimental::make_parallel_group(std::move(workers))
        .async_wait(asio::experimental::wait_for_all(), asio::use_awaitable);
}

} // namespace

// Returns a copy of the remembered answer, so callers may move out of what they get. The cache
// entry is written after the await, and no iterator into the map is held across it.
boost::asio::awaitable<CloudResult<ResolvedPackageWire>>
PlanLookups::resolve(std::string owner, std::string name, std::optional<std::string> version) {
    // Built before owner and name are moved into the request. No version and an exact version are
    // different keys, so "latest" followed by the same release by number makes two requests.
    Key key{owner, name, version};
    if (auto found = resolved_.find(key); found != resolved_.end()) co_return found->second;
    PackageApiClient api = client_;
    auto answer = co_await packages_resolve(std::move(api), std::move(owner), std::move(name),
                                            std::move(version));
    resolved_.insert_or_assign(std::move(key), answer);
    co_return answer;
}

// Keyed by the text form of the id, which is also what is sent; a copy is sent so that id can
// still become the map key afterwards.
boost::asio::awaitable<CloudResult<std::vector<script_packages::VersionListItem>>>
PlanLookups::versions(const tarvex_platform::uuid::Uuid& package_id) {
    std::string id = tarvex_platform::uuid::format_uuid(package_id);
    if (auto found = listed_.find(id); found != listed_.end()) co_return found->second;
    std::string sent = id;
    PackageApiClient api = client_;
    auto answer = co_await packages_list_versions_request(std::move(api), std::move(sent));
    listed_.insert_or_assign(std::move(id), answer);
    co_return answer;
}

// Walks with an explicit stack instead of recursion. The caller must keep package alive until the
// result arrives, and its own manifest is folded first.
boost::asio::awaitable<DependencyClosure>
collect_dependency_closure(PlanLookups& lookups, const ResolvedPackageWire& package) {
    using Triple = std::tuple<std::string, std::string, std::string>;
    DependencyClosure closure;
    // The version is part of the identity: one package reached at two versions is folded twice,
    // once for each. Starting with the root ends a dependency cycle that leads back to it.
    std::set<Triple> seen{{package.owner_nickname, package.name, package.version}};
    std::vector<Triple> pending;
    const auto merge = [&](const ResolvedPackageWire& member) {
        if (auto manifest = manifest_of(member)) fold_manifest(closure, member.name, *manifest);
        for (const script_packages::ResolvedDependency& dependency : member.dependencies) {
            pending.emplace_back(dependency.owner_nickname, dependency.name,
                                 dependency.resolved_version);
        }
    };
    merge(package);
    while (!pending.empty()) {
        Triple next = std::move(pending.back());
        pending.pop_back();
        // Duplicates are pushed freely and dropped here. If A and B both depend on C at 1.0.0, C
        // is stacked twice but looked up and folded once.
        if (!seen.insert(next).second) continue;
        auto [owner, name, version] = next;
        std::optional<std::string> exact = version;
        // The label and the exact version are copies because the call moves owner and name away,
        // while the note on failure still needs the name and version.
        std::string label = name;
        auto answer = co_await lookups.resolve(std::move(owner), std::move(name), std::move(exact));
        if (answer) {
            merge(*answer);
        } else {
            add_note(closure.notes, unanswered_dependency(label, version));
        }
    }
    co_return closure;
}

// Runs in two passes: the lock pass records what installed packages demand, then a stack walks the
// requires of the new package and of each one chosen. Choices are not revisited, so a later
// requirer that rejects an earlier choice ends the plan even if another version would suit both.
// Packages chosen before such an end stay in also_installs, so callers must look at the outcome.
boost::asio::awaitable<RequiredPackagesPlan>
plan_required_packages(PlanLookups& lookups, const ResolvedPackageWire& package,
                       std::vector<LockedPackage> lock, const LocalManifests& local,
                       semver::Version program) {
    RequiredPackagesPlan plan;
    Requirers requirers;
    const auto add_requirements = [&](const std::string& label,
                                      const std::vector<DependencySpec>& specs) {
        for (const DependencySpec& spec : specs)
            requirers[{spec.owner, spec.name}].push_back({label, spec.range});
    };
    // What the installed packages require holds as much as what the install asks for.
    co_await prefetch_installed(lookups, lock);
    // Has to finish before the first choice, because choose_version sees only the requirers
    // recorded so far. An entry whose specifier does not parse contributes nothing.
    for (const LockedPackage& entry : lock) {
        auto parts = script_packages::parse_package_ref(entry.specifier);
        if (!parts) continue;
        std::optional<PackageManifest> manifest;
        if (parts->owner == kOwnerOfLocal) {
            if (auto found = local.find(parts->name); found != local.end())
                manifest = found->second;
        } else {
            std::optional<std::string> pinned = pinned_version(entry);
            auto answer = co_await lookups.resolve(std::move(parts->owner), std::move(parts->name),
                                                   std::move(pinned));
            if (answer) {
                manifest = manifest_of(*answer);
            } else {
                add_note(plan.notes, unanswered_installed(installed_label(entry.specifier)));
            }
        }
        add_requirements(installed_label(entry.specifier), requires_of(manifest));
    }

    // The package being installed counts as walked at its resolved version, so a requirement that
    // leads back to it is checked against that version and does not plan it a second time.
    std::set<PackageKey> walked{{package.owner_nickname, package.name}};
    std::map<PackageKey, semver::Version> chosen;
    if (auto version = semver::parse(package.version)) {
        chosen.insert_or_assign({package.owner_nickname, package.name}, *version);
    }
    std::vector<std::pair<std::string, DependencySpec>> pending;
    for (DependencySpec& spec : requires_of(manifest_of(package)))
        pending.emplace_back(package.name, std::move(spec));
    while (!pending.empty()) {
        auto [label, spec] = std::move(pending.back());
        pending.pop_back();
        const PackageKey key{spec.owner, spec.name};
        std::vector<Requirer>& asking = requirers[key];
        // Recorded before the check below, so that a conflict text can name this requirer. The
        // reference stays valid because inserting into a std::map does not move its other
        // elements.
        asking.push_back({label, spec.range});
        if (walked.contains(key)) {
            // A package that was skipped has no chosen version, so there is nothing to hold the
            // new range against. If 1.4.0 was chosen and this range admits only 2.x, the plan ends
            // in a conflict.
            const auto held = chosen.find(key);
            if (held != chosen.end() && !accepts(spec.range, held->second)) {
                plan.outcome = VersionConflict{conflict_text(spec.name, asking)};
                co_return plan;
            }
            add_note(plan.notes,
                     fmt::format("{} requires {} \u2014 a requires cycle (already in the set; not "
                                 "re-walked)",
                                 label, spec.name));
            continue;
        }
        // Marked before the choice is made, so a package that turns out to be skipped is not tried
        // again for its next requirer.
        walked.insert(key);
        std::vector<Requirer> copied = asking;
        std::string owner = spec.owner;
        std::string name = spec.name;
        Choice choice =
            co_await choose_version(lookups, std::move(owner), std::move(name), std::move(copied),
                                    lock, local, program, plan.notes);
        // An empty result means the walk goes on; a filled one is the outcome that ends it.
        std::optional<PlanOutcome> ended =
            std::visit(tarvex_platform::variant::Overloaded{
                           [](Skip&) -> std::optional<PlanOutcome> { return std::nullopt; },
                           [&](Picked& picked) -> std::optional<PlanOutcome> {
                               if (auto version = semver::parse(picked.planned.version)) {
                                   chosen.insert_or_assign(key, *version);
                               }
                               for (DependencySpec& next : picked.requires_next)
                                   pending.emplace_back(picked.planned.name, std::move(next));
                               // Moved last, since the steps above still read the planned name and
                               // version.
                               plan.also_installs.push_back(std::move(picked.planned));
                               return std::nullopt;
                           },
                           [](VersionConflict& conflict) -> std::optional<PlanOutcome> {
                               return std::move(conflict);
                           },
                           [](MinClientVersion& too_new) -> std::optional<PlanOutcome> {
                               return std::move(too_new);
                           },
                           [](PermissionRefused& refused) -> std::optional<PlanOutcome> {
                               return std::move(refused);
                           }},
                       choice);
        if (ended) {
            plan.outcome = std::move(*ended);
            co_return plan;
        }
    }
    co_return plan;
}

// The look-up of the package itself is the one failure returned as an error; later problems become
// an outcome or a note in the preview. The parameters are values because local is lent to the walk
// and has to outlive its suspensions.
boost::asio::awaitable<CloudResult<InstallPreview>>
plan_install(PackageApiClient client, std::string owner, std::string name,
             std::vector<LockedPackage> lock, LocalManifests local, semver::Version program) {
    PlanLookups lookups(std::move(client));
    std::optional<std::string> latest;
    auto resolved = co_await lookups.resolve(std::move(owner), std::move(name), std::move(latest));
    if (!resolved) co_return std::unexpected(std::move(resolved.error()));
    DependencyClosure closure = co_await collect_dependency_closure(lookups, *resolved);
    std::optional<PackageManifest> manifest = manifest_of(*resolved);
    // The permissions shown cover the package and its registry dependencies. Required packages
    // carry their own in also_installs and are not merged in here.
    InstallPreview preview{.specifier = reference(resolved->owner_nickname, resolved->name),
                           .publisher = resolved->owner_nickname,
                           .name = resolved->name,
                           .version = resolved->version,
                           .permissions = closure.permissions,
                           .params = manifest ? manifest->params
                                              : std::vector<script_packages::PackageParameter>{},
                           .notes = std::move(closure.notes)};
    // Both refusals return before the requires walk, so also_installs is empty in those previews
    // and no time goes into planning an install that cannot proceed.
    if (auto problem = semver::validate_min_version(closure.min_version, program)) {
        preview.outcome = MinClientVersion{std::move(*problem)};
        co_return preview;
    }
    if (closure.permission_problem) {
        preview.outcome = PermissionRefused{std::move(*closure.permission_problem)};
        co_return preview;
    }
    RequiredPackagesPlan plan =
        co_await plan_required_packages(lookups, *resolved, std::move(lock), local, program);
    preview.also_installs = std::move(plan.also_installs);
    // Joined through add_note so that a line both steps produced appears once, with the closure's
    // notes first.
    for (std::string& note : plan.notes)
        add_note(preview.notes, std::move(note));
    preview.outcome = std::move(plan.outcome);
    co_return preview;
}

} // namespace tarvex_cloud::packages::client
