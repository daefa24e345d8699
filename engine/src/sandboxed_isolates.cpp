/*
 * Brings up sandboxed packages side by side, each in its own isolate, as small state machines
 * driven by step(). The first step() begins the specifiers, and each call advances the packages
 * whose waker fired through selecting, fetching and loading. Fetches run as coroutines on the
 * io_context and report through a shared cell and a wake. A loaded isolate goes to the caller's
 * add callback, while a refusal made through echo() reaches the session and reasons_. Tallies and
 * notice lists are stored by the specifier's position, so they keep the input order whatever order
 * the packages finish in.
 */
#include "build_steps.hpp"
#include "error/exception_text.hpp"
#include "isolate_storage.hpp"
#include "logging/log.hpp"
#include "module_loader/package_specifier.hpp"
#include "module_set.hpp"
#include "script_limits.hpp"
#include "script_packages/dependency_spec.hpp"
#include "script_packages/package_lock.hpp"
#include "script_packages/permission_rules.hpp"
#include "variant/overloaded.hpp"

#include <boost/asio/co_spawn.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <variant>

namespace tarvex_engine {

using tarvex_core::session::suppressed_suffix;
using tarvex_core::session::WarningThrottle;
using tarvex_core::session::runtime::ActionQueue;
using tarvex_core::session::runtime::IsolateId;
using tarvex_core::session::runtime::lowercase_owner_name;
using tarvex_core::session::runtime::RuntimeAction;
using tarvex_records::terminal_text::SharedText;

namespace {

namespace jsrt = tarvex_jsrt;
namespace logging = tarvex_platform::logging;
using tarvex_records::automations::IsolateId;
using tarvex_script::module_loader::PackageRef;
using tarvex_script::module_loader::PackageSpecifier;
constexpr logging::Target kLog{"tarvex_engine"};

// Compares the exact specifier text; null means the lock has no entry for it. The pointer leads
// into `lock`, so it is valid only while that list stays unchanged.
const tarvex_records::script_packages::LockedPackage*
lock_entry(const tarvex_records::script_packages::SharedPackageLock& lock,
           std::string_view specifier) {
    for (const tarvex_records::script_packages::LockedPackage& entry : lock.packages)
        if (entry.specifier == specifier) return &entry;
    return nullptr;
}

// What the user consented to for the package: its lock entry's, else nothing.
tarvex_records::script_packages::PackagePermissions
consent_of(const tarvex_records::script_packages::LockedPackage* entry) {
    // An entry may exist without any recorded consent, and it then counts the same as no entry.
    if (!entry || !entry->consented_permissions) return {};
    return *entry->consented_permissions;
}

std::string needs_more_permissions_text(std::string_view name) {
    return fmt::format("[package] {} not loaded \u2014 the available versions need more "
                       "permissions than you've granted. Open Automations to review and grant "
                       "the update.",
                       name);
}

std::string refusal_text(std::string_view name, const package_state::VersionSelectionError& error) {
    using Error = package_state::VersionSelectionError;
    // There is one lambda per kind of error and no catch-all, so a newly added kind fails to
    // compile here until it gets a text.
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [&](const Error::NeedsMorePermissions&) { return needs_more_permissions_text(name); },
            [&](const Error::Blocked& blocked) {
                return fmt::format("[package] {} not loaded \u2014 {}.", name, blocked.message);
            },
            [&](const Error::NoVersionFound&) {
                return fmt::format(
                    "[package] {} not loaded \u2014 no version of it could be found (it may have "
                    "been deleted or unpublished, or the cloud is unreachable). Open Automations "
                    "to remove or reinstall it.",
                    name);
            },
        },
        error.kind);
}

// Matches action types with an `isolate` member that compares to an IsolateId. is_owned_by() picks
// its branch by this at compile time, so a new action type with such a member is covered without a
// change there.
template <typename T>
concept OwnedByIsolate = requires(const T& action) {
    {action.isolate == std::declval<const IsolateId&>()};
};

bool is_owned_by(const RuntimeAction& action, const IsolateId& isolate) {
    return std::visit(
        [&](const auto& kind) {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (OwnedByIsolate<Kind>) {
                return kind.isolate == isolate;
            } else {
                // An action that names no isolate is nobody's, so take_actions_of() leaves it in
                // the queue.
                return false;
            }
        },
        action);
}

std::vector<std::filesystem::path> expanded_grants(const std::filesystem::path& data_dir,
                                                   const std::vector<std::string>& entries) {
    std::vector<std::filesystem::path> paths;
    // Entries that yield no path are skipped, so the result can be shorter than `entries`; the
    // order is kept.
    for (const std::string& entry : entries)
        if (auto path = expand_data_grant_path(data_dir, entry)) paths.emplace_back(*path);
    return paths;
}

// Read and write entries are paths and are expanded against the data folder, while net and env
// entries pass through as they are.
jsrt::runtime::PermissionSet
permission_set(const tarvex_records::script_packages::PackagePermissions& grants,
               const std::filesystem::path& data_dir) {
    return {
        .read = expanded_grants(data_dir, grants.read),
        .write = expanded_grants(data_dir, grants.write),
        .net = grants.net,
        .env = grants.env,
    };
}

// A package's console goes to the log like warnings do: a burst, then a rate; the first line
// held back in a window says so, in the log and the session.
tarvex_jsrt::web::ConsoleSink throttled_console_sink(SharedScriptSession session,
                                                     const IsolateId& id) {
    auto logged = console_sink(tarvex_records::automations::isolate_id_display(id));
    // The throttle and the flag sit behind shared pointers so that copies of the sink draw on one
    // budget, and so that its const call operator can still change them.
    auto throttle = std::make_shared<WarningThrottle>(package_output_throttle());
    auto told = std::make_shared<bool>(false);
    return [logged = std::move(logged), throttle, told, session = std::move(session),
            label = package_label(id)](tarvex_jsrt::web::ConsoleLevel level,
                                       std::string_view text) {
        const WarningThrottle::Admission admitted = throttle->admit();
        // An admitted line ends the quiet spell: clearing the flag lets the next line held back
        // announce itself again.
        if (admitted.log) {
            *told = false;
            logged(level, std::string(text) + suppressed_suffix(admitted, "console lines"));
            return;
        }
        if (std::exchange(*told, true)) return;
        const std::string notice =
            fmt::format("[package] {} console output throttled: further lines are dropped", label);
        logging::warn(kLog, "session {}: {}", session->id, notice);
        engine_echo_text(*session, notice);
    };
}

// The producers the package's code may address: itself and what its manifest lists.
std::shared_ptr<const InteropReach>
interop_reach(const PackageSpecifier& package,
              const tarvex_records::script_packages::PackageManifest& manifest,
              std::shared_ptr<const tarvex_script::package_provider::PackageProvider> provider) {
    auto reach = std::make_shared<InteropReach>();
    reach->provider = std::move(provider);
    reach->package_name = package.name;
    // `self` and `declared` both hold names as lowercase_owner_name() gives them, so whatever is
    // compared with them has to be in that form too.
    reach->self = lowercase_owner_name(package.owner, package.name);
    for (const auto* list : {&manifest.dependencies, &manifest.requires_packages}) {
        for (const auto& entry : tarvex_records::script_packages::parse_dependency_list(*list))
            reach->declared.insert(lowercase_owner_name(entry.owner, entry.name));
    }
    return reach;
}

// A fetch of the package's own, running on the loop beside the session; it owns what it
// uses, so it may end after the engine that started it.
template <typename T> struct Fetched {
    // Empty until the task returns normally, so `done` by itself does not promise a value.
    std::optional<T> value;
    // The exception's text if the task threw; it is tested before `value` is opened.
    std::string failure;
    // Set after the other two fields and just before the wake, so whoever is woken and sees it can
    // read the outcome.
    bool done = false;
};

// Spawns `task` on `io` and returns the cell its completion handler fills. The handler holds its
// own reference to the cell, so dropping the returned pointer neither cancels the task nor leaves
// it writing to freed memory.
template <typename T>
std::shared_ptr<Fetched<T>> start_fetch(boost::asio::io_context& io, boost::asio::awaitable<T> task,
                                        jsrt::event_loop::Waker wake) {
    auto cell = std::make_shared<Fetched<T>>();
    boost::asio::co_spawn(io, std::move(task), [cell, wake](std::exception_ptr error, T value) {
        // After an exception `value` is only a default-made T, so it is not stored.
        if (error) {
            cell->failure = tarvex_platform::exception_text(error);
        } else {
            cell->value = std::move(value);
        }
        cell->done = true;
        wake.wake();
    });
    return cell;
}

// The version chosen within the user's consent (a cloud package), and the package set
// resolved; the refusal's text when none may load.
boost::asio::awaitable<std::optional<std::string>>
select_and_resolve(std::shared_ptr<PackageLists> lists, std::string specifier, std::string name,
                   tarvex_records::script_packages::PackagePermissions consent, bool local) {
    // Stays empty for a local package, which is then resolved without a chosen version.
    std::map<std::string, std::string> pinned;
    // A local package is what its folder holds.
    if (!local) {
        auto selected = co_await lists->select_package_version(specifier, std::move(consent));
        if (!selected) co_return refusal_text(name, selected.error());
        // `specifier` is copied into the map here because it is moved into `resolved` just below.
        pinned.emplace(specifier, std::move(*selected));
    }
    std::vector<std::string> resolved;
    resolved.push_back(std::move(specifier));
    co_await lists->resolve_package_set(std::move(resolved), std::move(pinned));
    co_return std::nullopt;
}

// Being a coroutine with parameters taken by value, it keeps the provider and `ref` in its own
// frame until resolve_package() has finished, whatever the caller does with its copies.
tarvex_script::package_provider::PackageFuture
fetch_package(std::shared_ptr<tarvex_script::package_provider::PackageProvider> provider,
              PackageRef ref) {
    co_return co_await provider->resolve_package(std::move(ref), std::nullopt);
}

// Takes the isolate's actions out of `queue`, leaving the others in their order.
ActionQueue take_actions_of(ActionQueue& queue, const IsolateId& isolate) {
    // Both lists are filled in queue order: with the queue [a1, b1, a2] and the isolate a, `taken`
    // is [a1, a2] and `kept` is [b1].
    ActionQueue taken;
    ActionQueue kept;
    for (RuntimeAction& action : queue)
        (is_owned_by(action, isolate) ? taken : kept).push_back(std::move(action));
    queue = std::move(kept);
    return taken;
}

} // namespace

/// One sandboxed package on its way: its fetches, then its isolate's load.
struct SandboxedLoads::Package {
    // A package only moves forward through these. One without package lists skips Selecting and
    // goes straight to Fetching.
    enum class Phase { Selecting, Fetching, Loading };

    // The index of its slot in specifiers_, tallies_ and notice_lists_.
    std::size_t order = 0;
    std::string specifier;
    PackageSpecifier package;
    // begin() has checked that the provider is there; the lists may be null and are tested before
    // use outside Selecting.
    IsolatePackages packages;
    jsrt::event_loop::Waker wake;
    Phase phase = Phase::Selecting;
    // Null when there was no selection. The inner optional is the refusal's text: set means
    // refused, empty means go on.
    std::shared_ptr<Fetched<std::optional<std::string>>> selecting;
    std::shared_ptr<Fetched<tarvex_script::package_provider::PackageResult>> fetching;
    // Not filled in until the fetch has told the version, which is part of the id. That is why
    // is_loading() looks at the phase first.
    IsolateId id;
    // Set on entering Loading and moved out to the `add` callback when the load succeeds.
    std::optional<tarvex_script::script_runtime::ScriptRuntime> runtime;
    IsolateExtensions extensions;
    // Works on `runtime`, so it has to go first. Being declared later, it is also destroyed
    // earlier when the whole Package goes away.
    std::unique_ptr<ModuleSetLoad> load;
    /// What its top-level code queued, held until the load ends: a failed load takes it back.
    ActionQueue held;
};

// build_ is made from `build` but takes its config from this object's own copy, so config_ has to
// be ready before it. woken_ starts true, so the first take_wake() reports work before any package
// has started. The slot counts come from the member specifiers_, as the parameter has been moved
// from by then.
SandboxedLoads::SandboxedLoads(const BuildContext& build, std::vector<std::string> specifiers,
                               std::function<void()> wake)
    : config_(std::make_unique<EngineConfig>(build.config)),
      build_(BuildContext{.session = build.session,
                          .io = build.io,
                          .config = *config_,
                          .provider_factory = build.provider_factory,
                          .server_folder = build.server_folder,
                          .shared = build.shared,
                          .declaring = build.declaring,
                          .limits = build.limits}),
      woken_(std::make_shared<std::atomic<bool>>(true)), wake_(std::move(wake)),
      specifiers_(std::move(specifiers)), tallies_(specifiers_.size()),
      notice_lists_(specifiers_.size()) {
    auto lock = tarvex_records::script_packages::package_lock_load(
        build_.session.home, build_.session.server_name.view());
    // A lock that cannot be loaded does not stop anything: lock_ keeps its initial value and the
    // packages go on to their own checks.
    if (lock) lock_ = std::move(*lock);
}

// Defined here because loading_ holds unique pointers to Package, which is a complete type only in
// this place.
SandboxedLoads::~SandboxedLoads() = default;

// try_emplace keeps the first reason recorded for a package, while the session is told every text
// passed in.
void SandboxedLoads::echo(const PackageSpecifier& package, const std::string& text) {
    reasons_.try_emplace(package_key(package.owner, package.name), text);
    engine_report_not_running(build_.session, text);
}

// The exchange reads and clears the flag in one atomic step, so a wake arriving at the same moment
// is either reported now or left for the next call.
bool SandboxedLoads::take_wake() { return woken_->exchange(false); }

bool SandboxedLoads::is_loading(const IsolateId& id) const {
    return std::ranges::any_of(loading_, [&](const std::unique_ptr<Package>& package) {
        return package->phase == Package::Phase::Loading && package->id == id;
    });
}

// Nothing is removed from loading_ and running fetches are not cancelled, so has_work_in_flight()
// still gives the true picture afterwards.
void SandboxedLoads::cancel() {
    for (const std::unique_ptr<Package>& package : loading_) {
        // A top level still running on its own thread ends first: the isolate is then ours.
        if (package->load) package->load->stop_elsewhere();
        if (package->runtime) package->runtime->worker->cancel_pending_ops();
    }
}

bool SandboxedLoads::has_work_in_flight() const {
    return std::ranges::any_of(loading_, [](const std::unique_ptr<Package>& package) {
        // The cells are kept after their phase is over, so a cell being there is not enough; it
        // counts only until it is done.
        if (package->selecting && !package->selecting->done) return true;
        if (package->fetching && !package->fetching->done) return true;
        return package->runtime && package->runtime->worker->op_work_in_flight() > 0;
    });
}

// Runs the checks that need no waiting, and only a package that passes them enters loading_. The
// specifier's index goes along so that its results land in the right slot.
void SandboxedLoads::begin(std::size_t order) {
    const std::string& specifier = specifiers_[order];
    auto package = parse_specifier(specifier);
    if (!package) {
        // This is only logged: without a parsed owner and name there is no key to record a reason
        // under.
        logging::warn(kLog, "Skipping sandboxed package with malformed specifier {}", specifier);
        return;
    }
    const std::string& name = package->name;
    // The stop counts live in the session, not in this object, so a package disabled earlier stays
    // off when a new set of loads begins.
    if (is_disabled_package(build_.session, package->owner, name, build_.limits)) {
        echo(*package,
             fmt::format("[package] {}/{} not loaded: disabled for this session after it was "
                         "stopped {} times",
                         package->owner, name, build_.limits.package_stops_before_disable));
        return;
    }
    const PackageRef ref{.owner = package->owner, .name = package->name};
    IsolatePackages packages = build_.provider_factory(ref);
    if (!packages.provider) {
        echo(*package,
             fmt::format("[package] {} not loaded: no package backend for this session", name));
        return;
    }
    packages.provider->set_home_instances({ref});
    // The waker captures the shared flag and a copy of the callback instead of `this`, so a fetch
    // that ends after this object is gone does not reach back into it.
    std::shared_ptr<std::atomic<bool>> woken = woken_;
    auto made = std::make_unique<Package>(Package{
        .order = order,
        .specifier = specifier,
        .package = std::move(*package),
        .packages = std::move(packages),
        .wake = jsrt::event_loop::Waker([woken, wake = wake_] {
            // The flag goes up before the callback runs, so a caller that reacts by asking
            // take_wake() finds it set.
            woken->store(true);
            wake();
        }),
        .phase = Package::Phase::Selecting,
        .selecting = nullptr,
        .fetching = nullptr,
        .id = {},
        .runtime = std::nullopt,
        .extensions = {},
        .load = nullptr,
        .held = {},
    });
    // The reference stays good when `made` moves into loading_ below, since only the pointer moves
    // and not the Package.
    Package& started = *made;
    if (started.packages.lists) {
        started.selecting =
            start_fetch(build_.io,
                        select_and_resolve(started.packages.lists, specifier, started.package.name,
                                           consent_of(lock_entry(lock_, specifier)),
                                           started.packages.lists->is_local_package(ref)),
                        started.wake);
    } else {
        start_fetching(started);
    }
    loading_.push_back(std::move(made));
}

void SandboxedLoads::start_fetching(Package& package) {
    package.phase = Package::Phase::Fetching;
    package.fetching =
        start_fetch(build_.io,
                    fetch_package(package.packages.provider,
                                  {.owner = package.package.owner, .name = package.package.name}),
                    package.wake);
}

// True means go on to fetching. False means the package is over, and step_one() then reports it as
// finished.
bool SandboxedLoads::selected(Package& package) {
    if (!package.selecting->failure.empty()) {
        echo(package.package, fmt::format("[package] {} not loaded \u2014 {}", package.package.name,
                                          package.selecting->failure));
        return false;
    }
    // The dereference opens the fetched value; the optional inside is empty when both the
    // selection and the resolving went through.
    if (const std::optional<std::string>& refusal = *package.selecting->value) {
        echo(package.package, *refusal);
        return false;
    }
    // The lists are present here, since begin() starts a selection only for a package that has
    // them.
    NotRunning missing = report_missing_package_params(build_.session, *package.packages.lists,
                                                       build_.config.has_secret);
    // Only the texts are moved out. The entries themselves stay in `missing`, so the test below
    // still tells whether a parameter was lacking.
    for (auto& [key, text] : missing)
        reasons_.try_emplace(key, std::move(text));
    return missing.empty();
}

// Turns a finished fetch into an isolate with a load under way. The permission checks come before
// the extensions and the runtime are built, so no isolate exists for a refused package. `runtime`,
// `phase` and `load` are set only once nothing further can refuse it.
bool SandboxedLoads::start_loading(Package& package) {
    const std::string& name = package.package.name;
    if (!package.fetching->failure.empty()) {
        echo(package.package,
             fmt::format("[package] {} not loaded \u2014 {}", name, package.fetching->failure));
        return false;
    }
    const tarvex_script::package_provider::PackageResult& fetched = *package.fetching->value;
    // The task can also end normally with an error as its result, which is separate from an
    // exception kept in `failure`.
    if (!fetched) {
        echo(package.package, fmt::format("[package] {} not loaded \u2014 {}", name,
                                          fetched.error().display_text()));
        return false;
    }
    const std::string& owner = package.package.owner;
    package.id = IsolateId{
        IsolateId::Package{SharedText(owner), SharedText(name), SharedText((*fetched)->version)}};
    // This folder is keyed by owner and name without the version, so the versions of a package
    // share it. The runtime's own data_dir below does include the version.
    const std::filesystem::path storage =
        package_isolate_storage_dir(build_.server_folder, owner, name);
    const std::filesystem::path data_dir = storage / "data";
    // Passing an error code keeps create_directories() from throwing on a filesystem error, and
    // the load goes on either way.
    std::error_code ignored;
    std::filesystem::create_directories(data_dir, ignored);

    const PackageRef ref{.owner = owner, .name = name};
    const bool local = package.packages.lists && package.packages.lists->is_local_package(ref);
    // A local package is granted what its own manifest declares. Any other package gets what its
    // lock entry records, which is nothing when there is no entry.
    const tarvex_records::script_packages::PackagePermissions grants =
        local ? (*fetched)->manifest.permissions : consent_of(lock_entry(lock_, package.specifier));
    // Entries no sandbox can check (a wild card, a CIDR block, a relative path) were never a
    // consent the user could read.
    for (const auto* checked : {&grants, &(*fetched)->manifest.permissions}) {
        if (auto invalid = tarvex_records::script_packages::permission_entries_error(*checked)) {
            echo(package.package,
                 fmt::format("[package] {} not loaded \u2014 {}.", name, *invalid));
            return false;
        }
    }
    // The fetched copy may declare more than the chosen version did (an answer that changed
    // since, a cached copy read offline); it does not run with less than it declares.
    if (!local && !tarvex_records::script_packages::permissions_covered_by(
                      (*fetched)->manifest.permissions, grants)) {
        // Consent to one net host and a manifest that lists two, for example, ends here.
        echo(package.package, needs_more_permissions_text(name));
        return false;
    }

    package.extensions = build_script_extensions(
        build_.shared, package.id, grants.tarvex, data_dir,
        interop_reach(package.package, (*fetched)->manifest, package.packages.provider));
    // The permission set and the import mode both come from `grants`, not from the manifest. Only
    // the extension list is moved out of package.extensions; the callbacks and the instance stay
    // behind for finish_loading().
    auto runtime = tarvex_script::script_runtime::build_script_runtime({
        .extensions = std::move(package.extensions.extensions),
        .data_dir = build_.server_folder / kIsolatesFolder /
                    isolate_storage_key3(owner, name, (*fetched)->version),
        .webstorage_dir = storage / "webstorage",
        .async_runtime = borrowed_io(build_.io),
        .package_provider = package.packages.provider,
        .permission_set = permission_set(grants, data_dir),
        .https_imports = true,
        .import_mode = grants.import,
        .role = jsrt::runtime::RuntimeRole::SandboxedPackage,
        .console = throttled_console_sink(build_.shared.session, package.id),
        .limits = package_runtime_limits(build_.limits),
        .timer_slice = kIsolateTimerSlice,
        .evaluates_elsewhere = true,
        .tooling = build_.config.tooling,
    });
    if (!runtime) {
        echo(package.package, fmt::format("[package] {} failed to start its isolate \u2014 {}",
                                          name, runtime.error().full_text()));
        return false;
    }
    // admit_package_echo() looks for this entry, and without it echoes pass unlimited. It goes in
    // before the load is created, so that the first echo already counts. Its throttle is separate
    // from the console sink's, so the two do not use up each other's budget.
    runtime->worker->op_state().put(PackageOutputLimits{
        .label = package_label(package.id),
        .echo_line_bytes = build_.limits.echo_line_bytes,
        .throttle = package_output_throttle(),
    });
    package.runtime = std::move(*runtime);
    package.phase = Package::Phase::Loading;
    package.load = std::make_unique<ModuleSetLoad>(
        *package.runtime,
        tarvex_script::script_runtime::ModuleSet{.module_specifiers = {},
                                                 .package_specifiers = {package.specifier}},
        build_.config.module_set_deadline, package.wake);
    return true;
}

bool SandboxedLoads::finish_loading(Package& package,
                                    const tarvex_platform::Result<ModuleSetEntries>& loaded,
                                    const AddIsolate& add) {
    const std::string& name = package.package.name;
    if (!loaded) {
        // A limit that stopped the top-level code ended the load: it is that failure.
        auto stop = package.runtime->worker->take_stop();
        const std::string failure = stop ? script_stop_text(*stop) : loaded.error().full_text();
        echo(package.package, fmt::format("[package] {} failed to load \u2014 {}", name, failure));
        return false;
    }
    collect_loaded_package_labels(*loaded, tallies_[package.order]);
    warn_package_code_import(build_.session, *package.packages.provider,
                             *build_.shared.home_isolates, package.id, build_.declaring);
    if (package.packages.lists) notice_lists_[package.order] = package.packages.lists;
    // The held actions join the end of the session's queue in the order the package queued them.
    for (RuntimeAction& action : package.held)
        build_.session.script_actions.push_back(std::move(action));
    // Erasing before pushing moves an id that is already live to the back instead of listing it
    // twice: [A, B] with A loaded again becomes [B, A].
    std::erase(live_, package.id);
    live_.push_back(package.id);
    // Hands the runtime and the callbacks over by move, so the Package is an empty shell from here
    // on and step() erases it.
    add(package.id, BuiltIsolate{.runtime = std::move(*package.runtime),
                                 .callbacks = std::move(package.extensions.callbacks),
                                 .instance = package.extensions.instance});
    return true;
}

// Takes one package as far as it can go without waiting. False means it waits for a wake and stays
// in loading_; true means it is over, whether loaded or refused.
bool SandboxedLoads::step_one(Package& package, const AddIsolate& add) {
    for (;;) {
        switch (package.phase) {
        case Package::Phase::Selecting:
            if (!package.selecting->done) return false;
            if (!selected(package)) return true;
            // The next round looks at the new fetch at once. If that is still running, the round
            // returns false and the fetch's end wakes the package again.
            start_fetching(package);
            continue;
        case Package::Phase::Fetching:
            if (!package.fetching->done) return false;
            if (!start_loading(package)) return true;
            // The new load is stepped in this same call. The wake that led here has been used up,
            // so returning now would rely on another one coming.
            continue;
        case Package::Phase::Loading: {
            auto done = package.load->step();
            // This happens after each step and not just at the end, so the session's queue does
            // not keep actions of a package whose load may still fail.
            for (RuntimeAction& action : take_actions_of(build_.session.script_actions, package.id))
                package.held.push_back(std::move(action));
            if (!done) return false;
            // The watchdog goes before the runtime it watches.
            package.load.reset();
            if (!finish_loading(package, *done, add)) package.held.clear();
            return true;
        }
        }
    }
}

// `progressed` is set by the first call and whenever a package is over; merely moving to the next
// phase does not count. `done` means that loading_ is empty.
SandboxedLoads::Stepped SandboxedLoads::step(const AddIsolate& add) {
    Stepped stepped;
    if (!begun_) {
        begun_ = true;
        for (std::size_t order = 0; order < specifiers_.size(); ++order)
            begin(order);
        // The first call counts as progress even if begin() turned down every specifier, in which
        // case `done` is true right away as well.
        stepped.progressed = true;
    }
    // Only the woken go on: a package waiting on its fetch or its timers costs nothing.
    for (auto it = loading_.begin(); it != loading_.end();) {
        Package& package = **it;
        if (!package.wake.is_woken()) {
            ++it;
            continue;
        }
        // A load's step takes the wake itself, as it polls.
        if (package.phase != Package::Phase::Loading) package.wake.take();
        // The wake was taken before this step and not after it, so one that arrives meanwhile is
        // kept for the next call.
        if (step_one(package, add)) {
            stepped.progressed = true;
            // Erasing destroys the Package along with anything not handed to `add`. It returns the
            // next element, so the iterator must not be advanced as well.
            it = loading_.erase(it);
        } else {
            ++it;
        }
    }
    stepped.done = loading_.empty();
    return stepped;
}

// Merges in the order of the specifiers. Only a successful load writes to its slot, so packages
// that failed or are still loading add just their initial tally, and this may be called at any
// time.
LoadTallies SandboxedLoads::tallies() const {
    LoadTallies merged;
    for (const LoadTallies& one : tallies_) {
        merged.script_modules += one.script_modules;
        merged.package_labels.insert(merged.package_labels.end(), one.package_labels.begin(),
                                     one.package_labels.end());
        merged.loaded_packages.insert(one.loaded_packages.begin(), one.loaded_packages.end());
    }
    return merged;
}

// A slot is null when its package has not loaded or had no lists. Those are left out, so positions
// in the result do not match the specifiers.
std::vector<std::shared_ptr<PackageLists>> SandboxedLoads::notice_lists() const {
    std::vector<std::shared_ptr<PackageLists>> lists;
    for (const auto& one : notice_lists_)
        if (one) lists.push_back(one);
    return lists;
}

void echo_no_package_backend(const ScriptSession& session,
                             const std::vector<std::string>& specifiers) {
    for (const std::string& specifier : specifiers) {
        // A specifier that does not parse is still reported, under its raw text, whereas begin()
        // only logs it.
        auto parsed = parse_specifier(specifier);
        engine_report_not_running(session, fmt::format("[package] {} not loaded: no package "
                                                       "backend for this session",
                                                       parsed ? parsed->name : specifier));
    }
}

} // namespace tarvex_engine
