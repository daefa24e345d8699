/*
 * Turns npm version requirements into a graph of concrete packages and selects from it what a
 * given system needs. `add_requirement` chooses a version for the root, then works through a
 * queue: each new package's lists become needs, and each need is settled against the snapshot
 * grown so far, so earlier choices steer later ones. Chosen versions are pointers into registry
 * documents, which shared pointers keep alive meanwhile. The snapshot travels by value, so a
 * failed resolution leaves the caller's copy alone. `packages_for_system` is a separate walk over
 * a graph that is already resolved.
 */
#include "npm_resolver/snapshot.hpp"

#include "semver/range.hpp"

#include <boost/asio/this_coro.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <variant>

namespace tarvex_script::npm_resolver {
namespace {

namespace semver = tarvex_platform::semver;
using tarvex_platform::Error;
using tarvex_platform::Result;

// A version choice that failed; `retry` when a fresher registry document might change that.
struct NoChoice {
    std::string message;
    bool retry = false;
};

// The returned pointer leads into `packument` and is valid only as long as that document lives.
std::variant<const NpmVersionInfo*, NoChoice> pick_version(const NpmPackument& packument,
                                                           const semver::NpmRequirement& wanted,
                                                           std::string_view text,
                                                           const NpmSnapshot& snapshot) {
    // A dist-tag names one exact version, so versions already in the snapshot are not considered
    // for it.
    if (const auto* tag = std::get_if<semver::DistTag>(&wanted)) {
        auto found = packument.dist_tags.find(tag->name);
        if (found == packument.dist_tags.end()) {
            return NoChoice{fmt::format("Could not find dist-tag '{}' for npm package '{}'.",
                                        tag->name, packument.name),
                            true};
        }
        if (const NpmVersionInfo* version = packument.find(found->second)) return version;
        return NoChoice{
            fmt::format("Could not find version '{}' referenced in dist-tag '{}' for npm package "
                        "'{}'.",
                        found->second, tag->name, packument.name),
            true};
    }
    const auto& range = std::get<semver::Range>(wanted);
    // A version already resolved for this name is reused while it fits, so one package is not
    // loaded twice in two versions without need.
    const NpmVersionInfo* best = nullptr;
    for (const auto& [key, package] : snapshot.packages) {
        if (package.name != packument.name) continue;
        const NpmVersionInfo* info = packument.find(package.version);
        // A snapshot version that this document does not list cannot be reused, since the result
        // must point into the document.
        if (!info || !semver::satisfies(info->parsed, range)) continue;
        // The highest fitting version in the snapshot wins, even over a newer published one. With
        // 1.2.0 and 1.4.0 resolved and 1.5.0 published, "^1.0.0" gives 1.4.0, while "^1.5.0" finds
        // nothing here and goes on to the full list.
        if (!best || info->parsed > best->parsed) best = info;
    }
    if (best) return best;
    // Compares every listed version, so the result does not depend on the document's order.
    for (const NpmVersionInfo& info : packument.versions) {
        if (!semver::satisfies(info.parsed, range)) continue;
        if (!best || info.parsed > best->parsed) best = &info;
    }
    if (best) return best;
    // Only the wording differs: a text that is itself a version is reported as that version, other
    // texts as a range.
    if (semver::parse(text)) {
        return NoChoice{
            fmt::format("Could not find version '{}' for npm package '{}'.", text, packument.name),
            true};
    }
    return NoChoice{
        fmt::format("Could not find npm package '{}' matching '{}'.", packument.name, text), true};
}

// Callers pass named values only: g++ 12 may destroy temporaries of a co_await operand twice.
boost::asio::awaitable<Result<const NpmVersionInfo*>>
choose_version(RegistryInfoProvider& registry, const NpmSnapshot& snapshot,
               std::shared_ptr<const NpmPackument>& holder, const std::string& name,
               const semver::NpmRequirement& wanted, const std::string& text) {
    // Asks at most twice: first through `get`, then through `revalidate` if no version fitted,
    // which covers a version published after the first document was stored. A failed request ends
    // the search at once.
    for (const bool revalidating : {false, true}) {
        RegistryInfoProvider::Answer document;
        if (revalidating) {
            document = co_await registry.revalidate(name);
        } else {
            document = co_await registry.get(name);
        }
        if (!document) co_return std::unexpected(std::move(document.error()));
        // The caller owns `holder`, which keeps the returned version pointer valid after this
        // coroutine ends. The second pass replaces the first document only when nothing was picked
        // from it.
        holder = std::move(*document);
        auto picked = pick_version(*holder, wanted, text, snapshot);
        if (auto* version = std::get_if<const NpmVersionInfo*>(&picked)) co_return *version;
        auto& refusal = std::get<NoChoice>(picked);
        if (revalidating || !refusal.retry) co_return std::unexpected(Error(refusal.message));
    }
    // The second pass returns on every path, so control does not get here.
    co_return std::unexpected(Error("unreachable"));
}

// `dependencies` starts empty because the registry lists ranges while the snapshot stores package
// keys; `add_requirement` fills them in as each need is settled.
NpmPackage package_of(const NpmPackument& packument, const NpmVersionInfo& info) {
    return NpmPackage{.name = packument.name,
                      .version = info.version,
                      .os = info.os,
                      .cpu = info.cpu,
                      .dist = info.dist,
                      .dependencies = {},
                      .optional_dependencies = {info.optional_dependencies.begin(),
                                                info.optional_dependencies.end()}};
}

/// One dependency of a package: the name it requires it by, and the package and requirement
/// it stands for (another package for an "npm:" alias).
struct Need {
    std::string name;
    std::string target;
    semver::NpmRequirement wanted;
    std::string text;
    bool optional = false;
    bool peer = false;
};

/// `name` with its requirement text as a package lists it; nothing when either is unusable.
/// "npm:other@range" (or "npm:other") aliases the package `other`.
std::optional<Need> need_of(const std::string& name, const std::string& written) {
    if (!is_valid_package_name(name)) return std::nullopt;
    Need need{.name = name, .target = name, .wanted = {}, .text = written};
    if (written.starts_with("npm:")) {
        const std::string_view aliased = std::string_view(written).substr(4);
        // A scoped name's own "@" comes first.
        const std::size_t at = aliased.find('@', aliased.starts_with('@') ? 1 : 0);
        // For "npm:@s/p@^2" the search starts at index 1 of "@s/p@^2" and finds the "@" at index
        // 4, giving the target "@s/p" and the text "^2". Starting at 0 would give an empty target.
        // Without a separator the whole rest is the target.
        need.target = std::string(aliased.substr(0, at));
        need.text = at == std::string_view::npos ? "*" : std::string(aliased.substr(at + 1));
        if (!is_valid_package_name(need.target)) return std::nullopt;
    }
    // Covers an empty requirement as well as an alias that ends in "@", such as "npm:other@"; both
    // accept any range match.
    if (need.text.empty()) need.text = "*";
    auto parsed = semver::parse_npm_requirement(need.text);
    if (!parsed) return std::nullopt;
    need.wanted = std::move(*parsed);
    return need;
}

// A dist-tag requirement never fits here, because a package in the snapshot does not record which
// tags point to it. A version that does not parse does not fit either.
bool fits(const NpmPackage& package, const Need& need) {
    if (package.name != need.target) return false;
    const auto* range = std::get_if<semver::Range>(&need.wanted);
    const auto version = semver::parse(package.version);
    return range && version && semver::satisfies(*version, *range);
}

/// What a peer of a package brought in by `parent` (null for a root) resolves to without a
/// registry choice: the parent's own dependency of that name, the parent itself, or a root of
/// that package; each only when it fits the peer's requirement.
const NpmPackage* provided_peer(const NpmSnapshot& snapshot, const NpmPackage* parent,
                                const Need& peer) {
    if (parent) {
        // The lookup uses the name the parent gives its dependency, while `fits` checks the real
        // package name. If the parent aliases "a" to package "b", that entry does not satisfy a
        // peer "a".
        if (auto sibling = parent->dependencies.find(peer.name);
            sibling != parent->dependencies.end()) {
            const NpmPackage* found = snapshot.find(sibling->second);
            if (found && fits(*found, peer)) return found;
        }
        if (fits(*parent, peer)) return parent;
    }
    // The first fitting root in the order of the requirement texts is taken, not the one with the
    // highest version.
    for (const auto& [text, key] : snapshot.roots) {
        const NpmPackage* root = snapshot.find(key);
        if (root && fits(*root, peer)) return root;
    }
    return nullptr;
}

/// The dependencies, optional dependencies and peers of `info`; a peer that is also a plain
/// dependency is left to that.
Result<std::vector<Need>> needs_of(const std::string& key, const NpmVersionInfo& info) {
    std::vector<Need> needs;
    const auto refusal = [&key](const std::string& name, const std::string& text) {
        return std::unexpected(Error(
            fmt::format("Error in {} parsing version requirement for dependency \"{}\": \"{}\"",
                        key, name, text)));
    };
    for (const auto& [name, text] : info.dependencies) {
        auto need = need_of(name, text);
        // An unusable text fails the whole package even for an optional dependency; the optional
        // flag matters only once a version is being chosen.
        if (!need) return refusal(name, text);
        // The optional list holds names only and marks entries of `dependencies`; it adds no needs
        // of its own.
        need->optional =
            std::ranges::find(info.optional_dependencies, name) != info.optional_dependencies.end();
        needs.push_back(std::move(*need));
    }
    for (const auto& [name, text] : info.peer_dependencies) {
        if (std::ranges::find(needs, name, &Need::name) != needs.end()) continue;
        auto need = need_of(name, text);
        if (!need) return refusal(name, text);
        need->peer = true;
        need->optional = std::ranges::find(info.optional_peers, name) != info.optional_peers.end();
        needs.push_back(std::move(*need));
    }
    return needs;
}

} // namespace

// This text is the key in `roots` and in the lock file: "a" with "*" gives "a", with "^1" gives
// "a@^1". Another form would no longer match the entries already stored.
std::string NpmPackageReq::text() const {
    return requirement == "*" ? name : name + "@" + requirement;
}

const NpmPackage* NpmSnapshot::find(std::string_view key) const {
    auto found = packages.find(std::string(key));
    return found == packages.end() ? nullptr : &found->second;
}

// Null when the text was never resolved, and also when its key has no package.
const NpmPackage* NpmSnapshot::root(const NpmPackageReq& requirement) const {
    auto found = roots.find(requirement.text());
    return found == roots.end() ? nullptr : find(found->second);
}

// The parameters are values because a coroutine uses them after it has been suspended, when
// references to a caller's temporaries could be dead.
boost::asio::awaitable<Result<NpmSnapshot>>
add_requirement(NpmSnapshot snapshot, std::shared_ptr<RegistryInfoProvider> registry,
                NpmPackageReq requirement) {
    const std::string requirement_text = requirement.text();
    const auto root_failure = [&requirement_text](const Error& cause) {
        return Error(fmt::format("failed resolving npm package {}: {}", requirement_text,
                                 cause.full_text()));
    };
    const auto graph_failure = [&requirement_text](const Error& cause) {
        return Error(fmt::format("failed resolving npm dependencies for {}: {}", requirement_text,
                                 cause.full_text()));
    };
    auto wanted = semver::parse_npm_requirement(requirement.requirement);
    if (!wanted) co_return std::unexpected(root_failure(wanted.error()));
    std::shared_ptr<const NpmPackument> document;
    auto chosen = co_await choose_version(*registry, snapshot, document, requirement.name, *wanted,
                                          requirement.requirement);
    if (!chosen) co_return std::unexpected(root_failure(chosen.error()));

    const auto executor = co_await boost::asio::this_coro::executor;
    // Packages added now whose dependencies are still to be resolved, with their documents and
    // the key of the package that brought them in (empty for the root). A package's peers are
    // resolved after its parent's dependencies, so a sibling can provide them.
    struct Pending {
        std::string key;
        std::shared_ptr<const NpmPackument> packument;
        std::string parent;
    };
    std::deque<Pending> pending;
    NpmPackage root = package_of(*document, **chosen);
    const std::string root_key = root.key();
    // A package already in the snapshot had its dependencies resolved when it was added, so only
    // the root entry below is new.
    if (!snapshot.packages.contains(root_key)) {
        snapshot.packages.emplace(root_key, std::move(root));
        pending.push_back({root_key, document, {}});
    }
    // Set before the loop, because `provided_peer` searches the roots and this one must be able to
    // serve the peers of its own graph.
    snapshot.roots[requirement_text] = root_key;

    while (!pending.empty()) {
        Pending next = std::move(pending.front());
        pending.pop_front();
        // The version was picked from this very document, so `find` succeeds. `next` holds the
        // document, which keeps `info` valid across the awaits below.
        const NpmVersionInfo& info = *next.packument->find(snapshot.packages.at(next.key).version);
        auto needs = needs_of(next.key, info);
        if (!needs) co_return std::unexpected(graph_failure(needs.error()));
        // Peers are fetched only when nothing provides them.
        for (const Need& need : *needs) {
            // Every target is announced before the next loop awaits the first one, so the requests
            // can overlap.
            if (!need.peer) registry->prefetch(need.target, executor);
        }
        // `needs_of` lists peers after plain dependencies, so a peer that needs a registry choice
        // can reuse a version those have just brought in.
        for (const Need& need : *needs) {
            if (need.peer) {
                const NpmPackage* parent = snapshot.find(next.parent);
                if (const NpmPackage* provided = provided_peer(snapshot, parent, need)) {
                    // The provider is already in the snapshot, so only the link is stored and
                    // nothing is queued.
                    snapshot.packages.at(next.key).dependencies[need.name] = provided->key();
                    continue;
                }
                // An optional peer is used only when something else provides it.
                if (need.optional) continue;
            }
            std::shared_ptr<const NpmPackument> dependency_document;
            // Reached by plain dependencies and by required peers that nothing provides.
            auto picked = co_await choose_version(*registry, snapshot, dependency_document,
                                                  need.target, need.wanted, need.text);
            if (!picked) {
                // An optional dependency that cannot be had is left out, as npm does.
                if (need.optional) continue;
                co_return std::unexpected(graph_failure(picked.error()));
            }
            NpmPackage dependency = package_of(*dependency_document, **picked);
            std::string dependency_key = dependency.key();
            // The link is stored even when the package is already known, but only new packages are
            // queued. If a needs b and b needs a, the second visit to a adds the link and the loop
            // ends.
            snapshot.packages.at(next.key).dependencies[need.name] = dependency_key;
            if (!snapshot.packages.contains(dependency_key)) {
                snapshot.packages.emplace(dependency_key, std::move(dependency));
                pending.push_back(
                    {std::move(dependency_key), std::move(dependency_document), next.key});
            }
        }
    }
    co_return snapshot;
}

// An exclusion matching `value` refuses it, a plain match admits it. For "linux", the list
// {"darwin"} refuses, while {"!win32"} and an empty list admit, since neither names a plain entry
// that would limit the choice.
bool system_list_admits(const std::vector<std::string>& list, std::string_view value) {
    bool has_plain = false;
    for (const std::string& entry : list) {
        if (entry.starts_with('!')) {
            if (std::string_view(entry).substr(1) == value) return false;
            continue;
        }
        has_plain = true;
        if (entry == value) return true;
    }
    return !has_plain;
}

std::vector<NpmPackage> packages_for_system(const NpmSnapshot& snapshot,
                                            const NpmSystemInfo& system,
                                            std::optional<std::string_view> root) {
    std::vector<NpmPackage> needed;
    std::set<std::string> seen;
    std::deque<std::string> queue;
    // Given a root, only the graph below that key is walked; a key the snapshot does not have
    // gives an empty result.
    if (root) {
        seen.emplace(*root);
        queue.emplace_back(*root);
    } else {
        for (const auto& [text, key] : snapshot.roots) {
            if (seen.insert(key).second) queue.push_back(key);
        }
    }
    while (!queue.empty()) {
        const NpmPackage* package = snapshot.find(queue.front());
        queue.pop_front();
        if (!package) continue;
        needed.push_back(*package);
        for (const auto& [name, key] : package->dependencies) {
            const NpmPackage* dependency = snapshot.find(key);
            if (!dependency || seen.contains(key)) continue;
            // Only optional dependencies are filtered by system. Roots and required dependencies
            // are kept whatever their lists say, so an unsuitable one is still returned.
            if (package->optional_dependencies.contains(name) &&
                (!system_list_admits(dependency->os, system.os) ||
                 !system_list_admits(dependency->cpu, system.cpu))) {
                continue;
            }
            // Marked only after the system check, so a package skipped as optional for one parent
            // can still come in through another that requires it. Marking on queueing also keeps
            // cycles and shared dependencies from being returned twice.
            seen.insert(key);
            queue.push_back(key);
        }
    }
    return needed;
}

} // namespace tarvex_script::npm_resolver
