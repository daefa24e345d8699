#pragma once

#include "error/error.hpp"
#include "module_loader/web_loads.hpp"
#include "package_provider/package_provider.hpp"
#include "runtime/extension.hpp"
#include "runtime/permissions.hpp"
#include "runtime/runtime.hpp"
#include "script_packages/permissions.hpp"
#include "web/console.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_jsrt::typescript {
class Tooling;
}

namespace tarvex_script::script_runtime {

/// The URL of every script runtime's main module, also its location.
inline constexpr std::string_view kMainModuleUrl = "file:///tarvex-main.js";
/// Name of the extension appended to every runtime's list.
inline constexpr std::string_view kSnapshotOptionsShimName = "tarvex_snapshot_options_shim";

/// What a runtime says about its own build, kept in its op state: the real engine and machine.
struct SnapshotOptions {
    std::string typescript_version = {}; ///< "n/a": runtimes carry no compiler of their own
    std::string v8_version = {};
    std::string target = {}; ///< e.g. "x86_64-unknown-linux-gnu"
};

/// A running developer-tools server for one runtime.
class InspectorServer {
public:
    virtual ~InspectorServer() = default;
    /// The address the server listens on (the port the system chose when 0 was asked for).
    [[nodiscard]] virtual boost::asio::ip::tcp::endpoint address() const = 0;
};

/// Starts an inspector server for a freshly built runtime at an address under a name.
using InspectorStarter = std::function<tarvex_platform::Result<std::shared_ptr<InspectorServer>>(
    tarvex_jsrt::runtime::Runtime& runtime, const boost::asio::ip::tcp::endpoint& address,
    std::string_view name)>;

struct ScriptRuntimeOptions {
    /// The caller's extensions, in order; the snapshot-options shim is appended after them.
    std::vector<tarvex_jsrt::runtime::Extension> extensions = {};
    std::filesystem::path data_dir;
    /// Absent: "webstorage" inside `data_dir`.
    std::optional<std::filesystem::path> webstorage_dir = {};
    /// Where to serve the DevTools inspector for this runtime; absent: none, and scripts are
    /// told no inspector is attached. Only the user's main runtime asks for one:
    /// `inspector_address_from_environment()`, or 127.0.0.1 port 0 when the user's settings
    /// turn it on. Only loopback addresses are served; the bound address (the port the system
    /// picked for 0) comes back in `ScriptRuntime::inspector_address`.
    std::optional<boost::asio::ip::tcp::endpoint> inspector_address = {};
    /// The owning thread's loop; the runtime is torn down before this reference is given up.
    std::shared_ptr<boost::asio::io_context> async_runtime;
    std::shared_ptr<package_provider::PackageProvider> package_provider = {};
    /// Absent: everything is granted, which only the user's main runtime and the declaration
    /// generator may have (asserted by `role`).
    std::optional<tarvex_jsrt::runtime::PermissionSet> permission_set = {};
    /// Whether `http:`/`https:` modules may be loaded at all.
    bool https_imports = false;
    /// What outside code (npm, jsr, the web) this runtime may import.
    tarvex_records::script_packages::ImportMode import_mode =
        tarvex_records::script_packages::ImportMode::None;
    /// Where "jsr:" imports come from; tests point it at a server of their own.
    std::string jsr_registry_base = std::string(module_loader::kJsrRegistryBase);
    /// Who the runtime is for: the user's main runtime, a sandboxed package's or the
    /// declaration generator's.
    tarvex_jsrt::runtime::RuntimeRole role = tarvex_jsrt::runtime::RuntimeRole::UserMain;
    /// Starts the server `inspector_address` asks for; empty: the DevTools inspector.
    InspectorStarter start_inspector = {};
    /// Receives `console` output; empty drops it.
    tarvex_jsrt::web::ConsoleSink console = {};
    /// Memory, time, timer and storage limits of the runtime; none by default.
    tarvex_jsrt::runtime::RuntimeLimits limits = {};
    /// How long one event-loop poll may run due timers; absent: all of them.
    std::optional<std::chrono::microseconds> timer_slice = {};
    /// Whether its modules may be evaluated on another thread than the owner's.
    bool evaluates_elsewhere = false;
    /// The process's one TypeScript tooling (`tarvex_jsrt::typescript::Tooling::start`, kept
    /// by the caller for the life of the process and shared by every runtime it builds). The
    /// module loader transpiles `.ts`, `.tsx` and `.jsx` modules and injects handle names on
    /// its thread; without it those modules, and JavaScript ones that declare interop
    /// handles, are refused when loaded.
    std::shared_ptr<tarvex_jsrt::typescript::Tooling> tooling = {};
};

/// A built script runtime. Members are declared in reverse teardown order: releasing it tears
/// down the runtime first, then the inspector server, the loop reference and the provider.
struct ScriptRuntime {
    std::shared_ptr<package_provider::PackageProvider> package_provider;
    std::shared_ptr<boost::asio::io_context> async_runtime;
    std::shared_ptr<InspectorServer> inspector_server;
    /// Where the started inspector server listens; absent without one.
    std::optional<boost::asio::ip::tcp::endpoint> inspector_address;
    std::unique_ptr<tarvex_jsrt::runtime::Runtime> worker;
};

/// Builds a script runtime on the calling thread, which owns `async_runtime`: creates the data,
/// web-storage and cache ("cache" in the data folder) folders with missing parents, sets up npm
/// (its "npm" folder) and the module loader (based on the current folder), starts the inspector
/// when asked, then the runtime with the caller's extensions and the snapshot-options shim.
/// The inspector attaches to the built runtime, so a failure to start it drops the runtime.
/// Fails with "failed to create script data dir <path>", "... webstorage dir ...", "... cache
/// dir ...", "failed to create npm cache dir <path>", "failed to get current directory" or
/// "failed to start script inspector server at <host:port>" (IPv6 hosts in brackets), each with
/// its cause; folders made before a failure stay, nothing else does.
[[nodiscard]] tarvex_platform::Result<ScriptRuntime>
build_script_runtime(ScriptRuntimeOptions options);

/// Where the user's main runtime serves its inspector: 127.0.0.1 with a port the system picks
/// when `TARVEX_SCRIPT_INSPECTOR` is set (to anything), else nothing.
[[nodiscard]] std::optional<boost::asio::ip::tcp::endpoint> inspector_address_from_environment();

/// The DevTools inspector of `runtime` on a loopback `address` (other addresses are refused).
[[nodiscard]] tarvex_platform::Result<std::shared_ptr<InspectorServer>>
start_script_inspector(tarvex_jsrt::runtime::Runtime& runtime,
                       const boost::asio::ip::tcp::endpoint& address, std::string_view name);

/// The shim extension: no ops or modules, only a state initialiser storing `SnapshotOptions`.
[[nodiscard]] tarvex_jsrt::runtime::Extension snapshot_options_shim();

/// "host:port", with an IPv6 host in brackets.
[[nodiscard]] std::string address_text(const boost::asio::ip::tcp::endpoint& address);

} // namespace tarvex_script::script_runtime
