/*
 * Resolves a package reference to a manifest and module texts, asking the registry once for
 * identical calls that overlap. shared_resolve joins a run already in flight or starts
 * resolve_and_fetch. That function settles on a version, then tries the packages in memory, the
 * local folder and the registry, and falls back to the disk cache when the registry gives no
 * usable answer. Results pass through keep, which fills the tables that later calls read. Guards
 * on shared tables sit in blocks that end before the next co_await, so no lock is held while a
 * coroutine is suspended.
 */
#include "package_provider_state.hpp"
#include "script_packages/local_package.hpp"
#include "script_packages/package_cache.hpp"
#include "text/utf8.hpp"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>

namespace tarvex_engine::package_state {
namespace {

namespace asio = boost::asio;
namespace records = tarvex_records;
using tarvex_cloud::cloud_api::cloud_error_text;

// Wraps an error kind in std::unexpected, so a co_return can hand it on directly as a
// PackageResult.
PackageResult failure(PackageError::Kind kind) {
    return std::unexpected(PackageError{std::move(kind)});
}

// One "subpath=hash" part of an integrity text with its hash as a blob key, so texts that
// differ only in the "sha256-" prefix or letter case compare equal.
std::string normalised_integrity(std::string_view integrity) {
    std::string out;
    std::size_t start = 0;
    // The bound is inclusive so that an empty text or a trailing ';' still yields its last, empty
    // part. For "a=H1;b=H2" (size 9) the parts start at 0 and 5, then start becomes 10 and the
    // loop ends. Parts are not sorted, so two texts that list them in another order compare as
    // different.
    while (start <= integrity.size()) {
        std::size_t end = integrity.find(';', start);
        if (end == std::string_view::npos) end = integrity.size();
        std::string_view part = integrity.substr(start, end - start);
        // The last '=' splits the part, so a subpath that itself holds '=' stays whole.
        const std::size_t equals = part.rfind('=');
        if (!out.empty()) out += ';';
        if (equals == std::string_view::npos) {
            out += part;
        } else {
            out += part.substr(0, equals + 1);
            auto key = records::script_packages::package_blob_key(part.substr(equals + 1));
            // A hash that gives no blob key is kept as written, so it only matches the very same
            // text.
            out += key ? std::string_view(*key) : part.substr(equals + 1);
        }
        start = end + 1;
    }
    return out;
}

} // namespace

// The outcome of one running resolve, shared by its owner and the waiters. The timer is set to the
// latest possible time and so serves as a signal: waiters wake because it is cancelled, not
// because it expires. The result must be set before that cancel.
struct PackageProviderState::Inflight {
    explicit Inflight(const asio::any_io_executor& executor)
        : done(executor, asio::steady_timer::time_point::max()) {}
    std::optional<PackageResult> result;
    asio::steady_timer done;
};

PackageFuture PackageProviderState::shared_resolve(PackageRef package,
                                                   std::optional<PackageReferrer> requester,
                                                   bool record) {
    // Part of the key is the requester, because its own requirements can choose another version,
    // and part is record, because a call that records must not be served by one that leaves the
    // tables untouched.
    InflightKey key{package, std::nullopt, record};
    if (requester)
        std::get<1>(key) = VersionKey{requester->owner, requester->name, requester->version};
    std::shared_ptr<Inflight> running;
    {
        const auto inflight = inflight_.read();
        if (auto found = inflight->find(key); found != inflight->end()) running = found->second;
    }
    if (running) {
        // Another call is resolving the same thing: wait for its outcome instead of asking the
        // registry again.
        while (!running->result) {
            // Cancelling the timer completes the wait with an error, which would be thrown here
            // without the redirect. The loop tests the result again after each wake.
            boost::system::error_code ignored;
            co_await running->done.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
        }
        co_return *running->result;
    }
    running = std::make_shared<Inflight>(co_await asio::this_coro::executor);
    // emplace leaves an entry that is already there in place. The clean-up below therefore
    // compares pointers before it erases, so it cannot remove another run's entry.
    inflight_.write()->emplace(key, running);
    // Runs also when this call is dropped before it ends, so no waiter is left hanging.
    struct Finish {
        PackageProviderState& state;
        const InflightKey& key;
        const std::shared_ptr<Inflight>& running;
        ~Finish() {
            // Still empty when resolve_and_fetch threw or the suspended coroutine was destroyed.
            // Waiters then get a Network error instead of looping on a missing result.
            if (!running->result) {
                running->result = failure(PackageError::Network{"resolve abandoned"});
            }
            auto inflight = state.inflight_.write();
            if (auto found = inflight->find(key);
                found != inflight->end() && found->second == running)
                inflight->erase(found);
            running->done.cancel();
        }
    } finish{*this, key, running};
    // Must be stored before this scope ends: the destructor of finish wakes the waiters, and they
    // read the result from running.
    running->result = co_await resolve_and_fetch(package, requester, record);
    co_return *running->result;
}

// Remembers a package for later calls by its exact version. Without record nothing is stored, and
// only a direct call also sets the selected version, so a dependency's version never becomes the
// default for calls that name none.
void PackageProviderState::keep(const SharedPackage& provided, bool record, bool direct) {
    if (!record) return;
    (*provided_by_version_.write())[{provided->owner, provided->name, provided->version}] =
        provided;
    if (direct)
        (*selected_versions_.write())[{provided->owner, provided->name}] = provided->version;
}

PackageFuture PackageProviderState::resolve_and_fetch(PackageRef package,
                                                      std::optional<PackageReferrer> requester,
                                                      bool record) {
    const std::string specifier =
        records::script_packages::package_specifier(package.owner, package.name);
    // No requester means the package was asked for by itself and not through another package's
    // import. Only such calls change the selected version and the lock.
    const bool direct = !requester.has_value();

    std::optional<std::string> pinned;
    std::optional<std::string> last_resolved;
    std::optional<std::string> locked_integrity;
    {
        // The needed fields are copied out, since the entry may change or go once the guard is
        // released.
        const auto lock = setup_.package_lock->read();
        auto entry = std::ranges::find(*lock, specifier, &LockedPackage::specifier);
        if (entry != lock->end()) {
            if (const auto* pin =
                    std::get_if<records::script_packages::PinnedVersion>(&entry->mode))
                pinned = pin->version;
            last_resolved = entry->last_resolved_version;
            locked_integrity = entry->integrity;
        }
    }

    std::optional<std::string> version_text;
    if (requester) {
        std::optional<DependencyPin> pin;
        {
            const auto requirements = dependency_requirements_.read();
            auto of_requester =
                requirements->find({requester->owner, requester->name, requester->version});
            if (of_requester != requirements->end()) {
                if (auto found = of_requester->second.find(package);
                    found != of_requester->second.end())
                    pin = found->second;
            }
        }
        // Moves the requirement to the version shared within its compatibility bucket. With 1.4.0
        // in the table, a pin on 1.2.0 gives 1.4.0, while an exact pin stays at 1.2.0. Before a
        // table exists the pin is used as it is.
        if (pin) {
            const auto table = compatible_versions_.read();
            version_text = *table
                               ? dependency_version_text(**table, package, pin->version, pin->exact)
                               : pin->version;
        }
    } else {
        const auto requested = requested_versions_.read();
        if (auto found = requested->find(package); found != requested->end())
            version_text = found->second;
    }
    // The lock's pin comes last: a requirement of the requester or an explicitly requested version
    // goes before it.
    if (!version_text) version_text = pinned;

    // Kept apart from version_text because a version selected earlier may only answer from memory.
    // It is not sent to the registry, which is then asked without a version.
    std::optional<std::string> lookup_version = version_text;
    if (!lookup_version) {
        const auto selected = selected_versions_.read();
        if (auto found = selected->find(package); found != selected->end())
            lookup_version = found->second;
    }
    if (lookup_version) {
        if (SharedPackage reused = package_at_version(package, *lookup_version)) co_return reused;
    }

    if (package.owner == "local" || package.owner == setup_.local_owner) {
        auto local = records::script_packages::local_package_load(setup_.home, *setup_.server_name,
                                                                  package.name);
        // A failed load and a package that is not there both fall through to the registry.
        if (local && *local) {
            ProvidedPackage provided{.owner = package.owner,
                                     .name = package.name,
                                     .version = (*local)->manifest.version,
                                     .manifest = (*local)->manifest,
                                     .integrity = "local"};
            for (auto& file : (*local)->files) {
                // Files that are not valid UTF-8 are left out of the modules; the rest of the
                // package still loads.
                if (tarvex_platform::text::is_valid_utf8(file.content))
                    provided.modules.emplace_back(file.path, std::move(file.content));
            }
            auto shared = std::make_shared<const ProvidedPackage>(std::move(provided));
            keep(shared, record, direct);
            co_return shared;
        }
    }

    const ResolveAs as = requester ? ResolveAs::Nobody : ResolveAs::User;
    const ResolveAnswer answer =
        co_await resolve_once(package.owner, package.name, version_text, as);

    if (!answer) {
        const std::optional<std::string> fallback = version_text ? version_text : last_resolved;
        const std::string unreachable =
            "resolving " + specifier + ": " + cloud_error_text(answer.error());
        if (!fallback) co_return failure(PackageError::Network{unreachable});
        if (SharedPackage reused = package_at_version(package, *fallback)) co_return reused;
        SharedPackage cached = load_cached_package(package, *fallback);
        if (!cached) co_return failure(PackageError::Network{unreachable});
        // A cached manifest can ask for a newer program than this one, so the check applies here
        // as it does to a fresh answer.
        if (auto message = check_min_client_version(package.name, cached->manifest)) {
            co_return failure(PackageError::Other{specifier + " not loaded: " + *message});
        }
        keep(cached, record, direct);
        co_return cached;
    }

    const records::script_packages::ResolvedPackageWire& wire = *answer;
    const std::string& version = wire.version;
    // Comes before the reuse check, so the dependencies are noted even when the version is already
    // in memory.
    record_dependency_requirements(package, version, wire.dependencies);
    if (SharedPackage reused = package_at_version(package, version)) {
        // Reuse skips keep, so a direct call has to set the selected version here.
        if (record && direct) (*selected_versions_.write())[package] = version;
        co_return reused;
    }

    auto manifest = records::script_packages::package_manifest_from_value(wire.manifest);
    if (!manifest) {
        co_return failure(
            PackageError::InvalidManifest{specifier + ": " + manifest.error().full_text()});
    }
    // This check and the parameter check run before any module is fetched, so a refused package
    // causes no download and no write to the cache or lock.
    if (auto message = check_min_client_version(package.name, *manifest)) {
        co_return failure(PackageError::Other{specifier + " not loaded: " + *message});
    }
    const auto missing = records::script_packages::package_params_missing(
        setup_.home, *setup_.server_name, specifier, manifest->params, setup_.has_secret);
    if (!missing.empty()) {
        std::string keys;
        // Joins the names with ", " between them: "a" and "b" become "a, b".
        for (const auto& key : missing)
            keys += (keys.empty() ? "" : ", ") + key;
        co_return failure(PackageError::Other{specifier + " not loaded: required param(s) " + keys +
                                              " are unset; configure them in settings"});
    }

    // Compared below only when the lock's last resolved version equals the answer's. If the lock
    // holds 1.2.0 and the answer is 1.3.0, different hashes are expected and accepted.
    const std::string integrity = records::script_packages::resolved_package_integrity(wire);

    // The same version must keep the same contents: a registry that now announces other hashes
    // for a version the lock recorded is not believed.
    if (locked_integrity && last_resolved == version &&
        normalised_integrity(*locked_integrity) != normalised_integrity(integrity)) {
        // The error carries both texts as they were received, not their normalised forms.
        co_return failure(PackageError::IntegrityMismatch{
            .specifier = specifier, .expected = *locked_integrity, .got = integrity});
    }

    ProvidedPackage provided{.owner = package.owner,
                             .name = package.name,
                             .version = version,
                             .manifest = *manifest,
                             .integrity = integrity};
    for (const auto& module : wire.modules) {
        // A text already stored under this hash saves the download.
        std::optional<std::string> text = blob_text(module.content_hash);
        if (!text) {
            auto fetched = co_await tarvex_cloud::packages::client::packages_fetch_module_text(
                setup_.api_client, module.content_url, module.content_hash, module.byte_size);
            if (!fetched) {
                const std::string told = cloud_error_text(fetched.error().error);
                // Contents that do not match the announced hash are reported apart from transport
                // failures. Either way the whole package fails, since it cannot be provided with a
                // module missing.
                if (fetched.error().integrity_mismatch) {
                    co_return failure(PackageError::IntegrityMismatch{
                        .specifier = specifier + "/" + module.subpath,
                        .expected = module.content_hash,
                        .got = told});
                }
                co_return failure(PackageError::Network{"fetching " + module.subpath + " for " +
                                                        specifier + ": " + told});
            }
            if (setup_.cache_root) {
                // A failed write is ignored, because the cache only saves later work. The write
                // has to come before the text is moved out of fetched.
                if (auto key = records::script_packages::package_blob_key(module.content_hash)) {
                    (void)records::script_packages::package_blob_write(*setup_.cache_root, *key,
                                                                       *fetched);
                }
            }
            text = std::move(*fetched);
        }
        provided.modules.emplace_back(module.subpath, std::move(*text));
    }

    if (setup_.cache_root) {
        // Written once every module text is at hand, so a failed fetch leaves no new resolution
        // behind. It lists modules by hash and not by content; load_cached_package is the reader
        // when the registry fails.
        records::script_packages::CachedResolution cached{.version = version,
                                                          .integrity = integrity,
                                                          .manifest = *manifest,
                                                          .modules = {},
                                                          .dependencies = wire.dependencies};
        for (const auto& module : wire.modules)
            cached.modules.push_back({module.subpath, module.content_hash});
        (void)records::script_packages::write_cached_resolution(*setup_.cache_root, package.owner,
                                                                package.name, cached);
    }

    auto shared = std::make_shared<const ProvidedPackage>(std::move(provided));
    keep(shared, record, direct);
    // Only a recorded direct call changes the lock, and only after all checks and fetches have
    // passed. The integrity stored here is what a later resolve of the same version is compared
    // with.
    if (record && direct) persist_package_lock(specifier, version, integrity);
    co_return shared;
}

} // namespace tarvex_engine::package_state
