#include "npm_resolver/snapshot.hpp"

#include "semver/range.hpp"

#include <boost/asio/this_coro.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <deque>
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

std::variant<const NpmVersionInfo*, NoChoice> pick_version(const NpmPackument& packument,
                                                           const semver::NpmRequirement& wanted,
                                                           std::string_view text,
                                                           const NpmSnapshot& snapshot) {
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
        if (!info || !semver::satisfies(info->parsed, range)) continue;
        if (!best || info->parsed > best->parsed) best = info;
    }
    if (best) return best;
    for (const NpmVersionInfo& info : packument.versions) {
        if (!semver::satisfies(info.parsed, range)) continue;
        if (!best || info.parsed > best->parsed) best = &info;
    }
    if (best) return best;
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
    for (const bool revalidating : {false, true}) {
        RegistryInfoProvider::Answer document;
        if (revalidating) {
            document = co_await registry.revalidate(name);
        } else {
            document = co_await registry.get(name);
        }
        if (!document) co_return std::unexpected(std::move(document.error()));
        holder = std::move(*document);
        auto picked = pick_version(*holder, wanted, text, snapshot);
        if (auto* version = std::get_if<const NpmVersionInfo*>(&picked)) co_return *version;
        auto& refusal = std::get<NoChoice>(picked);
        if (revalidating || !refusal.retry) co_return std::unexpected(Error(refusal.message));
    }
    co_return std::unexpected(Error("unreachable"));
}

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

} // namespace

std::string NpmPackageReq::text() const {
    return requirement == "*" ? name : name + "@" + requirement;
}

const NpmPackage* NpmSnapshot::find(std::string_view key) const {
    auto found = packages.find(std::string(key));
    return found == packages.end() ? nullptr : &found->second;
}

const NpmPackage* NpmSnapshot::root(const NpmPackageReq& requirement) const {
    auto found = roots.find(requirement.text());
    return found == roots.end() ? nullptr : find(found->second);
}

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
    // Packages added now whose dependencies are still to be resolved, with their documents.
    std::deque<std::pair<std::string, std::shared_ptr<const NpmPackument>>> pending;
    NpmPackage root = package_of(*document, **chosen);
    const std::string root_key = root.key();
    if (!snapshot.packages.contains(root_key)) {
        snapshot.packages.emplace(root_key, std::move(root));
        pending.emplace_back(root_key, document);
    }
    snapshot.roots[requirement_text] = root_key;

    while (!pending.empty()) {
        auto [key, packument] = std::move(pending.front());
        pending.pop_front();
        const NpmVersionInfo& info = *packument->find(snapshot.packages.at(key).version);
        std::vector<std::pair<std::string, semver::NpmRequirement>> needs;
        for (const auto& [name, text] : info.dependencies) {
            auto parsed = semver::parse_npm_requirement(text);
            if (!parsed || !is_valid_package_name(name)) {
                co_return std::unexpected(graph_failure(Error(fmt::format(
                    "Error in {} parsing version requirement for dependency \"{}\": \"{}\"", key,
                    name, text))));
            }
            registry->prefetch(name, executor);
            needs.emplace_back(name, std::move(*parsed));
        }
        for (auto& [name, wanted_version] : needs) {
            std::shared_ptr<const NpmPackument> dependency_document;
            std::string text = std::ranges::find(info.dependencies, name,
                                                 &std::pair<std::string, std::string>::first)
                                   ->second;
            if (text.empty()) text = "*";
            auto picked = co_await choose_version(*registry, snapshot, dependency_document, name,
                                                  wanted_version, text);
            if (!picked) {
                // An optional dependency that cannot be had is left out, as npm does.
                if (info.optional_dependencies.end() !=
                    std::ranges::find(info.optional_dependencies, name)) {
                    continue;
                }
                co_return std::unexpected(graph_failure(picked.error()));
            }
            NpmPackage dependency = package_of(*dependency_document, **picked);
            std::string dependency_key = dependency.key();
            snapshot.packages.at(key).dependencies[name] = dependency_key;
            if (!snapshot.packages.contains(dependency_key)) {
                snapshot.packages.emplace(dependency_key, std::move(dependency));
                pending.emplace_back(std::move(dependency_key), std::move(dependency_document));
            }
        }
    }
    co_return snapshot;
}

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
            if (package->optional_dependencies.contains(name) &&
                (!system_list_admits(dependency->os, system.os) ||
                 !system_list_admits(dependency->cpu, system.cpu))) {
                continue;
            }
            seen.insert(key);
            queue.push_back(key);
        }
    }
    return needed;
}

} // namespace tarvex_script::npm_resolver
