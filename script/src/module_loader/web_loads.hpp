#pragma once

#include "error/error.hpp"
#include "http/client.hpp"
#include "json/value.hpp"
#include "modules/module_loader.hpp"
#include "script_packages/permissions.hpp"

#include <boost/asio/awaitable.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarvex_jsrt::typescript {
class Tooling;
}

namespace tarvex_script::module_loader {

/// The public jsr registry.
inline constexpr std::string_view kJsrRegistryBase = "https://jsr.io";

/// Largest module or metadata document fetched from the web.
inline constexpr std::size_t kMaxWebModuleBytes = 16 * 1024 * 1024;

/// A module fetched from the web: its text and the URL that served it after redirects.
struct RemoteModule {
    std::string text;
    std::string url;
};

/// GETs `url` without blocking the awaiting thread, following at most 10 redirects: from https
/// only to https, and plain http only between loopback URLs. Fails with "GET <url> failed: ...",
/// "GET <url> failed with <code> <reason>" or "http imports are refused (use https): <url>". The
/// body is UTF-8 (a byte order mark dropped, invalid bytes as U+FFFD).
[[nodiscard]] boost::asio::awaitable<tarvex_platform::Result<RemoteModule>> fetch_remote_module(
    tarvex_platform::http::HttpClient client, std::string url,
    std::optional<tarvex_records::script_packages::ImportMode> hop_mode = std::nullopt);

/// Turns "jsr:@scope/name[@range][/subpath]" into the registry URL of one module file, from the
/// package's and version's metadata, which it keeps for as long as it lives. Yanked versions are
/// passed over unless named exactly. Runtime thread only.
class JsrResolver {
public:
    JsrResolver(std::string registry_base, tarvex_platform::http::HttpClient client)
        : base_(std::move(registry_base)), client_(std::move(client)) {}

    [[nodiscard]] const std::string& base() const { return base_; }

    /// The https URL `specifier` names; fails with the texts of the jsr resolution ("jsr package
    /// must be scoped: ...", "no jsr version of ... satisfies range ...", ...).
    [[nodiscard]] boost::asio::awaitable<tarvex_platform::Result<std::string>>
    resolve(std::string specifier);

    /// Checks a file fetched from under the registry against the sha256 its version manifest
    /// publishes; URLs elsewhere pass. Fails when the file is not in the manifest or differs.
    [[nodiscard]] boost::asio::awaitable<tarvex_platform::Result<void>> verify(std::string url,
                                                                               std::string text);

private:
    struct PackageMeta {
        std::optional<std::string> latest;
        /// Version text to whether it was yanked.
        std::map<std::string, bool> versions;
    };
    struct VersionMeta {
        tarvex_platform::json::Object exports;
        /// Path ("/mod.ts") to its checksum ("sha256-<hex>").
        std::map<std::string, std::string> checksums;
    };

    boost::asio::awaitable<tarvex_platform::Result<const PackageMeta*>>
    package_meta(const std::string& package);
    boost::asio::awaitable<tarvex_platform::Result<const VersionMeta*>>
    version_meta(const std::string& package, const std::string& version);

    std::string base_;
    tarvex_platform::http::HttpClient client_;
    std::map<std::string, PackageMeta> packages_;
    std::map<std::pair<std::string, std::string>, VersionMeta> versions_;
};

/// The first usable target of one "exports" value: a string, or in an object the "tarvex",
/// "import", then "default" conditions, nested.
[[nodiscard]] std::optional<std::string>
pick_export_target(const tarvex_platform::json::Value& value);

/// The web branch of loading: "https imports are disabled: <url>" when they are off, else the
/// fetched module (checked against its jsr manifest when it comes from the registry) under its
/// requested URL, registered under the URL that served it; TypeScript is transpiled on the
/// tooling thread with its source map kept.
[[nodiscard]] tarvex_jsrt::modules::DeferredLoad
load_web_module(std::shared_ptr<JsrResolver> jsr, std::string url,
                std::shared_ptr<tarvex_jsrt::typescript::Tooling> tooling,
                std::shared_ptr<std::map<std::string, std::string, std::less<>>> maps,
                std::optional<tarvex_records::script_packages::ImportMode> hop_mode = std::nullopt);

/// A "jsr:" module: resolved to its registry URL, loaded as a web module registered there.
[[nodiscard]] tarvex_jsrt::modules::DeferredLoad
load_jsr_module(std::shared_ptr<JsrResolver> jsr, std::string specifier,
                std::shared_ptr<tarvex_jsrt::typescript::Tooling> tooling,
                std::shared_ptr<std::map<std::string, std::string, std::less<>>> maps);

} // namespace tarvex_script::module_loader
