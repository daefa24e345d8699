/*
 * Builds a script runtime from its options and, when asked, attaches a developer-tools server to
 * it. Folders come first, then the npm resolver, the module loader that takes it over, the runtime
 * itself and last the inspector, which needs a live runtime. Each step returns early with its
 * error, and local ownership then undoes what was built, apart from folders on disk. The options
 * are used up along the way: values still needed later are copied, and the last user moves them.
 */
#include "script_runtime/script_runtime.hpp"

#include "inspector/script_inspector.hpp"
#include "module_loader/script_module_loader.hpp"
#include "npm_resolver/npm_resolver.hpp"
#include "npm_resolver/require_loader.hpp"
#include "runtime/permissions.hpp"
#include "v8_process/host_info.hpp"
#include "v8_process/v8_platform.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <cassert>
#include <mutex>
#include <system_error>
#include <utility>

namespace tarvex_script::script_runtime {
namespace {

using tarvex_platform::Error;
using tarvex_platform::Result;

// The HTTP client's global set-up (TLS included) happens once per process, before any
// runtime's npm or web loads could use it. A failure shows up on the first request instead.
void initialise_http_once() {
    // The lambda never throws, so the flag counts as done even if curl reports an error, and the
    // set-up is not tried again.
    static std::once_flag once;
    std::call_once(once, [] { (void)curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Result<void> create_folder(const std::filesystem::path& folder, std::string_view what) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Tests the error code rather than the returned bool, which is also false when the folder
    // already exists. An existing folder is therefore a success.
    if (!error) return {};
    return std::unexpected(tarvex_platform::os_error(error).context(
        fmt::format("failed to create script {} dir {}", what, folder.string())));
}

// The DevTools inspector as the runtime's inspector server.
class DevToolsServer : public InspectorServer {
public:
    explicit DevToolsServer(std::unique_ptr<tarvex_jsrt::inspector::ScriptInspector> inspector)
        : inspector_(std::move(inspector)) {}

    boost::asio::ip::tcp::endpoint address() const override {
        // Reads the endpoint the inspector reports rather than the one requested, so a request for
        // port 0 shows the real port here. `make_address` throws on text that is not an IP
        // address, so the reported address must be numeric.
        const tarvex_jsrt::inspector::ListenEndpoint& bound = inspector_->endpoint();
        return {boost::asio::ip::make_address(bound.address), bound.port};
    }

private:
    std::unique_ptr<tarvex_jsrt::inspector::ScriptInspector> inspector_;
};

// Expects `options.inspector_address` to be set, since it is dereferenced without a check. The
// caller tests it first.
Result<std::shared_ptr<InspectorServer>> start_inspector(ScriptRuntimeOptions& options,
                                                         tarvex_jsrt::runtime::Runtime& runtime) {
    const boost::asio::ip::tcp::endpoint& address = *options.inspector_address;
    // The two branches differ in value category, so the conditional makes a temporary
    // `InspectorStarter`, copying the caller's when there is one. Binding it to a const reference
    // keeps it alive until the function returns.
    const InspectorStarter& start = options.start_inspector
                                        ? options.start_inspector
                                        : InspectorStarter(start_script_inspector);
    auto started = start(runtime, address, "tarvex");
    if (!started) {
        return std::unexpected(
            std::move(started.error())
                .context(fmt::format("failed to start script inspector server at {}",
                                     address_text(address))));
    }
    return started;
}

} // namespace

std::string address_text(const boost::asio::ip::tcp::endpoint& address) {
    const std::string host = address.address().to_string();
    if (address.address().is_v6()) return fmt::format("[{}]:{}", host, address.port());
    return fmt::format("{}:{}", host, address.port());
}

std::optional<boost::asio::ip::tcp::endpoint> inspector_address_from_environment() {
    if (!tarvex_jsrt::inspector::is_inspector_requested_by_environment()) return std::nullopt;
    // Port 0 asks the system for a free port, so several processes can each serve an inspector
    // without clashing. The chosen one is known only after the server has started.
    return boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0);
}

Result<std::shared_ptr<InspectorServer>>
start_script_inspector(tarvex_jsrt::runtime::Runtime& runtime,
                       const boost::asio::ip::tcp::endpoint& address, std::string_view name) {
    auto inspector = tarvex_jsrt::inspector::ScriptInspector::start(
        runtime, {.listen = {.address = address.address().to_string(), .port = address.port()},
                  .title = std::string(name),
                  .url = std::string(kMainModuleUrl)});
    if (!inspector) return std::unexpected(std::move(inspector.error()));
    // On success the inspector's ownership passes to the wrapper, so the server lives as long as
    // the last shared pointer to it.
    return std::make_shared<DevToolsServer>(std::move(*inspector));
}

tarvex_jsrt::runtime::Extension snapshot_options_shim() {
    return tarvex_jsrt::runtime::Extension{
        .name = std::string(kSnapshotOptionsShimName),
        .initialise_state =
            [](tarvex_jsrt::runtime::OpState& state) {
                // Queried when the initialiser runs on an op state, not when the extension is
                // built.
                const tarvex_jsrt::v8_process::HostInfo host = tarvex_jsrt::v8_process::host_info();
                state.put(SnapshotOptions{.typescript_version = "n/a",
                                          .v8_version = host.v8_version,
                                          .target = host.target});
            },
    };
}

Result<ScriptRuntime> build_script_runtime(ScriptRuntimeOptions options) {
    // The loop is handed to the runtime as a raw pointer further down, so it must exist before
    // anything else is set up.
    assert(options.async_runtime && "a script runtime needs its thread's io_context");
    initialise_http_once();
    if (auto made = create_folder(options.data_dir, "data"); !made) {
        return std::unexpected(std::move(made.error()));
    }
    // An explicit folder is used as given and need not lie below the data folder. With a data
    // folder of `/d` and no override, this is `/d/webstorage`.
    const std::filesystem::path webstorage_dir =
        options.webstorage_dir.value_or(options.data_dir / "webstorage");
    if (auto made = create_folder(webstorage_dir, "webstorage"); !made) {
        return std::unexpected(std::move(made.error()));
    }
    // Cache API storage always lives below the data folder.
    std::filesystem::path cache_dir = options.data_dir / "cache";
    if (auto made = create_folder(cache_dir, "cache"); !made) {
        return std::unexpected(std::move(made.error()));
    }
    // The resolver is shared by the `require` extension and the module loader. The choice about
    // compiled code and the extension both use `npm` before the loader takes it by move, so they
    // have to stay ahead of that.
    auto npm = npm_resolver::create_npm_resolver(options.data_dir);
    if (!npm) return std::unexpected(std::move(npm.error()));
    // V8 trusts compiled code it is handed: a sandbox that could write a cache could reach past
    // what script can do.
    if (options.permission_set &&
        tarvex_jsrt::runtime::check_permission(
            &*options.permission_set, tarvex_jsrt::runtime::WriteAccess{
                                          (*npm)->cache_root() / npm_resolver::kCodeCacheFolder})) {
        (*npm)->keep_no_compiled_code();
    }
    // CommonJS files of npm packages run through this runtime's `require`.
    options.extensions.push_back(
        npm_resolver::require_extension({.resolver = *npm, .permissions = options.permission_set}));
    // The error-code overload turns a failure, such as a working folder that has been deleted,
    // into a returned error instead of an exception.
    std::error_code error;
    std::filesystem::path current_dir = std::filesystem::current_path(error);
    if (error) {
        return std::unexpected(
            tarvex_platform::os_error(error).context("failed to get current directory"));
    }
    // The permission set and the package provider are copied here because both are needed again:
    // the runtime takes the permissions next, and the returned struct takes the provider. The
    // resolver, folder and tooling have their last use here and are moved.
    auto loader = std::make_shared<module_loader::ScriptModuleLoader>(
        module_loader::ScriptModuleLoaderOptions{.base_dir = std::move(current_dir),
                                                 .https_imports = options.https_imports,
                                                 .import_mode = options.import_mode,
                                                 .npm_resolver = std::move(*npm),
                                                 .package_provider = options.package_provider,
                                                 .permissions = options.permission_set,
                                                 .jsr_registry_base = options.jsr_registry_base,
                                                 .tooling = std::move(options.tooling)});

    // Pushed after the `require` extension, so it ends the list. Both must be added before the
    // list is moved into the runtime below.
    options.extensions.push_back(snapshot_options_shim());
    // The runtime gets only a raw pointer to the loop. On a later failure the local `worker` is
    // destroyed before the `options` parameter, whose shared pointer still holds the loop, so the
    // runtime never outlives it.
    auto worker = tarvex_jsrt::runtime::Runtime::create({
        .role = options.role,
        .permissions = std::move(options.permission_set),
        .extensions = std::move(options.extensions),
        .io = options.async_runtime.get(),
        .loader = std::move(loader),
        .webstorage_dir = webstorage_dir,
        .cache_dir = std::move(cache_dir),
        .console = std::move(options.console),
        .limits = options.limits,
        // The inspector attaches once the runtime exists; when it cannot start, the runtime
        // goes with the failure, so the flag never outlives a server that is not there.
        .bootstrap = {.location = std::string(kMainModuleUrl),
                      .inspector_attached = options.inspector_address.has_value()},
        .timer_slice = options.timer_slice,
        .evaluates_elsewhere = options.evaluates_elsewhere,
    });
    if (!worker) {
        return std::unexpected(
            std::move(worker.error()).context("failed to start the script runtime"));
    }
    // Both stay empty when no inspector was asked for, and the returned struct then carries a null
    // server and no address.
    std::shared_ptr<InspectorServer> inspector;
    std::optional<boost::asio::ip::tcp::endpoint> inspector_address;
    if (options.inspector_address) {
        // `options` has been partly moved from by now, but `inspector_address` and
        // `start_inspector` have not, and this call reads just those two.
        auto started = start_inspector(options, **worker);
        if (!started) return std::unexpected(std::move(started.error()));
        inspector = std::move(*started);
        inspector_address = inspector->address();
    }
    // The loop reference leaves `options` only here, once nothing can fail any more. From then on
    // the struct's member order decides the teardown.
    return ScriptRuntime{.package_provider = std::move(options.package_provider),
                         .async_runtime = std::move(options.async_runtime),
                         .inspector_server = std::move(inspector),
                         .inspector_address = inspector_address,
                         .worker = std::move(*worker)};
}

} // namespace tarvex_script::script_runtime
