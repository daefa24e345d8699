/*
 * Keeps what a script isolate knows about its packages: registry answers, provided packages by
 * version, dependency pins, the lock entries and the import lists. A registry request goes through
 * resolve_once, which looks in its stored answers first, then weighs the registry's recent silence
 * against the version the lock could supply. load_cached_package rebuilds a package from disk
 * instead, and persist_package_lock writes a chosen version to the shared in-memory lock before
 * the lock file. The getters at the end hand out copies of state that resolve_package_set and the
 * lock update fill, while the take functions also empty it.
 */
#include "package_provider_state.hpp"

#include "logging/log.hpp"
#include "package_state/registry_silence.hpp"
#include "script_packages/local_package.hpp"
#include "script_packages/package_cache.hpp"
#include "semver/min_client_version.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tarvex_engine::package_state {
namespace {

namespace logging = tarvex_platform::logging;
namespace records = tarvex_records;

constexpr logging::Target kLog{"tarvex_engine::package_state"};

// Builds the entry for the in-memory lock and for the file alike, so both start equal. Fields not
// named here, the mode among them, keep their default values.
records::script_packages::LockedPackage new_locked_package(const std::string& specifier,
                                                           const std::string& version,
                                                           const std::string& integrity) {
    return {.specifier = specifier, .last_resolved_version = version, .integrity = integrity};
}

} // namespace

// Fills in a missing lock and server name, because the other methods dereference both without a
// check. A lock created here belongs to this state alone until its pointer is copied, unlike one
// passed in by the session.
PackageProviderState::PackageProviderState(ProviderSetup setup) : setup_(std::move(setup)) {
    if (!setup_.package_lock) {
        setup_.package_lock = std::make_shared<BorrowCell<std::vector<LockedPackage>>>();
    }
    if (!setup_.server_name) setup_.server_name = std::make_shared<const std::string>();
}

bool PackageProviderState::has_known_version(const std::string& owner, const std::string& name,
                                             const std::optional<std::string>& version) const {
    // A version named by the caller settles the question without a look at the lock.
    if (version) return true;
    const auto lock = setup_.package_lock->read();
    const auto entry = std::ranges::find(
        *lock, records::script_packages::package_specifier(owner, name), &LockedPackage::specifier);
    // A lock entry alone is not enough: one that was never resolved has no version to fall back
    // on.
    return entry != lock->end() && entry->last_resolved_version.has_value();
}

boost::asio::awaitable<ResolveAnswer>
PackageProviderState::resolve_once(std::string owner, std::string name,
                                   std::optional<std::string> version, ResolveAs as) {
    // The key is copied from the arguments before they are moved into the request. It includes the
    // sign-in, so an answer obtained as the user is not handed to a lookup made as nobody.
    ResolveKey key{owner, name, version, as};
    {
        // The read guard ends with this block, ahead of the suspension below; the write to the
        // same cell comes after it.
        const auto answers = resolve_answers_.read();
        if (auto known = answers->find(key); known != answers->end()) co_return known->second;
    }
    tarvex_cloud::packages::client::PackageApiClient client = setup_.api_client;
    // Clears the credentials on the local copy only; the client in setup_ keeps the user's.
    if (as == ResolveAs::Nobody) client.credentials = tarvex_cloud::cloud_api::CredentialSlot{};
    // A registry that left a request unanswered a moment ago is not waited for again: each
    // wait would keep a package of some session down until it gave up. A package with no
    // version to fall back on is asked for all the same, or it could not load at all.
    ResolveAnswer answer = std::unexpected(registry_silent_error());
    // Copied out because the client is moved into the call, while the address is still needed to
    // note the reply.
    const std::string base_url = client.base_url;
    // With the registry silent, a package locked at 1.4.0 gets the prepared error at once, whereas
    // one with no known version is still requested. The reply is noted inside this branch only:
    // noting the prepared error would count as fresh silence and keep extending the period without
    // a request being sent.
    if (!registry_recently_silent(base_url) || !has_known_version(owner, name, version)) {
        answer = co_await tarvex_cloud::packages::client::packages_resolve(
            std::move(client), std::move(owner), std::move(name), std::move(version));
        note_registry_reply(base_url, answer ? nullptr : &answer.error());
    }
    auto answers = resolve_answers_.write();
    if (answer) {
        // Asked for the latest and told 1.4.2, this stores the answer under 1.4.2 too, so a later
        // request for exactly that version needs no call. emplace leaves an answer already stored
        // in place.
        answers->emplace(ResolveKey{std::get<0>(key), std::get<1>(key), answer->version, as},
                         answer);
    }
    // Comes last because it moves the key, whose owner and name the line above still reads.
    // Failures are stored here as well, under the version as it was asked.
    answers->emplace(std::move(key), answer);
    co_return answer;
}

PackageFuture PackageProviderState::resolve_package(PackageRef package,
                                                    std::optional<PackageReferrer> requester) {
    return shared_resolve(std::move(package), std::move(requester), true);
}

// Shares the path of resolve_package but passes no requester and turns recording off.
PackageFuture PackageProviderState::resolve_package_unrecorded(PackageRef package) {
    return shared_resolve(std::move(package), std::nullopt, false);
}

// Versions are compared as text, so "1.0" does not find a package kept as "1.0.0".
SharedPackage PackageProviderState::package_at_version(const PackageRef& package,
                                                       std::string_view version) const {
    const auto provided = provided_by_version_.read();
    auto found = provided->find({package.owner, package.name, std::string(version)});
    return found == provided->end() ? nullptr : found->second;
}

SharedPackage PackageProviderState::provided_package(const PackageRef& package) const {
    // The selected version is copied out so that its cell is released before package_at_version
    // reads another one. A package without a selection yields null, as does a selected version
    // that has not been provided.
    std::string version;
    {
        const auto selected = selected_versions_.read();
        auto found = selected->find(package);
        if (found == selected->end()) return nullptr;
        version = found->second;
    }
    return package_at_version(package, version);
}

records::script_packages::PackagePermissions PackageProviderState::package_set_permissions() const {
    return *package_set_permissions_.read();
}

std::vector<PackageRef> PackageProviderState::provided_package_refs() const {
    std::vector<PackageRef> refs;
    for (const auto& [key, package] : *provided_by_version_.read()) {
        refs.push_back({std::get<0>(key), std::get<1>(key)});
    }
    // The map is ordered by owner, name, version, so equal refs are adjacent already.
    const auto [first, last] = std::ranges::unique(refs);
    refs.erase(first, last);
    return refs;
}

void PackageProviderState::set_home_instances(std::vector<PackageRef> packages) {
    home_instances_.write()->set(std::move(packages));
}

bool PackageProviderState::is_home_instance(const PackageRef& package) const {
    return home_instances_.read()->contains(package);
}

void PackageProviderState::record_package_code_import(const PackageRef& package) {
    tarvex_script::package_provider::record_code_import(*package_code_imports_.write(), package);
}

std::vector<PackageRef> PackageProviderState::package_code_imports() const {
    return *package_code_imports_.read();
}

void PackageProviderState::record_local_code_import(const PackageRef& package) {
    tarvex_script::package_provider::record_code_import(*local_code_imports_.write(), package);
}

std::vector<PackageRef> PackageProviderState::local_code_imports() const {
    return *local_code_imports_.read();
}

// Returns none without a cache root, for a hash that yields no blob key, and when the verified
// read gives nothing.
std::optional<std::string> PackageProviderState::blob_text(const std::string& content_hash) const {
    if (!setup_.cache_root) return std::nullopt;
    auto key = records::script_packages::package_blob_key(content_hash);
    if (!key) return std::nullopt;
    return records::script_packages::package_blob_read_verified(*setup_.cache_root, *key);
}

// Rebuilds a package from its cached resolution record and the blobs the record lists. The result
// goes to the caller only; it is not entered in provided_by_version_ here.
SharedPackage PackageProviderState::load_cached_package(const PackageRef& package,
                                                        std::string_view version) {
    if (!setup_.cache_root) return nullptr;
    auto record = records::script_packages::read_cached_resolution(
        *setup_.cache_root, package.owner, package.name, version);
    if (!record) return nullptr;
    // Checks that every blob is present before any is read, so a package with one of forty modules
    // absent is turned down without loading the other texts.
    for (const records::script_packages::CachedModule& module : record->modules) {
        auto key = records::script_packages::package_blob_key(module.content_hash);
        if (!key) return nullptr;
        auto path = records::script_packages::package_blob_cache_path(*setup_.cache_root, *key);
        // This overload reports a file system error through the code instead of throwing, and the
        // blob then counts as absent.
        std::error_code error;
        if (!path || !std::filesystem::is_regular_file(*path, error)) return nullptr;
    }
    record_dependency_requirements(package, record->version, record->dependencies);
    ProvidedPackage provided{.owner = package.owner,
                             .name = package.name,
                             .version = record->version,
                             .manifest = record->manifest,
                             .integrity = record->integrity};
    // One text that cannot be read and verified discards the whole package, so no caller gets a
    // partial module list.
    for (const records::script_packages::CachedModule& module : record->modules) {
        auto text = blob_text(module.content_hash);
        if (!text) return nullptr;
        provided.modules.emplace_back(module.subpath, std::move(*text));
    }
    return std::make_shared<const ProvidedPackage>(std::move(provided));
}

// Pins are keyed by owner and name, so if a dependency is listed twice the later one stands. A new
// set replaces the whole earlier set for that version.
void PackageProviderState::record_dependency_requirements(
    const PackageRef& package, std::string_view version,
    const std::vector<records::script_packages::ResolvedDependency>& dependencies) {
    std::map<PackageRef, DependencyPin> pins;
    for (const records::script_packages::ResolvedDependency& dependency : dependencies) {
        // Without an owner there is no PackageRef to key the pin by.
        if (dependency.owner_nickname.empty()) continue;
        pins[{dependency.owner_nickname, dependency.name}] = {
            .version = dependency.resolved_version,
            .exact = version_req_is_exact(dependency.range)};
    }
    if (pins.empty()) return;
    (*dependency_requirements_.write())[{package.owner, package.name, std::string(version)}] =
        std::move(pins);
}

bool PackageProviderState::is_local_package(const PackageRef& package) const {
    // An unset local_owner compares unequal to any string, which leaves "local" as the one
    // accepted owner.
    if (package.owner != "local" && package.owner != setup_.local_owner) return false;
    auto local = records::script_packages::local_package_load(setup_.home, *setup_.server_name,
                                                              package.name);
    // A failed load and a package that is not there both count as not local.
    return local && local->has_value();
}

std::optional<std::string>
PackageProviderState::check_min_client_version(std::string_view package_name,
                                               const PackageManifest& manifest) const {
    // A fresh check for each call keeps the verdict to this one package.
    tarvex_platform::semver::MinClientVersionCheck check;
    tarvex_platform::semver::note_min_client_version(check, package_name,
                                                     manifest.min_tarvex_version);
    return tarvex_platform::semver::validate_min_version(check, setup_.program_version);
}

void PackageProviderState::persist_package_lock(const std::string& specifier,
                                                const std::string& version,
                                                const std::string& integrity) {
    // Tells two cases apart when the file has no entry: present in memory means it was removed
    // from the file since, absent in memory means a first install that must be added.
    bool in_memory = false;
    {
        auto entries = setup_.package_lock->write();
        auto entry = std::ranges::find(*entries, specifier, &LockedPackage::specifier);
        if (entry != entries->end()) {
            in_memory = true;
            // Must run before the old version is overwritten. An auto-updating entry going from
            // 1.2.0 to 1.3.0 leaves a notice; a pinned entry, a first resolve or an unchanged
            // version leaves none.
            if (std::holds_alternative<records::script_packages::AutoUpdate>(entry->mode) &&
                entry->last_resolved_version && *entry->last_resolved_version != version) {
                update_notices_.write()->push_back(
                    {specifier, *entry->last_resolved_version, version});
            }
            entry->last_resolved_version = version;
            entry->integrity = integrity;
        } else {
            entries->push_back(new_locked_package(specifier, version, integrity));
        }
    }
    // Read, changed and written under the file's path lock, so a GUI task changing another
    // entry at the same moment keeps its change.
    auto saved = records::script_packages::package_lock_update(
        setup_.home, *setup_.server_name,
        [&](records::script_packages::SharedPackageLock& lock) -> tarvex_platform::Result<bool> {
            auto entry = std::ranges::find(lock.packages, specifier, &LockedPackage::specifier);
            if (entry != lock.packages.end()) {
                // Only version and integrity change, so a mode edited in the file meanwhile
                // survives.
                entry->last_resolved_version = version;
                entry->integrity = integrity;
                return true;
            }
            // Removed from the file meanwhile: not brought back.
            if (in_memory) return false;
            lock.packages.push_back(new_locked_package(specifier, version, integrity));
            return true;
        });
    // A failed write is logged and not passed on; the in-memory lock keeps the new version for the
    // session.
    if (!saved) {
        logging::warn(kLog, "Failed to persist package lock for {}: {}", specifier,
                      saved.error().full_text());
    }
}

// The exchange leaves an empty list behind, so a second call returns nothing until new entries are
// written.
std::vector<CoexistingPackage> PackageProviderState::take_coexisting_versions() {
    return std::exchange(*coexisting_versions_.write(), {});
}

std::map<PackageRef, std::string> PackageProviderState::requested_versions() const {
    return *requested_versions_.read();
}

std::vector<std::pair<std::string, std::string>> PackageProviderState::min_client_versions() const {
    return *min_client_versions_.read();
}

std::vector<std::pair<std::string, std::vector<records::script_packages::PackageParameter>>>
PackageProviderState::package_params() const {
    return *package_params_.read();
}

std::vector<UpdateNotice> PackageProviderState::update_notices() const {
    return *update_notices_.read();
}

std::vector<UpdateNotice> PackageProviderState::take_update_notices() {
    return std::exchange(*update_notices_.write(), {});
}

// The optional separates a table not yet computed from one that is computed but empty.
std::optional<CompatibleVersionTable> PackageProviderState::compatible_versions() const {
    return *compatible_versions_.read();
}

} // namespace tarvex_engine::package_state
