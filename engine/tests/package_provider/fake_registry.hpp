/*
 * Answers package lookups from memory over a local HTTP server and builds a provider pointed at
 * such a server. Publishing first registers routes for the version list and the module bodies,
 * then stores the version in a map guarded by a mutex. A resolve request has its query split and
 * decoded, is matched against the stored versions and comes back as JSON whose content URLs lead
 * to those module routes. A version has to be published before a resolve can find it.
 */
#pragma once

#include "crypto/sha256.hpp"
#include "package_provider/package_provider_state.hpp"
#include "semver/requirement.hpp"
#include "semver/version.hpp"
#include "testing/http_server.hpp"
#include "testing/temp_dir.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tarvex_engine::package_provider::testing {

/// One module of a published version; `announced_hash` replaces the body's real digest.
struct FakeModule {
    std::string subpath;
    std::string body;
    // Left empty, the answer carries "sha256-" and the hex digest of `body`; a value set here is
    // sent exactly as written, prefix included.
    std::string announced_hash = {};
};

struct FakeDependency {
    std::string owner;
    std::string name;
    std::string range;
    std::string resolved_version;
};

struct FakeVersion {
    std::string version;
    std::vector<FakeModule> modules = {{"index.js", "export default 1;\n"}};
    std::vector<FakeDependency> dependencies = {};
    /// The manifest's members after "version".
    std::string manifest_extra = {};
    /// Listed as yanked or deleted; still resolvable by its exact version.
    bool yanked = false;
    bool deleted = false;
};

/// The cloud package registry on a real HTTP server on 127.0.0.1: it answers resolves with
/// the highest published version meeting the requested one ("latest", a version or a
/// requirement) and serves the module bodies.
class FakeRegistry {
public:
    FakeRegistry() {
        server_.route("GET", "/packages/resolve",
                      [this](const tarvex_testing::RecordedRequest& r) { return resolve(r); });
    }

    void publish(const std::string& owner, const std::string& name, FakeVersion version) {
        // package_id locks mutex_ itself, so it has to run before the guard below: a std::mutex
        // must not be locked twice by one thread.
        const std::string id = package_id(owner, name);
        // The handler copies owner and name, which are references here, and reads packages_ when
        // asked, so versions published later are listed too.
        server_.route("GET", "/packages/" + id + "/versions",
                      [this, owner, name](const tarvex_testing::RecordedRequest&) {
                          return versions(owner, name);
                      });
        for (const FakeModule& module : version.modules) {
            server_.route("GET", module_path(owner, name, version.version, module.subpath),
                          tarvex_testing::HttpReply{.status = 200, .body = module.body});
        }
        // Stored last, so a resolve cannot announce a module URL whose route is not yet
        // registered.
        std::lock_guard guard(mutex_);
        packages_[{owner, name}].push_back(std::move(version));
    }

    /// Replaces what a module's URL serves, keeping the announced hash.
    void tamper(const std::string& owner, const std::string& name, const std::string& version,
                const std::string& subpath, std::string body) {
        // The stored FakeModule stays as published and answer() takes its digest from there, so a
        // different body served here no longer agrees with the announced hash.
        server_.route("GET", module_path(owner, name, version, subpath),
                      tarvex_testing::HttpReply{.status = 200, .body = std::move(body)});
    }

    /// Makes the version lists answer 500.
    void fail_version_lists() { fail_lists_ = true; }

    /// Every later answer waits this long, as a far registry's would.
    void set_latency(std::chrono::milliseconds latency) { server_.set_latency(latency); }

    [[nodiscard]] int count(std::string_view path_start) const {
        const auto requests = server_.requests();
        return static_cast<int>(std::ranges::count_if(
            requests, [&](const auto& r) { return r.path.starts_with(path_start); }));
    }
    [[nodiscard]] int resolves() const { return count("/packages/resolve"); }
    [[nodiscard]] int downloads() const { return count("/modules/"); }
    [[nodiscard]] std::vector<tarvex_testing::RecordedRequest> requests() const {
        return server_.requests();
    }
    [[nodiscard]] std::string base_url() const { return server_.url(""); }

private:
    // Shared by publish, tamper and answer so that the announced URL and the route agree: ann, a,
    // 1.0.0 and index.js give "/modules/ann/a/1.0.0/index.js".
    static std::string module_path(const std::string& owner, const std::string& name,
                                   const std::string& version, const std::string& subpath) {
        return "/modules/" + owner + "/" + name + "/" + version + "/" + subpath;
    }

    std::string package_id(const std::string& owner, const std::string& name) {
        std::lock_guard guard(mutex_);
        // Keeps the id a package already has. A new one ends in the map's size plus one as twelve
        // hex digits, 000000000001 for the first package and 00000000000a for the tenth.
        auto [slot, added] = ids_.try_emplace(
            {owner, name}, fmt::format("67e55044-10b1-426f-9247-{:012x}", ids_.size() + 1));
        return slot->second;
    }

    tarvex_testing::HttpReply versions(const std::string& owner, const std::string& name) {
        if (fail_lists_) return tarvex_testing::json_reply(500, R"({"error":"list failed"})");
        std::lock_guard guard(mutex_);
        std::string items;
        for (const FakeVersion& v : packages_[{owner, name}]) {
            items += fmt::format(
                R"({}{{"version":"{}","yanked":{},"deleted":{},"published_at":"2026-01-01T00:00:00Z"}})",
                items.empty() ? "" : ",", v.version, v.yanked, v.deleted);
        }
        return tarvex_testing::json_reply(200, R"({"data":[)" + items + "]}");
    }

    static std::string decoded(std::string_view text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '+') {
                out += ' ';
            } else if (text[i] == '%' && i + 2 < text.size()) {
                // Two hex digits become one byte: in "a%2Fb" the text "2F" is 47, the code of '/'.
                // A '%' with fewer than two characters after it fails the check above and is
                // copied as it is.
                out +=
                    static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
                i += 2;
            } else {
                out += text[i];
            }
        }
        return out;
    }

    static std::map<std::string, std::string> query(std::string_view target) {
        std::map<std::string, std::string> pairs;
        const auto mark = target.find('?');
        if (mark == std::string_view::npos) return pairs;
        std::string_view rest = target.substr(mark + 1);
        while (!rest.empty()) {
            const auto amp = rest.find('&');
            const std::string_view pair = rest.substr(0, amp);
            const auto eq = pair.find('=');
            // Split first and decoded after, so an encoded '&' or '=' inside a value does not cut
            // it. A repeated name keeps its last value.
            pairs[decoded(pair.substr(0, eq))] =
                eq == std::string_view::npos ? "" : decoded(pair.substr(eq + 1));
            // Needed to end the loop: npos plus one wraps to zero, and remove_prefix would then
            // take nothing away.
            if (amp == std::string_view::npos) break;
            rest.remove_prefix(amp + 1);
        }
        return pairs;
    }

    tarvex_testing::HttpReply resolve(const tarvex_testing::RecordedRequest& request) {
        namespace semver = tarvex_platform::semver;
        auto pairs = query(request.target);
        std::lock_guard guard(mutex_);
        auto found = packages_.find({pairs["owner"], pairs["name"]});
        if (found == packages_.end()) {
            return tarvex_testing::json_reply(404, R"({"error":"package not found"})");
        }
        const std::string& wanted = pairs["version"];
        // Points into a vector held by packages_, so mutex_ stays locked until the answer is
        // written; a publish in between could move the elements.
        const FakeVersion* best = nullptr;
        std::optional<semver::Requirement> requirement;
        // A text that is itself a version is not read as a requirement, so it fits just a
        // candidate spelled the same. A text that is neither leaves `requirement` empty, with the
        // same effect.
        if (wanted != "latest" && !semver::parse(wanted)) {
            auto parsed = semver::parse_requirement(wanted);
            if (parsed) requirement = std::move(*parsed);
        }
        for (const FakeVersion& candidate : found->second) {
            auto version = semver::parse(candidate.version);
            const bool fits = wanted == "latest" || candidate.version == wanted ||
                              (requirement && version && semver::matches(*requirement, *version));
            if (!fits) continue;
            // A published text that is no semantic version cannot be ranked, so it is taken when
            // spelled exactly as wanted and otherwise skipped.
            if (!version) {
                if (candidate.version == wanted) best = &candidate;
                continue;
            }
            // Ranks by version and not by publish order: with 1.0.0, 1.10.0 and 1.2.0 published,
            // "latest" moves from 1.0.0 to 1.10.0 and stays there. Of equal versions the first
            // published is kept.
            if (best == nullptr || !semver::parse(best->version) ||
                *version > *semver::parse(best->version))
                best = &candidate;
        }
        if (best == nullptr)
            return tarvex_testing::json_reply(404, R"({"error":"no such version"})");
        return tarvex_testing::json_reply(200, answer(pairs["owner"], pairs["name"], *best));
    }

    // Reads ids_ without locking, so the caller must hold mutex_, as resolve does.
    std::string answer(const std::string& owner, const std::string& name,
                       const FakeVersion& version) const {
        std::string modules;
        for (const FakeModule& module : version.modules) {
            const std::string hash =
                module.announced_hash.empty()
                    ? "sha256-" + tarvex_platform::crypto::sha256_hex(module.body)
                    : module.announced_hash;
            modules +=
                fmt::format(R"({}{{"subpath":"{}","content_hash":"{}","content_url":"{}"}})",
                            modules.empty() ? "" : ",", module.subpath, hash,
                            server_.url(module_path(owner, name, version.version, module.subpath)));
        }
        std::string dependencies;
        for (const FakeDependency& d : version.dependencies) {
            dependencies += fmt::format(
                R"({}{{"owner_nickname":"{}","name":"{}","range":"{}","resolved_version":"{}"}})",
                dependencies.empty() ? "" : ",", d.owner, d.name, d.range, d.resolved_version);
        }
        // manifest_extra is pasted straight after the manifest's version string, so a non-empty
        // one has to start with a comma. ids_.at throws for an unknown package, but publish gives
        // out the id before it stores the version.
        return fmt::format(
            R"({{"data":{{"package_id":"{}","owner_nickname":"{}","name":"{}","version":"{}","manifest":{{"version":"{}"{}}},"modules":[{}],"dependencies":[{}]}}}})",
            ids_.at({owner, name}), owner, name, version.version, version.version,
            version.manifest_extra, modules, dependencies);
    }

    tarvex_testing::HttpServer server_;
    // Guards packages_ and ids_, which request handlers read while a test may be publishing.
    std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::vector<FakeVersion>> packages_;
    std::map<std::pair<std::string, std::string>, std::string> ids_;
    std::atomic<bool> fail_lists_ = false;
};

inline constexpr std::string_view kServer = "ExampleMud";

/// A provider over `registry` with a home of its own (lock, cache) in `home`.
inline std::shared_ptr<PackageProviderState> make_provider(const std::string& base_url,
                                                           const std::filesystem::path& home,
                                                           SharedLockEntries lock = nullptr) {
    auto client = tarvex_cloud::packages::client::package_api_client_new(
        base_url, tarvex_cloud::cloud_api::CredentialSlot{});
    // A lock passed in is shared as it is and the lock file in `home` is not read. Without one,
    // the entries are loaded from there, and stay empty when loading gives nothing.
    if (!lock) {
        lock = std::make_shared<BorrowCell<std::vector<LockedPackage>>>();
        if (auto loaded = tarvex_records::script_packages::package_lock_load(home, kServer)) {
            *lock->write() = loaded->packages;
        }
    }
    return std::make_shared<PackageProviderState>(
        ProviderSetup{.api_client = std::move(client),
                      .home = home,
                      .cache_root = home / "cache" / "packages",
                      .server_name = std::make_shared<const std::string>(kServer),
                      .package_lock = std::move(lock),
                      .has_secret = [](std::string_view, std::string_view) { return false; },
                      .program_version = *tarvex_platform::semver::parse("1.0.0")});
}

} // namespace tarvex_engine::package_provider::testing
