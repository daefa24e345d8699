#include "packages/client/uninstall_impact.hpp"

#include "script_packages/dependency_spec.hpp"
#include "script_packages/package_manifest.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <unordered_set>

namespace tarvex_cloud::packages::client {
namespace {

namespace asio = boost::asio;
using tarvex_records::script_packages::LockedPackage;
using tarvex_records::script_packages::PinnedVersion;

using TextSet = std::unordered_set<std::string_view>;
// Each specifier's requirement list, a later entry's replacing an earlier one's.
using RequirementMap = std::unordered_map<std::string_view, const std::vector<std::string>*>;

constexpr std::string_view kLocalOwner = "local";

std::string requirement_text(const tarvex_records::script_packages::DependencySpec& spec) {
    return "tarvex://" + spec.owner + "/" + spec.name;
}

// The specifiers whose entries require `target`, directly or through each other, with it.
TextSet dependent_closure(const RequirementMap& requirements, std::string_view target) {
    std::unordered_map<std::string_view, std::vector<std::string_view>> required_by;
    for (const auto& [specifier, list] : requirements) {
        for (const std::string& required : *list)
            required_by[required].push_back(specifier);
    }
    TextSet closure{target};
    std::deque<std::string_view> pending{target};
    while (!pending.empty()) {
        const std::string_view next = pending.front();
        pending.pop_front();
        const auto found = required_by.find(next);
        if (found == required_by.end()) continue;
        for (const std::string_view dependent : found->second) {
            if (closure.insert(dependent).second) pending.push_back(dependent);
        }
    }
    return closure;
}

// The removal set grown by every requirement-only entry that nothing outside it requires,
// until none is left: an entry's leaving can leave its own requirements unneeded in turn.
TextSet with_unneeded_requirements(std::span<const LockedPackage> lock,
                                   const RequirementMap& requirements, TextSet extended) {
    std::unordered_set<std::string_view> requirement_only;
    for (const LockedPackage& entry : lock) {
        if (entry.installed_as_requirement) requirement_only.insert(entry.specifier);
    }
    // How many specifiers outside the set require each text, each counted once.
    std::unordered_map<std::string_view, std::size_t> needers;
    const auto distinct = [](const std::vector<std::string>& list) {
        return TextSet(list.begin(), list.end());
    };
    for (const auto& [specifier, list] : requirements) {
        if (extended.contains(specifier)) continue;
        for (const std::string_view required : distinct(*list))
            ++needers[required];
    }
    std::deque<std::string_view> unneeded;
    for (const std::string_view specifier : requirement_only) {
        if (!extended.contains(specifier) && needers[specifier] == 0) unneeded.push_back(specifier);
    }
    while (!unneeded.empty()) {
        const std::string_view leaving = unneeded.front();
        unneeded.pop_front();
        if (!extended.insert(leaving).second) continue;
        const auto list = requirements.find(leaving);
        if (list == requirements.end()) continue;
        for (const std::string_view required : distinct(*list->second)) {
            if (--needers[required] == 0 && requirement_only.contains(required) &&
                !extended.contains(required)) {
                unneeded.push_back(required);
            }
        }
    }
    return extended;
}

std::vector<std::string> entries_in(std::span<const LockedPackage> lock, const TextSet& set,
                                    const TextSet& excluded) {
    std::vector<std::string> listed;
    for (const LockedPackage& entry : lock) {
        if (set.contains(entry.specifier) && !excluded.contains(entry.specifier)) {
            listed.push_back(entry.specifier);
        }
    }
    return listed;
}

std::optional<std::string> version_to_ask(const LockedPackage& entry) {
    if (const auto* pin = std::get_if<PinnedVersion>(&entry.mode)) return pin->version;
    return entry.last_resolved_version;
}

std::vector<std::string>
manifest_requirements(const tarvex_records::script_packages::PackageManifest& manifest) {
    std::vector<std::string> required;
    for (const auto& spec :
         tarvex_records::script_packages::parse_dependency_list(manifest.requires_packages))
        required.push_back(requirement_text(spec));
    return required;
}

// The entries still to learn and what was learned, shared by the workers of one run.
struct Learning {
    std::vector<LockedPackage> lock;
    LocalEntryManifests local;
    LearnedRequirements learned;
    std::atomic<std::size_t> next{0};
};

using Learned = std::optional<std::vector<std::string>>;

// What `entry` requires when no registry call is needed to learn it: its folder's manifest's
// for a local package, nothing for a text that is no reference or a local one whose folder is
// gone.
std::optional<Learned> learned_here(const LocalEntryManifests& local, const LockedPackage& entry) {
    if (auto required = local_package_requirements(local, entry.specifier)) {
        return Learned(std::move(*required));
    }
    const auto reference = tarvex_records::script_packages::parse_package_ref(entry.specifier);
    if (!reference || reference->owner == kLocalOwner) return Learned(std::in_place);
    return std::nullopt;
}

// What the registry says `entry` requires, or none when that cannot be learned.
asio::awaitable<Learned> learn_requirements(PackageApiClient client, LockedPackage entry) {
    const auto reference = tarvex_records::script_packages::parse_package_ref(entry.specifier);
    if (!reference) co_return Learned(std::in_place);
    std::optional<std::string> version = version_to_ask(entry);
    auto resolved = co_await packages_resolve(std::move(client), reference->owner, reference->name,
                                              std::move(version));
    if (!resolved) co_return std::nullopt;
    auto manifest =
        tarvex_records::script_packages::package_manifest_from_value(resolved->manifest);
    if (!manifest) co_return std::nullopt;
    co_return manifest_requirements(*manifest);
}

asio::awaitable<void> learn_worker(PackageApiClient client, std::shared_ptr<Learning> learning) {
    while (true) {
        const std::size_t index = learning->next.fetch_add(1);
        if (index >= learning->lock.size()) co_return;
        if (auto known = learned_here(learning->local, learning->lock[index])) {
            learning->learned[index] = std::move(*known);
            continue;
        }
        learning->learned[index] = co_await learn_requirements(client, learning->lock[index]);
    }
}

} // namespace

std::optional<std::vector<std::string>> local_package_requirements(const LocalEntryManifests& local,
                                                                   std::string_view specifier) {
    const auto found = local.find(specifier);
    if (found == local.end()) return std::nullopt;
    return manifest_requirements(found->second);
}

UninstallImpact uninstall_impact(std::span<const LockedPackage> lock,
                                 const LearnedRequirements& learned, std::string_view target) {
    RequirementMap requirements;
    UninstallImpact impact;
    for (std::size_t index = 0; index < lock.size() && index < learned.size(); ++index) {
        const std::string& specifier = lock[index].specifier;
        // A list learned later for the same specifier replaces an earlier one; nothing
        // learned, or nothing required, leaves it.
        if (!learned[index]) {
            impact.unknown.push_back(specifier);
        } else if (!learned[index]->empty()) {
            requirements.insert_or_assign(specifier, &*learned[index]);
        }
    }
    const TextSet closure = dependent_closure(requirements, target);
    impact.dependents = entries_in(lock, closure, TextSet{target});
    if (!impact.unknown.empty()) return impact;
    const TextSet extended = with_unneeded_requirements(lock, requirements, closure);
    impact.orphans = entries_in(lock, extended, closure);
    return impact;
}

asio::awaitable<UninstallImpact> resolve_installed_package_refs(PackageApiClient client,
                                                                std::vector<LockedPackage> lock,
                                                                std::string target,
                                                                LocalEntryManifests local,
                                                                ResolveOptions options) {
    auto learning = std::make_shared<Learning>();
    learning->learned.resize(lock.size());
    learning->lock = std::move(lock);
    learning->local = std::move(local);
    const auto executor = co_await asio::this_coro::executor;
    using Spawned =
        decltype(asio::co_spawn(executor, learn_worker(client, learning), asio::deferred));
    std::vector<Spawned> workers;
    const std::size_t count =
        std::min(std::max<std::size_t>(options.max_in_flight, 1), learning->lock.size());
    for (std::size_t worker = 0; worker < count; ++worker)
        workers.push_back(asio::co_spawn(executor, learn_worker(client, learning), asio::deferred));
    if (!workers.empty()) {
        // Each worker catches nothing it could throw; their outcomes are the learned slots.
        (void)co_await asio::experimental::make_parallel_group(std::move(workers))
            .async_wait(asio::experimental::wait_for_all(), asio::use_awaitable);
    }
    co_return uninstall_impact(learning->lock, learning->learned, target);
}

} // namespace tarvex_cloud::packages::client
