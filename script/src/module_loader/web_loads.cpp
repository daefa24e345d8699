/*
 * Loads script modules from http(s) URLs and from "jsr:" specifiers, and hands back source ready
 * to run. A jsr specifier is first turned into a registry URL through the cached package and
 * version metadata, then goes down the same path as a web module: fetch with redirects followed by
 * hand, manifest check, type choice, and transpiling where the name calls for it. Metadata
 * documents travel through the same fetch function as modules. The resolver's two caches are plain
 * maps without a lock, shared by resolving and verifying, so both must run on one thread.
 */
#include "module_loader/web_loads.hpp"

#include "crypto/sha256.hpp"
#include "module_loader/script_module_loader.hpp"
#include "modules/specifier.hpp"
#include "modules/transpile_load.hpp"
#include "semver/range.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"
#include "typescript/media_type.hpp"
#include "url/url.hpp"

#include <fmt/format.h>

namespace tarvex_script::module_loader {
namespace {

namespace http = tarvex_platform::http;
namespace json = tarvex_platform::json;
namespace modules = tarvex_jsrt::modules;
namespace semver = tarvex_platform::semver;
namespace typescript = tarvex_jsrt::typescript;
using tarvex_platform::Error;
using tarvex_platform::Result;

// Counts redirects, not requests: a chain of 10 redirects makes 11 requests, and an 11th redirect
// response is reported as a failure with its status.
constexpr int kMaxRedirects = 10;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Other 3xx codes, such as 304, name no new place to GET and end up as failures in
// fetch_remote_module.
bool is_redirect(std::uint16_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Plain http is only for this machine, where nothing travels over a network.
std::optional<Error> refused_web_url(std::string_view url, std::optional<std::string_view> from) {
    // Returns nothing when the URL may be fetched. `from` is the URL that redirected here, or
    // empty for the first request, which has no source to judge.
    auto parsed = tarvex_platform::url::parse_url(url);
    if (!parsed || (parsed->scheme != "https" && parsed->scheme != "http")) {
        return Error(fmt::format("GET {} failed: not an http(s) URL", url));
    }
    if (parsed->scheme == "https") return std::nullopt;
    const bool loopback = tarvex_platform::url::is_loopback_host(parsed->host);
    bool from_loopback = true;
    if (from) {
        auto source = tarvex_platform::url::parse_url(*from);
        from_loopback = source && source->scheme == "http" &&
                        tarvex_platform::url::is_loopback_host(source->host);
    }
    if (loopback && from_loopback) return std::nullopt;
    return Error(fmt::format("http imports are refused (use https): {}", url));
}

std::string decoded_text(std::string_view body) {
    // Drops a single leading mark; a second one stays in the text as a character.
    if (body.starts_with(kByteOrderMark)) body.remove_prefix(kByteOrderMark.size());
    return tarvex_platform::text::to_valid_utf8_lossy(body);
}

// Removes repeated prefixes, so "././mod.ts" becomes "mod.ts", while "../mod.ts" is left as it is.
// Joining the result after a "/" then gives no "/./" segment.
std::string strip_dot_slashes(std::string_view text) {
    while (text.starts_with("./"))
        text.remove_prefix(2);
    return std::string(text);
}

// On success the value is an object, which is why the callers dereference as_object() at the root
// without testing it.
Result<json::Value> fetched_json(const RemoteModule& fetched) {
    auto parsed = json::parse(fetched.text);
    if (!parsed || !parsed->as_object()) {
        return std::unexpected(Error(
            fmt::format("invalid JSON from {}: {}", fetched.url,
                        parsed ? std::string("not a JSON object") : parsed.error().full_text())));
    }
    return parsed;
}

} // namespace

boost::asio::awaitable<Result<RemoteModule>>
fetch_remote_module(http::HttpClient client, std::string url,
                    std::optional<tarvex_records::script_packages::ImportMode> hop_mode) {
    // `url` is overwritten at each redirect, so the first URL is kept for the error texts, which
    // then name what the script asked for. A refusal by refused_web_url names the hop's target
    // instead.
    const std::string requested = url;
    if (auto refused = refused_web_url(url, std::nullopt)) co_return std::unexpected(*refused);
    // The loop has no condition because each pass either returns or moves `url` one hop on. It
    // relies on the client handing back redirect responses instead of following them, or the
    // checks below would not see the hops between.
    for (int redirects = 0;; ++redirects) {
        http::Request request{.method = http::Method::Get, .url = url};
        auto sent = co_await http::async_send(client, request);
        if (!sent) {
            co_return std::unexpected(
                Error(fmt::format("GET {} failed: {}", requested, sent.error().full_text())));
        }
        // `url` is by now the address of the last hop, which callers compare with the requested
        // one to notice a redirect.
        if (sent->is_success()) co_return RemoteModule{decoded_text(sent->body), url};
        const std::optional<std::string_view> location = sent->header("location");
        // A redirect status without a location header is a plain failure. The limit is tested
        // before the hop is taken, so `redirects` never exceeds kMaxRedirects.
        if (!is_redirect(sent->status) || !location || redirects == kMaxRedirects) {
            const std::optional<std::string_view> reason = http::reason_phrase(sent->status);
            co_return std::unexpected(
                Error(fmt::format("GET {} failed with {} {}", requested, sent->status,
                                  reason.value_or("<unknown status code>"))));
        }
        auto next = modules::resolve_relative(*location, url, url);
        if (!next) {
            co_return std::unexpected(
                Error(fmt::format("GET {} failed: redirect to an invalid URL", requested)));
        }
        // The current URL is passed as the source, so this has to run before `url` is replaced
        // below.
        if (auto refused = refused_web_url(*next, url)) co_return std::unexpected(*refused);
        // Each hop is held to the import permission before it is followed.
        if (hop_mode) {
            if (auto refused = check_import_permission(*next, *hop_mode)) {
                co_return std::unexpected(Error(std::move(refused->message)));
            }
        }
        url = std::move(*next);
    }
}

// Tries the conditions in the fixed order of the list, not in the order the object writes them. A
// condition that leads to nothing usable does not end the search: {"import": {"types":
// "./a.d.ts"}, "default": "./m.js"} finds no target under "import" and gives "./m.js". Null,
// numbers and arrays give no target.
std::optional<std::string> pick_export_target(const json::Value& value) {
    if (const std::string* text = value.as_string()) return *text;
    const json::Object* conditions = value.as_object();
    if (!conditions) return std::nullopt;
    for (std::string_view condition : {"tarvex", "import", "default"}) {
        if (const json::Value* nested = conditions->find(condition)) {
            if (auto target = pick_export_target(*nested)) return target;
        }
    }
    return std::nullopt;
}

// Successes alone are cached; a failed fetch or malformed document is tried again on the next
// call. The returned pointer leads into packages_ and stays valid as other entries are added,
// since map nodes do not move.
boost::asio::awaitable<Result<const JsrResolver::PackageMeta*>>
JsrResolver::package_meta(const std::string& package) {
    if (auto found = packages_.find(package); found != packages_.end()) co_return &found->second;
    const std::string url = base_ + "/" + package + "/meta.json";
    auto fetched = co_await fetch_remote_module(client_, url);
    if (!fetched) co_return std::unexpected(std::move(fetched.error()));
    auto document = fetched_json(*fetched);
    if (!document) co_return std::unexpected(std::move(document.error()));
    const json::Object& root = *document->as_object();
    const json::Value* versions = root.find("versions");
    if (!versions || !versions->as_object()) {
        co_return std::unexpected(
            Error(fmt::format("invalid JSON from {}: missing field `versions`", url)));
    }
    PackageMeta meta;
    // A missing or non-string "latest" is no error here; resolve decides what to do without one.
    if (const json::Value* latest = root.find("latest"); latest && latest->as_string()) {
        meta.latest = *latest->as_string();
    }
    for (const json::Member& version : *versions->as_object()) {
        // An entry counts as yanked only with a boolean true; a missing member, another type or an
        // entry that is not an object means not yanked.
        const json::Value* yanked =
            version.value.as_object() ? version.value.as_object()->find("yanked") : nullptr;
        meta.versions.emplace(version.name, yanked && yanked->as_bool().value_or(false));
    }
    // Two callers can both miss the cache and fetch the same package, since the fetch suspends.
    // The later one then overwrites the entry in place, so callers should finish reading through
    // the pointer before they suspend again.
    co_return &packages_.insert_or_assign(package, std::move(meta)).first->second;
}

// Works like package_meta, with package and version together as the key, because exports and
// checksums differ between versions. For @std/path at 1.0.0 the document is
// <base>/@std/path/1.0.0_meta.json.
boost::asio::awaitable<Result<const JsrResolver::VersionMeta*>>
JsrResolver::version_meta(const std::string& package, const std::string& version) {
    const auto key = std::make_pair(package, version);
    if (auto found = versions_.find(key); found != versions_.end()) co_return &found->second;
    const std::string url = base_ + "/" + package + "/" + version + "_meta.json";
    auto fetched = co_await fetch_remote_module(client_, url);
    if (!fetched) co_return std::unexpected(std::move(fetched.error()));
    auto document = fetched_json(*fetched);
    if (!document) co_return std::unexpected(std::move(document.error()));
    const json::Object& root = *document->as_object();
    const json::Value* exports = root.find("exports");
    if (!exports || !exports->as_object()) {
        co_return std::unexpected(
            Error(fmt::format("invalid JSON from {}: missing field `exports`", url)));
    }
    // The exports are copied out because the parsed document dies with this call.
    VersionMeta meta{.exports = *exports->as_object(), .checksums = {}};
    if (const json::Value* manifest = root.find("manifest"); manifest && manifest->as_object()) {
        for (const json::Member& file : *manifest->as_object()) {
            const json::Object* entry = file.value.as_object();
            const json::Value* checksum = entry ? entry->find("checksum") : nullptr;
            // A file without a string checksum is left out of the map, so verify later reports it
            // as not in the manifest. A document without any manifest still resolves.
            if (checksum && checksum->as_string())
                meta.checksums.emplace(file.name, *checksum->as_string());
        }
    }
    co_return &versions_.insert_or_assign(key, std::move(meta)).first->second;
}

boost::asio::awaitable<Result<std::string>> JsrResolver::resolve(std::string specifier) {
    // `rest` and the views cut from it point into `specifier`, which is taken by value so that it
    // lives in the coroutine frame across the awaits below.
    std::string_view rest = specifier;
    while (rest.starts_with("jsr:"))
        rest.remove_prefix(4);
    if (rest.empty() || !rest.starts_with('@')) {
        co_return std::unexpected(Error("jsr package must be scoped: " + specifier));
    }
    // With "@std/path@1/posix", scope_end is 4, the scope is "std" and name_part is
    // "path@1/posix". The subpath "posix" is cut off next, then "path@1" splits into the name
    // "path" and the version text "1".
    const std::size_t scope_end = rest.find('/');
    if (scope_end == std::string_view::npos) {
        co_return std::unexpected(
            Error("invalid jsr specifier, missing package name: " + specifier));
    }
    const std::string_view scope = rest.substr(1, scope_end - 1);
    std::string_view name_part = rest.substr(scope_end + 1);
    std::string subpath = ".";
    // The subpath goes before the "@" is looked for, so an "@" inside a file path is not taken for
    // a version.
    if (const std::size_t slash = name_part.find('/'); slash != std::string_view::npos) {
        subpath = std::string(name_part.substr(slash + 1));
        name_part = name_part.substr(0, slash);
    }
    std::string_view name = name_part;
    std::string version_text = "latest";
    if (const std::size_t at = name_part.rfind('@'); at != std::string_view::npos) {
        name = name_part.substr(0, at);
        version_text = std::string(name_part.substr(at + 1));
    }
    // An empty version text comes from a trailing "@", as in "@std/path@"; leaving out the "@"
    // means "latest" instead.
    if (scope.empty() || name.empty() || version_text.empty()) {
        co_return std::unexpected(Error("invalid jsr specifier: " + specifier));
    }
    const std::string package = fmt::format("@{}/{}", scope, name);
    auto meta = co_await package_meta(package);
    if (!meta) co_return std::unexpected(std::move(meta.error()));
    std::string version;
    if (version_text == "latest" && (*meta)->latest) {
        // Taken as the registry gives it, without a look at the version list. When the package
        // publishes no latest, the word goes on to the requirement parser like any other text.
        version = *(*meta)->latest;
    } else if (auto exact = semver::parse(version_text);
               exact && (*meta)->versions.contains(version_text)) {
        // A version named exactly is taken even when it was yanked.
        version = version_text;
    } else {
        // An exact version that the package does not list also arrives here and is treated as a
        // requirement.
        auto wanted = semver::parse_npm_requirement(version_text);
        if (!wanted) {
            co_return std::unexpected(Error(fmt::format("invalid jsr version range {}: {}",
                                                        version_text, wanted.error().full_text())));
        }
        if (std::holds_alternative<semver::DistTag>(*wanted)) {
            co_return std::unexpected(
                Error(fmt::format("unsupported jsr dist tag {} for {}", version_text, package)));
        }
        std::optional<semver::Version> best;
        // The map runs in text order, where "1.10.0" comes before "1.9.0", so candidates are
        // compared as parsed versions. For ^1.2 with 1.10.0, 1.2.0 and 1.9.0, the first becomes
        // best and neither of the others beats it. Entries that do not parse are passed over, and
        // the original text is kept because the URLs are built from it.
        for (const auto& [text, yanked] : (*meta)->versions) {
            auto parsed = semver::parse(text);
            if (yanked || !parsed || !semver::satisfies(*parsed, std::get<semver::Range>(*wanted)))
                continue;
            if (!best || *parsed > *best) {
                best = *parsed;
                version = text;
            }
        }
        if (!best) {
            co_return std::unexpected(Error(
                fmt::format("no jsr version of {} satisfies range {}", package, version_text)));
        }
    }
    // The package metadata is not read after this await, so a refresh of its cache entry in the
    // meantime does no harm.
    auto version_info = co_await version_meta(package, version);
    if (!version_info) co_return std::unexpected(std::move(version_info.error()));
    // Export keys start with "./" except the root ".", so "posix" and "./posix" both look up
    // "./posix". The match is exact; pattern keys are not expanded.
    const std::string key = subpath == "." ? "." : "./" + strip_dot_slashes(subpath);
    const json::Value* exported = (*version_info)->exports.find(key);
    if (!exported) co_return std::unexpected(Error("jsr package does not export " + key));
    std::optional<std::string> target = pick_export_target(*exported);
    if (!target) {
        co_return std::unexpected(
            Error(fmt::format("jsr export {} is not a supported string export", key)));
    }
    // A target "./posix/mod.ts" of @std/path 1.0.0 gives <base>/@std/path/1.0.0/posix/mod.ts, the
    // shape that verify takes apart again.
    const std::string url =
        fmt::format("{}/{}/{}/{}", base_, package, version, strip_dot_slashes(*target));
    auto parsed = tarvex_platform::url::parse_url(url);
    if (!parsed) co_return std::unexpected(std::move(parsed.error()));
    co_return parsed->text;
}

boost::asio::awaitable<Result<void>> JsrResolver::verify(std::string url, std::string text) {
    // Compared as plain text, so base_ has to be spelled as it appears in served URLs and must not
    // end in a slash.
    const std::string prefix = base_ + "/@";
    if (!url.starts_with(prefix)) co_return Result<void>{};
    // <base>/@scope/name/version/path
    std::string_view rest = std::string_view(url).substr(base_.size() + 1);
    // Finds the second slash, which ends the package, then the third, which ends the version; npos
    // is carried along once a slash is missing. In "@std/path/1.0.0/posix/mod.ts" the cuts fall at
    // 9 and 15, giving "@std/path", "1.0.0" and "/posix/mod.ts".
    std::size_t cut = rest.find('/');
    cut = cut == std::string_view::npos ? cut : rest.find('/', cut + 1);
    const std::size_t version_end = cut == std::string_view::npos ? cut : rest.find('/', cut + 1);
    // URLs with no file below a version, such as a <version>_meta.json document, have no manifest
    // entry to compare with.
    if (version_end == std::string_view::npos) co_return Result<void>{};
    const std::string package(rest.substr(0, cut));
    const std::string version(rest.substr(cut + 1, version_end - cut - 1));
    // Keeps its leading slash, since the manifest's keys are written with one.
    const std::string path(rest.substr(version_end));
    // Usually answered from the cache after a jsr: import; a registry URL imported directly
    // fetches the metadata here.
    auto meta = co_await version_meta(package, version);
    if (!meta) co_return std::unexpected(std::move(meta.error()));
    auto checksum = (*meta)->checksums.find(path);
    if (checksum == (*meta)->checksums.end()) {
        co_return std::unexpected(Error(
            fmt::format("jsr file {} is not in the manifest of {}@{}", url, package, version)));
    }
    const std::string actual = "sha256-" + tarvex_platform::crypto::sha256_hex(text);
    if (!tarvex_platform::text::equals_ignoring_ascii_case(actual, checksum->second)) {
        co_return std::unexpected(
            Error(fmt::format("jsr file {} does not match its manifest: expected {}, got {}", url,
                              checksum->second, actual)));
    }
    co_return Result<void>{};
}

modules::DeferredLoad
load_web_module(std::shared_ptr<JsrResolver> jsr, std::string url,
                std::shared_ptr<typescript::Tooling> tooling,
                std::shared_ptr<std::map<std::string, std::string, std::less<>>> maps,
                std::optional<tarvex_records::script_packages::ImportMode> hop_mode) {
    const auto failed = [](const Error& error) {
        return std::unexpected(
            modules::LoaderError{tarvex_jsrt::ops::ErrorClass::Error, error.full_text()});
    };
    // Zero redirects leaves each hop to fetch_remote_module, which applies its own URL and
    // permission checks.
    http::HttpClient client =
        *http::HttpClient::create({.max_redirects = 0, .max_body_bytes = kMaxWebModuleBytes});
    auto fetched = co_await fetch_remote_module(client, url, hop_mode);
    if (!fetched) co_return failed(fetched.error());
    // Judged by the URL that served the file, so a redirect into the registry is checked too. This
    // must come before the text is moved into `source`.
    auto verified = co_await jsr->verify(fetched->url, fetched->text);
    if (!verified) co_return failed(verified.error());
    // The type follows the ending of the serving URL, not a response header. found_url stays empty
    // when there was no redirect.
    modules::ModuleSource source{
        .code = std::move(fetched->text),
        .type = fetched->url.ends_with(".json") ? modules::ModuleType::Json
                                                : modules::ModuleType::JavaScript,
        .requested_url = url,
        .found_url = fetched->url == url ? std::nullopt : std::optional<std::string>(fetched->url)};
    // Copied out before `source` is moved away. The serving URL decides about transpiling, so an
    // extensionless address that redirects to mod.ts is handled as TypeScript.
    const std::string found = source.found_url.value_or(url);
    if (source.type == modules::ModuleType::Json ||
        !typescript::needs_transpile(typescript::media_type_from_name(found))) {
        co_return source;
    }
    // Missing tooling matters only from here on: JSON and plain JavaScript have already been
    // returned without it.
    if (!tooling) {
        co_return std::unexpected(modules::LoaderError{
            tarvex_jsrt::ops::ErrorClass::Error,
            fmt::format("cannot transpile {}: this runtime has no typescript tooling", url)});
    }
    co_return co_await modules::transpile_module_source(std::move(tooling), std::move(maps),
                                                        std::move(source));
}

modules::DeferredLoad
load_jsr_module(std::shared_ptr<JsrResolver> jsr, std::string specifier,
                std::shared_ptr<typescript::Tooling> tooling,
                std::shared_ptr<std::map<std::string, std::string, std::less<>>> maps) {
    auto url = co_await jsr->resolve(specifier);
    if (!url) {
        co_return std::unexpected(
            modules::LoaderError{tarvex_jsrt::ops::ErrorClass::Error, url.error().full_text()});
    }
    auto loaded = co_await load_web_module(jsr, *url, std::move(tooling), std::move(maps));
    if (!loaded) co_return loaded;
    // The registry URL must be saved before requested_url is replaced. Without a redirect
    // found_url is empty, and the specifier would then be the sole address left, with nothing for
    // relative imports to resolve against.
    if (!loaded->found_url) loaded->found_url = *url;
    loaded->requested_url = specifier;
    co_return loaded;
}

} // namespace tarvex_script::module_loader
