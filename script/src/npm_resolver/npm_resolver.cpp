/*
 * Keeps the runtime's set of resolved npm packages and makes sure their files are in the cache
 * folder. resolve_npm_dependencies handles one requirement at a time: it tries the locked
 * resolution, falls back to the registry, and has ensure_packages download what is needed. Only
 * then does it replace snapshot_, which the next resolution starts from and which package_holding
 * uses to map a file back to its package. create_npm_resolver prepares the folder, registry
 * address and HTTP client they share.
 */
#include "npm_resolver/npm_resolver.hpp"

#include "logging/log.hpp"
#include "runtime/permissions.hpp"
#include "text/utf8.hpp"
#include "url/url.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <fmt/format.h>
#include <sys/utsname.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

namespace tarvex_script::npm_resolver {
namespace {

namespace logging = tarvex_platform::logging;
using tarvex_platform::Error;
using tarvex_platform::Result;
constexpr logging::Target kLog{"tarvex_script::npm_resolver"};

// The error in resolve_npm_dependencies spells this name out again, so change both together.
constexpr std::string_view kRegistryVariable = "NPM_CONFIG_REGISTRY";

struct CpuName {
    std::string_view machine; // as uname reports it
    std::string_view npm;     // as Node's process.arch names it
};
constexpr std::array kCpuNames = {CpuName{"x86_64", "x64"},     CpuName{"aarch64", "arm64"},
                                  CpuName{"armv7l", "arm"},     CpuName{"i686", "ia32"},
                                  CpuName{"ppc64le", "ppc64"},  CpuName{"s390x", "s390x"},
                                  CpuName{"riscv64", "riscv64"}};

} // namespace

std::expected<std::string, std::string>
registry_url_from(std::optional<std::string_view> configured) {
    // A variable set to nothing counts as unset.
    if (!configured || configured->empty()) return std::string(kDefaultRegistryUrl);
    if (!tarvex_platform::text::is_valid_utf8(*configured)) {
        return std::unexpected(std::string("the value is not UTF-8"));
    }
    std::string url(*configured);
    auto parsed = tarvex_platform::url::parse_url(url);
    if (!parsed || (parsed->scheme != "https" && parsed->scheme != "http") ||
        parsed->host.empty()) {
        return std::unexpected(fmt::format("{} is not an absolute https URL", url));
    }
    if (parsed->scheme == "http" && !tarvex_platform::url::is_loopback_host(parsed->host)) {
        return std::unexpected(
            fmt::format("{} uses plain http, which is allowed only to this machine", url));
    }
    if (parsed->has_user_info) {
        return std::unexpected(fmt::format("{} holds credentials", url));
    }
    // Makes the result end in a slash, whichever way it was configured: a path of "/npm" becomes
    // "/npm/".
    if (!url.ends_with('/')) url += '/';
    return url;
}

NpmSystemInfo npm_system_info() {
    utsname names{};
    // If uname fails, "unknown" matches no entry of the table and is returned as the cpu, as is
    // the name of a machine not listed there.
    const std::string machine = uname(&names) == 0 ? names.machine : "unknown";
    for (const CpuName& cpu : kCpuNames) {
        if (cpu.machine == machine) return {.os = "linux", .cpu = std::string(cpu.npm)};
    }
    return {.os = "linux", .cpu = machine};
}

// The later initialisers read the members, since the parameters have been moved from by then;
// cache_root_, registry_url_ and client_ must therefore be declared in the class before the
// members built from them. An invalid registry does not stop construction: its error is kept for
// resolve_npm_dependencies to return.
ScriptNpmResolver::ScriptNpmResolver(std::filesystem::path cache_root,
                                     std::expected<std::string, std::string> registry_url,
                                     NpmSystemInfo system,
                                     std::shared_ptr<const ScriptNpmHttpClient> client)
    : cache_root_(std::move(cache_root)), registry_url_(std::move(registry_url)),
      system_(std::move(system)), client_(std::move(client)),
      registry_(
          std::make_shared<RegistryInfoProvider>(cache_root_, registry_url_.value_or(""), client_)),
      tarballs_(std::make_shared<TarballCache>(cache_root_, client_)),
      code_cache_(std::make_shared<tarvex_jsrt::modules::CodeCacheStore>(
          cache_root_ / kCodeCacheFolder, tarvex_jsrt::modules::engine_identity())) {
    code_cache_->sweep_once();
}

boost::asio::awaitable<Result<void>>
ScriptNpmResolver::resolve_npm_dependencies(NpmPackageReq requirement) {
    if (!registry_url_) {
        co_return std::unexpected(Error("invalid NPM_CONFIG_REGISTRY: " + registry_url_.error()));
    }
    // Queue behind the resolution before this one: each starts from the snapshot the previous
    // one stored, so none drops a package another just added.
    std::shared_ptr<AsyncEvent> previous = last_resolution_;
    auto mine = co_await AsyncEvent::make();
    last_resolution_ = mine;
    // Set up before the wait below, so that the next resolution in the queue is released however
    // this one ends, by success, error or exception.
    SetOnExit finished(mine);
    if (previous) co_await previous->wait();

    // Read on the first resolution only, and after the wait, so two resolutions do not load it
    // side by side.
    if (!lock_) lock_ = ResolutionLock::read(cache_root_);
    const std::string text = requirement.text();
    std::optional<NpmSnapshot> locked;
    // The lock is asked only about a requirement the snapshot does not hold yet.
    if (!snapshot_.roots.contains(text)) locked = lock_->take(snapshot_, requirement);
    if (locked) {
        auto ensured = co_await ensure_packages(*locked, requirement);
        if (ensured) {
            snapshot_ = std::move(*locked);
            co_return Result<void>{};
        }
        // A failure here is logged, not returned. snapshot_ is still untouched, so resolving
        // through the registry starts from the same state.
        logging::info(kLog,
                      "the locked resolution of npm:{} could not be used ({}); resolving "
                      "it again",
                      text, ensured.error().full_text());
    }
    auto resolved = co_await add_requirement(snapshot_, registry_, requirement);
    if (!resolved) co_return std::unexpected(std::move(resolved.error()));
    if (auto ensured = co_await ensure_packages(*resolved, requirement); !ensured)
        co_return ensured;
    snapshot_ = std::move(*resolved);
    // Records only when the lock lacks this requirement or maps it to another package, which
    // spares a write for an unchanged answer. It reads snapshot_, so it must come after the
    // assignment above.
    if (const auto known = lock_->locked().roots.find(text);
        known == lock_->locked().roots.end() || known->second != snapshot_.roots.at(text)) {
        lock_->record(snapshot_);
    }
    co_return Result<void>{};
}

boost::asio::awaitable<Result<void>>
ScriptNpmResolver::ensure_packages(const NpmSnapshot& resolved, const NpmPackageReq& requirement) {
    // Only what this requirement needs is ensured, and the grown snapshot is kept only once it
    // is: a package that cannot be cached must not fail every later import of the runtime.
    const std::vector<NpmPackage> needed =
        packages_for_system(resolved, system_, resolved.roots.at(requirement.text()));
    // The downloads overlap; the first failure in dependency order is the one reported.
    struct Pending {
        // Points into needed, so only the waiting coroutine may use it. A download can outlive
        // that coroutine after an early failure, and so works on its own copy of the package.
        const NpmPackage* package;
        std::shared_ptr<AsyncEvent> done;
        // Stays empty when the download ends by an exception, which the detached spawn discards;
        // the loop below then reports that it was stopped.
        std::optional<Result<void>> outcome;
    };
    const auto executor = co_await boost::asio::this_coro::executor;
    std::vector<std::shared_ptr<Pending>> pending;
    for (const NpmPackage& package : needed) {
        // A package without dist gives nothing to download.
        if (!package.dist) continue;
        std::shared_ptr<AsyncEvent> done = co_await AsyncEvent::make();
        auto waiting = std::make_shared<Pending>(&package, std::move(done), std::nullopt);
        // The task holds shared ownership of the tarball cache and of its Pending entry, so both
        // last until it ends, even if the resolver goes first.
        boost::asio::co_spawn(
            executor,
            [tarballs = tarballs_, package, waiting]() -> boost::asio::awaitable<void> {
                const SetOnExit finished(waiting->done);
                waiting->outcome = co_await tarballs->ensure(package);
            },
            boost::asio::detached);
        pending.push_back(std::move(waiting));
    }
    // Waits in list order, not in order of completion, so the same failures give the same message.
    // Returning early does not cancel the downloads still running.
    for (const auto& waiting : pending) {
        co_await waiting->done->wait();
        const Result<void> ensured =
            waiting->outcome.value_or(std::unexpected(Error("the download was stopped")));
        if (!ensured) {
            co_return std::unexpected(
                Error(fmt::format("failed caching npm package {}: {}", waiting->package->key(),
                                  ensured.error().full_text())));
        }
    }
    co_return Result<void>{};
}

const NpmPackage* ScriptNpmResolver::package_holding(const std::filesystem::path& file) const {
    // Purely a comparison of text, so the file must be spelled with the same canonical root that
    // create_npm_resolver stores.
    const std::filesystem::path relative = file.lexically_relative(cache_root_);
    auto part = relative.begin();
    // A leading ".." means the file lies outside the cache, and "." is the cache root itself.
    if (relative.empty() || part == relative.end() || *part == ".." || *part == ".") return nullptr;
    std::string name = part->string();
    if (name.starts_with('@')) {
        if (++part == relative.end()) return nullptr;
        name += "/" + part->string();
    }
    if (++part == relative.end()) return nullptr;
    return snapshot_.find(name + "@" + part->string());
}

Result<std::shared_ptr<ScriptNpmResolver>> create_npm_resolver(std::filesystem::path data_dir) {
    std::filesystem::path cache_root = std::move(data_dir) / "npm";
    std::error_code error;
    std::filesystem::create_directories(cache_root, error);
    if (error) {
        return std::unexpected(tarvex_platform::os_error(error).context(
            fmt::format("failed to create npm cache dir {}", cache_root.string())));
    }
    // Done after the folder is created, because a path that does not exist may have no canonical
    // form. If this fails, the path is kept as given.
    if (auto canonical = tarvex_jsrt::runtime::canonical_path(cache_root)) cache_root = *canonical;
    std::optional<std::string_view> configured;
    // A string_view does not promise a terminating null, hence the temporary string, which lives
    // until getenv has returned.
    if (const char* value = std::getenv(std::string(kRegistryVariable).c_str())) {
        configured = value;
    }
    auto registry_url = registry_url_from(configured);
    if (!registry_url) {
        // Only a warning, so a bad setting does not stop a runtime that imports nothing from npm;
        // the kept error surfaces at the first npm import.
        logging::warn(kLog, "invalid {}: {}; npm imports will fail", kRegistryVariable,
                      registry_url.error());
    }
    auto client = ScriptNpmHttpClient::create();
    if (!client) return std::unexpected(std::move(client.error()).context("failed to set up npm"));
    return std::make_shared<ScriptNpmResolver>(
        std::move(cache_root), std::move(registry_url), npm_system_info(),
        std::make_shared<const ScriptNpmHttpClient>(std::move(*client)));
}

} // namespace tarvex_script::npm_resolver
