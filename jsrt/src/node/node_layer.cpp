/*
 * Gives scripts the native half of a Node-style layer: ops for the environment, working folder,
 * platform details and file URLs, plus the text of `node:` modules. install_node_layer registers
 * the ops together with the hidden global, and the text made by node_builtin_module calls that
 * global to reach the objects it exports. Ops that touch the environment, the working folder or
 * the kernel release look up the calling runtime's permission set on each call; no set means no
 * sandbox. Refusals worded here share one form through sandbox_refusal.
 */
#include "node/node_layer.hpp"

#include "ops/op_binding.hpp"
#include "runtime/permissions.hpp"
#include "runtime/runtime_context.hpp"
#include "url/url_record.hpp"
#include "web/script_globals.hpp"

#include <fmt/format.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <v8.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tarvex_jsrt::node {
namespace {

namespace url = tarvex_platform::url;
using ops::OpError;

// Null means the runtime has no permission set, which the ops that test the pointer themselves
// take as unrestricted. It points into the runtime's context, so use it within the call and do not
// keep it.
const runtime::PermissionSet* permissions_of(ops::OpCall& call) {
    const auto& permissions = runtime::RuntimeContext::of(call.isolate()).permissions;
    return permissions ? &*permissions : nullptr;
}

// The check comes before the lookup, so a refused name gives the same error whether or not the
// variable exists. An unset variable answers undefined, while one set to nothing answers an empty
// string.
std::expected<v8::Local<v8::Value>, OpError> env_get(ops::OpCall& call, std::string name) {
    auto granted = runtime::check_permission(permissions_of(call), runtime::EnvAccess{name});
    if (!granted) return std::unexpected(OpError{ops::ErrorClass::Error, granted.error().message});
    const char* value = std::getenv(name.c_str());
    if (!value) return v8::Undefined(call.isolate());
    return convert::small_string(call.isolate(), value);
}

// A sandbox lists only the variables it may read.
std::vector<std::string> env_keys(ops::OpCall& call) {
    const runtime::PermissionSet* permissions = permissions_of(call);
    std::vector<std::string> keys;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        // The first `=` ends the name, so `OPTS=a=b` lists `OPTS`; an entry without one is taken
        // whole, since substr accepts npos as a length.
        std::string name(text.substr(0, text.find('=')));
        if (runtime::check_permission(permissions, runtime::EnvAccess{name})) {
            keys.push_back(std::move(name));
        }
    }
    return keys;
}

// A sandbox may not act on the whole process: the program and every other session share it.
std::expected<void, OpError> process_power(ops::OpCall& call, std::string name) {
    // Success only tells the script it may go ahead; nothing is done to the process here. Any
    // permission set refuses, whatever it grants.
    if (!permissions_of(call)) return {};
    return std::unexpected(OpError{ops::ErrorClass::Error, sandbox_refusal("sys", name)});
}

// Writes stay in the runtime, but a sandbox may not even pretend to change the environment.
std::expected<void, OpError> env_write(ops::OpCall& call, std::string name) {
    if (!permissions_of(call)) return {};
    return std::unexpected(
        OpError{ops::ErrorClass::Error, sandbox_refusal("env", "process.env." + name)});
}

std::expected<std::string, OpError> working_folder(ops::OpCall& call) {
    std::error_code error;
    // The error_code overload turns a failure, such as a folder deleted underneath the process,
    // into an op error instead of a C++ exception.
    const std::filesystem::path folder = std::filesystem::current_path(error);
    if (error) return std::unexpected(OpError{ops::ErrorClass::Error, error.message()});
    auto granted = runtime::check_permission(permissions_of(call), runtime::ReadAccess{folder});
    if (!granted) return std::unexpected(OpError{ops::ErrorClass::Error, granted.error().message});
    return folder.string();
}

std::string platform_name(ops::OpCall&) {
#if defined(_WIN32)
    return "win32";
#elif defined(__APPLE__)
    return "darwin";
#else
    // Every target that is neither Windows nor Apple reports this name.
    return "linux";
#endif
}

std::string arch_name(ops::OpCall&) {
#if defined(__x86_64__) || defined(_M_X64)
    return "x64";
#elif defined(__aarch64__)
    return "arm64";
#else
    return "unknown";
#endif
}

std::string v8_version(ops::OpCall&) { return v8::V8::GetVersion(); }

// The kernel's release says which machine this is; a sandbox asks for it as for the rest of
// the system's details.
std::expected<std::string, OpError> os_release(ops::OpCall& call) {
    if (permissions_of(call)) {
        return std::unexpected(
            OpError{ops::ErrorClass::Error, sandbox_refusal("sys", "os.release")});
    }
    utsname names{};
    // A failed call answers an empty string, not an error.
    if (uname(&names) != 0) return std::string();
    return std::string(names.release);
}

std::expected<std::string, OpError> file_url_to_path(ops::OpCall&, std::string href) {
    auto parsed = url::parse_url_record(href);
    // Text that does not parse and a URL of another scheme give the same TypeError; a file URL
    // that yields no path fails below with its own text.
    if (!parsed || parsed->scheme != "file") {
        return std::unexpected(
            OpError{ops::ErrorClass::TypeError, "The URL must be of scheme file"});
    }
    auto path = url::path_from_file_url(*parsed);
    if (!path)
        return std::unexpected(OpError{ops::ErrorClass::TypeError, path.error().full_text()});
    return path->string();
}

std::string path_to_file_url(ops::OpCall&, std::string path) {
    return url::file_url_from_path(path);
}

struct BuiltinExports {
    std::string_view name;
    std::string_view object;         // the member of `__tarvex_node()`
    std::string_view default_export; // empty: the object itself
    // Pasted between the braces of a destructuring `export const`, so these must be valid
    // identifiers; one the object lacks is exported as undefined. `module` cannot be listed, as
    // the generated text already declares it.
    std::string_view named;
};

// The size must match the rows: with too few, the spare entries would have empty names and a bare
// `node:` would match them.
constexpr std::array<BuiltinExports, 10> kExports = {{
    {"buffer", "buffer", "", "Buffer, kMaxLength, constants, atob, btoa, Blob"},
    {"events", "events", "EventEmitter",
     "EventEmitter, once, errorMonitor, listenerCount, captureRejectionSymbol"},
    {"module", "module", "", "createRequire, builtinModules, isBuiltin"},
    {"os", "os", "", "EOL, devNull, platform, arch, type, release, endianness"},
    {"path", "path", "",
     "sep, delimiter, resolve, normalize, isAbsolute, join, relative, toNamespacedPath, dirname, "
     "basename, extname, parse, format, posix, win32"},
    {"path/posix", "path", "",
     "sep, delimiter, resolve, normalize, isAbsolute, join, relative, toNamespacedPath, dirname, "
     "basename, extname, parse, format, posix, win32"},
    {"process", "process", "",
     "env, argv, execArgv, platform, arch, version, versions, pid, ppid, title, release, cwd, "
     "chdir, exit, abort, kill, setuid, nextTick, hrtime, uptime, memoryUsage, emitWarning, "
     "umask"},
    {"tty", "tty", "", "isatty"},
    {"url", "url", "", "URL, URLSearchParams, fileURLToPath, pathToFileURL, format, domainToASCII"},
    {"util", "util", "",
     "format, inspect, promisify, callbackify, inherits, deprecate, types, isDeepStrictEqual, "
     "isArray, TextEncoder, TextDecoder, debuglog, stripVTControlCharacters, toUSVString"},
}};

std::vector<runtime::OpDecl> node_natives() {
    return {
        ops::sync_op<env_get>("envGet"),
        ops::sync_op<env_keys>("envKeys"),
        ops::sync_op<working_folder>("cwd"),
        ops::sync_op<process_power>("processPower"),
        ops::sync_op<env_write>("envWrite"),
        ops::sync_op<platform_name>("platform"),
        ops::sync_op<arch_name>("arch"),
        ops::sync_op<v8_version>("v8Version"),
        ops::sync_op<os_release>("osRelease"),
        ops::sync_op<file_url_to_path>("fileUrlToPath"),
        ops::sync_op<path_to_file_url>("pathToFileUrl"),
    };
}

// Builtins that reach past the runtime (processes, threads, the engine itself); none is served,
// and a sandbox is told it lacks the permission.
struct RefusedBuiltin {
    std::string_view name;
    std::string_view kind;
};
constexpr std::array<RefusedBuiltin, 6> kRefusedBuiltins = {{
    {"child_process", "run"},
    {"worker_threads", "run"},
    {"cluster", "run"},
    {"inspector", "sys"},
    {"v8", "sys"},
    {"vm", "sys"},
}};

// node_builtin_module writes this same name into its module text, so the two must change together.
constexpr std::string_view kNodeGlobalNames[] = {"__tarvex_node"};
const web::ScriptGlobals kNodeGlobals{"node/node.js", node_natives, kNodeGlobalNames};

} // namespace

void install_node_layer(v8::Local<v8::Context> context) {
    web::install_script_globals(context, kNodeGlobals);
}

std::string sandbox_refusal(std::string_view kind, std::string_view subject) {
    return fmt::format("{} access to {} is not granted", kind, subject);
}

// `vm` and `node:vm` both give `sys access to node:vm is not granted`. Permissions are not
// consulted here, so the caller decides when a refusal applies.
std::optional<std::string> node_builtin_refusal(std::string_view specifier) {
    std::string_view name = specifier;
    if (name.starts_with("node:")) name.remove_prefix(5);
    for (const RefusedBuiltin& refused : kRefusedBuiltins) {
        if (refused.name == name) return sandbox_refusal(refused.kind, "node:" + std::string(name));
    }
    return std::nullopt;
}

// The scheme is required here: `path` gives nothing, `node:path` gives a module.
std::optional<std::string> node_builtin_module(std::string_view specifier) {
    if (!specifier.starts_with("node:")) return std::nullopt;
    const std::string_view name = specifier.substr(5);
    for (const BuiltinExports& exports : kExports) {
        if (exports.name != name) continue;
        const std::string object = fmt::format("globalThis.__tarvex_node().{}", exports.object);
        const std::string default_value = exports.default_export.empty()
                                              ? "module"
                                              : fmt::format("module.{}", exports.default_export);
        // For `node:events` the default export is `module.EventEmitter`; doubled braces print as
        // single ones. Destructuring copies the values once, when the module is evaluated, so a
        // later change to the object is not seen through the named exports.
        return fmt::format(
            "const module = {};\nexport default {};\nexport const {{ {} }} = module;\n", object,
            default_value, exports.named);
    }
    return std::nullopt;
}

} // namespace tarvex_jsrt::node
