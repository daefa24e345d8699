#pragma once

#include "engine.hpp"
#include "script_runtime/module_set.hpp"
#include "script_runtime/script_runtime.hpp"
#include "server_modules.hpp"
#include "session/runtime/catalogue/runtime_catalogue.hpp"
#include "settings/settings.hpp"
#include "typings/editor_typings.hpp"

#include <boost/asio/io_context.hpp>

#include <filesystem>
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

/// The factory that makes each isolate's package provider for this build; empty without a
/// package backend.
/// The configuration's `has_secret`, else a lookup of the session's server's secrets in the
/// configuration's secret store and the server's fallback file.
[[nodiscard]] tarvex_records::script_packages::PackageSecretLookup
session_secret_lookup(const std::filesystem::path& home, std::string_view server,
                      const EngineConfig& config);

[[nodiscard]] PackageProviderFactory session_provider_factory(const ScriptSession& session,
                                                              const EngineConfig& config);

/// The main isolate's packages; resolves the trusted packages, holds back those that cannot
/// run (removing them from `modules`), fills the home-isolate table and names the main
/// provider's home instances.
[[nodiscard]] IsolatePackages make_main_packages(BuildContext& build, ServerModules& modules);

/// Echoes "[package] <name> not loaded: required param(s) ..." for each package of `lists`
/// with unset required parameters; the (owner, name) of each package reported.
[[nodiscard]] std::set<PackageKey> report_missing_package_params(
    const ScriptSession& session, const PackageLists& lists,
    const tarvex_records::script_packages::PackageSecretLookup& has_secret);

/// The number of script modules and the labels of the packages the isolates loaded.
struct LoadTallies {
    std::size_t script_modules = 0;
    std::vector<std::string> package_labels;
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

struct SandboxedIsolates {
    std::vector<std::pair<tarvex_records::automations::IsolateId, BuiltIsolate>> isolates;
};

/// The isolates of the sandboxed packages that start; each failure is echoed and costs only
/// its package. Without a package backend, one "no package backend" line per package. Adds to
/// `tallies`, and the lists of started isolates to `notice_lists`.
[[nodiscard]] SandboxedIsolates
build_sandboxed_isolates(BuildContext& build, const std::vector<std::string>& specifiers,
                         LoadTallies& tallies,
                         std::vector<std::shared_ptr<PackageLists>>& notice_lists);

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
