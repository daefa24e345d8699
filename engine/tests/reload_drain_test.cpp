#include "engine.hpp"
#include "engine_harness.hpp"
#include "package_state/fake_registry.hpp"
#include "packages/client/package_api_client.hpp"
#include "script_packages/package_lock.hpp"
#include "session/runtime/runtime_thread_fixture.hpp"
#include "testing/http_server.hpp"
#include "testing/npm_registry.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

// A reload asked for while the scripts still wait on work of every kind: the old isolates go
// with nothing of theirs left running, the new ones start, and the program lives on.

namespace tarvex_engine {

using tarvex_core::session::runtime::SessionId;
namespace action = tarvex_core::session::runtime::action;

namespace {

using package_state::testing::FakeRegistry;
using testing_support::write_file;

constexpr SessionId kReloadSession = 63;

// Work a script leaves waiting on the loop or in the session's queues; `{never}` is a URL whose
// server never answers, `{fast}` one that answers at once.
struct PendingWork {
    std::string_view kind;
    std::string_view code;
    /// A session of its own: a package's reloads are limited per session for the whole process.
    SessionId session = kReloadSession;
};
constexpr PendingWork kWork[] = {
    {"fetch",
     "fetch('{never}').catch(() => {{}});"
     "for (let i = 0; i < 20; i++) fetch('{fast}').catch(() => {{}});",
     kReloadSession + 1},
    {"timer", "setTimeout(() => echo('a late timer ran'), 3600000); setInterval(() => {{}}, 5);",
     kReloadSession + 2},
    {"npm import", "import('npm:slow-pkg').then(() => echo('a late import ran'), () => {{}});",
     kReloadSession + 3},
};
// Work only the user's scripts can leave in the session's queues: a store watch with a write
// waiting for it, and a post waiting for its procedure.
constexpr PendingWork kUserWork[] = {
    {"store watch", "const hp = createState('hp');"
                    "__tarvex_interop_consumer('user').state('hp').watch(() => echo('a late watch "
                    "ran'));"
                    "hp.set({{v: 1}});"},
    {"procedure call", "createProcedure('ping', () => echo('a late procedure ran'));"
                       "__tarvex_interop_consumer('user').procedure('ping').post(1);"},
};

class ReloadDrainTest : public ::tarvex_core::session::runtime::testing_support::RuntimeThreadTest {
protected:
    explicit ReloadDrainTest(SessionId session = kReloadSession) : RuntimeThreadTest(session) {
        silent_.route("GET", "/never", tarvex_testing::HttpReply{.never_answer = true});
        silent_.route("GET", "/fast", tarvex_testing::HttpReply{.body = "ok"});
        // An npm package whose download is still on its way when the reload comes.
        npm_.publish(
            "slow-pkg", "1.0.0",
            tarvex_testing::package_files(
                {{"package.json",
                  R"({"name":"slow-pkg","version":"1.0.0","type":"module","main":"index.js"})"},
                 {"index.js", "export default 1;\n"}}));
        npm_.server().set_latency(std::chrono::milliseconds(300));
        ::setenv("NPM_CONFIG_REGISTRY", npm_.url().c_str(), 1);
    }
    ~ReloadDrainTest() override { ::unsetenv("NPM_CONFIG_REGISTRY"); }

    static void SetUpTestSuite() { testing_support::ToolingSuite::SetUpTestSuite(); }
    static void TearDownTestSuite() { testing_support::ToolingSuite::TearDownTestSuite(); }

    std::filesystem::path server() const { return home_.path() / "ice"; }

    std::string work(std::string_view code) const {
        return fmt::format(fmt::runtime(code), fmt::arg("never", silent_.url("/never")),
                           fmt::arg("fast", silent_.url("/fast")));
    }

    // Publishes `code` as bob/reloader, consented to echo, reach the test's listener and import
    // from registries.
    void install_package(const std::string& code) {
        const std::string grant = fmt::format("127.0.0.1:{}", silent_.port());
        registry_.publish(
            "bob", "reloader",
            {.version = "1.0.0",
             .modules = {{"index.js", code}},
             .manifest_extra = fmt::format(R"(,"permissions":{{"net":["{}"],"import":"registries",)"
                                           R"("tarvex":{{"session":["echo"]}}}})",
                                           grant)});
        tarvex_records::script_packages::PackagePermissions consent{
            .net = {grant}, .import = tarvex_records::script_packages::ImportMode::Registries};
        consent.tarvex.echo = true;
        ASSERT_TRUE(tarvex_records::script_packages::package_lock_save(
            home_.path(), "ice",
            {{.specifier = "tarvex://bob/reloader", .consented_permissions = consent}}));
    }

    void start_with_registry() {
        EngineConfig config{.entries = api_entry_modules(),
                            .tooling = testing_support::ToolingSuite::tooling_,
                            .module_set_deadline = std::chrono::seconds(30)};
        config.package_client =
            std::make_shared<const tarvex_cloud::packages::client::PackageApiClient>(
                tarvex_cloud::packages::client::package_api_client_new(
                    registry_.base_url(), tarvex_cloud::cloud_api::CredentialSlot{}));
        start_->build_scripts = script_engine_factory(std::move(config));
        start();
        connect();
    }

    std::string shown() const { return fmt::format("{}", fmt::join(main_.lines, "\n")); }

    std::size_t count_of(std::string_view line) const {
        return static_cast<std::size_t>(std::count(main_.lines.begin(), main_.lines.end(), line));
    }

    // The session still reads the game and answers typed commands after the reloads.
    void expect_session_alive() {
        server_.send_line("still here");
        ASSERT_TRUE(run_until([&] { return main_.shows("still here"); })) << shown();
        const std::size_t before = server_.lines().size();
        send(action::CommandInput{tarvex_records::terminal_text::SharedText("look")});
        ASSERT_TRUE(run_until([&] {
            return server_.lines().size() > before && server_.lines().back() == "look";
        })) << shown();
        EXPECT_FALSE(std::ranges::any_of(main_.lines, [](const std::string& line) {
            return line.starts_with("a late");
        })) << shown();
    }

    FakeRegistry registry_;
    tarvex_testing::HttpServer silent_;
    tarvex_testing::NpmRegistryFixture npm_;
};

class ReloadDrainPackageTest : public ReloadDrainTest,
                               public ::testing::WithParamInterface<PendingWork> {
protected:
    ReloadDrainPackageTest() : ReloadDrainTest(GetParam().session) {}
};

// The package reloads the session and starts its work; its second load asks again and is
// refused, as a package may reload at most once a minute.
TEST_P(ReloadDrainPackageTest, APackageReloadingWithWorkInFlightLeavesTheProgramRunning) {
    install_package(
        fmt::format("import {{ reload, echo }} from 'tarvex:core';\n"
                    "echo('reloader up');\n"
                    "setTimeout(() => {{\n"
                    "  try {{ reload(); }} catch (e) {{ echo('refused: ' + e.message); }}\n"
                    "  {}\n"
                    "}}, 0);\n",
                    work(GetParam().code)));
    start_with_registry();
    ASSERT_TRUE(run_until([&] {
        return count_of("reloader up") == 2 &&
               std::ranges::any_of(main_.lines, [](const std::string& line) {
                   return line.starts_with("refused: ") &&
                          line.find("at most once a minute") != std::string::npos;
               });
    })) << shown();
    expect_session_alive();
}

INSTANTIATE_TEST_SUITE_P(EveryKind, ReloadDrainPackageTest, ::testing::ValuesIn(kWork),
                         [](const auto& info) {
                             std::string name(info.param.kind);
                             std::erase(name, ' ');
                             return name;
                         });

// The user's scripts reload once and start work of every kind.
TEST_F(ReloadDrainTest, TheUsersScriptsReloadingWithWorkInFlightLeaveTheProgramRunning) {
    std::string started;
    for (const PendingWork& pending : kWork)
        started += work(pending.code) + "\n";
    for (const PendingWork& pending : kUserWork)
        started += work(pending.code) + "\n";
    write_file(server() / "modules" / "reloader.js",
               fmt::format("import {{ reload, echo, createState, createProcedure }} from "
                           "'tarvex:core';\n"
                           "echo('user up');\n"
                           "if (localStorage.getItem('reloaded') === null) {{\n"
                           "  localStorage.setItem('reloaded', '1');\n"
                           "  setTimeout(() => {{\n  reload();\n{}  }}, 0);\n"
                           "}}\n",
                           started));
    start_with_registry();
    ASSERT_TRUE(run_until([&] { return count_of("user up") == 2; })) << shown();
    expect_session_alive();
}

} // namespace
} // namespace tarvex_engine
