#pragma once

#include "testing/http_server.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvex_testing::services {

/// One module of a published version; a non-empty `announced_hash` replaces the body's real
/// digest in resolve answers.
struct RegistryModule {
    std::string subpath;
    std::string body;
    std::string announced_hash = {};
};

/// A registry dependency of a version, as resolve answers list it.
struct RegistryDependency {
    std::string owner;
    std::string name;
    std::string range;
    std::string resolved_version;
};

struct RegistryVersion {
    std::string version;
    std::vector<RegistryModule> modules = {{"index.js", "export default 1;\n"}};
    std::vector<RegistryDependency> dependencies = {};
    /// The manifest's members after "version" and "requires", as JSON text starting with ",".
    std::string manifest_extra = {};
    /// The manifest's "requires": "tarvex://owner/name" texts, each with an optional "@range".
    std::vector<std::string> required_packages = {};
    /// Left out of ranges, and of "latest" while an unyanked version is left; a yanked one
    /// still resolves by its exact version, a deleted one not at all. Both stay listed.
    bool yanked = false;
    bool deleted = false;
};

/// A package's listing: everything but its versions.
struct RegistryPackage {
    std::string owner;
    std::string name;
    std::string description = {};
    /// Otherwise only its owner and the nicknames it is shared with see it.
    bool is_public = true;
    std::vector<std::string> aligned_hosts = {};
    std::optional<std::string> readme = {};
    std::uint64_t install_count = 0;
};

/// A comment or rating as the registry keeps it, for tests to read back.
struct RegistryComment {
    std::string author;
    std::string body;
};

/// The cloud package registry over packages held in memory, served by `server` under
/// "/packages" and "/modules": resolve, search, detail, the signed-in user's own packages and
/// those shared with them, version lists (yank, unyank, delete), comments, ratings and module
/// bodies. Who is signed in is asked of the account stand-in serving "/" on the same server
/// ("/me" with the request's bearer): calls that need a sign-in answer 401 without a live
/// session, the others treat an unknown bearer as nobody. Owners are nicknames; a private
/// package is "not found" to anyone but its owner and those it is shared with. Safe from any
/// thread.
class PackageRegistry {
public:
    explicit PackageRegistry(HttpServer& server);
    /// Later requests get 503. The server may outlive this.
    ~PackageRegistry();
    PackageRegistry(const PackageRegistry&) = delete;
    PackageRegistry& operator=(const PackageRegistry&) = delete;

    /// Adds owner/name, or replaces its listing; gives its id.
    std::string add(RegistryPackage package);
    /// Adds a version to owner/name (a public package made when missing); gives its id.
    std::string publish(const std::string& owner, const std::string& name, RegistryVersion version);
    /// The id of owner/name, which must exist.
    [[nodiscard]] std::string id_of(const std::string& owner, const std::string& name) const;
    /// Lets `nickname` see owner/name and lists it among their shared packages.
    void share(const std::string& owner, const std::string& name, std::string nickname);
    /// Replaces what a module's URL serves, keeping the announced hash.
    void tamper(const std::string& owner, const std::string& name, const std::string& version,
                const std::string& subpath, std::string body);
    /// Makes the version lists answer 500.
    void fail_version_lists(bool fail = true);
    /// Every later registry answer waits this long first, as a far registry's would; the
    /// account paths are not slowed.
    void set_latency(std::chrono::milliseconds latency);
    /// Every later registry request is read and never answered, as a registry that hangs
    /// would do, until this is called with false; the account paths still answer.
    void stop_answering(bool silent = true);

    // Publishing (package_registry_publishing.cpp): POST "/packages" makes or finds the
    // signed-in user's package; a version is begun, its missing bodies are PUT to one-time
    // upload URLs ("/uploads/<token>", each with its own header) and it is finalized. Only a
    // finalized version is listed, resolved or served. Grants let friends see a private package.

    /// Begins whose distinct module bodies add up to more bytes answer 413.
    void set_size_limit(std::uint64_t bytes);
    /// The `nth` upload from now (1: the next) answers 503 and stores nothing.
    void fail_upload(std::size_t nth);
    /// Gives owner/name an all-friends grant, as the service's own site can.
    void grant_all_friends(const std::string& owner, const std::string& name);
    /// The bodies uploaded so far, by content hash.
    [[nodiscard]] std::map<std::string, std::string> uploaded_bodies() const;

    [[nodiscard]] std::vector<RegistryComment> comments(const std::string& owner,
                                                        const std::string& name) const;
    /// The stars each nickname gave owner/name.
    [[nodiscard]] std::map<std::string, int> ratings(const std::string& owner,
                                                     const std::string& name) const;
    /// The module paths served for owner/name at `version`: "/modules/owner/name/version/...".
    [[nodiscard]] static std::string module_path(const std::string& owner, const std::string& name,
                                                 const std::string& version,
                                                 const std::string& subpath);

    struct Viewer {
        std::string id;
        std::string nickname;
    };

private:
    struct Comment {
        std::string id;
        std::string user_id;
        std::string author;
        std::string body;
        std::string created_at;
    };
    struct Grant {
        std::string id;
        /// Empty for an all-friends grant.
        std::string grantee_id;
        std::string grantee_nickname;
        std::string created_at;
    };
    struct PendingVersion {
        std::string version;
        std::string body;
    };
    struct UploadSlot {
        std::string package_id;
        std::string content_hash;
        std::string header_value;
    };
    struct Package {
        std::string id;
        std::string owner_id;
        RegistryPackage listing;
        std::vector<RegistryVersion> versions;
        std::vector<std::string> shared_with;
        std::vector<Comment> comments;
        std::map<std::string, int> ratings;
        std::string created_at;
        std::vector<Grant> grants;
    };

    HttpReply answer(const RecordedRequest& request);
    HttpReply answer_locked(const RecordedRequest& request, const std::optional<Viewer>& viewer,
                            bool bearer_sent);
    HttpReply resolve(const RecordedRequest& request, const std::optional<Viewer>& viewer);
    HttpReply search(const RecordedRequest& request, const std::optional<Viewer>& viewer);
    HttpReply module_body(const RecordedRequest& request);
    std::optional<Viewer> viewer_of(const RecordedRequest& request) const;
    Package& package_of(const std::string& owner, const std::string& name);
    Package* find(const std::string& owner, const std::string& name);
    const Package* find(const std::string& owner, const std::string& name) const;
    Package* find_visible(std::string_view id, const std::optional<Viewer>& viewer);
    static bool visible(const Package& package, const std::optional<Viewer>& viewer);
    std::string detail_json(const Package& package, const std::optional<Viewer>& viewer) const;
    static std::string comment_json(const Comment& comment);
    std::string versions_json(const Package& package) const;
    std::string resolved_json(const Package& package, const RegistryVersion& version) const;
    std::string next_time();
    // The publishing and grant routes; none for a request they do not take.
    std::optional<HttpReply> answer_publishing(const RecordedRequest& request,
                                               const std::optional<Viewer>& viewer,
                                               bool bearer_sent);
    HttpReply create_package(const RecordedRequest& request, const Viewer& viewer);
    HttpReply begin_version(const RecordedRequest& request, Package& package);
    HttpReply finalize_version(const RecordedRequest& request, Package& package);
    HttpReply upload(const RecordedRequest& request);
    HttpReply grant(const RecordedRequest& request, Package& package);
    static std::string grants_json(const Package& package);

    HttpServer& server_;
    mutable std::mutex mutex_;
    std::vector<Package> packages_;
    // Module path to the body served there.
    std::map<std::string, std::string> module_bodies_;
    std::map<std::string, std::string> owner_ids_;
    std::uint64_t counter_ = 0;
    bool fail_lists_ = false;
    std::chrono::milliseconds latency_{0};
    bool silent_ = false;
    std::map<std::string, PendingVersion> pending_versions_;
    // Upload path to its slot; a slot goes once its body arrives.
    std::map<std::string, UploadSlot> upload_slots_;
    std::map<std::string, std::string> uploaded_;
    std::uint64_t size_limit_ = 64ULL << 20U;
    std::size_t failing_upload_ = 0;
    struct Gate {
        std::mutex mutex;
        PackageRegistry* registry = nullptr;
    };
    std::shared_ptr<Gate> gate_;
};

} // namespace tarvex_testing::services
