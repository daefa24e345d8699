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

constexpr std::array<std::string_view, 4> kImportConditions = {"tarvex", "node", "import",
                                                               "default"};
constexpr std::array<std::string_view, 3> kRequireConditions = {"require", "node", "default"};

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
    return fs::is_regular_file(path, error);
}

// A target path must stay a plain path inside the package.
bool valid_target_segments(std::string_view rest) {
    std::size_t start = 0;
    while (start <= rest.size()) {
        const std::size_t end = std::min(rest.find('/', start), rest.size());
        const std::string_view part = rest.substr(start, end - start);
        if (part == "." || part == ".." || part == "node_modules") return false;
        start = end + 1;
    }
    return true;
}

using TargetResult = std::optional<Result<fs::path>>;

TargetResult resolve_target(const fs::path& folder, const json::Value& target,
                            const std::optional<std::string>& match, ResolveMode mode) {
    if (const std::string* text = target.as_string()) {
        if (!text->starts_with("./")) {
            return Result<fs::path>(std::unexpected(Error(fmt::format(
                "invalid \"exports\" target \"{}\": it must begin with \"./\"", *text))));
        }
        std::string rest = text->substr(2);
        if (match) {
            std::string replaced;
            for (char c : rest) {
                if (c == '*') {
                    replaced += *match;
                } else {
                    replaced += c;
                }
            }
            rest = std::move(replaced);
        }
        if (!valid_target_segments(rest)) {
            return Result<fs::path>(
                std::unexpected(Error(fmt::format("invalid \"exports\" target \"{}\"", *text))));
        }
        return Result<fs::path>(folder / rest);
    }
    if (const json::Array* array = target.as_array()) {
        TargetResult last;
        for (const json::Value& item : *array) {
            TargetResult one = resolve_target(folder, item, match, mode);
            if (one && *one) return one;
            if (one) last = std::move(one);
        }
        return last;
    }
    if (const json::Object* object = target.as_object()) {
        const auto conditions = conditions_of(mode);
        for (const json::Member& member : *object) {
            if (std::ranges::find(conditions, member.name) == conditions.end()) continue;
            if (TargetResult one = resolve_target(folder, member.value, match, mode)) return one;
        }
    }
    return std::nullopt;
}

bool is_subpath_map(const json::Value& exports) {
    const json::Object* object = exports.as_object();
    return object && !object->empty() && object->begin()->name.starts_with('.');
}

Result<fs::path> resolve_exports(const fs::path& folder, const PackageJson& package,
                                 std::string_view subpath, ResolveMode mode) {
    const json::Value& exports = *package.exports;
    const auto not_exported = [&] {
        return Error(fmt::format("Package subpath '{}' is not defined by \"exports\" in {}",
                                 subpath, package.file.string()));
    };
    TargetResult found;
    if (!is_subpath_map(exports)) {
        if (subpath != ".") return std::unexpected(not_exported());
        found = resolve_target(folder, exports, std::nullopt, mode);
    } else {
        const json::Object& map = *exports.as_object();
        if (const json::Value* exact = map.find(subpath);
            exact && subpath.find('*') == std::string_view::npos) {
            found = resolve_target(folder, *exact, std::nullopt, mode);
        } else {
            // The pattern with the longest part before its "*" wins.
            const json::Member* best = nullptr;
            std::string best_match;
            std::size_t best_prefix = 0;
            for (const json::Member& member : map) {
                const std::size_t star = member.name.find('*');
                if (star == std::string::npos ||
                    member.name.find('*', star + 1) != std::string::npos) {
                    continue;
                }
                const std::string_view prefix = std::string_view(member.name).substr(0, star);
                const std::string_view suffix = std::string_view(member.name).substr(star + 1);
                if (subpath.size() < prefix.size() + suffix.size() ||
                    !subpath.starts_with(prefix) || !subpath.ends_with(suffix)) {
                    continue;
                }
                if (best && prefix.size() <= best_prefix) continue;
                best = &member;
                best_prefix = prefix.size();
                best_match = std::string(
                    subpath.substr(prefix.size(), subpath.size() - prefix.size() - suffix.size()));
            }
            if (best) found = resolve_target(folder, best->value, best_match, mode);
        }
    }
    if (!found) return std::unexpected(not_exported());
    return std::move(*found);
}

// The real path of `file`, refused when it leaves the package it was found in.
Result<fs::path> inside_package(const fs::path& folder, const fs::path& file) {
    if (!is_file(file)) return std::unexpected(Error("Cannot find module " + file.string()));
    const std::optional<fs::path> real = tarvex_jsrt::runtime::canonical_path(file);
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
    const std::string key = file.lexically_normal().string();
    if (auto found = cache.find(key); found != cache.end()) return found->second;
    std::shared_ptr<const PackageJson> parsed;
    if (auto text = tarvex_platform::files::read_text_file_if_exists(file); text && *text) {
        auto document = json::parse(**text, {.duplicate_keys = json::DuplicateKeys::KeepLast});
        if (document && document->as_object()) {
            const json::Object& object = *document->as_object();
            auto package = std::make_shared<PackageJson>();
            package->file = file;
            const auto text_of = [&object](std::string_view name) -> std::optional<std::string> {
                const json::Value* value = object.find(name);
                if (!value || !value->as_string()) return std::nullopt;
                return *value->as_string();
            };
            package->name = text_of("name");
            package->main = text_of("main");
            package->type = text_of("type");
            if (const json::Value* exports = object.find("exports");
                exports && !exports->is_null()) {
                package->exports = *exports;
            }
            parsed = std::move(package);
        }
    }
    cache.emplace(key, parsed);
    return parsed;
}

std::shared_ptr<const PackageJson> nearest_package_json(const fs::path& file) {
    fs::path folder = file.parent_path();
    for (;;) {
        if (auto package = read_package_json(folder / "package.json")) return package;
        if (folder == folder.root_path() || folder.empty()) return nullptr;
        folder = folder.parent_path();
    }
}

std::optional<fs::path> resolve_file_or_folder(const fs::path& path) {
    if (is_file(path)) return path;
    for (std::string_view extension : {".js", ".json", ".cjs"}) {
        fs::path with = path;
        with += extension;
        if (is_file(with)) return with;
    }
    std::error_code error;
    if (!fs::is_directory(path, error)) return std::nullopt;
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
    if (package && package->exports) {
        auto file = resolve_exports(folder, *package, subpath, mode);
        if (!file) return file;
        return inside_package(folder, *file);
    }
    const fs::path path = subpath == "." ? folder : folder / std::string(subpath.substr(2));
    std::optional<fs::path> file = resolve_file_or_folder(path);
    if (!file) {
        return std::unexpected(
            Error(fmt::format("Cannot find module '{}' in package {}", subpath, folder.string())));
    }
    return inside_package(folder, *file);
}

bool is_commonjs_file(const fs::path& file) {
    const std::string extension = file.extension().string();
    if (extension == ".cjs") return true;
    if (extension == ".mjs" || extension == ".json") return false;
    const std::shared_ptr<const PackageJson> package = nearest_package_json(file);
    return !package || package->type != "module";
}

std::optional<BareSpecifier> split_bare_specifier(std::string_view specifier) {
    if (specifier.empty() || specifier.starts_with('.') || specifier.starts_with('/') ||
        specifier.find(':') != std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t end = specifier.find('/');
    if (specifier.starts_with('@')) {
        if (end == std::string_view::npos) return std::nullopt;
        end = specifier.find('/', end + 1);
    }
    BareSpecifier bare;
    bare.name = std::string(specifier.substr(0, end));
    bare.subpath = end == std::string_view::npos ? "." : "." + std::string(specifier.substr(end));
    if (bare.subpath == "./") bare.subpath = ".";
    return bare;
}

bool is_node_builtin(std::string_view name) {
    return std::ranges::find(kNodeBuiltins, name) != kNodeBuiltins.end();
}

} // namespace tarvex_script::npm_resolver
