/*
 * Turns npm: specifiers and bare imports into module source or file URLs. A specifier is parsed
 * into a requirement and a sub-path, its package is resolved, the sub-path is mapped to a file and
 * the file is read; CommonJS code is then replaced by an ES module wrapper that loads it and
 * re-exports its names. Bare imports take a separate, synchronous road that relies on what the
 * resolver's snapshot already holds and gives back a URL without loading the target. Failures come
 * back as values in the results.
 */
#include "module_loader/npm_loads.hpp"

#include "files/read_file.hpp"
#include "modules/specifier.hpp"
#include "npm_resolver/cjs_analysis.hpp"
#include "npm_resolver/node_resolution.hpp"
#include "npm_resolver/require_loader.hpp"
#include "semver/range.hpp"
#include "text/percent_decode.hpp"
#include "text/utf8.hpp"
#include "typescript/media_type.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <set>

namespace tarvex_script::module_loader {
namespace {

namespace fs = std::filesystem;
namespace modules = tarvex_jsrt::modules;
namespace typescript = tarvex_jsrt::typescript;
using npm_resolver::NpmPackageReq;
using tarvex_jsrt::ops::ErrorClass;

modules::LoaderError loader_error(std::string message) {
    return modules::LoaderError{ErrorClass::Error, std::move(message)};
}

// Whether a sub-path holds a "." or ".." segment, written plainly or percent-encoded.
bool has_dot_segment(std::string_view subpath) {
    std::size_t start = 0;
    // When no slash is left, end is the size and start becomes size + 1, which ends the loop after
    // the last segment.
    while (start <= subpath.size()) {
        const std::size_t end = std::min(subpath.find('/', start), subpath.size());
        const std::string segment =
            tarvex_platform::text::percent_decode(subpath.substr(start, end - start));
        if (segment == "." || segment == "..") return true;
        start = end + 1;
    }
    return false;
}

// Module code is strict, so "let", "static", "eval" and "arguments" cannot be bound there either,
// and "await" is reserved.
constexpr std::array<std::string_view, 48> kReservedWords = {
    "await",     "break",  "case",     "catch",  "class",      "const",   "continue",  "debugger",
    "default",   "delete", "do",       "else",   "enum",       "export",  "extends",   "false",
    "finally",   "for",    "function", "if",     "implements", "import",  "in",        "instanceof",
    "interface", "let",    "new",      "null",   "package",    "private", "protected", "public",
    "return",    "static", "super",    "switch", "this",       "throw",   "true",      "try",
    "typeof",    "var",    "void",     "while",  "with",       "yield",   "arguments", "eval"};

// Names the wrapper can declare as `export const { name } = ...`.
bool exportable_name(std::string_view name) {
    if (name.empty() || std::ranges::find(kReservedWords, name) != kReservedWords.end()) {
        return false;
    }
    // ASCII only: a name with other letters gets no named export and stays reachable through the
    // wrapper's default export.
    const auto word_char = [](char c, bool first) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' ||
               (!first && c >= '0' && c <= '9');
    };
    if (!word_char(name[0], true)) return false;
    return std::ranges::all_of(name.substr(1), [&](char c) { return word_char(c, false); });
}

std::string js_string(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += fmt::format("\\u{:04x}", byte);
        } else {
            out += c;
        }
    }
    return out + "\"";
}

} // namespace

std::expected<NpmPackageReference, std::string> parse_npm_specifier(std::string_view text) {
    if (!text.starts_with("npm:")) return std::unexpected(std::string("Not npm: specifier"));
    const auto invalid = [text] { return fmt::format("Invalid package specifier '{}'", text); };
    std::string_view rest = text.substr(4);
    if (rest.starts_with('/')) rest.remove_prefix(1);
    std::size_t name_end = rest.find('/');
    std::size_t last_segment = 0;
    if (rest.starts_with('@')) {
        // A scope needs a slash after it and at least one character before that slash, so "@scope"
        // and "@/pkg" are refused.
        if (name_end == std::string_view::npos || name_end == 1) return std::unexpected(invalid());
        last_segment = name_end + 1;
        name_end = rest.find('/', last_segment);
    }
    const std::string_view full_name = rest.substr(0, name_end);
    std::string_view after =
        name_end == std::string_view::npos ? std::string_view() : rest.substr(name_end + 1);
    std::string_view name = full_name;
    std::string requirement = "*";
    // The search starts past a leading "@", or at the segment after the scope, so the scope's own
    // "@" is not taken for the version separator.
    if (const std::size_t at = full_name.find('@', last_segment == 0 ? 1 : last_segment);
        at != std::string_view::npos) {
        name = full_name.substr(0, at);
        requirement = std::string(full_name.substr(at + 1));
        if (requirement.empty()) requirement = "*";
    }
    // The size test catches a scope with nothing behind it: in "@scope/@1" the name is cut to
    // "@scope/", 7 characters with last_segment 7.
    if (name.empty() || (last_segment != 0 && name.size() <= last_segment) ||
        !npm_resolver::is_valid_package_name(name) ||
        !tarvex_platform::semver::parse_npm_requirement(requirement)) {
        return std::unexpected(invalid());
    }
    NpmPackageReference reference{.requirement = NpmPackageReq{std::string(name), requirement},
                                  .subpath = std::nullopt};
    if (after.empty() || after == "/") return reference;
    if (requirement == "*") {
        if (const std::size_t at = after.find('@'); at != std::string_view::npos) {
            return std::unexpected(fmt::format(
                "Invalid package specifier 'npm:{}/{}'. Did you mean to write 'npm:{}{}/{}'? If "
                "not, add a version requirement to the specifier.",
                name, after, name, after.substr(at), after.substr(0, at)));
        }
    }
    if (has_dot_segment(after)) {
        return std::unexpected(invalid() + ": a sub-path may not hold \".\" or \"..\" segments");
    }
    reference.subpath = tarvex_platform::text::percent_decode(after);
    return reference;
}

// The referrer serves the messages only. The URL is recorded as the requested one, which
// load_npm_module later replaces with the specifier.
modules::LoadResult load_npm_file(const fs::path& file, std::string_view url,
                                  std::string_view referrer) {
    const auto failed = [url](std::string detail) {
        return std::unexpected(
            loader_error(fmt::format("failed loading npm module {}: {}", url, detail)));
    };
    // Bytes, not text: invalid UTF-8 is mended below rather than refused.
    auto read = tarvex_platform::files::read_file_bytes(file);
    if (!read) {
        // The error_code overloads keep these probes from throwing; a probe that fails counts as
        // "no" and leads to the plain "Unable to load" message.
        std::error_code error;
        if (fs::is_directory(file, error)) {
            std::string detail = fmt::format("Directory import {} is not supported resolving "
                                             "import from {}",
                                             file.string(), referrer);
            // The first index file found wins, so "index.mjs" is suggested even when "index.js"
            // exists too.
            for (std::string_view index : {"index.mjs", "index.js", "index.cjs"}) {
                if (fs::is_regular_file(file / index, error)) {
                    detail +=
                        fmt::format("\nDid you mean to import {} within the directory?", index);
                    break;
                }
            }
            return failed(std::move(detail));
        }
        return failed(fmt::format("Unable to load {} imported from {}", file.string(), referrer));
    }
    // The type is judged by the file name alone. TypeScript and JSX are refused; JSON keeps its
    // own module type, and everything else is taken as JavaScript.
    const typescript::MediaType media = typescript::media_type_from_name(file.string());
    if (media == typescript::MediaType::TypeScript || media == typescript::MediaType::Tsx ||
        media == typescript::MediaType::Jsx || media == typescript::MediaType::Mts ||
        media == typescript::MediaType::Cts) {
        return failed(fmt::format("[ERR_UNSUPPORTED_NODE_MODULES_TYPE_STRIPPING]: Stripping types "
                                  "is currently unsupported for files under node_modules, for "
                                  "\"{}\"",
                                  url));
    }
    const std::string_view bytes(reinterpret_cast<const char*>(read->data()), read->size());
    modules::ModuleSource source{.code = tarvex_platform::text::to_valid_utf8_lossy(bytes),
                                 .type = media == typescript::MediaType::Json
                                             ? modules::ModuleType::Json
                                             : modules::ModuleType::JavaScript,
                                 .requested_url = std::string(url),
                                 .found_url = std::nullopt};
    return source;
}

// The parameters are taken by value because the coroutine frame must own them across its
// suspensions. The steps build on each other: the requirement has to be resolved before the
// snapshot can be asked for its root package.
modules::DeferredLoad load_npm_module(std::shared_ptr<npm_resolver::ScriptNpmResolver> resolver,
                                      std::string specifier, std::optional<std::string> referrer,
                                      std::string base_url) {
    if (!referrer || referrer->empty()) {
        // The base URL stands in for a missing referrer and is checked only then; with a referrer
        // given it is not looked at.
        if (!base_url.starts_with("file:")) {
            co_return std::unexpected(loader_error("current directory is not a file URL"));
        }
        referrer = base_url;
    }
    auto reference = parse_npm_specifier(specifier);
    if (!reference) {
        co_return std::unexpected(loader_error(
            fmt::format("invalid npm specifier {}: {}", specifier, reference.error())));
    }
    auto ensured = co_await resolver->resolve_npm_dependencies(reference->requirement);
    if (!ensured) co_return std::unexpected(loader_error(ensured.error().full_text()));
    const npm_resolver::NpmPackage* package = resolver->snapshot().root(reference->requirement);
    if (!package) {
        co_return std::unexpected(loader_error(
            fmt::format("failed resolving {}: the package is not in the resolution", specifier)));
    }
    // The sub-path takes the form of a package "exports" key: "lib/a.js" becomes "./lib/a.js", and
    // no sub-path becomes ".", the package's main entry.
    const std::string subpath = reference->subpath ? "./" + *reference->subpath : ".";
    auto file = npm_resolver::resolve_package_subpath(resolver->package_folder(*package), subpath,
                                                      npm_resolver::ResolveMode::Import);
    if (!file) {
        co_return std::unexpected(loader_error(
            fmt::format("failed resolving {}: {}", specifier, file.error().full_text())));
    }
    const std::string file_url = modules::file_url_from_path(*file);
    auto loaded = load_npm_file(*file, file_url, *referrer);
    if (!loaded) co_return loaded;
    // Set before wrapping, since wrap_commonjs replaces nothing but the code and hands the other
    // fields on.
    loaded->code_cache = resolver->code_cache();
    if (needs_commonjs_wrapper(*file, *loaded)) {
        loaded = co_await wrap_commonjs(resolver, *file, *loaded);
        if (!loaded) co_return loaded;
    }
    // The URLs are set last, so failures above name the file URL. From here the module answers to
    // the specifier as requested, with the file URL as the place it was found.
    loaded->requested_url = specifier;
    loaded->found_url = file_url;
    co_return loaded;
}

// The type is tested first, so JSON is never wrapped, whatever is_commonjs_file says of the file.
bool needs_commonjs_wrapper(const fs::path& file, const modules::ModuleSource& source) {
    return source.type == modules::ModuleType::JavaScript && npm_resolver::is_commonjs_file(file);
}

// Replaces the source's code with an ES module that loads the file through the CommonJS loader on
// the global object. The original text serves only to find export names, unless it turns out to be
// an ES module. For exports "b", "a" and "default" the wrapper holds the default export and
// "export const { a, b } = cjs;".
modules::DeferredLoad wrap_commonjs(std::shared_ptr<npm_resolver::ScriptNpmResolver> resolver,
                                    fs::path file, modules::ModuleSource source) {
    // A copy, because the analysis consumes its text while the source may still have to be
    // returned unchanged.
    std::string code = source.code;
    auto analysed = co_await npm_resolver::analyse_commonjs_cached(
        std::move(code), resolver->cache_root() / ".cjs-exports");
    // ES module syntax in a file the package did not mark as a module: it is one, as Node's
    // syntax detection takes it.
    if (!analysed &&
        (analysed.error().message().find("Unexpected import statement") != std::string::npos ||
         analysed.error().message().find("Unexpected export statement") != std::string::npos)) {
        // This case is told apart by the wording of the parser's message; with different wording
        // such a file would end in the failure below.
        co_return source;
    }
    if (!analysed) {
        co_return std::unexpected(
            loader_error(fmt::format("failed loading npm module {}: {}", source.requested_url,
                                     analysed.error().full_text())));
    }
    std::string wrapper =
        fmt::format("const cjs = globalThis[Symbol.for({})].load({});\n"
                    "export default cjs;\n",
                    js_string(npm_resolver::kCommonJsGlobalKey), js_string(file.string()));
    // The set drops duplicates, since declaring one name twice would be a syntax error, and sorts
    // the names, so equal exports give equal wrapper text.
    std::set<std::string> names;
    for (const std::string& name : analysed->exports) {
        // "cjs" is already declared by the wrapper itself, and "default" falls out as a reserved
        // word, so neither clashes with the lines above.
        if (name != "cjs" && exportable_name(name)) names.insert(name);
    }
    if (!names.empty()) {
        wrapper += "export const { ";
        bool first = true;
        for (const std::string& name : names) {
            if (!first) wrapper += ", ";
            wrapper += name;
            first = false;
        }
        wrapper += " } = cjs;\n";
    }
    const npm_resolver::ScriptRequireLoader loader{.resolver = resolver,
                                                   .permissions = std::nullopt};
    for (const std::string& reexport : analysed->reexports) {
        auto target = npm_resolver::resolve_require(loader, reexport, file);
        // A re-export that cannot be resolved is left out rather than failing the module; its
        // names are still on the default export if the code sets them at run time.
        if (!target || target->starts_with("node:")) continue;
        // By the rules of ES modules, a name in the const list above wins over the same name from
        // "export *", and "export *" does not pass on the target's default.
        wrapper +=
            fmt::format("export * from {};\n", js_string(modules::file_url_from_path(*target)));
    }
    source.code = std::move(wrapper);
    co_return source;
}

// Tries, in order, Node's built-ins, the importer's "#" imports, the importer itself and its
// dependencies. The first that applies decides. Nothing is installed here, so a package has to be
// in the snapshot already.
modules::ResolveResult resolve_npm_bare_import(const npm_resolver::ScriptNpmResolver& resolver,
                                               std::string_view specifier,
                                               const fs::path& referrer_file,
                                               std::string_view referrer) {
    const auto bare = npm_resolver::split_bare_specifier(specifier);
    if (!bare) {
        return std::unexpected(
            loader_error(fmt::format("invalid import {} from {}", specifier, referrer)));
    }
    // Built-ins come before packages: "fs" gives "node:fs" even if a dependency has that name.
    if (npm_resolver::is_node_builtin(specifier)) return "node:" + std::string(specifier);
    const npm_resolver::NpmPackage* importer = resolver.package_holding(referrer_file);
    // "#" names are private to a package, so they need one that holds the referring file; without
    // it no target is found and the import fails below.
    if (specifier.starts_with('#') && importer) {
        auto mapped =
            npm_resolver::resolve_package_import(resolver.package_folder(*importer), referrer_file,
                                                 specifier, npm_resolver::ResolveMode::Import);
        if (!mapped) {
            return std::unexpected(
                loader_error(fmt::format("failed resolving {} from {}: {}", specifier, referrer,
                                         mapped.error().full_text())));
        }
        // The mapping yields either a file, which is final, or another specifier, which is
        // resolved again for the same referrer.
        if (const auto* file = std::get_if<fs::path>(&*mapped))
            return modules::file_url_from_path(*file);
        // A package name never begins with "#", so this goes no deeper.
        return resolve_npm_bare_import(resolver, std::get<std::string>(*mapped), referrer_file,
                                       referrer);
    }
    const npm_resolver::NpmPackage* target = nullptr;
    // A package can import itself by its own name without listing itself as a dependency.
    if (importer && importer->name == bare->name) {
        target = importer;
    } else if (importer) {
        // Only the importer's own dependencies count: a package that is in the snapshot for
        // someone else's sake is reported as not found. The entry found gives the key of the exact
        // package chosen for this importer.
        if (auto dependency = importer->dependencies.find(bare->name);
            dependency != importer->dependencies.end()) {
            target = resolver.snapshot().find(dependency->second);
        }
    }
    if (!target) {
        return std::unexpected(loader_error(
            fmt::format("Cannot find package '{}' imported from {}", bare->name, referrer)));
    }
    auto file = npm_resolver::resolve_package_subpath(
        resolver.package_folder(*target), bare->subpath, npm_resolver::ResolveMode::Import);
    if (!file) {
        return std::unexpected(loader_error(fmt::format(
            "failed resolving {} from {}: {}", specifier, referrer, file.error().full_text())));
    }
    return modules::file_url_from_path(*file);
}

} // namespace tarvex_script::module_loader
