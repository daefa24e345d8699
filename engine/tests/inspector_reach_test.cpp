/*
 * Runs one probing script twice in a live session, once as a user module and once as a sandboxed
 * package, and checks what each copy can fetch over loopback. A line sent by the fake server
 * carries two ports, the inspector's and that of an ordinary HTTP server. Both copies match it
 * with a trigger, fetch three URLs and echo the outcomes, which the test reads back from the main
 * window. The ordinary server is the control: reaching it shows that a refusal is about the
 * inspector and not about loopback as a whole.
 */
#include "engine.hpp"
#include "engine_harness.hpp"
#include "fake_provider.hpp"
#include "http/client.hpp"
#include "session/registry/session_registry.hpp"
#include "session/runtime/runtime_thread_fixture.hpp"
#include "testing/http_server.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <map>

// The script inspector listens on this machine's loopback, where a script granted loopback could
// otherwise drive the main isolate through it with every grant: no script reaches it.

namespace tarvex_engine {

using tarvex_core::session::runtime::SessionId;
namespace {

using tarvex_script::package_provider::ProvidedPackage;
using tarvex_script::testing::FakeProvider;
using testing_support::write_file;

constexpr SessionId kInspectorSession = 64;

// Fetches each URL a "probe <inspector> <other>" line names, and echoes what came of it.
constexpr std::string_view kProber =
    "import { createTrigger, echo } from 'tarvex:core';\n"
    "createTrigger('^probe (\\\\d+) (\\\\d+)$', (m) => {\n"
    "  const tell = (label, url) => fetch(url).then((r) => r.text()).then(\n"
    "    (t) => echo(label + ' reached: ' + t),\n"
    "    (e) => echo(label + ' refused: ' + e.message));\n"
    "  tell(LABEL + ' localhost', 'http://localhost:' + m[1] + '/json');\n"
    "  tell(LABEL + ' address', 'http://127.0.0.1:' + m[1] + '/json/list');\n"
    "  tell(LABEL + ' other', 'http://localhost:' + m[2] + '/ok');\n"
    "});\n";

// Turns the template into module code by putting the label, as a quoted JavaScript string,
// wherever LABEL stands: with "user", `LABEL + ' other'` becomes `'user' + ' other'`. The label
// must hold no single quote, which would end the string early, and not the text LABEL, which would
// keep the loop below from ending.
std::string prober(std::string_view label) {
    std::string code(kProber);
    code.replace(code.find("LABEL"), 5, fmt::format("'{}'", label));
    while (code.find("LABEL") != std::string::npos)
        code.replace(code.find("LABEL"), 5, fmt::format("'{}'", label));
    return code;
}

class InspectorReachTest
    : public ::tarvex_core::session::runtime::testing_support::RuntimeThreadTest {
protected:
    InspectorReachTest() : RuntimeThreadTest(kInspectorSession) {
        other_.route("GET", "/ok", tarvex_testing::HttpReply{.body = "fine"});
    }

    // The base fixture here is not ToolingSuite, so its suite-wide setup and teardown are
    // forwarded by hand; the test passes its shared `tooling_` to the engine.
    static void SetUpTestSuite() { testing_support::ToolingSuite::SetUpTestSuite(); }
    static void TearDownTestSuite() { testing_support::ToolingSuite::TearDownTestSuite(); }

    std::string shown() const { return fmt::format("{}", fmt::join(main_.lines, "\n")); }

    tarvex_testing::HttpServer other_;
};

TEST_F(InspectorReachTest, NoScriptReachesTheInspectorAndALocalhostGrantReachesOtherListeners) {
    write_file(home_.path() / "settings.json", R"({"advanced_scripting_features": true})");
    write_file(home_.path() / "ice" / "modules" / "prober.js", prober("user"));
    // The consent covers what the prober uses: triggers, echo and fetches to localhost. The net
    // entry names no port, so the grant alone does not tell the inspector from the other server.
    write_file(home_.path() / "ice" / "tarvex.lock.json",
               R"({"packages": [{"specifier": "tarvex://bob/prober", "mode": {"mode": "auto"},
                   "consented_permissions": {"net": ["localhost"],
                       "tarvex": {"automations": ["triggers"], "session": ["echo"]}}}]})");
    auto provider = std::make_shared<FakeProvider>();
    ProvidedPackage made{.owner = "bob", .name = "prober", .version = "1.0.0"};
    made.modules = {{"index.js", prober("package")}};
    provider->add(made);
    EngineConfig config{.entries = api_entry_modules(),
                        .tooling = testing_support::ToolingSuite::tooling_,
                        .module_set_deadline = std::chrono::seconds(30)};
    // Only a call that names a package gets the fake provider; without one the provider is null.
    config.provider_factory =
        [provider](const std::optional<tarvex_script::module_loader::PackageRef>& package) {
            return IsolatePackages{.provider = package ? provider : nullptr, .lists = nullptr};
        };
    // The factory has to be in place before start(), and it takes over `config`, which must not be
    // used afterwards.
    start_->build_scripts = script_engine_factory(std::move(config));
    start();
    connect();
    // The probe is sent once only, so the package must be loaded and the connection up first.
    ASSERT_TRUE(run_until([&] {
        return main_.shows("Loaded 1 package: prober@1.0.0.") && main_.shows("Connected.");
    })) << shown();
    const auto inspector = tarvex_core::session::registry::inspector_registry_lookup(id_);
    ASSERT_TRUE(inspector.has_value());

    server_.send_line(fmt::format("probe {} {}", inspector->port(), other_.port()));
    const std::map<std::string, std::string> expected = {
        {"package localhost", "refused: tarvex: bob/prober may not reach the program's own "
                              "inspector"},
        {"package address", "refused: tarvex: bob/prober may not reach the program's own "
                            "inspector"},
        {"package other", "reached: fine"},
        {"user localhost", "refused: tarvex: main may not reach the program's own inspector"},
        {"user address", "refused: tarvex: main may not reach the program's own inspector"},
        {"user other", "reached: fine"},
    };
    // Each outcome is awaited separately, since the six fetches may finish in any order.
    for (const auto& [label, outcome] : expected) {
        SCOPED_TRACE(label);
        EXPECT_TRUE(run_until([&] { return main_.shows(label + " " + outcome); })) << shown();
    }

    // The inspector itself still answers the front end.
    auto client = tarvex_platform::http::HttpClient::create({});
    ASSERT_TRUE(client);
    auto listed =
        client->send({.url = fmt::format("http://127.0.0.1:{}/json/list", inspector->port())});
    ASSERT_TRUE(listed) << listed.error().full_text();
    EXPECT_EQ(listed->status, 200);
    EXPECT_NE(listed->body.find("webSocketDebuggerUrl"), std::string::npos) << listed->body;
}

} // namespace
} // namespace tarvex_engine
