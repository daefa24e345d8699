#pragma once

#include "engine.hpp"
#include "script_packages/package_lock.hpp"
#include "script_runtime/module_set.hpp"
#include "script_runtime/script_runtime.hpp"
#include "server_modules.hpp"
#include "session/runtime/catalogue/runtime_catalogue.hpp"
#include "settings/settings.hpp"
#include "typings/editor_typings.hpp"

#include <boost/asio/io_context.hpp>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The steps of one engine build, in the order `build_session_engine` takes them.

namespace tarvex_engine {

using tarvex_core::session::runtime::HomeIsolateMap;
using tarvex_core::session::runtime::ScriptSession;
namespace catalogue = tarvex_core::session::runtime::catalogue;

/// The per-engine tables the engine and every isolate's operations share.
struct EngineTables {
    SharedScriptSession session;
    CurrentLineCell current_line;
    EventSubscriberMap event_subscribers;
    SingletonKeys singleton_keys;
    HomeIsolateTable home_isolates;
};

[[nodiscard]] EngineTables make_engine_tables(const ScriptSession& session);

/// What the build steps share while one engine is built.
struct BuildContext {
    const ScriptSession& session;
    boost::asio::io_context& io;
    const EngineConfig& config;
    /// The configuration's provider factory, else one over its package client, else empty.
    PackageProviderFactory provider_factory;
    std::filesystem::path server_folder;
    EngineSharedHandles shared;
    /// Keys of the installed packages that declare interop handles.
    std::set<PackageKey> declaring;
    /// The user's script limits, read once for the build.
    tarvex_records::settings::ScriptLimits limits;
};

[[nodiscard]] EngineSharedHandles engine_shared_handles(const EngineTables& tables,
                                                        const EngineConfig& config);

/// Admits the installed packages' declared interop handles into the catalogue; the keys of the
/// packages that declare any.
[[nodiscard]] std::set<PackageKey>
admit_declared_handles(catalogue::RuntimeCatalogue& catalogue,
                       const std::vector<tarvex_records::typings::TypingsPackage>& packages);

/// An engine notice in the session's main pane, as echo-coloured lines, one per line feed.
void engine_echo_text(const ScriptSession& session, std::string_view text);
/// Why a package or the session's modules are not running: shown as `engine_echo_text` shows
/// its notices, and kept in the program's log and the session log, where a player who missed it
/// on screen looks.
void engine_report_not_running(const ScriptSession& session, std::string_view text);

/// The factory that makes each isolate's package provider for this build; empty without a
/// package backend.
/// The configuration's `has_secret`, else a lookup of the session's server's secrets in the
/// configuration's secret store and the server's fallback file.
[[nodiscard]] tarvex_records::script_packages::PackageSecretLookup
session_secret_lookup(const std::filesystem::path& home, std::string_view server,
                      const EngineConfig& config);

[[nodiscard]] PackageProviderFactory session_provider_factory(const ScriptSession& session,
                                                              const EngineConfig& config);

/// Why each package of a build that is not running is not, by (owner, name): the text shown.
using NotRunning = std::map<PackageKey, std::string>;

/// The main isolate's packages; resolves the trusted packages, holds back those that cannot
/// run (removing them from `modules` and telling `held` why), fills the home-isolate table and
/// names the main provider's home instances.
[[nodiscard]] IsolatePackages make_main_packages(BuildContext& build, ServerModules& modules,
                                                 NotRunning& held);

/// Echoes "[package] <name> not loaded: required param(s) ..." for each package of `lists`
/// with unset required parameters; each package reported, with its line.
[[nodiscard]] NotRunning report_missing_package_params(
    const ScriptSession& session, const PackageLists& lists,
    const tarvex_records::script_packages::PackageSecretLookup& has_secret);

/// The number of script modules and the labels of the packages the isolates loaded.
struct LoadTallies {
    std::size_t script_modules = 0;
    std::vector<std::string> package_labels;
    std::set<PackageKey> loaded_packages;
    /// The version each loaded package runs at.
    std::map<PackageKey, std::string> loaded_versions;
};

void collect_loaded_package_labels(
    const std::vector<tarvex_script::script_runtime::ModuleSetEntry>& entries,
    LoadTallies& tallies);

/// Tells the user about package code an isolate imported that lost its interop handles or
/// runs outside its home.
void warn_package_code_import(const ScriptSession& session,
                              const tarvex_script::package_provider::PackageProvider& provider,
                              const HomeIsolateMap& home_isolates,
                              const tarvex_records::automations::IsolateId& isolate,
                              const std::set<PackageKey>& declaring);

/// One sandboxed package's isolate, built and loaded, not yet registered.
struct BuiltIsolate {
    tarvex_script::script_runtime::ScriptRuntime runtime;
    CallbackTable callbacks;
    std::uint64_t instance = 0;
};

/// The sandboxed packages' loads, side by side: each package's fetches run on the loop, and
/// its isolate's load moves on in `step`, on the runtime thread, as its work wakes it. A
/// package's failure is echoed and costs only that package.
class SandboxedLoads {
public:
    using AddIsolate = std::function<void(tarvex_records::automations::IsolateId, BuiltIsolate)>;

    /// Keeps what it needs of `build`; `wake` is called, on any thread, when a package has
    /// something for the next step.
    SandboxedLoads(const BuildContext& build, std::vector<std::string> specifiers,
                   std::function<void()> wake);
    SandboxedLoads(const SandboxedLoads&) = delete;
    SandboxedLoads& operator=(const SandboxedLoads&) = delete;
    ~SandboxedLoads();

    struct Stepped {
        bool progressed = false;
        /// Every package loaded or failed.
        bool done = false;
    };
    /// Moves on the packages woken since the last step; each that loads goes to `add`.
    [[nodiscard]] Stepped step(const AddIsolate& add);
    /// Whether a package woke since the last call; clears it.
    [[nodiscard]] bool take_wake();
    /// Whether `id` is a package whose isolate runs its top-level code.
    [[nodiscard]] bool is_loading(const tarvex_records::automations::IsolateId& id) const;
    /// Stops the loading isolates' async operations.
    void cancel();
    [[nodiscard]] bool has_work_in_flight() const;

    /// The packages loaded, in the order of the specifiers.
    [[nodiscard]] LoadTallies tallies() const;
    [[nodiscard]] std::vector<std::shared_ptr<PackageLists>> notice_lists() const;
    [[nodiscard]] const std::vector<tarvex_records::automations::IsolateId>& live() const {
        return live_;
    }
    /// Why each package that did not load is not running, as it was shown.
    [[nodiscard]] const NotRunning& reasons() const { return reasons_; }

private:
    struct Package;
    // Why a package is not running (see `engine_report_not_running`); the first reason of
    // each package is kept for the build's report.
    void echo(const tarvex_script::module_loader::PackageSpecifier& package,
              const std::string& text);
    void begin(std::size_t order);
    void start_fetching(Package& package);
    [[nodiscard]] bool selected(Package& package);
    [[nodiscard]] bool start_loading(Package& package);
    [[nodiscard]] bool finish_loading(
        Package& package,
        const tarvex_platform::Result<std::vector<tarvex_script::script_runtime::ModuleSetEntry>>&
            loaded,
        const AddIsolate& add);
    /// True once the package is loaded or failed.
    [[nodiscard]] bool step_one(Package& package, const AddIsolate& add);

    std::unique_ptr<EngineConfig> config_;
    BuildContext build_;
    std::shared_ptr<std::atomic<bool>> woken_;
    std::function<void()> wake_;
    std::vector<std::string> specifiers_;
    tarvex_records::script_packages::SharedPackageLock lock_;
    bool begun_ = false;
    std::vector<std::unique_ptr<Package>> loading_;
    std::vector<LoadTallies> tallies_;
    std::vector<std::shared_ptr<PackageLists>> notice_lists_;
    std::vector<tarvex_records::automations::IsolateId> live_;
    NotRunning reasons_;
};

/// One "[package] <name> not loaded: no package backend for this session" line per package.
void echo_no_package_backend(const ScriptSession& session,
                             const std::vector<std::string>& specifiers);

/// "Loaded N script module(s)." and "Loaded N package(s): ...", each only when not empty.
void echo_load_summary(const ScriptSession& session, const LoadTallies& tallies);

/// The update and coexistence notices of every provider, main first.
void echo_provider_notices(const ScriptSession& session,
                           const std::vector<std::shared_ptr<PackageLists>>& lists);

/// Removes the isolate folders below `server_folder` that neither a live isolate nor a lock
/// entry uses; nothing when the lock cannot be read.
void clean_isolate_folders(const std::filesystem::path& home, std::string_view server,
                           const std::filesystem::path& server_folder,
                           const std::vector<tarvex_records::automations::IsolateId>& live);

/// The runtime thread's io_context, which outlives every engine, as runtime options hold it.
[[nodiscard]] std::shared_ptr<boost::asio::io_context> borrowed_io(boost::asio::io_context& io);

/// Logs an isolate's console output under its label: warnings and errors as warnings.
[[nodiscard]] tarvex_jsrt::web::ConsoleSink console_sink(std::string label);

/// A qualified event name split at its first colon.
struct ParsedEventName {
    std::string producer_key;
    std::string name;
    std::string name_key;
    std::string producer;
};

[[nodiscard]] ParsedEventName parse_event_name(std::string_view name);

} // namespace tarvex_engine
