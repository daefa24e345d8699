#pragma once

#include "error/error.hpp"
#include "modules/code_cache_store.hpp"
#include "npm_resolver/async_event.hpp"
#include "npm_resolver/npm_download.hpp"
#include "npm_resolver/registry.hpp"
#include "npm_resolver/resolution_lock.hpp"
#include "npm_resolver/snapshot.hpp"
#include "npm_resolver/tarball_cache.hpp"

#include <boost/asio/awaitable.hpp>

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex_script::npm_resolver {

/// The public npm registry, used when `NPM_CONFIG_REGISTRY` is unset or empty.
inline constexpr std::string_view kDefaultRegistryUrl = "https://registry.npmjs.org/";
/// The folder in the npm cache that keeps the compiled code of its packages' files.
inline constexpr std::string_view kCodeCacheFolder = ".code-cache";

/// The npm state of one script runtime: where packages are cached, which registry answers, what
/// machine optional dependencies are chosen for, and the snapshot of what its imports resolved
/// to. Built anew for every runtime over the same cache folder; runtimes share the folder's
/// contents (registry documents and unpacked packages), nothing else. Used on the runtime's
/// thread only.
class ScriptNpmResolver {
public:
    /// `registry_url` holds the reason the configured registry was refused, if it was.
    ScriptNpmResolver(std::filesystem::path cache_root,
                      std::expected<std::string, std::string> registry_url, NpmSystemInfo system,
                      std::shared_ptr<const ScriptNpmHttpClient> client);

    /// The "npm" folder inside the runtime's data folder, as its canonical path.
    [[nodiscard]] const std::filesystem::path& cache_root() const { return cache_root_; }
    /// Absolute, ending in "/"; or why the configured one is unusable.
    [[nodiscard]] const std::expected<std::string, std::string>& registry_url() const {
        return registry_url_;
    }
    [[nodiscard]] const NpmSystemInfo& system() const { return system_; }
    [[nodiscard]] const NpmSnapshot& snapshot() const { return snapshot_; }
    [[nodiscard]] const RegistryInfoProvider* registry() const { return registry_.get(); }
    [[nodiscard]] const TarballCache* tarballs() const { return tarballs_.get(); }
    /// The compiled code of the cached packages' files, kept beside them.
    [[nodiscard]] const std::shared_ptr<const tarvex_jsrt::modules::CodeCacheStore>&
    code_cache() const {
        return code_cache_;
    }
    /// Keeps no compiled code from here on: for a runtime that may write where it is kept.
    void keep_no_compiled_code() { code_cache_.reset(); }

    /// Resolves `requirement` with its dependencies into the snapshot and makes sure every
    /// package this machine needs is in the cache. A requirement the cache folder's resolution
    /// lock holds takes its locked graph without reading a registry document (and resolves
    /// anew if that graph's packages cannot be cached); one it lacks is added to it. Resolutions
    /// queue behind each other, so overlapping imports keep each other's packages. Fails with
    /// "invalid NPM_CONFIG_REGISTRY: <reason>", "failed resolving npm package <req>: ...", "failed
    /// resolving npm dependencies for <req>: ..." or "failed caching npm package <name@version>:
    /// <cause>".
    [[nodiscard]] boost::asio::awaitable<tarvex_platform::Result<void>>
    resolve_npm_dependencies(NpmPackageReq requirement);

    /// The folder of a resolved package.
    [[nodiscard]] std::filesystem::path package_folder(const NpmPackage& package) const {
        return tarballs_->package_folder(package.name, package.version);
    }
    /// The snapshot's package whose folder holds `file` (a canonical path), if any.
    [[nodiscard]] const NpmPackage* package_holding(const std::filesystem::path& file) const;

private:
    // Makes sure every package `requirement` reaches in `resolved` on this machine is cached.
    boost::asio::awaitable<tarvex_platform::Result<void>>
    ensure_packages(const NpmSnapshot& resolved, const NpmPackageReq& requirement);

    std::filesystem::path cache_root_;
    std::expected<std::string, std::string> registry_url_;
    NpmSystemInfo system_;
    std::shared_ptr<const ScriptNpmHttpClient> client_;
    std::shared_ptr<RegistryInfoProvider> registry_;
    std::shared_ptr<TarballCache> tarballs_;
    std::shared_ptr<const tarvex_jsrt::modules::CodeCacheStore> code_cache_;
    NpmSnapshot snapshot_;
    // Read at the first resolution.
    std::optional<ResolutionLock> lock_;
    // Set when the latest resolution in the queue has finished.
    std::shared_ptr<AsyncEvent> last_resolution_;
};

/// Creates the npm cache folder ("npm" in `data_dir`, with missing parents) and reads the
/// registry from `NPM_CONFIG_REGISTRY`; an unusable value is warned about once here. Touches no
/// network. Fails with "failed to create npm cache dir <path>" and the OS error, for example
/// when a file named "npm" is in the way.
[[nodiscard]] tarvex_platform::Result<std::shared_ptr<ScriptNpmResolver>>
create_npm_resolver(std::filesystem::path data_dir);

/// The registry URL for a configured value (absent: unset). Unset or empty: the public
/// registry. Otherwise it must be an absolute https URL (plain http only to this machine, since
/// package documents carry the digests tarballs are checked against), given a trailing "/";
/// else the reason it is refused. Never falls back, which would send private package names to
/// the public registry.
[[nodiscard]] std::expected<std::string, std::string>
registry_url_from(std::optional<std::string_view> configured);

/// This machine as npm names it.
[[nodiscard]] NpmSystemInfo npm_system_info();

} // namespace tarvex_script::npm_resolver
