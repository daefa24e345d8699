/*
 * Writes small JavaScript modules as text, each bound to whoever imports it. It works in two
 * steps: the importer's URL is first turned into a generated-module URL that carries the creator's
 * identity, and later that URL alone is read back to build the code. The two steps share nothing
 * but the URL, so a change to its shape must be made on both sides. The code calls hooks on
 * globalThis, which must be in place before such a module is evaluated. A URL that doesn't fit
 * ends in a loader error.
 */
#include "module_loader/generated_modules.hpp"

#include "json/writer.hpp"
#include "module_loader/module_url.hpp"
#include "module_loader/package_specifier.hpp"
#include "record_files/path_pieces.hpp"
#include "url/encode.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <ranges>
#include <vector>

namespace tarvex_script::module_loader {
namespace {

namespace modules = tarvex_jsrt::modules;
namespace json = tarvex_platform::json;
using tarvex_jsrt::ops::ErrorClass;

// The members of the scripting API object, re-exported by name.
constexpr std::array<std::string_view, 35> kCoreExports = {"createAlias",
                                                           "createTrigger",
                                                           "createTriggers",
                                                           "createTimer",
                                                           "createHotkey",
                                                           "triggers",
                                                           "aliases",
                                                           "timers",
                                                           "hotkeys",
                                                           "send",
                                                           "sendRaw",
                                                           "echo",
                                                           "style",
                                                           "link",
                                                           "reload",
                                                           "capture",
                                                           "line",
                                                           "buffer",
                                                           "vars",
                                                           "byName",
                                                           "getSessions",
                                                           "getProfile",
                                                           "getSettings",
                                                           "getDataDir",
                                                           "userAutomations",
                                                           "session",
                                                           "currentSession",
                                                           "mapper",
                                                           "id",
                                                           "createState",
                                                           "createEvent",
                                                           "createProcedure",
                                                           "createDerived",
                                                           "events",
                                                           "gmcp"};

// Entries are pasted into `export const <name> = __w.<name>;`, so they must be valid JavaScript
// binding names and not reserved words. The written size must match: too large a number leaves
// empty names at the end, and these give code that doesn't parse.
constexpr std::array<std::string_view, 15> kWidgetsExports = {
    "createWidget", "removeWidget", "extractMarkdownLinks",
    "Column",       "Row",          "Stack",
    "Container",    "Text",         "ProgressBar",
    "Scrollable",   "Markdown",     "Modal",
    "TextEditor",   "Button",       "MapView"};

// JSX always builds elements for the user, whichever module imports the runtime.
constexpr std::string_view kJsxRuntime =
    "const __w = globalThis.__tarvex_make_widgets({ kind: \"user\" });\n"
    "export const jsx = __w.jsx;\n"
    "export const jsxs = __w.jsxs;\n"
    "export const Fragment = __w.Fragment;\n";

modules::LoadResult invalid(std::string_view what, const std::string& url) {
    return std::unexpected(
        modules::LoaderError{ErrorClass::Error, fmt::format("invalid {} url {}", what, url)});
}

modules::LoadResult generated(std::string code, const std::string& url) {
    return modules::ModuleSource{.code = std::move(code),
                                 .type = modules::ModuleType::JavaScript,
                                 .requested_url = url,
                                 .found_url = std::nullopt};
}

// "const __creator = <creator>;", the API object from the hook, its members re-exported.
template <std::size_t N>
std::string api_module_code(std::string_view creator, std::string_view object,
                            std::string_view hook, const std::array<std::string_view, N>& exports) {
    // The creator is pasted in as source, not as a string. JSON is a valid JavaScript expression,
    // so {"kind":"user"} becomes an object literal that the hook receives as its argument.
    std::string code = fmt::format("const __creator = {};\nconst {} = globalThis.{}(__creator);\n",
                                   creator, object, hook);
    for (std::string_view name : exports) {
        // A named export reads its member once, when the module is evaluated. If the member is
        // replaced later, only users of the default export, the object itself, see it.
        code += fmt::format("export const {} = {}.{};\n", name, object, name);
    }
    code += fmt::format("export default {};\n", object);
    return code;
}

} // namespace

std::string api_module_url(std::string_view scheme, std::string_view referrer) {
    if (auto package = parse_canonical_package_url(referrer)) {
        return fmt::format("{}:///pkg/{}/{}/{}", scheme, package->owner, package->name,
                           package->version);
    }
    if (referrer.starts_with("file://")) {
        // The referrer is a URL inside a URL. Encoding it keeps a `&` or `#` of its own from
        // ending the "ref" value early.
        const std::array<tarvex_platform::url::QueryPair, 1> ref = {
            {{"ref", std::string(referrer)}}};
        return fmt::format("{}:///mod?{}", scheme, tarvex_platform::url::encode_query(ref));
    }
    return fmt::format("{}:///user", scheme);
}

std::string params_module_url(std::string_view referrer) {
    if (auto package = parse_canonical_package_url(referrer)) {
        // Unlike the API URL this one leaves the version out, so different versions of a package
        // share one parameter module.
        return fmt::format("tarvex-params:///{}/{}", package->owner, package->name);
    }
    return "tarvex-params:///";
}

std::optional<std::string> creator_json_from_url(std::string_view url) {
    const UrlParts parts = url_parts(url);
    // The pieces are views into the URL, which must stay alive until the JSON is written.
    const std::vector<std::string_view> segments =
        tarvex_records::record_files::path_pieces(parts.path);
    json::Writer writer({.layout = json::Layout::Compact});
    writer.begin_object();
    writer.write_key("kind");
    // The number of segments is checked along with the first one, so "/user/x" is not taken for
    // the user but falls through to the empty result.
    if (segments.size() == 1 && segments[0] == "user") {
        writer.write_string("user");
    } else if (segments.size() == 1 && segments[0] == "mod") {
        std::optional<std::string> referrer =
            parts.query ? query_value(*parts.query, "ref") : std::nullopt;
        // A module creator can't be named without its referrer, so a missing "ref" makes the whole
        // URL invalid. The half-written JSON is dropped with the writer.
        if (!referrer) return std::nullopt;
        writer.write_string("module");
        writer.write_key("referrer");
        writer.write_string(*referrer);
    } else if (segments.size() == 4 && segments[0] == "pkg") {
        writer.write_string("package");
        constexpr std::array<std::string_view, 3> kKeys = {"owner", "name", "version"};
        for (std::size_t i = 0; i < kKeys.size(); ++i) {
            writer.write_key(kKeys[i]);
            // Segment 0 is "pkg", hence the shift by one. "/pkg/demo/bars/1.2.0" gives owner demo,
            // name bars and version 1.2.0.
            writer.write_string(segments[i + 1]);
        }
    } else {
        return std::nullopt;
    }
    writer.end_object();
    auto text = std::move(writer).finish();
    // A writer failure looks the same to the callers as an unknown path, and they report it as an
    // invalid URL.
    if (!text) return std::nullopt;
    return std::move(*text);
}

modules::LoadResult load_core_module(const std::string& url) {
    const std::optional<std::string> creator = creator_json_from_url(url);
    if (!creator) return invalid("tarvex:core", url);
    // The object name is only a local variable of the generated module, while the hook name must
    // match a function on globalThis.
    return generated(api_module_code(*creator, "__api", "__tarvex_create_api", kCoreExports), url);
}

modules::LoadResult load_widgets_module(const std::string& url) {
    // This test must come before the creator is read: "/jsx-runtime" names no creator and would be
    // refused below. The code is the same constant for every importer.
    if (url_parts(url).path == "/jsx-runtime") return generated(std::string(kJsxRuntime), url);
    const std::optional<std::string> creator = creator_json_from_url(url);
    if (!creator) return invalid("tarvex:widgets", url);
    std::string code = api_module_code(*creator, "__w", "__tarvex_make_widgets", kWidgetsExports);
    return generated(std::move(code), url);
}

modules::LoadResult load_params_module(const std::string& url) {
    const std::string_view path = url_parts(url).path;
    if (!path.starts_with('/')) return invalid("tarvex:params", url);
    const std::vector<std::string_view> segments = tarvex_records::record_files::path_pieces(path);
    // Stays empty when the path names no package, which is how the generated code recognises an
    // importer without parameters.
    std::string spec;
    if (segments.size() == 2) {
        spec = fmt::format("tarvex://{}/{}", segments[0], segments[1]);
    } else if (!segments.empty()) {
        // One segment or more than two can't name a package. No segment at all is allowed and
        // leaves the spec empty.
        return invalid("tarvex:params", url);
    }
    return generated(
        fmt::format("const __spec = {};\n"
                    "export function get(key) {{\n"
                    "  return __spec ? globalThis.__tarvex_param_get(__spec, key) : undefined;\n"
                    "}}\n"
                    "export default {{ get }};\n",
                    json_string_literal(spec)),
        url);
}

} // namespace tarvex_script::module_loader
