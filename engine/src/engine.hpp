#pragma once

#include "error/error.hpp"
#include "extensions.hpp"
#include "module_set.hpp"
#include "package_lists.hpp"
#include "script_packages/package_params.hpp"
#include "script_runtime/script_runtime.hpp"
#include "session/registry/package_build_report.hpp"
#include "session/runtime/script_engine.hpp"
#include "session/runtime/script_session.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

namespace tarvex_jsrt::typescript {
class Tooling;
}

namespace tarvex_cloud::packages::client {
struct PackageApiClient;
}

namespace tarvex_engine {

using tarvex_core::session::runtime::ScriptEngine;
using tarvex_core::session::runtime::ScriptEngineFactory;
using tarvex_core::session::runtime::ScriptSession;

/// Whether an engine build loaded the package `owner`/`name` at exactly `version`, in any of its
/// isolates (as a sandboxed package, a trusted one or another package's import). A package no
/// build of the session loaded, which only running scripts import on demand, counts as loaded.
/// Valid only during the call it is handed to.
using PackageLoaded =
    std::function<bool(std::string_view owner, std::string_view name, std::string_view version)>;

/// What every session's engine is built with; the same for the whole program.
struct EngineConfig {
    EntryModules entries = {};
    ExtensionFactory extension_factory = {};
    /// The process's one TypeScript tooling; without it TypeScript modules are refused.
    std::shared_ptr<tarvex_jsrt::typescript::Tooling> tooling = {};
    /// The cloud package registry: each isolate gets a package provider state over it, the
    /// session's home folder and its server's lock.
    std::shared_ptr<const tarvex_cloud::packages::client::PackageApiClient> package_client = {};
    /// Makes the package provider of one isolate: the main one, then one per sandboxed package;
    /// used instead of `package_client`. Neither: the session has no package backend and runs
    /// no sandboxed package.
    PackageProviderFactory provider_factory = {};
    /// Whether a secret package parameter has a stored value; empty: none has.
    tarvex_records::script_packages::PackageSecretLookup has_secret = {};
    /// Where scripts' secret package parameters are read first; none: only the server's
    /// fallback file.
    SecretStore secrets = {};
    std::chrono::milliseconds module_set_deadline = kModuleSetDeadline;
    /// Starts inspector servers; empty: the DevTools inspector.
    tarvex_script::script_runtime::InspectorStarter start_inspector = {};
    /// Told, on the runtime thread, which packages each build loaded, once its last package has
    /// loaded or failed, a failed build (none) included: the session drops what the packages
    /// left out had published. A build dropped before then tells nothing.
    std::function<void(const PackageLoaded&)> on_built = {};
    /// Told with `on_built`: the enabled lock entries the build did not load (held back,
    /// refused or failed), in lock order, each with the line that said why, and the version
    /// each of the others runs at; a build that failed as a whole tells nothing.
    std::function<void(tarvex_core::session::registry::PackageBuildReport)> on_packages_built = {};
};

/// Builds the session's engine over `session` (what it refers to outlives the engine): the main
/// isolate with the user's modules and trusted packages, then one isolate per sandboxed package,
/// and the notices of the build in the main pane. The main isolate is loaded when this returns;
/// the sandboxed packages load side by side as the engine's polls move them on, and the load
/// summary and `on_built` come once the last has loaded or failed (`loading`). Module and
/// package problems are shown and leave the engine with less; fails only without a home folder
/// or when the main runtime cannot be created ("Failed to create JS runtime"). `wake` is called
/// on the runtime thread when an isolate has work. Runs on the session's runtime thread between
/// drives, running its io_context while the main modules load.
[[nodiscard]] tarvex_platform::Result<std::unique_ptr<ScriptEngine>>
build_session_engine(const ScriptSession& session, std::function<void()> wake,
                     const EngineConfig& config);

/// The runtime thread's `build_scripts`: `build_session_engine`, and on a fatal failure a
/// warning line with its causes and `NoScriptEngine`, so the session keeps its connection and
/// a reload tries again.
[[nodiscard]] ScriptEngineFactory script_engine_factory(EngineConfig config);

} // namespace tarvex_engine
