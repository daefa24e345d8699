#pragma once

#include "testing/http_server.hpp"

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_testing {

/// One entry of a tarball built for a test.
struct TarEntry {
    enum class Kind { File, Folder, Symlink, HardLink, Fifo };
    std::string path;
    std::string data = {};
    Kind kind = Kind::File;
    /// For links.
    std::string target = {};
};

/// A gzip-compressed tar of `entries`, in order, written with libarchive.
[[nodiscard]] std::string make_tarball(const std::vector<TarEntry>& entries);

/// Files for "package/<path>" entries, the way npm packs them.
[[nodiscard]] std::vector<TarEntry> package_files(const std::map<std::string, std::string>& files);

struct NpmPublishOptions {
    /// Raw JSON members added to the version document, such as `"dependencies":{"a":"^1.0.0"}`.
    std::string members = {};
    /// Publish digests of other bytes than the tarball served.
    bool tampered = false;
    bool integrity = true;
    bool shasum = true;
    /// Leave the tarball out, so its download answers 404.
    bool tarball_missing = false;
};

/// An npm registry on loopback: packuments at "/<name>" ("/@scope%2fname" for scoped names),
/// tarballs at "/<name>/-/<base>-<version>.tgz"; "latest" is the last version published.
class NpmRegistryFixture {
public:
    NpmRegistryFixture() = default;

    /// "http://127.0.0.1:<port>/".
    [[nodiscard]] std::string url() const { return server_.url("/"); }

    void publish(const std::string& name, const std::string& version,
                 const std::vector<TarEntry>& entries, const NpmPublishOptions& options = {});
    void set_dist_tag(const std::string& name, const std::string& tag, const std::string& version);

    /// Requests whose path begins with `prefix`.
    [[nodiscard]] std::size_t requests_to(std::string_view prefix) const;
    [[nodiscard]] std::vector<RecordedRequest> requests() const { return server_.requests(); }
    [[nodiscard]] HttpServer& server() { return server_; }

private:
    struct Published {
        std::string version;
        std::string document;
    };
    void route_packument(const std::string& name);

    HttpServer server_;
    std::mutex mutex_;
    std::map<std::string, std::vector<Published>> packages_;
    std::map<std::string, std::map<std::string, std::string>> tags_;
};

} // namespace tarvex_testing
