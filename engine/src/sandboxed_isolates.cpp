#include "build_steps.hpp"
#include "isolate_storage.hpp"
#include "logging/log.hpp"
#include "module_loader/package_specifier.hpp"
#include "module_set.hpp"
#include "script_limits.hpp"
#include "script_packages/dependency_spec.hpp"
#include "script_packages/package_lock.hpp"
#include "script_packages/permission_rules.hpp"
#include "session/runtime/block_on.hpp"
#include "variant/overloaded.hpp"

#include <fmt/format.h>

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
using tarvex_core::session::runtime::block_on;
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
    if (!entry || !entry->consented_permissions) return {};
    return *entry->consented_permissions;
}

std::string needs_more_permissions_text(std::string_view name) {
    return fmt::format("[package] {} not loaded \u2014 the available versions need more "
                       "permissions than you've granted. Open Automations to review and grant "
                       "the update.",
                       name);
}

std::string refusal_text(std::string_view name,
                         const package_provider::VersionSelectionError& error) {
    using Error = package_provider::VersionSelectionError;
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
                return false;
            }
        },
        action);
}

// A package that failed to load takes back what its top-level code queued.
void drop_actions_of(ActionQueue& queue, const IsolateId& isolate) {
    ActionQueue kept;
    for (RuntimeAction& action : queue)
        if (!is_owned_by(action, isolate)) kept.push_back(std::move(action));
    queue = std::move(kept);
}

std::vector<std::filesystem::path> expanded_grants(const std::filesystem::path& data_dir,
                                                   const std::vector<std::string>& entries) {
    std::vector<std::filesystem::path> paths;
    for (const std::string& entry : entries)
        if (auto path = expand_data_grant_path(data_dir, entry)) paths.emplace_back(*path);
    return paths;
}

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
    auto throttle = std::make_shared<WarningThrottle>(package_output_throttle());
    auto told = std::make_shared<bool>(false);
    return [logged = std::move(logged), throttle, told, session = std::move(session),
            label = package_label(id)](tarvex_jsrt::web::ConsoleLevel level,
                                       std::string_view text) {
        const WarningThrottle::Admission admitted = throttle->admit();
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
    reach->self = lowercase_owner_name(package.owner, package.name);
    for (const auto* list : {&manifest.dependencies, &manifest.requires_packages}) {
        for (const auto& entry : tarvex_records::script_packages::parse_dependency_list(*list))
            reach->declared.insert(lowercase_owner_name(entry.owner, entry.name));
    }
    return reach;
}

class SandboxBuilder {
public:
    SandboxBuilder(BuildContext& build, LoadTallies& tallies,
                   std::vector<std::shared_ptr<PackageLists>>& notice_lists)
        : build_(build), tallies_(tallies), notice_lists_(notice_lists) {
        auto lock = tarvex_records::script_packages::package_lock_load(
            build.session.home, build.session.server_name.view());
        if (lock) lock_ = std::move(*lock);
    }

    std::optional<std::pair<IsolateId, BuiltIsolate>> build(const std::string& specifier);

private:
    void echo(std::string text) { engine_echo_text(build_.session, text); }
    [[nodiscard]] bool resolve(const std::string& specifier, const PackageSpecifier& package,
                               PackageLists& lists);

    BuildContext& build_;
    LoadTallies& tallies_;
    std::vector<std::shared_ptr<PackageLists>>& notice_lists_;
    tarvex_records::script_packages::SharedPackageLock lock_;
};

bool SandboxBuilder::resolve(const std::string& specifier, const PackageSpecifier& package,
                             PackageLists& lists) {
    std::map<std::string, std::string> pinned;
    const PackageRef ref{.owner = package.owner, .name = package.name};
    // A local package is what its folder holds; a cloud one loads the version chosen within
    // the user's consent.
    if (!lists.is_local_package(ref)) {
        auto selected = block_on(
            build_.io,
            lists.select_package_version(specifier, consent_of(lock_entry(lock_, specifier))));
        if (!selected) {
            echo(refusal_text(package.name, selected.error()));
            return false;
        }
        pinned.emplace(specifier, std::move(*selected));
    }
    block_on(build_.io, lists.resolve_package_set({specifier}, std::move(pinned)));
    return report_missing_package_params(build_.session, lists, build_.config.has_secret).empty();
}

std::optional<std::pair<IsolateId, BuiltIsolate>>
SandboxBuilder::build(const std::string& specifier) {
    auto package = parse_specifier(specifier);
    if (!package) {
        logging::warn(kLog, "Skipping sandboxed package with malformed specifier {}", specifier);
        return std::nullopt;
    }
    const std::string& name = package->name;
    if (is_disabled_package(build_.session, package->owner, name, build_.limits)) {
        echo(fmt::format("[package] {}/{} not loaded: disabled for this session after it was "
                         "stopped {} times",
                         package->owner, name, build_.limits.package_stops_before_disable));
        return std::nullopt;
    }
    const PackageRef ref{.owner = package->owner, .name = package->name};
    IsolatePackages packages = build_.provider_factory(ref);
    if (!packages.provider) {
        echo(fmt::format("[package] {} not loaded: no package backend for this session", name));
        return std::nullopt;
    }
    packages.provider->set_home_instances({ref});
    if (packages.lists && !resolve(specifier, *package, *packages.lists)) return std::nullopt;

    auto fetched = block_on(build_.io, packages.provider->resolve_package(ref, std::nullopt));
    if (!fetched) {
        echo(
            fmt::format("[package] {} not loaded \u2014 {}", name, fetched.error().display_text()));
        return std::nullopt;
    }
    const IsolateId id{IsolateId::Package{SharedText(package->owner), SharedText(package->name),
                                          SharedText((*fetched)->version)}};
    const std::filesystem::path storage =
        package_isolate_storage_dir(build_.server_folder, package->owner, package->name);
    const std::filesystem::path data_dir = storage / "data";
    std::error_code ignored;
    std::filesystem::create_directories(data_dir, ignored);

    const bool local = packages.lists && packages.lists->is_local_package(ref);
    const tarvex_records::script_packages::PackagePermissions grants =
        local ? (*fetched)->manifest.permissions : consent_of(lock_entry(lock_, specifier));
    // Entries no sandbox can check (a wild card, a CIDR block, a relative path) were never a
    // consent the user could read.
    for (const auto* checked : {&grants, &(*fetched)->manifest.permissions}) {
        if (auto invalid = tarvex_records::script_packages::permission_entries_error(*checked)) {
            echo(fmt::format("[package] {} not loaded \u2014 {}.", name, *invalid));
            return std::nullopt;
        }
    }
    // The fetched copy may declare more than the chosen version did (an answer that changed
    // since, a cached copy read offline); it does not run with less than it declares.
    if (!local && !tarvex_records::script_packages::permissions_covered_by(
                      (*fetched)->manifest.permissions, grants)) {
        echo(needs_more_permissions_text(name));
        return std::nullopt;
    }

    IsolateExtensions extensions =
        build_script_extensions(build_.shared, id, grants.tarvex, data_dir,
                                interop_reach(*package, (*fetched)->manifest, packages.provider));
    auto runtime = tarvex_script::script_runtime::build_script_runtime({
        .extensions = std::move(extensions.extensions),
        .data_dir = build_.server_folder / kIsolatesFolder /
                    isolate_storage_key3(package->owner, package->name, (*fetched)->version),
        .webstorage_dir = storage / "webstorage",
        .async_runtime = borrowed_io(build_.io),
        .package_provider = packages.provider,
        .permission_set = permission_set(grants, data_dir),
        .https_imports = true,
        .import_mode = grants.import,
        .role = jsrt::runtime::RuntimeRole::SandboxedPackage,
        .console = throttled_console_sink(build_.shared.session, id),
        .limits = package_runtime_limits(build_.limits),
        .timer_slice = kIsolateTimerSlice,
        .tooling = build_.config.tooling,
    });
    if (!runtime) {
        echo(fmt::format("[package] {} failed to start its isolate \u2014 {}", name,
                         runtime.error().full_text()));
        return std::nullopt;
    }
    runtime->worker->op_state().put(PackageOutputLimits{
        .label = package_label(id),
        .echo_line_bytes = build_.limits.echo_line_bytes,
        .throttle = package_output_throttle(),
    });
    auto loaded = load_package_module_set(
        *runtime, build_.io, {.module_specifiers = {}, .package_specifiers = {specifier}},
        build_.config.module_set_deadline);
    if (!loaded) {
        drop_actions_of(build_.session.script_actions, id);
        // A limit that stopped the top-level code ended the load: it is that failure.
        const std::string failure = [&] {
            auto stop = runtime->worker->take_stop();
            return stop ? script_stop_text(*stop) : loaded.error().full_text();
        }();
        echo(fmt::format("[package] {} failed to load \u2014 {}", name, failure));
        return std::nullopt;
    }
    collect_loaded_package_labels(*loaded, tallies_);
    warn_package_code_import(build_.session, *packages.provider, *build_.shared.home_isolates, id,
                             build_.declaring);
    if (packages.lists) notice_lists_.push_back(packages.lists);
    return std::pair{id, BuiltIsolate{.runtime = std::move(*runtime),
                                      .callbacks = std::move(extensions.callbacks),
                                      .instance = extensions.instance}};
}

} // namespace

SandboxedIsolates
build_sandboxed_isolates(BuildContext& build, const std::vector<std::string>& specifiers,
                         LoadTallies& tallies,
                         std::vector<std::shared_ptr<PackageLists>>& notice_lists) {
    SandboxedIsolates built;
    if (!build.provider_factory) {
        for (const std::string& specifier : specifiers) {
            auto parsed = parse_specifier(specifier);
            engine_echo_text(build.session,
                             fmt::format("[package] {} not loaded: no package backend for this "
                                         "session",
                                         parsed ? parsed->name : specifier));
        }
        return built;
    }
    SandboxBuilder builder(build, tallies, notice_lists);
    for (const std::string& specifier : specifiers) {
        auto isolate = builder.build(specifier);
        if (!isolate) continue;
        std::erase_if(built.isolates,
                      [&](const auto& entry) { return entry.first == isolate->first; });
        built.isolates.push_back(std::move(*isolate));
    }
    return built;
}

} // namespace tarvex_engine
