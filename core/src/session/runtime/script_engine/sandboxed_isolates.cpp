/*
 * Builds isolates for sandboxed packages and returns those that started and loaded.
 * build_sandboxed_isolates makes one SandboxBuilder and passes it the specifiers in order. For
 * each, the builder resolves the package, settles its permissions, starts a runtime and loads the
 * package's modules into it, blocking on the asynchronous steps. A step that yields no result
 * skips that package, and the loop goes on with the next. Tallies and notice lists are filled only
 * by packages that loaded.
 */
#include "logging/log.hpp"
#include "models/package_lock.hpp"
#include "module_loader/package_specifier.hpp"
#include "session/runtime/block_on.hpp"
#include "session/runtime/script_engine/build_steps.hpp"
#include "session/runtime/script_engine/isolate_storage.hpp"
#include "session/runtime/script_engine/module_set.hpp"

#include <fmt/format.h>

#include <system_error>
#include <utility>

namespace tarvex_core::session::runtime::script_engine {

namespace {

namespace jsrt = tarvex_jsrt;
namespace logging = tarvex_platform::logging;
using models::IsolateId;
using tarvex_script::module_loader::PackageRef;
using tarvex_script::module_loader::PackageSpecifier;
constexpr logging::Target kLog{"tarvex_core::session::runtime::script_engine"};

// Returns a pointer into `lock.packages`, valid only while that list lives unchanged. The
// specifier text must match exactly, the first match wins, and null means there is no entry.
const models::LockedPackage* lock_entry(const models::SharedPackageLock& lock,
                                        std::string_view specifier) {
    for (const models::LockedPackage& entry : lock.packages)
        if (entry.specifier == specifier) return &entry;
    return nullptr;
}

// Until the version selection lands, a sandboxed package loads the version its lock entry
// names: the pinned one, else the one resolved last.
std::optional<std::string> locked_version(const models::LockedPackage* entry) {
    if (!entry) return std::nullopt;
    // An entry pinned to 1.2.0 that last resolved to 1.3.0 gives 1.2.0.
    if (const auto* pinned = std::get_if<models::PinnedVersion>(&entry->mode))
        return pinned->version;
    return entry->last_resolved_version;
}

// Matches action kinds with an `isolate` member that compares with an IsolateId, so a new kind of
// that shape is covered by is_owned_by without a change there.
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
                // Kinds that name no isolate match nobody, so drop_actions_of keeps them.
                return false;
            }
        },
        action);
}

// A package that failed to load takes back what its top-level code queued.
void drop_actions_of(ActionQueue& queue, const IsolateId& isolate) {
    // Survivors keep their order: dropping x from [x's action, y's action, an action without
    // isolate] leaves the last two as they stood.
    ActionQueue kept;
    for (RuntimeAction& action : queue)
        if (!is_owned_by(action, isolate)) kept.push_back(std::move(action));
    queue = std::move(kept);
}

std::vector<std::filesystem::path> expanded_grants(const std::filesystem::path& data_dir,
                                                   const std::vector<std::string>& entries) {
    std::vector<std::filesystem::path> paths;
    // An entry that expands to no path is left out and so grants nothing; the result can be
    // shorter than the list.
    for (const std::string& entry : entries)
        if (auto path = expand_data_grant_path(data_dir, entry)) paths.emplace_back(*path);
    return paths;
}

// Only the file grants are expanded against `data_dir`; net and env pass through as written.
jsrt::runtime::PermissionSet permission_set(const models::PackagePermissions& grants,
                                            const std::filesystem::path& data_dir) {
    return {
        .read = expanded_grants(data_dir, grants.read),
        .write = expanded_grants(data_dir, grants.write),
        .net = grants.net,
        .env = grants.env,
    };
}

// Holds references to the build context, tallies and notice lists, which must outlive it. The lock
// is read once, in the constructor, so every package of one build sees the same entries.
class SandboxBuilder {
public:
    SandboxBuilder(BuildContext& build, LoadTallies& tallies,
                   std::vector<std::shared_ptr<PackageLists>>& notice_lists)
        : build_(build), tallies_(tallies), notice_lists_(notice_lists) {
        auto lock = models::package_lock_load(build.state.home, build.state.server_name.view());
        // A lock that fails to load does not stop the build: lock_ keeps its default value. A
        // package without an entry gets no pinned version and, unless it is local, no grants
        // beyond the defaults.
        if (lock) lock_ = std::move(*lock);
    }

    std::optional<std::pair<IsolateId, BuiltIsolate>> build(const std::string& specifier);

private:
    void echo(std::string text) { engine_echo_text(build_.state, text); }
    [[nodiscard]] bool resolve(const std::string& specifier, const PackageSpecifier& package,
                               PackageLists& lists);

    BuildContext& build_;
    LoadTallies& tallies_;
    std::vector<std::shared_ptr<PackageLists>>& notice_lists_;
    models::SharedPackageLock lock_;
};

// Resolves the package set first, because the parameter check works on the resolved lists. Returns
// false when that check reports anything missing, and build then skips the package.
bool SandboxBuilder::resolve(const std::string& specifier, const PackageSpecifier& package,
                             PackageLists& lists) {
    std::map<std::string, std::string> pinned;
    const PackageRef ref{.owner = package.owner, .name = package.name};
    // A local package is never pinned, even if the lock has an entry for it.
    if (!lists.is_local_package(ref)) {
        if (auto version = locked_version(lock_entry(lock_, specifier)))
            pinned.emplace(specifier, std::move(*version));
    }
    block_on(build_.io, lists.resolve_package_set({specifier}, std::move(pinned)));
    return report_missing_package_params(build_.state, lists, build_.config.has_secret).empty();
}

std::optional<std::pair<IsolateId, BuiltIsolate>>
SandboxBuilder::build(const std::string& specifier) {
    auto package = parse_specifier(specifier);
    if (!package) {
        logging::warn(kLog, "Skipping sandboxed package with malformed specifier {}", specifier);
        return std::nullopt;
    }
    const std::string& name = package->name;
    const PackageRef ref{.owner = package->owner, .name = package->name};
    IsolatePackages packages = build_.config.provider_factory(ref);
    if (!packages.provider) {
        echo(fmt::format("[package] {} not loaded: no package backend for this session", name));
        return std::nullopt;
    }
    packages.provider->set_home_instances({ref});
    // Lists are optional: without them the package goes straight to the provider, with no pinned
    // version and no parameter check.
    if (packages.lists && !resolve(specifier, *package, *packages.lists)) return std::nullopt;

    auto fetched = block_on(build_.io, packages.provider->resolve_package(ref, std::nullopt));
    if (!fetched) {
        echo(
            fmt::format("[package] {} not loaded \u2014 {}", name, fetched.error().display_text()));
        return std::nullopt;
    }
    // The id carries the version that was actually fetched, so it can only be made here. The
    // storage folder below takes just owner and name: versions 1.0.0 and 1.1.0 have different ids
    // but share one storage folder.
    const IsolateId id{IsolateId::Package{SharedText(package->owner), SharedText(package->name),
                                          SharedText((*fetched)->version)}};
    const std::filesystem::path storage =
        package_isolate_storage_dir(build_.server_folder, package->owner, package->name);
    const std::filesystem::path data_dir = storage / "data";
    // The error_code overload reports failure without throwing a filesystem error, and a folder
    // that already exists is no error. The build goes on either way.
    std::error_code ignored;
    std::filesystem::create_directories(data_dir, ignored);

    // A local package gets what its manifest asks for. Any other gets only the permissions its
    // lock entry records as consented, whatever its manifest says; without such a record the
    // grants stay at their defaults.
    models::PackagePermissions grants;
    if (packages.lists && packages.lists->is_local_package(ref)) {
        grants = (*fetched)->manifest.permissions;
    } else if (const auto* entry = lock_entry(lock_, specifier);
               entry && entry->consented_permissions) {
        grants = *entry->consented_permissions;
    }

    // Built before the runtime, which takes the extension list by move. The callbacks and the
    // instance number stay behind for the BuiltIsolate at the end.
    IsolateExtensions extensions =
        build_script_extensions(build_.shared, id, grants.tarvex, data_dir);
    // Two data folders are in play: the runtime's own `.data_dir` is keyed by version as well,
    // while the file grants are expanded against the version-independent `data_dir` above.
    auto runtime = tarvex_script::lib::build_script_runtime({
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
        .console = console_sink(models::isolate_id_display(id)),
        .tooling = build_.config.tooling,
    });
    if (!runtime) {
        echo(fmt::format("[package] {} failed to start its isolate \u2014 {}", name,
                         runtime.error().full_text()));
        return std::nullopt;
    }
    auto loaded = load_package_module_set(
        *runtime, build_.io, {.module_specifiers = {}, .package_specifiers = {specifier}},
        build_.config.module_set_deadline);
    if (!loaded) {
        echo(
            fmt::format("[package] {} failed to load \u2014 {}", name, loaded.error().full_text()));
        drop_actions_of(build_.state.script_actions, id);
        return std::nullopt;
    }
    collect_loaded_package_labels(*loaded, tallies_);
    warn_package_code_import(build_.state, *packages.provider, *build_.shared.home_isolates, id,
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
    // Without a provider factory nothing can be built, so each specifier gets its own notice. A
    // malformed one has no parsed name and is shown as its raw text.
    if (!build.config.provider_factory) {
        for (const std::string& specifier : specifiers) {
            auto parsed = parse_specifier(specifier);
            engine_echo_text(build.state,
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
        // Two specifiers can end at the same isolate id. The later build replaces the earlier one
        // and takes its place at the end: ids a, b, a leave b, a. The earlier isolate still exists
        // while its replacement is being built.
        std::erase_if(built.isolates,
                      [&](const auto& entry) { return entry.first == isolate->first; });
        built.isolates.push_back(std::move(*isolate));
    }
    return built;
}

} // namespace tarvex_core::session::runtime::script_engine
