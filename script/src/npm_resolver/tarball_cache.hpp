#pragma once

#include "error/error.hpp"
#include "npm_resolver/async_event.hpp"
#include "npm_resolver/npm_download.hpp"
#include "npm_resolver/snapshot.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace tarvex_script::npm_resolver {

/// Limits on what one package may unpack to.
struct UnpackLimits {
    std::size_t max_entries = 100'000;
    std::size_t max_bytes = 1024ull * 1024 * 1024;
};

/// Checks `tarball` against the package's published digest: a sha512 entry of `integrity`,
/// else the sha1 `shasum`; a package with neither is refused. Fails with the reason.
[[nodiscard]] tarvex_platform::Result<void> verify_tarball(std::string_view tarball,
                                                           const NpmDist& dist);

/// Unpacks a gzip-compressed tar into `folder` (which must not exist yet), dropping each entry's
/// first path component. Refuses absolute paths, ".." components, links whose target leaves the
/// package, entries written through a link, devices, FIFOs and sockets, and archives past
/// `limits`; on a refusal `folder` may hold part of the package, so unpack into a temporary one.
[[nodiscard]] tarvex_platform::Result<void> unpack_tarball(std::string_view tarball,
                                                           const std::filesystem::path& folder,
                                                           const UnpackLimits& limits = {});

/// Package versions unpacked into the npm cache folder, as "<root>/<name>/<version>" (scoped
/// names keep their "@scope/" folder). A version is downloaded once: callers meeting one being
/// fetched wait for it, one that is on disk is taken as it is, and one that failed verification
/// fails again at once for as long as the cache lives. Unpacking goes to a temporary folder
/// that is renamed into place, so the version folder is always whole. Package scripts never
/// run. Runtime thread only.
class TarballCache {
public:
    TarballCache(std::filesystem::path cache_root,
                 std::shared_ptr<const ScriptNpmHttpClient> client)
        : root_(std::move(cache_root)), client_(std::move(client)) {}

    [[nodiscard]] std::filesystem::path package_folder(std::string_view name,
                                                       std::string_view version) const;

    /// Makes `package` present; fails with the cause (download, digest or unpacking).
    [[nodiscard]] boost::asio::awaitable<tarvex_platform::Result<void>>
    ensure(const NpmPackage& package);

    /// How many tarballs were downloaded; for tests and diagnostics.
    [[nodiscard]] std::size_t downloads() const { return downloads_; }

private:
    struct Entry {
        std::shared_ptr<AsyncEvent> ready;
        std::optional<tarvex_platform::Result<void>> outcome;
    };

    // The outcome, and whether it is for good (success, or a verification failure).
    struct Fetched {
        tarvex_platform::Result<void> outcome;
        bool lasting = true;
    };
    boost::asio::awaitable<Fetched> fetch(NpmPackage package);

    std::filesystem::path root_;
    std::shared_ptr<const ScriptNpmHttpClient> client_;
    std::map<std::string, std::shared_ptr<Entry>, std::less<>> entries_;
    std::size_t downloads_ = 0;
};

} // namespace tarvex_script::npm_resolver
