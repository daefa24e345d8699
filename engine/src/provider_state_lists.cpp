/*
 * Adapts a package provider state to the list interface of the engine build, and builds the
 * factory that makes such states. The list methods forward to the shared state, reshaping its
 * notices into the engine's own types on the way. The factory reads the lock file and the account
 * once, up front, and captures the result; each call then makes a new state from it and returns
 * that state both as the provider and behind its lists, so the two see the same data.
 */
#include "provider_state_lists.hpp"

#include "build/build_info.hpp"
#include "logging/log.hpp"
#include "package_state/package_provider_state.hpp"
#include "script_packages/package_cache.hpp"
#include "script_packages/package_lock.hpp"
#include "settings/account.hpp"

#include <utility>

namespace tarvex_engine {

namespace {

namespace logging = tarvex_platform::logging;
using package_state::PackageProviderState;
constexpr logging::Target kLog{"tarvex_engine::package_state"};

} // namespace

ProviderStateLists::ProviderStateLists(std::shared_ptr<PackageProviderState> state)
    : state_(std::move(state)) {}

std::vector<std::pair<std::string, std::vector<tarvex_records::script_packages::PackageParameter>>>
ProviderStateLists::package_params() const {
    return state_->package_params();
}

std::vector<std::pair<std::string, std::string>> ProviderStateLists::min_client_versions() const {
    return state_->min_client_versions();
}

std::vector<PackageUpdateNotice> ProviderStateLists::take_update_notices() {
    std::vector<PackageUpdateNotice> notices;
    // The strings are moved out of the state's answer, which nothing reads afterwards; its
    // `version` becomes `current` here.
    for (auto& notice : state_->take_update_notices()) {
        notices.push_back({.specifier = std::move(notice.specifier),
                           .previous = std::move(notice.previous),
                           .current = std::move(notice.version)});
    }
    return notices;
}

std::vector<PackageCoexistenceNotice> ProviderStateLists::take_coexistence_notices() {
    std::vector<PackageCoexistenceNotice> notices;
    for (auto& coexisting : state_->take_coexisting_versions()) {
        // The key is the full specifier made from owner and name, while the label is the name
        // alone, so two owners' packages of the same name share a label but are told apart by key.
        notices.push_back({.key = tarvex_records::script_packages::package_specifier(
                               coexisting.owner, coexisting.name),
                           .label = coexisting.name,
                           .versions = std::move(coexisting.versions)});
    }
    return notices;
}

bool ProviderStateLists::is_local_package(
    const tarvex_script::module_loader::PackageRef& package) const {
    return state_->is_local_package(package);
}

// The arguments are taken by value so that they live in the coroutine's frame across suspensions.
// This object is not copied there: it must still exist when the awaitable first runs, since
// `state_` is read only then.
boost::asio::awaitable<void>
ProviderStateLists::resolve_package_set(std::vector<std::string> specifiers,
                                        std::map<std::string, std::string> pinned) {
    co_await state_->resolve_package_set(std::move(specifiers), std::move(pinned));
}

boost::asio::awaitable<std::expected<std::string, package_state::VersionSelectionError>>
ProviderStateLists::select_package_version(
    std::string specifier, tarvex_records::script_packages::PackagePermissions consent) {
    // A selection error comes back as the unexpected value and is passed on unchanged.
    co_return co_await state_->select_package_version(std::move(specifier), std::move(consent));
}

PackageProviderFactory provider_state_factory(PackageBackendSetup setup) {
    // The cell is created before the load, so a failed load still leaves a valid, empty one to
    // share.
    auto lock = std::make_shared<package_state::SharedLockEntries::element_type>();
    if (auto loaded =
            tarvex_records::script_packages::package_lock_load(setup.home, setup.server_name)) {
        *lock->write() = std::move(loaded->packages);
    } else {
        logging::warn(kLog, "Failed to load package lockfile for {}: {}", setup.server_name,
                      loaded.error().full_text());
    }
    // Stays empty when the account cannot be loaded. It is captured below, so a nickname changed
    // later reaches only factories made after the change.
    std::optional<std::string> local_owner;
    if (auto account = tarvex_records::settings::account_info_load(setup.home))
        local_owner = account->nickname;
    // Without a lookup from the caller, every secret parameter counts as having no stored value,
    // and the states still get something they can call.
    tarvex_records::script_packages::PackageSecretLookup has_secret =
        setup.has_secret ? std::move(setup.has_secret)
                         : [](std::string_view, std::string_view) { return false; };
    auto program = tarvex_platform::semver::parse(tarvex_records::build::version());
    // `setup.client` must not be null, as it is dereferenced here. `home` is copied because the
    // cache folder is worked out from it too, while `server_name` can be moved now that the load
    // and the warning are done with it. A program version that does not parse becomes a
    // default-constructed one.
    package_state::ProviderSetup common{
        .api_client = *setup.client,
        .home = setup.home,
        .cache_root = tarvex_records::script_packages::package_cache_dir(setup.home),
        .local_owner = std::move(local_owner),
        .server_name = std::make_shared<const std::string>(std::move(setup.server_name)),
        .package_lock = std::move(lock),
        .has_secret = std::move(has_secret),
        .program_version = program ? std::move(*program) : tarvex_platform::semver::Version{},
    };
    // The package argument is ignored: every isolate gets the same setup. `common` is copied on
    // each call, not moved, so the factory can be called again. The copies share the lock cell
    // through its pointer, so entries written by one isolate's state are seen by the others.
    return [common =
                std::move(common)](const std::optional<tarvex_script::module_loader::PackageRef>&) {
        auto state = std::make_shared<PackageProviderState>(common);
        return IsolatePackages{.provider = state,
                               .lists = std::make_shared<ProviderStateLists>(state)};
    };
}

} // namespace tarvex_engine
