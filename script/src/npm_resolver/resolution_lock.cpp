/*
 * Keeps resolved npm package graphs as compact JSON in the cache folder, so that a later start can
 * rebuild them. Reading parses the text into plain structs and converts these to the snapshot's
 * types; recording goes the other way, after merging in what the disk holds at that moment. Taking
 * copies one locked graph breadth-first into the caller's snapshot and touches no disk. `read` has
 * to come first, since it sets the path that `record` writes to.
 */
#include "npm_resolver/resolution_lock.hpp"

#include "files/read_file.hpp"
#include "files/write_file_atomic.hpp"
#include "json/record.hpp"
#include "logging/log.hpp"

#include <deque>
#include <map>
#include <vector>

namespace tarvex_script::npm_resolver {
namespace {

namespace json = tarvex_platform::json;
namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_script::npm_resolver"};
constexpr std::string_view kLockFile = ".resolution-lock.json";
// Written into each document through the default of `LockDocument::version`. `read` drops a file
// with another number whole, so changing it makes existing locks count as empty.
constexpr int kLockVersion = 1;

struct LockedDist {
    std::string tarball;
    std::optional<std::string> shasum;
    std::optional<std::string> integrity;
};

struct LockedPackage {
    std::string name;
    std::string version;
    std::vector<std::string> os;
    std::vector<std::string> cpu;
    std::optional<LockedDist> dist;
    std::map<std::string, std::string> dependencies;
    std::vector<std::string> optional_dependencies;
};

struct LockDocument {
    int version = kLockVersion;
    // Maps a requirement text, for example "a@^1", to the key of the package it resolved to; that
    // key is looked up in `packages`.
    std::map<std::string, std::string> roots;
    std::map<std::string, LockedPackage> packages;
};

constexpr auto json_fields(json::Tag<LockedDist>) {
    using D = LockedDist;
    return json::record("LockedDist", json::field("tarball", &D::tarball),
                        json::field("shasum", &D::shasum).or_default().omit_none(),
                        json::field("integrity", &D::integrity).or_default().omit_none());
}

constexpr auto json_fields(json::Tag<LockedPackage>) {
    using P = LockedPackage;
    return json::record(
        "LockedPackage", json::field("name", &P::name), json::field("version", &P::version),
        json::field("os", &P::os).or_default(), json::field("cpu", &P::cpu).or_default(),
        json::field("dist", &P::dist).or_default().omit_none(),
        json::field("dependencies", &P::dependencies).or_default(),
        json::field("optional_dependencies", &P::optional_dependencies).or_default());
}

constexpr auto json_fields(json::Tag<LockDocument>) {
    using L = LockDocument;
    return json::record("LockDocument", json::field("version", &L::version),
                        json::field("roots", &L::roots).or_default(),
                        json::field("packages", &L::packages).or_default());
}

LockedPackage to_locked(const NpmPackage& package) {
    LockedPackage locked{.name = package.name,
                         .version = package.version,
                         .os = package.os,
                         .cpu = package.cpu,
                         .dist = std::nullopt,
                         .dependencies = package.dependencies,
                         .optional_dependencies = {package.optional_dependencies.begin(),
                                                   package.optional_dependencies.end()}};
    if (package.dist) {
        locked.dist =
            LockedDist{package.dist->tarball, package.dist->shasum, package.dist->integrity};
    }
    return locked;
}

// Takes its argument by value so the strings can be moved out. The optional names are copied from
// a list into the container that the snapshot searches by name.
NpmPackage from_locked(LockedPackage locked) {
    NpmPackage package{.name = std::move(locked.name),
                       .version = std::move(locked.version),
                       .os = std::move(locked.os),
                       .cpu = std::move(locked.cpu),
                       .dist = std::nullopt,
                       .dependencies = std::move(locked.dependencies),
                       .optional_dependencies = {locked.optional_dependencies.begin(),
                                                 locked.optional_dependencies.end()}};
    if (locked.dist) {
        package.dist = NpmDist{std::move(locked.dist->tarball), std::move(locked.dist->shasum),
                               std::move(locked.dist->integrity)};
    }
    return package;
}

} // namespace

ResolutionLock ResolutionLock::read(const std::filesystem::path& cache_root) {
    ResolutionLock lock;
    lock.file_ = cache_root / kLockFile;
    auto text = tarvex_platform::files::read_text_file_if_exists(lock.file_);
    // A failed read and an absent file both end here. The returned lock is empty but already has
    // its path, so a later `record` can still write.
    if (!text || !*text) return lock;
    auto document = json::from_text<LockDocument>(**text);
    if (!document || document->version != kLockVersion) {
        logging::warn(kLog, "ignoring the npm resolution lock {}: {}", lock.file_.string(),
                      document ? "an unknown version" : document.error().full_text());
        return lock;
    }
    lock.locked_.roots = std::move(document->roots);
    for (auto& [key, package] : document->packages) {
        // Dropping a package may leave roots or dependencies that point to nothing. `take` notices
        // such a gap and gives no graph, so the requirement is resolved afresh.
        NpmPackage read = from_locked(std::move(package));
        // A package stored under a key other than its own would load the wrong folder.
        if (read.key() != key) continue;
        lock.locked_.packages.emplace(key, std::move(read));
    }
    return lock;
}

// Works on its own copy of the snapshot, so a graph that turns out incomplete halfway leaves the
// caller's untouched.
std::optional<NpmSnapshot> ResolutionLock::take(NpmSnapshot snapshot,
                                                const NpmPackageReq& requirement) const {
    const std::string text = requirement.text();
    const auto root = locked_.roots.find(text);
    if (root == locked_.roots.end()) return std::nullopt;
    std::deque<std::string> pending{root->second};
    while (!pending.empty()) {
        const std::string key = std::move(pending.front());
        pending.pop_front();
        // Ends dependency cycles and keeps packages the snapshot already has. Their dependencies
        // are not walked again, so the snapshot passed in must hold whole graphs.
        if (snapshot.packages.contains(key)) continue;
        const NpmPackage* package = locked_.find(key);
        if (!package) return std::nullopt;
        snapshot.packages.emplace(key, *package);
        for (const auto& [name, target] : package->dependencies)
            pending.push_back(target);
    }
    snapshot.roots[text] = root->second;
    return snapshot;
}

// Later sources win: disk entries only fill gaps in memory, and the snapshot overrides both. If
// memory has "a@^1" at 1.2.0, the disk at 1.1.0 and the snapshot at 1.3.0, then 1.3.0 is written;
// without the snapshot's entry it would be 1.2.0.
void ResolutionLock::record(const NpmSnapshot& snapshot) {
    // Other runtimes over the folder may have recorded meanwhile: keep what they added.
    const ResolutionLock current = read(file_.parent_path());
    for (const auto& [text, key] : current.locked_.roots)
        locked_.roots.try_emplace(text, key);
    for (const auto& [key, package] : current.locked_.packages)
        locked_.packages.try_emplace(key, package);
    for (const auto& [text, key] : snapshot.roots)
        locked_.roots[text] = key;
    for (const auto& [key, package] : snapshot.packages)
        locked_.packages.insert_or_assign(key, package);
    LockDocument document;
    document.roots = locked_.roots;
    for (const auto& [key, package] : locked_.packages)
        document.packages.emplace(key, to_locked(package));
    auto text = json::to_text(document, {.layout = json::Layout::Compact});
    // Returning here, like a failed write below, leaves the merged entries in memory, where `take`
    // can still use them.
    if (!text) return;
    if (auto written = tarvex_platform::files::write_file_atomic(file_, *text); !written) {
        logging::warn(kLog, "could not write the npm resolution lock: {}",
                      written.error().full_text());
    }
}

} // namespace tarvex_script::npm_resolver
