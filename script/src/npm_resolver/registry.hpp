#pragma once

#include "error/error.hpp"
#include "npm_resolver/async_event.hpp"
#include "npm_resolver/npm_download.hpp"
#include "semver/version.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvex_script::npm_resolver {

/// Where a version's tarball is and what it must hash to.
struct NpmDist {
    std::string tarball;
    std::optional<std::string> shasum;
    std::optional<std::string> integrity;
    bool operator==(const NpmDist&) const = default;
};

/// One published version as the registry document describes it.
struct NpmVersionInfo {
    std::string version;
    tarvex_platform::semver::Version parsed;
    /// Name and requirement text, in document order; optional dependencies are listed here too.
    std::vector<std::pair<std::string, std::string>> dependencies;
    std::vector<std::string> optional_dependencies;
    /// "peerDependencies": name and requirement text, in document order.
    std::vector<std::pair<std::string, std::string>> peer_dependencies;
    /// Peers "peerDependenciesMeta" marks optional.
    std::vector<std::string> optional_peers;
    std::vector<std::string> os;
    std::vector<std::string> cpu;
    std::optional<NpmDist> dist;
};

/// A package's registry document, reduced to what resolution reads.
struct NpmPackument {
    std::string name;
    std::map<std::string, std::string> dist_tags;
    /// Only versions whose text is strict semver; others are ignored.
    std::vector<NpmVersionInfo> versions;

    [[nodiscard]] const NpmVersionInfo* find(std::string_view version) const;
};

/// Reads a registry document. Fails on text that is no JSON object.
[[nodiscard]] tarvex_platform::Result<NpmPackument> parse_packument(std::string_view name,
                                                                    std::string_view text);

/// Whether `name` is a package name that can also be a folder path: "name" or "@scope/name",
/// each part non-empty, not "." or "..", of lower-case letters, digits and "-._~" (upper case is
/// accepted for old packages).
[[nodiscard]] bool is_valid_package_name(std::string_view name);

/// Registry documents by package name: from memory, then from the npm cache folder (with the
/// entity tag they came with), then from the registry. A cached document is used as it is; only
/// `revalidate` asks the registry again, sending the tag. Concurrent requests for one name
/// share one download. Runtime thread only.
class RegistryInfoProvider : public std::enable_shared_from_this<RegistryInfoProvider> {
public:
    RegistryInfoProvider(std::filesystem::path cache_root, std::string registry_url,
                         std::shared_ptr<const ScriptNpmHttpClient> client)
        : folder_(std::move(cache_root) / ".registry"), registry_url_(std::move(registry_url)),
          client_(std::move(client)) {}

    using Answer = tarvex_platform::Result<std::shared_ptr<const NpmPackument>>;

    /// The document of `name`; fails with "npm package '<name>' does not exist." on a 404, or
    /// "failed fetching registry information for '<name>': <cause>".
    [[nodiscard]] boost::asio::awaitable<Answer> get(std::string name);
    /// As `get`, but a document that came from the cache is checked with the registry first
    /// (once per provider).
    [[nodiscard]] boost::asio::awaitable<Answer> revalidate(std::string name);
    /// Starts fetching `name` in the background when nothing holds or fetches it yet.
    void prefetch(const std::string& name, boost::asio::any_io_executor executor);

    /// How many requests went to the registry; for tests and diagnostics.
    [[nodiscard]] std::size_t downloads() const { return downloads_; }

private:
    struct Entry {
        std::shared_ptr<AsyncEvent> ready;
        std::optional<Answer> answer;
        bool fresh = false; ///< fetched or revalidated by this provider
    };

    struct Loaded {
        Answer answer;
        bool fresh = false;
        /// Whether a later request should try again (the registry could not be reached).
        bool transient = false;
    };

    boost::asio::awaitable<Answer> fetch(std::string name, bool revalidating);
    boost::asio::awaitable<Loaded> load(std::string name, bool revalidating);
    [[nodiscard]] std::filesystem::path document_path(std::string_view name) const;

    std::filesystem::path folder_;
    std::string registry_url_;
    std::shared_ptr<const ScriptNpmHttpClient> client_;
    std::map<std::string, std::shared_ptr<Entry>, std::less<>> entries_;
    std::size_t downloads_ = 0;
};

} // namespace tarvex_script::npm_resolver
