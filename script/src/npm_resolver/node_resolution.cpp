/*
 * Turns package specifiers into real files on disk, using what each package.json declares. The two
 * main entries are resolve_package_subpath, for a package folder plus subpath, and
 * resolve_package_import, for "#name" specifiers. Both read their maps through resolve_in_map and
 * resolve_target, and pass a file result through inside_package before returning it.
 * read_package_json feeds these lookups from a per-thread cache, so what a thread first learns
 * about a package.json holds for as long as the thread lives.
 */
#include "npm_resolver/node_resolution.hpp"

#include "files/read_file.hpp"
#include "runtime/permissions.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <unordered_map>

namespace tarvex_script::npm_resolver {
namespace {

namespace fs = std::filesystem;
namespace json = tarvex_platform::json;
using tarvex_platform::Error;
using tarvex_platform::Result;

// Only membership counts here, not the order: the package's own object decides which matching
// condition wins. For an import, {"default": "./a.js", "import": "./b.js"} gives "./a.js".
constexpr std::array<std::string_view, 4> kImportConditions = {"tarvex", "node", "import",
                                                               "default"};
constexpr std::array<std::string_view, 3> kRequireConditions = {"require", "node", "default"};

// Searched from front to back, so the list need not be sorted. The size is written out: removing a
// name without lowering it would leave an empty entry at the end, and is_node_builtin would then
// accept an empty name.
constexpr std::array<std::string_view, 54> kNodeBuiltins = {"assert",
                                                            "assert/strict",
                                                            "async_hooks",
                                                            "buffer",
                                                            "child_process",
                                                            "cluster",
                                                            "console",
                                                            "constants",
                                                            "crypto",
                                                            "dgram",
                                                            "diagnostics_channel",
                                                            "dns",
                                                            "dns/promises",
                                                            "domain",
                                                            "events",
                                                            "fs",
                                                            "fs/promises",
                                                            "http",
                                                            "http2",
                                                            "https",
                                                            "inspector",
                                                            "module",
                                                            "net",
                                                            "os",
                                                            "path",
                                                            "path/posix",
                                                            "path/win32",
                                                            "perf_hooks",
                                                            "process",
                                                            "punycode",
                                                            "querystring",
                                                            "readline",
                                                            "readline/promises",
                                                            "repl",
                                                            "stream",
                                                            "stream/consumers",
                                                            "stream/promises",
                                                            "stream/web",
                                                            "string_decoder",
                                                            "sys",
                                                            "timers",
                                                            "timers/promises",
                                                            "tls",
                                                            "trace_events",
                                                            "tty",
                                                            "url",
                                                            "util",
                                                            "util/types",
                                                            "v8",
                                                            "vm",
                                                            "wasi",
                                                            "worker_threads",
                                                            "zlib",
                                                            "test"};

std::span<const std::string_view> conditions_of(ResolveMode mode) {
    if (mode == ResolveMode::Import) return kImportConditions;
    return kRequireConditions;
}

bool is_file(const fs::path& path) {
    std::error_code error;
    // With an error code a missing or unreadable path gives false instead of an exception.
    // Symbolic links are followed, so a link to a file counts as one, which is why inside_package
    // checks the real path afterwards.
    return fs::is_regular_file(path, error);
}

// A target path must stay a plain path inside the package.
bool valid_target_segments(std::string_view rest) {
    std::size_t start = 0;
    // The bound includes rest.size() so that the part after a trailing slash is looked at too; the
    // last part sets start to size + 1, which ends the loop. "a/../b" fails at its second part,
    // while empty parts pass.
    while (start <= rest.size()) {
        const std::size_t end = std::min(rest.find('/', start), rest.size());
        const std::string_view part = rest.substr(start, end - start);
        if (part == "." || part == ".." || part == "node_modules") return false;
        start = end + 1;
    }
    return true;
}

// The map a target is read from: "exports" targets are files of the package; an "imports"
// target may also name another package.
struct TargetField {
    std::string_view name;
    // Lets a target name another package. While it is false, resolve_target yields only file
    // paths, and resolve_exports depends on that.
    bool bare_targets = false;
};
constexpr TargetField kExportsField{"exports", false};
constexpr TargetField kImportsField{"imports", true};

using TargetResult = std::optional<Result<PackageImport>>;

std::string with_match(std::string_view text, const std::optional<std::string>& match) {
    if (!match) return std::string(text);
    std::string replaced;
    for (char c : text) {
        if (c == '*') {
            replaced += *match;
        } else {
            replaced += c;
        }
    }
    return replaced;
}

// Reads one target, which may nest arrays and condition objects. Three answers must be kept apart:
// nothing means no condition applied and the caller may look further, an error means a target was
// found but is malformed, and a value is the resolved file or bare specifier.
TargetResult resolve_target(const fs::path& folder, const json::Value& target,
                            const std::optional<std::string>& match, ResolveMode mode,
                            TargetField field) {
    if (const std::string* text = target.as_string()) {
        const auto invalid = [&](std::string_view why) {
            return Result<PackageImport>(std::unexpected(
                Error(fmt::format("invalid \"{}\" target \"{}\"{}", field.name, *text, why))));
        };
        if (!text->starts_with("./")) {
            // A package name, as only "imports" may give: never a path or a URL.
            if (field.bare_targets && !text->starts_with("../") && !text->starts_with('/') &&
                !text->starts_with('#') && text->find(':') == std::string::npos &&
                split_bare_specifier(*text)) {
                return Result<PackageImport>(with_match(*text, match));
            }
            return invalid(": it must begin with \"./\"");
        }
        const std::string rest = with_match(std::string_view(*text).substr(2), match);
        if (!valid_target_segments(rest)) return invalid("");
        return Result<PackageImport>(folder / rest);
    }
    // The first usable item wins, and a malformed one does not end the search. In an "exports"
    // array ["dep", "./a.js"], the first item is an error and the second is returned. If no item
    // is usable, the last error is reported, or nothing when there was none.
    if (const json::Array* array = target.as_array()) {
        TargetResult last;
        for (const json::Value& item : *array) {
            TargetResult one = resolve_target(folder, item, match, mode, field);
            if (one && *one) return one;
            if (one) last = std::move(one);
        }
        return last;
    }
    if (const json::Object* object = target.as_object()) {
        const auto conditions = conditions_of(mode);
        // Members are tried in the object's order. A matching condition whose nested object yields
        // nothing does not end the search: for an import, {"node": {"require": "./a.cjs"},
        // "default": "./b.js"} enters "node", finds nothing and goes on to "./b.js". Unlike in an
        // array, an error is returned at once.
        for (const json::Member& member : *object) {
            if (std::ranges::find(conditions, member.name) == conditions.end()) continue;
            if (TargetResult one = resolve_target(folder, member.value, match, mode, field))
                return one;
        }
    }
    // A null target ends here too, and so do numbers and booleans. Callers then report the key as
    // not defined, which is how a package hides a subpath with null.
    return std::nullopt;
}

bool is_subpath_map(const json::Value& exports) {
    const json::Object* object = exports.as_object();
    // The first key decides for the whole object. A string, an array, a condition object or an
    // empty object is not a subpath map and is taken as the target of "." alone.
    return object && !object->empty() && object->begin()->name.starts_with('.');
}

// The target `key` names in a map of keys and patterns: the exact key, else the pattern with
// the longest part before its "*".
TargetResult resolve_in_map(const fs::path& folder, const json::Object& map, std::string_view key,
                            ResolveMode mode, TargetField field) {
    if (const json::Value* exact = map.find(key); exact && key.find('*') == std::string_view::npos)
        return resolve_target(folder, *exact, std::nullopt, mode, field);
    const json::Member* best = nullptr;
    std::string best_match;
    std::size_t best_prefix = 0;
    for (const json::Member& member : map) {
        const std::size_t star = member.name.find('*');
        // Plain keys were dealt with above, and a key with two stars is no valid pattern.
        if (star == std::string::npos || member.name.find('*', star + 1) != std::string::npos) {
            continue;
        }
        const std::string_view prefix = std::string_view(member.name).substr(0, star);
        const std::string_view suffix = std::string_view(member.name).substr(star + 1);
        // The length test stops prefix and suffix from claiming the same characters, which would
        // make the match length below wrap around: "./ab" must not match "./ab*b". An empty match
        // is accepted.
        if (key.size() < prefix.size() + suffix.size() || !key.starts_with(prefix) ||
            !key.ends_with(suffix)) {
            continue;
        }
        if (best && prefix.size() <= best_prefix) continue;
        best = &member;
        best_prefix = prefix.size();
        best_match =
            std::string(key.substr(prefix.size(), key.size() - prefix.size() - suffix.size()));
    }
    if (!best) return std::nullopt;
    return resolve_target(folder, best->value, best_match, mode, field);
}

Result<fs::path> resolve_exports(const fs::path& folder, const PackageJson& package,
                                 std::string_view subpath, ResolveMode mode) {
    // The caller must have checked that the package has "exports".
    const json::Value& exports = *package.exports;
    const auto not_exported = [&] {
        return Error(fmt::format("Package subpath '{}' is not defined by \"exports\" in {}",
                                 subpath, package.file.string()));
    };
    TargetResult found;
    if (!is_subpath_map(exports)) {
        // Without a subpath map only the entry is exposed, so "pkg/lib/x.js" fails even if that
        // file exists.
        if (subpath != ".") return std::unexpected(not_exported());
        found = resolve_target(folder, exports, std::nullopt, mode, kExportsField);
    } else {
        found = resolve_in_map(folder, *exports.as_object(), subpath, mode, kExportsField);
    }
    // Two layers are opened in turn: an empty optional means no target applied, a failed Result
    // means the target was malformed.
    if (!found) return std::unexpected(not_exported());
    if (!*found) return std::unexpected(std::move(found->error()));
    // The get cannot throw, because kExportsField forbids bare targets and the variant therefore
    // holds a path.
    return std::get<fs::path>(std::move(**found));
}

// The real path of `file`, refused when it leaves the package it was found in.
Result<fs::path> inside_package(const fs::path& folder, const fs::path& file) {
    // Checked first so that a missing file is reported as not found, rather than as a link leading
    // outside.
    if (!is_file(file)) return std::unexpected(Error("Cannot find module " + file.string()));
    const std::optional<fs::path> real = tarvex_jsrt::runtime::canonical_path(file);
    // The folder is resolved as well, since it may itself be reached through a link; comparing a
    // real path with an unresolved one would refuse good files.
    const std::optional<fs::path> root = tarvex_jsrt::runtime::canonical_path(folder);
    if (!real || !root || !tarvex_jsrt::runtime::is_path_within(*real, *root)) {
        return std::unexpected(
            Error(fmt::format("{} leads outside its package through a link", file.string())));
    }
    return *real;
}

} // namespace

std::shared_ptr<const PackageJson> read_package_json(const fs::path& file) {
    // Packages in the npm cache are never changed in place, so one parse per thread serves.
    thread_local std::unordered_map<std::string, std::shared_ptr<const PackageJson>> cache;
    // Normalising lets "a/./package.json" and "a/package.json" share one entry.
    const std::string key = file.lexically_normal().string();
    // A stored null is returned as well, so the absence of a file is remembered and not looked up
    // again.
    if (auto found = cache.find(key); found != cache.end()) return found->second;
    std::shared_ptr<const PackageJson> parsed;
    if (auto text = tarvex_platform::files::read_text_file_if_exists(file); text && *text) {
        // Of a repeated key the last value counts, as with JSON.parse. Text that does not parse,
        // or whose top level is not an object, leaves the result null.
        auto document = json::parse(**text, {.duplicate_keys = json::DuplicateKeys::KeepLast});
        if (document && document->as_object()) {
            const json::Object& object = *document->as_object();
            auto package = std::make_shared<PackageJson>();
            package->file = file;
            const auto text_of = [&object](std::string_view name) -> std::optional<std::string> {
                // A value of another type, such as "main": false, is treated as absent instead of
                // failing the whole package.
                const json::Value* value = object.find(name);
                if (!value || !value->as_string()) return std::nullopt;
                return *value->as_string();
            };
            package->name = text_of("name");
            package->main = text_of("main");
            package->type = text_of("type");
            // A null "exports" counts as none, so resolve_package_subpath falls back to "main" and
            // plain paths.
            if (const json::Value* exports = object.find("exports");
                exports && !exports->is_null()) {
                package->exports = *exports;
            }
            // resolve_package_import dereferences as_object() on this value without testing it, so
            // nothing but an object may be stored.
            if (const json::Value* imports = object.find("imports");
                imports && imports->as_object()) {
                package->imports = *imports;
            }
            parsed = std::move(package);
        }
    }
    // Null is stored too: a package.json first asked for before it exists stays absent for this
    // thread, so a package must be unpacked before it is resolved.
    cache.emplace(key, parsed);
    return parsed;
}

std::shared_ptr<const PackageJson> nearest_package_json(const fs::path& file) {
    fs::path folder = file.parent_path();
    for (;;) {
        // A package.json that cannot be read or parsed gives null and is passed over, and the walk
        // goes on upwards.
        if (auto package = read_package_json(folder / "package.json")) return package;
        // Tested after the lookup so that the root folder is searched too; a relative path ends at
        // the empty folder instead.
        if (folder == folder.root_path() || folder.empty()) return nullptr;
        folder = folder.parent_path();
    }
}

std::optional<fs::path> resolve_file_or_folder(const fs::path& path) {
    if (is_file(path)) return path;
    for (std::string_view extension : {".js", ".json", ".cjs"}) {
        fs::path with = path;
        // Appends to the whole name, where replace_extension would cut it: "foo.min" must become
        // "foo.min.js", not "foo.js".
        with += extension;
        if (is_file(with)) return with;
    }
    std::error_code error;
    if (!fs::is_directory(path, error)) return std::nullopt;
    // A "main" that leads to no file is not an error; the search falls through to the index files
    // of the folder.
    if (auto package = read_package_json(path / "package.json"); package && package->main) {
        const fs::path main = path / *package->main;
        if (is_file(main)) return main;
        for (std::string_view extension : {".js", ".json", ".cjs"}) {
            fs::path with = main;
            with += extension;
            if (is_file(with)) return with;
        }
        if (is_file(main / "index.js")) return main / "index.js";
    }
    for (std::string_view index : {"index.js", "index.json", "index.cjs"}) {
        if (is_file(path / index)) return path / index;
    }
    return std::nullopt;
}

Result<fs::path> resolve_package_subpath(const fs::path& folder, std::string_view subpath,
                                         ResolveMode mode) {
    const std::shared_ptr<const PackageJson> package = read_package_json(folder / "package.json");
    // Once "exports" is there it has the final word. A failure in it is returned and not retried
    // as a plain path, or private files would become reachable.
    if (package && package->exports) {
        auto file = resolve_exports(folder, *package, subpath, mode);
        if (!file) return file;
        return inside_package(folder, *file);
    }
    // Expects "." or a subpath beginning with "./", as split_bare_specifier makes them; substr(2)
    // cuts that prefix, so "./lib/a" becomes "lib/a" under the folder.
    const fs::path path = subpath == "." ? folder : folder / std::string(subpath.substr(2));
    std::optional<fs::path> file = resolve_file_or_folder(path);
    if (!file) {
        return std::unexpected(
            Error(fmt::format("Cannot find module '{}' in package {}", subpath, folder.string())));
    }
    return inside_package(folder, *file);
}

Result<PackageImport> resolve_package_import(const fs::path& folder, const fs::path& referrer_file,
                                             std::string_view specifier, ResolveMode mode) {
    if (specifier == "#" || specifier.starts_with("#/")) {
        return std::unexpected(Error(fmt::format(
            "Invalid module \"{}\": not a valid internal imports specifier name", specifier)));
    }
    // The package scope is the nearest package.json, which a package's own folder bounds.
    std::shared_ptr<const PackageJson> package;
    const fs::path root = folder.lexically_normal();
    for (fs::path at = referrer_file.parent_path().lexically_normal();; at = at.parent_path()) {
        // A referrer outside the package folder ends the walk at once, and the package's own
        // package.json is used below.
        if (!tarvex_jsrt::runtime::is_path_within(at, root)) break;
        if ((package = read_package_json(at / "package.json"))) break;
        // The root is searched before this stops the walk, so a package.json above the package is
        // not consulted.
        if (at == root || at == at.root_path() || at.empty()) break;
    }
    if (!package) package = read_package_json(root / "package.json");
    const auto not_defined = [&] {
        return Error(
            fmt::format("Package import specifier \"{}\" is not defined in package {}", specifier,
                        package ? package->file.string() : (root / "package.json").string()));
    };
    // The nearest package.json decides alone. If a nested one holds just a "type", a "#x" written
    // beneath it is not defined, even when the package's outer package.json maps it.
    if (!package || !package->imports) return std::unexpected(not_defined());
    // Targets are relative to the package.json that maps them.
    TargetResult found = resolve_in_map(package->file.parent_path(), *package->imports->as_object(),
                                        specifier, mode, kImportsField);
    if (!found) return std::unexpected(not_defined());
    if (!*found) return std::unexpected(std::move(found->error()));
    if (auto* file = std::get_if<fs::path>(&**found)) {
        // The limit is the whole package's folder, even when a nested package.json supplied the
        // map.
        auto inside = inside_package(folder, *file);
        if (!inside) return std::unexpected(std::move(inside.error()));
        return PackageImport(std::move(*inside));
    }
    // A bare specifier goes back unresolved; the caller has to look that package up.
    return std::move(**found);
}

bool is_commonjs_file(const fs::path& file) {
    const std::string extension = file.extension().string();
    if (extension == ".cjs") return true;
    if (extension == ".mjs" || extension == ".json") return false;
    const std::shared_ptr<const PackageJson> package = nearest_package_json(file);
    // With no "type" the optional is empty and differs from "module", so the file counts as
    // CommonJS, as it does when no package.json is found.
    return !package || package->type != "module";
}

std::optional<BareSpecifier> split_bare_specifier(std::string_view specifier) {
    // Refuses relative and absolute paths, and whatever holds a colon, such as "node:fs" or a URL.
    // A "#name" is not refused, so callers must sort those out beforehand.
    if (specifier.empty() || specifier.starts_with('.') || specifier.starts_with('/') ||
        specifier.find(':') != std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t end = specifier.find('/');
    if (specifier.starts_with('@')) {
        if (end == std::string_view::npos) return std::nullopt;
        // A scoped name runs to the second slash: "@a/b/c" splits into "@a/b" and "./c". A scope
        // without a name, such as "@a", is refused above.
        end = specifier.find('/', end + 1);
    }
    BareSpecifier bare;
    bare.name = std::string(specifier.substr(0, end));
    // The slash found stays in the rest, so "." in front of it makes "./c". With no slash, the
    // substr above took the whole text as the name.
    bare.subpath = end == std::string_view::npos ? "." : "." + std::string(specifier.substr(end));
    // "pkg/" means the entry, the same as "pkg".
    if (bare.subpath == "./") bare.subpath = ".";
    return bare;
}

bool is_node_builtin(std::string_view name) {
    // Needs the exact name: "fs/promises" is found, "node:fs" is not, so a "node:" prefix must be
    // removed first.
    return std::ranges::find(kNodeBuiltins, name) != kNodeBuiltins.end();
}

} // namespace tarvex_script::npm_resolver
