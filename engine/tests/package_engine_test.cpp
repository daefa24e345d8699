#include "engine.hpp"
#include "engine_harness.hpp"
#include "package_state/fake_registry.hpp"
#include "packages/client/package_api_client.hpp"
#include "script_packages/package_lock.hpp"
#include "testing/http_server.hpp"
#include "testing/npm_registry.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

// The engine over the session's real package provider states, against a registry on
// loopback: versions chosen within the consent, the lock and the cache, the notices, and
// packages written to reach past their consent.

namespace tarvex_engine {

using tarvex_records::terminal_text::SharedText;
namespace {

using package_state::testing::FakeRegistry;
using package_state::testing::FakeVersion;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::EngineHarness;
using testing_support::write_file;

constexpr std::string_view kServer = "ice";
// Nothing listens here: the registry is out of reach.
constexpr std::string_view kOffline = "http://127.0.0.1:1";

const std::string kNeedsMore =
    "[package] boxed not loaded \u2014 the available versions need more permissions than you've "
    "granted. Open Automations to review and grant the update.";

// Package code that reports, as an uncaught error, that it ran and whose storage it sees.
std::string reporting_code(std::string_view label) {
    return fmt::format("setTimeout(() => {{ throw new Error('{} ran, storage ' + "
                       "localStorage.getItem('who')); }}, 0);\n",
                       label);
}

FakeVersion version_needing(std::string version, std::string_view host, std::string code) {
    return {.version = std::move(version),
            .modules = {{"index.js", std::move(code)}},
            .manifest_extra = fmt::format(R"(,"permissions":{{"net":["{}"]}})", host)};
}

tarvex_records::script_packages::PackagePermissions net(std::string host) {
    return {.net = {std::move(host)}};
}

// Runs `attempts` (an array of functions, each returning a value or a promise) one after another
// and reports every outcome, as an uncaught error the engine shows, once all have settled.
std::string reporting(std::string_view attempts, std::string_view imports = "") {
    return fmt::format(R"({}
const attempts = {};
(async () => {{
    const outcomes = [];
    for (const attempt of attempts) {{
        try {{ await attempt(); outcomes.push('ok'); }}
        catch (e) {{ outcomes.push('refused ' + e.message); }}
    }}
    setTimeout(() => {{ throw new Error('report\n' + outcomes.join('\n')); }}, 0);
}})();
)",
                       imports, attempts);
}

// The outcomes a `reporting` package listed, one per attempt; empty when its report is not
// among `errors`.
std::vector<std::string> report_in(const std::vector<std::string>& errors) {
    std::vector<std::string> outcomes;
    for (const std::string& error : errors) {
        const std::size_t at = error.find("report\n");
        if (at == std::string::npos) continue;
        const std::string text = error.substr(at);
        for (std::size_t start = text.find('\n') + 1; start != 0 && start <= text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            const std::string line = text.substr(start, end - start);
            // The stack follows the outcomes.
            if (line != "ok" && !line.starts_with("refused ")) break;
            outcomes.push_back(line);
            start = end + 1;
        }
        break;
    }
    return outcomes;
}

tarvex_records::script_packages::PackagePermissions interop_user() {
    tarvex_records::script_packages::PackagePermissions consent;
    consent.tarvex.interop_read = true;
    consent.tarvex.interop_write = true;
    return consent;
}

class PackageEngineTest : public EngineHarness {
protected:
    PackageEngineTest() {
        write_file(server_folder() / "modules" / "main.js", "localStorage.setItem('who', 'main');");
    }

    void save_lock(const std::vector<tarvex_records::script_packages::LockedPackage>& entries) {
        ASSERT_TRUE(
            tarvex_records::script_packages::package_lock_save(home_.path(), kServer, entries));
    }

    [[nodiscard]] std::vector<tarvex_records::script_packages::LockedPackage> lock() const {
        auto loaded = tarvex_records::script_packages::package_lock_load(home_.path(), kServer);
        return loaded ? loaded->packages
                      : std::vector<tarvex_records::script_packages::LockedPackage>{};
    }

    // Builds the session's engine against the registry at `base_url`, the echoes of earlier
    // builds cleared.
    void build_against(std::string_view base_url) {
        std::ignore = state_->output.take_pending();
        errors_.clear();
        engine_.reset();
        EngineConfig with_registry = config();
        left_out_ = {"not told"};
        with_registry.on_packages_built =
            [this](tarvex_core::session::registry::PackageBuildReport report) {
                left_out_.clear();
                for (const auto& package : report.left_out)
                    left_out_.push_back(package.specifier);
                report_ = std::move(report);
            };
        with_registry.package_client =
            std::make_shared<const tarvex_cloud::packages::client::PackageApiClient>(
                tarvex_cloud::packages::client::package_api_client_new(
                    base_url, tarvex_cloud::cloud_api::CredentialSlot{}));
        build(std::move(with_registry));
    }

    [[nodiscard]] bool reported(std::string_view text) const {
        return std::ranges::any_of(errors_, [&](const std::string& error) {
            return error.find(text) != std::string::npos;
        });
    }

    [[nodiscard]] std::string shown() const {
        return fmt::format("echoed:\n{}\nerrors:\n{}", fmt::join(echoed(), "\n"),
                           fmt::join(errors_, "\n"));
    }

    // Polls until a `reporting` package's outcomes show, and gives them.
    [[nodiscard]] std::vector<std::string> report_after_poll() {
        (void)poll_until([&] { return !report_in(errors_).empty(); });
        return report_in(errors_);
    }

    FakeRegistry registry_;
    /// What the last build said it left out.
    std::vector<std::string> left_out_;
    tarvex_core::session::registry::PackageBuildReport report_;
};

// A cloud package is chosen at its newest version within the consent, fetched, locked and run
// in its own isolate; the trusted ones run in the main isolate; both providers' notices show.
TEST_F(PackageEngineTest, PackagesLoadThroughTheProviderAndTheirNoticesShow) {
    registry_.publish("bob", "boxed",
                      version_needing("1.0.0", "a.example", reporting_code("boxed")));
    registry_.publish("bob", "boxed", version_needing("2.0.0", "b.example", reporting_code("new")));
    registry_.publish("ann", "tools",
                      {.version = "1.0.0",
                       .modules = {{"index.js", reporting_code("tools")}},
                       .dependencies = {{"ann", "lib", "^1.0", "1.4.0"}}});
    for (const char* version : {"1.1.0", "1.4.0"})
        registry_.publish("ann", "lib", {.version = version});
    save_lock({{.specifier = "tarvex://bob/boxed",
                .last_resolved_version = "0.9.0",
                .consented_permissions = net("a.example")},
               {.specifier = "tarvex://ann/tools", .trusted = true},
               {.specifier = "tarvex://ann/lib",
                .mode = tarvex_records::script_packages::PinnedVersion{"1.1.0"},
                .trusted = true}});

    build_against(registry_.base_url());
    ASSERT_TRUE(poll_until([&] { return reported("boxed ran") && reported("tools ran"); }))
        << shown();
    EXPECT_TRUE(reported("boxed ran, storage null")) << shown();
    EXPECT_TRUE(reported("tools ran, storage main")) << shown();
    const std::vector<std::string> lines = echoed();
    EXPECT_THAT(lines, Contains("Loaded 3 packages: tools@1.0.0, lib@1.1.0, boxed@1.0.0."));
    EXPECT_THAT(lines, Contains("[package] boxed updated 0.9.0 \u2192 1.0.0"));
    EXPECT_THAT(lines, Contains("[package] warning: lib loaded at 2 coexisting versions (1.1.0, "
                                "1.4.0) \u2014 side effects may collide; consider forking or "
                                "pinning"));
    const auto entries = lock();
    ASSERT_EQ(entries.size(), 3U);
    EXPECT_EQ(entries[0].last_resolved_version, "1.0.0");
    EXPECT_EQ(entries[0].consented_permissions, net("a.example"));
    EXPECT_EQ(entries[1].last_resolved_version, "1.0.0");
    EXPECT_THAT(left_out_, ::testing::IsEmpty()) << "trusted and sandboxed alike loaded";
    EXPECT_EQ(report_.running,
              (std::map<std::string, std::string>{{"tarvex://ann/lib", "1.1.0"},
                                                  {"tarvex://ann/tools", "1.0.0"},
                                                  {"tarvex://bob/boxed", "1.0.0"}}));

    // A rebuild reports nothing that happened before it.
    build_against(registry_.base_url());
    EXPECT_THAT(echoed(), Not(Contains(HasSubstr("updated"))));
}

// No version within the consent: left out with the line that sends the user to the consent,
// whether the registry's versions say so or, offline, the cached copy it would run from.
TEST_F(PackageEngineTest, APackageAskingForMoreThanTheConsentStaysOut) {
    registry_.publish("bob", "boxed",
                      version_needing("1.0.0", "a.example", reporting_code("boxed")));
    save_lock({{.specifier = "tarvex://bob/boxed", .consented_permissions = net("a.example")}});
    build_against(registry_.base_url());
    ASSERT_THAT(echoed(), Contains("Loaded 1 package: boxed@1.0.0.")) << shown();

    // The user takes the network grant back.
    auto entries = lock();
    ASSERT_EQ(entries.size(), 1U);
    entries[0].consented_permissions = tarvex_records::script_packages::PackagePermissions{};
    save_lock(entries);
    for (const std::string_view base_url : {registry_.base_url(), std::string(kOffline)}) {
        SCOPED_TRACE(base_url);
        build_against(base_url);
        EXPECT_THAT(echoed(), Contains(kNeedsMore)) << shown();
        EXPECT_THAT(echoed(), Not(Contains(HasSubstr("Loaded 1 package"))));
        EXPECT_FALSE(
            poll_until([&] { return reported("boxed ran"); }, std::chrono::milliseconds(300)));
    }
}

// With the registry out of reach, the packages load the versions the lock last resolved from
// the package cache, in their isolates as before.
TEST_F(PackageEngineTest, AnOfflineStartLoadsThePackagesFromTheCache) {
    registry_.publish("bob", "boxed",
                      version_needing("1.0.0", "a.example", reporting_code("boxed")));
    registry_.publish("ann", "tools",
                      {.version = "1.0.0", .modules = {{"index.js", reporting_code("tools")}}});
    save_lock({{.specifier = "tarvex://bob/boxed", .consented_permissions = net("a.example")},
               {.specifier = "tarvex://ann/tools", .trusted = true}});
    build_against(registry_.base_url());
    ASSERT_THAT(echoed(), Contains("Loaded 2 packages: tools@1.0.0, boxed@1.0.0.")) << shown();
    const auto online_lock = lock();

    build_against(kOffline);
    EXPECT_THAT(echoed(), Contains("Loaded 2 packages: tools@1.0.0, boxed@1.0.0.")) << shown();
    ASSERT_TRUE(poll_until([&] { return reported("boxed ran") && reported("tools ran"); }))
        << shown();
    EXPECT_TRUE(reported("boxed ran, storage null"));
    EXPECT_EQ(lock(), online_lock);

    // A package that was never resolved has nothing to start from.
    save_lock({{.specifier = "tarvex://bob/never", .consented_permissions = {}}});
    build_against(kOffline);
    EXPECT_THAT(echoed(),
                Contains("[package] never not loaded \u2014 no version of it could be found (it "
                         "may have been deleted or unpublished, or the cloud is unreachable). Open "
                         "Automations to remove or reinstall it."))
        << shown();
}

// A grant entry no sandbox can check keeps the package out, whether the registry's manifest
// asks for it (read for the consent) or the consent itself holds it (read at load).
TEST_F(PackageEngineTest, AGrantEntryNoSandboxCanCheckKeepsThePackageOut) {
    registry_.publish("bob", "boxed",
                      version_needing("1.0.0", "10.0.0.0/8", reporting_code("boxed")));
    registry_.publish("bob", "plain",
                      version_needing("1.0.0", "a.example", reporting_code("plain")));
    save_lock({{.specifier = "tarvex://bob/boxed", .consented_permissions = net("10.0.0.0/8")},
               {.specifier = "tarvex://bob/plain",
                .consented_permissions = tarvex_records::script_packages::PackagePermissions{
                    .net = {"a.example", "*"}}}});
    build_against(registry_.base_url());
    EXPECT_THAT(echoed(), Contains("[package] boxed not loaded \u2014 invalid permission entry in "
                                   "net: 10.0.0.0/8."))
        << shown();
    EXPECT_THAT(echoed(), Contains("[package] plain not loaded \u2014 invalid permission entry in "
                                   "net: *."))
        << shown();
    EXPECT_FALSE(poll_until([&] { return reported("ran"); }, std::chrono::milliseconds(300)));

    // With a sound consent the same package loads and runs, without "send".
    save_lock({{.specifier = "tarvex://bob/plain", .consented_permissions = net("a.example")}});
    build_against(registry_.base_url());
    ASSERT_TRUE(poll_until([&] { return reported("plain ran"); })) << shown();
    const tarvex_records::automations::IsolateId plain{
        tarvex_records::automations::IsolateId::Package{SharedText("bob"), SharedText("plain"),
                                                        SharedText("1.0.0")}};
    EXPECT_EQ(engine_->send_refusal(plain),
              "tarvex: this package did not request the 'send' capability");
    EXPECT_EQ(engine_->send_refusal(tarvex_records::automations::IsolateId{}), std::nullopt);
}

// Code and state of a package the snoop never declared, by every import spelling and every
// consumer road; declared, the same attempts get through. Neither install adds to the lock.
TEST_F(PackageEngineTest, APackageReachesOnlyThePackagesItsManifestDeclares) {
    registry_.publish("ann", "vault",
                      {.version = "1.0.0",
                       .modules = {{"index.js", "export const secret = 'in the vault';\n"}},
                       .manifest_extra = R"(,"importable":true)"});
    const std::string attempts = R"([
    () => import('TARVEX://ann/vault'),
    () => import('Tarvex:/ann/vault'),
    () => import('TARVEX:////ann/vault'),
    () => import('TARVEX-PKG:///ann/vault/1.0.0/index.js'),
    () => __tarvex_interop_consumer('tarvex://Ann/Vault').state('hp').value,
    () => __tarvex_interop_consumer('ann/vault').procedure('open').post(),
    () => events.lookup('tarvex://ann/vault', 'alarm').on(() => {}),
])";
    const std::string manifest = R"(,"permissions":{"tarvex":{"interop":["read","write"]}})";
    constexpr std::string_view kEvents = "import { events } from 'tarvex:core';";
    registry_.publish("bob", "snoop",
                      {.version = "1.0.0",
                       .modules = {{"index.js", reporting(attempts, kEvents)}},
                       .manifest_extra = manifest});
    registry_.publish("bob", "snoop",
                      {.version = "2.0.0",
                       .modules = {{"index.js", reporting(attempts, kEvents)}},
                       .dependencies = {{"ann", "vault", "^1.0", "1.0.0"}},
                       .manifest_extra = R"(,"dependencies":["tarvex://ann/vault"])" + manifest});
    save_lock({{.specifier = "tarvex://bob/snoop",
                .mode = tarvex_records::script_packages::PinnedVersion{"1.0.0"},
                .consented_permissions = interop_user()}});
    build_against(registry_.base_url());
    const std::string imports = "package snoop imports undeclared tarvex:// dependency "
                                "tarvex://ann/vault";
    const std::string consumes = "package snoop consumes undeclared tarvex:// package "
                                 "tarvex://ann/vault";
    const std::vector<std::string> outcomes = report_after_poll();
    ASSERT_EQ(outcomes.size(), 7u) << shown();
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(outcomes[i].starts_with("refused ")) << outcomes[i];
        EXPECT_THAT(outcomes[i], ::testing::HasSubstr(i < 4 ? imports : consumes));
    }
    ASSERT_EQ(lock().size(), 1u);

    // Declared as a dependency, the same package reaches it.
    auto entries = lock();
    entries[0].mode = tarvex_records::script_packages::PinnedVersion{"2.0.0"};
    save_lock(entries);
    build_against(registry_.base_url());
    const std::vector<std::string> declared = report_after_poll();
    ASSERT_EQ(declared.size(), 7u) << shown();
    for (std::size_t i = 0; i < declared.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THAT(declared[i], ::testing::Not(HasSubstr("undeclared")));
        if (i < 4) {
            EXPECT_EQ(declared[i], "ok");
        }
    }
    const std::vector<tarvex_records::script_packages::LockedPackage> after = lock();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].specifier, "tarvex://bob/snoop");
}

// A grant naming a host name never reaches this machine, however the address is spelled or
// redirected to; granted by address, the same listener is reached.
TEST_F(PackageEngineTest, ANetworkGrantByHostNameReachesNoLoopbackListener) {
    tarvex_testing::HttpServer listener;
    tarvex_testing::HttpServer hop;
    listener.route("GET", "/ok", tarvex_testing::HttpReply{.body = "fine"});
    const std::uint16_t port = listener.port();
    hop.route("GET", "/away",
              tarvex_testing::redirect_reply(302, fmt::format("http://2130706433:{}/ok", port)));
    const std::string named = fmt::format("evil.localhost:{}", port);
    const std::string hop_grant = fmt::format("127.0.0.1:{}", hop.port());
    const auto fetches = [](const std::vector<std::string>& urls) {
        std::string list;
        for (const std::string& url : urls)
            list += fmt::format("() => fetch('{}').then((r) => r.text()),", url);
        return "[" + list + "]";
    };
    const std::vector<std::string> urls = {
        fmt::format("http://evil.localhost:{}/ok", port),
        fmt::format("http://2130706433:{}/ok", port),
        fmt::format("http://[::ffff:127.0.0.1]:{}/ok", port),
        fmt::format("http://[::1]:{}/ok", port),
        hop.url("/away"),
    };
    const auto publish = [&](const std::string& name, const std::vector<std::string>& grants,
                             const std::vector<std::string>& targets) {
        std::string listed;
        for (const std::string& grant : grants)
            listed += (listed.empty() ? "\"" : ",\"") + grant + "\"";
        registry_.publish("bob", name,
                          {.version = "1.0.0",
                           .modules = {{"index.js", reporting(fetches(targets))}},
                           .manifest_extra = R"(,"permissions":{"net":[)" + listed + "]}"});
        return tarvex_records::script_packages::LockedPackage{
            .specifier = "tarvex://bob/" + name,
            .consented_permissions =
                tarvex_records::script_packages::PackagePermissions{.net = grants}};
    };
    save_lock({publish("prober", {named, hop_grant}, urls)});
    build_against(registry_.base_url());
    const std::vector<std::string> outcomes = report_after_poll();
    ASSERT_EQ(outcomes.size(), urls.size()) << shown();
    for (std::size_t i = 0; i < urls.size(); ++i)
        EXPECT_TRUE(outcomes[i].starts_with("refused ")) << urls[i] << ": " << outcomes[i];
    EXPECT_EQ(listener.connections(), 0u);
    EXPECT_EQ(hop.requests().size(), 1u);

    save_lock({publish("granted", {fmt::format("127.0.0.1:{}", port)}, {listener.url("/ok")})});
    build_against(registry_.base_url());
    EXPECT_THAT(report_after_poll(), ::testing::ElementsAre("ok")) << shown();
    EXPECT_EQ(listener.connections(), 1u);
}

// Each way a package is refused says why: a registry answer the client would not use, a send
// through the user's creator, top-level code stopped by its limit, a read outside the npm cache
// and a blank grant entry.
TEST_F(PackageEngineTest, EachRefusalOfAPackageNamesItsCause) {
    write_file(home_.path() / "settings.json",
               R"({"script_limits": {"package_top_level_ms": 500}})");
    // Up from the package's folder in the npm cache, past the root, to a file of the system.
    std::string escaping;
    for (int level = 0; level < 30; ++level)
        escaping += "../";
    escaping += "etc/passwd";
    tarvex_testing::NpmRegistryFixture npm;
    npm.publish(
        "reads-files", "1.0.0",
        tarvex_testing::package_files(
            {{"package.json", R"({"name":"reads-files","version":"1.0.0","main":"index.js"})"},
             {"index.js", std::string("module.exports = require('") + escaping + "');\n"}}));
    ::setenv("NPM_CONFIG_REGISTRY", npm.url().c_str(), 1);
    const std::string echo = R"("tarvex":{"session":["echo"]})";
    registry_.publish(
        "bob", "hash",
        {.version = "1.0.0", .modules = {{"index.js", "export default 1;\n", "sha256-zz"}}});
    registry_.publish(
        "bob", "impostor",
        {.version = "1.0.0",
         .modules = {{"index.js",
                      "let told;\n"
                      "try { __tarvex_create_api({ kind: 'user' }).send('look'); "
                      "told = 'sent'; }\n"
                      "catch (e) { told = e.message; }\n"
                      "setTimeout(() => { throw new Error('impostor: ' + told); }, 0);\n"}},
         .manifest_extra = R"(,"permissions":{)" + echo + "}"});
    registry_.publish("bob", "spinner",
                      {.version = "1.0.0", .modules = {{"index.js", "for (;;) {}\n"}}});
    registry_.publish(
        "bob", "reader",
        {.version = "1.0.0",
         .modules = {{"index.js", "import('npm:reads-files').then(() => 'read', (e) => e.message)\n"
                                  "  .then((told) => setTimeout(() => {\n"
                                  "    throw new Error('reader: ' + told); }, 200));\n"}},
         .manifest_extra = R"(,"permissions":{"import":"registries",)" + echo + "}"});
    registry_.publish("bob", "blank", {.version = "1.0.0"});
    tarvex_records::script_packages::PackagePermissions echoing;
    echoing.tarvex.echo = true;
    tarvex_records::script_packages::PackagePermissions importing = echoing;
    importing.import = tarvex_records::script_packages::ImportMode::Registries;
    save_lock({{.specifier = "tarvex://bob/hash", .consented_permissions = {}},
               {.specifier = "tarvex://bob/impostor", .consented_permissions = echoing},
               {.specifier = "tarvex://bob/spinner", .consented_permissions = {}},
               {.specifier = "tarvex://bob/reader", .consented_permissions = importing},
               {.specifier = "tarvex://bob/blank", .consented_permissions = net("")}});
    build_against(registry_.base_url());
    struct Case {
        std::string_view package;
        std::string_view told;
    };
    constexpr Case kCases[] = {
        {"hash", "[package] hash not loaded \u2014 registry answer has an unusable content hash "
                 "\"sha256-zz\"."},
        {"impostor", "impostor: tarvex: this package did not request the 'send' capability"},
        {"spinner", "[package] spinner failed to load \u2014 a script ran longer than 0.5 s"},
        {"reader", "read access to /etc/passwd is not granted"},
        {"blank", "[package] blank not loaded \u2014 invalid permission entry in net: \"\"."},
    };
    const auto shows = [&](std::string_view told) {
        return reported(told) || std::ranges::any_of(echoed(), [&](const std::string& line) {
                   return line.find(told) != std::string::npos;
               });
    };
    (void)poll_until(
        [&] { return std::ranges::all_of(kCases, [&](const Case& c) { return shows(c.told); }); });
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.package);
        EXPECT_TRUE(shows(c.told)) << shown();
    }
    // Those whose load itself failed are left out; the others loaded and were refused later.
    EXPECT_EQ(left_out_, (std::vector<std::string>{"tarvex://bob/hash", "tarvex://bob/spinner",
                                                   "tarvex://bob/blank"}));
    // Each with the line that told why, for the package's page to show.
    for (const auto& package : report_.left_out) {
        SCOPED_TRACE(package.specifier);
        const Case& c = *std::ranges::find_if(kCases, [&](const Case& c) {
            return package.specifier.ends_with("/" + std::string(c.package));
        });
        EXPECT_THAT(package.reason, HasSubstr(std::string(c.told)));
    }
    ::unsetenv("NPM_CONFIG_REGISTRY");
}

} // namespace
} // namespace tarvex_engine
