/*
 * Gives CommonJS `require` its native side: one op turns a specifier into a "node:" name or a file
 * path, one reads a file as text, and one compiles text into a function. All three borrow the
 * ScriptRequireLoader that require_extension puts into the op state. Files whose real path lies in
 * the npm cache need no permission, while other files go through the permission check. The read op
 * makes that check itself and does not rely on the path having come from the resolve op.
 */
#include "npm_resolver/require_loader.hpp"

#include "convert/strings.hpp"
#include "files/read_file.hpp"
#include "modules/code_cache_store.hpp"
#include "node/node_layer.hpp"
#include "npm_resolver/node_resolution.hpp"
#include "ops/op_binding.hpp"
#include "resources/embedded_table.hpp"
#include "text/utf8.hpp"

#include <fmt/format.h>
#include <v8.h>

#include <array>

// The array is declared without a size, so its length has to come from the separate count.
extern "C" const TarvexEmbeddedEntry tarvex_script_resources[];
extern "C" const std::uint64_t tarvex_script_resources_count;

namespace tarvex_script::npm_resolver {
namespace {

namespace fs = std::filesystem;
namespace runtime = tarvex_jsrt::runtime;
using tarvex_platform::Error;
using tarvex_platform::Result;

// Gives an empty view when the table has no such entry; require_extension would then register an
// empty module.
std::string_view require_script() {
    for (const auto& file : tarvex_platform::resources::embedded_table_files(
             tarvex_script_resources, tarvex_script_resources_count)) {
        if (file.name == "npm/require.js") return file.contents;
    }
    return {};
}

// `file` should be a canonical path, because a link or ".." in it could make the comparison
// misjudge where the file really is. Without a resolver nothing counts as cached.
bool in_npm_cache(const ScriptRequireLoader& loader, const fs::path& file) {
    return loader.resolver && runtime::is_path_within(file, loader.resolver->cache_root());
}

// An empty result means the lookup may go on, which is also the answer when no permissions are
// set.
std::optional<Error> refusal_outside_cache(const ScriptRequireLoader& loader,
                                           const fs::path& wanted) {
    if (!loader.permissions) return std::nullopt;
    // A path that cannot be made canonical, such as a missing file, is checked as written. The
    // permission check therefore answers for it too, instead of a "not found" that would tell it
    // apart from an existing file.
    const fs::path real = runtime::canonical_path(wanted).value_or(wanted);
    if (in_npm_cache(loader, real)) return std::nullopt;
    auto granted = runtime::check_permission(&*loader.permissions, runtime::ReadAccess{real});
    if (granted) return std::nullopt;
    return Error(granted.error().message);
}

// `parent` is the path of the requiring file, not its folder; resolve_require takes the folder
// from it.
Result<std::string> op_tarvex_require_resolve(tarvex_jsrt::ops::OpCall& call, std::string specifier,
                                              std::string parent) {
    auto loader = call.state().borrow<ScriptRequireLoader>();
    if (!loader) return std::unexpected(std::move(loader.error()));
    return resolve_require(**loader, specifier, parent);
}

Result<std::string> op_tarvex_require_read(tarvex_jsrt::ops::OpCall& call, std::string path) {
    auto loader = call.state().borrow<ScriptRequireLoader>();
    if (!loader) return std::unexpected(std::move(loader.error()));
    auto file = require_loader_check_read(**loader, path);
    if (!file) return std::unexpected(std::move(file.error()));
    // Reads the canonical path that the check returned, so a link in `path` is not followed a
    // second time. Error messages keep the path as the caller gave it.
    auto bytes = tarvex_platform::files::read_file_bytes(*file);
    if (!bytes) {
        return std::unexpected(std::move(bytes.error()).context("Cannot load module " + path));
    }
    // Invalid UTF-8 is replaced rather than refused, so a file with stray bytes still loads with
    // altered text.
    return tarvex_platform::text::to_valid_utf8_lossy(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

// The file's text as the body of CommonJS's function wrapper, its compiled code kept with the
// npm cache for the cache's own files. A syntax error is thrown as V8 raised it.
void op_tarvex_require_compile(tarvex_jsrt::ops::OpCall& call, std::string text, std::string url,
                               std::string path) {
    // The inner block ends the borrow of the op state before V8 compiles anything, and the copied
    // shared pointer keeps the store alive after it. `store` stays null for files outside the npm
    // cache and after keep_no_compiled_code. The path only decides about the code cache here,
    // since the source text is already an argument.
    std::shared_ptr<const tarvex_jsrt::modules::CodeCacheStore> store;
    {
        auto loader = call.state().borrow<ScriptRequireLoader>();
        if (!loader) {
            tarvex_jsrt::ops::throw_error(call.isolate(), tarvex_jsrt::ops::ErrorClass::Error,
                                          loader.error().message());
            return;
        }
        if (in_npm_cache(**loader, path)) store = (*loader)->resolver->code_cache();
    }
    v8::Isolate* isolate = call.isolate();
    v8::Local<v8::String> code;
    v8::Local<v8::String> origin_name;
    // V8 limits the length of a string, so a huge text or URL yields no handle and is reported as
    // a RangeError.
    if (!tarvex_jsrt::convert::make_string(isolate, text).ToLocal(&code) ||
        !tarvex_jsrt::convert::make_string(isolate, url).ToLocal(&origin_name)) {
        tarvex_jsrt::ops::throw_error(isolate, tarvex_jsrt::ops::ErrorClass::RangeError,
                                      "Cannot load module " + path + ": it is too large");
        return;
    }
    // The order is part of the contract: the caller must pass its arguments as exports, require,
    // module, __filename, __dirname.
    std::array<v8::Local<v8::String>, 5> parameters = {
        tarvex_jsrt::convert::small_string(isolate, "exports"),
        tarvex_jsrt::convert::small_string(isolate, "require"),
        tarvex_jsrt::convert::small_string(isolate, "module"),
        tarvex_jsrt::convert::small_string(isolate, "__filename"),
        tarvex_jsrt::convert::small_string(isolate, "__dirname")};
    v8::ScriptOrigin origin(isolate, origin_name);
    v8::Local<v8::Function> body;
    // An empty result means that V8 already has an exception pending, so nothing is returned and
    // no second error is thrown over it.
    if (tarvex_jsrt::modules::compile_function_cached(call.context(), store.get(), text, code,
                                                      origin, parameters)
            .ToLocal(&body)) {
        call.info().GetReturnValue().Set(body);
    }
}

} // namespace

// The path is made canonical first, so a link in a readable folder is judged by the file it points
// to. Callers should open the returned path, not the one they passed in, since only the former was
// checked.
Result<fs::path> require_loader_check_read(const ScriptRequireLoader& loader,
                                           const fs::path& file) {
    const std::optional<fs::path> real = runtime::canonical_path(file);
    if (!real) return std::unexpected(Error("Cannot find module " + file.string()));
    if (in_npm_cache(loader, *real)) return *real;
    const runtime::PermissionSet* permissions = loader.permissions ? &*loader.permissions : nullptr;
    auto granted = runtime::check_permission(permissions, runtime::ReadAccess{*real});
    if (!granted) return std::unexpected(Error(granted.error().message));
    return *real;
}

// The cases are tried in a fixed order: built-in modules, relative or absolute paths, "#" imports,
// then package names. The result is either a "node:" name or a file path.
Result<std::string> resolve_require(const ScriptRequireLoader& loader, std::string_view specifier,
                                    const fs::path& parent) {
    const auto not_found = [&](std::string_view reason) {
        return Error(fmt::format("Cannot find module '{}' from '{}'{}{}", specifier,
                                 parent.string(), reason.empty() ? "" : ": ", reason));
    };
    // Built-ins come before packages, so "fs" gives "node:fs" even if a dependency has that name.
    // Anything that already starts with "node:" is returned unchanged, without a check here that
    // such a module exists.
    if (specifier.starts_with("node:") || is_node_builtin(specifier)) {
        if (loader.permissions) {
            if (auto refused = tarvex_jsrt::node::node_builtin_refusal(specifier))
                return std::unexpected(Error(std::move(*refused)));
        }
        if (specifier.starts_with("node:")) return std::string(specifier);
        return "node:" + std::string(specifier);
    }
    // `package` is null when the parent is missing, lies outside the npm cache or belongs to no
    // package in the snapshot. Such a parent can then reach only built-ins and paths, because the
    // later cases need a package.
    const std::optional<fs::path> real_parent = runtime::canonical_path(parent);
    const NpmPackage* package = real_parent && loader.resolver && in_npm_cache(loader, *real_parent)
                                    ? loader.resolver->package_holding(*real_parent)
                                    : nullptr;
    // "." and ".." are compared whole because they have no slash to match; a name such as
    // ".hidden" is not relative.
    const bool relative = specifier == "." || specifier == ".." || specifier.starts_with("./") ||
                          specifier.starts_with("../") || specifier.starts_with('/');
    if (relative) {
        // With parent "/c/a/lib/x.js", "../y" becomes "/c/a/y". Joining an absolute specifier
        // replaces the parent's folder, so "/z" stays "/z".
        const fs::path wanted = (parent.parent_path() / std::string(specifier)).lexically_normal();
        // Outside the npm cache a sandbox reads only what it was granted: the permission layer
        // answers before anything there is looked at, so not even a file's existence shows.
        if (auto refused = refusal_outside_cache(loader, wanted)) return std::unexpected(*refused);
        std::optional<fs::path> file = resolve_file_or_folder(wanted);
        if (!file) return std::unexpected(not_found(""));
        // The file found may differ from `wanted` or be a link itself, so its real path is worked
        // out anew before the containment check. Returning that path also gives one string for a
        // file reached by different routes.
        const std::optional<fs::path> real = runtime::canonical_path(*file);
        if (!real) return std::unexpected(not_found(""));
        // A package's files stay inside it, whatever links it ships; an absolute path is asked
        // for outright and left to the read check.
        if (package && !specifier.starts_with('/') &&
            !runtime::is_path_within(*real, loader.resolver->package_folder(*package))) {
            return std::unexpected(not_found("its real path leaves the package"));
        }
        return real->string();
    }
    if (specifier.starts_with('#') && package) {
        // The mapping yields either a file, which is final, or another specifier, which is
        // resolved again from the same parent.
        auto mapped = resolve_package_import(loader.resolver->package_folder(*package),
                                             *real_parent, specifier, ResolveMode::Require);
        if (!mapped) return std::unexpected(not_found(mapped.error().full_text()));
        if (const auto* file = std::get_if<fs::path>(&*mapped)) return file->string();
        // A package name never begins with "#", so this goes no deeper.
        return resolve_require(loader, std::get<std::string>(*mapped), parent);
    }
    const std::optional<BareSpecifier> bare = split_bare_specifier(specifier);
    if (!bare || !package) return std::unexpected(not_found(""));
    const NpmPackage* target = nullptr;
    // A package may require itself by name without listing itself as a dependency, and its own
    // name wins over a dependency with the same name.
    if (package->name == bare->name) {
        target = package;
    } else if (auto dependency = package->dependencies.find(bare->name);
               dependency != package->dependencies.end()) {
        // The dependency map leads to the package chosen for this dependent, so two packages can
        // use different versions of the same name. An entry the snapshot lacks leaves `target`
        // null and is reported like an undeclared dependency.
        target = loader.resolver->snapshot().find(dependency->second);
    }
    if (!target) return std::unexpected(not_found("the package does not depend on it"));
    auto file = resolve_package_subpath(loader.resolver->package_folder(*target), bare->subpath,
                                        ResolveMode::Require);
    if (!file) return std::unexpected(not_found(file.error().full_text()));
    return file->string();
}

runtime::Extension require_extension(ScriptRequireLoader loader) {
    // The same string names the module and selects the entry module, so the two must stay equal.
    const std::string entry = "ext:tarvex_npm/require.js";
    return runtime::Extension{
        .name = "tarvex_npm",
        .ops = {tarvex_jsrt::ops::sync_op<op_tarvex_require_resolve>("op_tarvex_require_resolve"),
                tarvex_jsrt::ops::sync_op<op_tarvex_require_read>("op_tarvex_require_read"),
                tarvex_jsrt::ops::sync_op<op_tarvex_require_compile>("op_tarvex_require_compile")},
        .modules = {{entry, std::string(require_script())}},
        .entry_module = entry,
        .initialise_state = [loader =
                                 std::move(loader)](runtime::OpState& state) { state.put(loader); },
    };
}

} // namespace tarvex_script::npm_resolver
