// The program as a person starts it from a console, without a display: what it prints, where,
// and with which exit code.
#include "inspector/server.hpp"
#include "support/inspector_run.hpp"
#include "support/raw_server.hpp"
#include "testing/devtools_page.hpp"
#include "testing/matchers.hpp"
#include "testing/ports.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace tarvex_inspector::testing {
namespace {

using namespace std::chrono_literals;
using tarvex_testing::IsOk;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Has to exceed the discovery deadline, since a failed discovery uses all of that before the
// program exits.
constexpr auto kRunLimit = 30s;
// What `error_report` gives for an error without causes: one line, with no "Caused by:" part.
constexpr const char* kUsageReport =
    "Error: usage: tarvex_inspector [--print-url] <inspector-http-addr e.g. 127.0.0.1:9229>\n";
constexpr const char* kEmbeddedLine =
    "tarvex_inspector: (frontend is embedded; override with TARVEX_INSPECTOR_FRONTEND)\n";

// A session's inspector server as the script runtime starts it, with no runtime behind it:
// discovery needs only its HTTP side.
struct SessionServer {
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed
    // start is recorded and leaves `server` null. Tests have to check it before they go on.
    SessionServer() {
        auto started = tarvex_jsrt::inspector::InspectorServer::start(
            {.target = {.id = "6f1c2d3e-4a5b-4c6d-8e7f-8091a2b3c4d5", .title = "tarvex", .url = {}},
             .v8_version = "10.2"},
            std::make_shared<tarvex_jsrt::inspector::Inbox>(), [] {});
        EXPECT_THAT(started, IsOk());
        if (started) server = std::move(*started);
    }
    // Dereferences `server`, so it may be called only after a successful start. The port is read
    // back from the server, because none was given at the start.
    std::string address() const { return "127.0.0.1:" + std::to_string(server->endpoint().port); }
    std::unique_ptr<tarvex_jsrt::inspector::InspectorServer> server;
};

// No display: whatever would need one fails loudly instead of waiting for it.
tarvex_testing::ChildOptions without_display(std::vector<std::string> arguments) {
    // The `xcb` platform needs an X display, and both display variables are removed so that Qt
    // does not find the one of the session running the tests. The template variable goes too, so
    // that a value set in that environment does not change the expected URL.
    return {.arguments = std::move(arguments),
            .environment = {{"QT_QPA_PLATFORM", "xcb"}},
            .unset = {"DISPLAY", "WAYLAND_DISPLAY", "TARVEX_INSPECTOR_FRONTEND"}};
}

TEST(InspectorProgram, WithoutAnAddressPrintsTheUsageAndExitsWithOne) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"--print-url", "--x"}}) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        auto run = InspectorRun::start(without_display(arguments));
        ASSERT_THAT(run, IsOk());
        // Parsing fails before discovery starts, so no server is needed and nothing has been
        // printed to standard output.
        EXPECT_EQ(run->wait_for(kRunLimit), 1);
        EXPECT_EQ(run->standard_error(), kUsageReport);
        EXPECT_EQ(run->standard_output(), "");
    }
}

TEST(InspectorProgram, PrintUrlPrintsTheSessionServersTargetWithNoDisplay) {
    SessionServer session;
    ASSERT_NE(session.server, nullptr);
    // The target's path is the id given to the session server. The value has no character that
    // needs encoding, so the same text is expected on both lines.
    const std::string ws = session.address() + "/6f1c2d3e-4a5b-4c6d-8e7f-8091a2b3c4d5";
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--print-url", session.address()},
          std::vector<std::string>{session.address(), "--print-url", "ignored:1"}}) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        auto run = InspectorRun::start(without_display(arguments));
        ASSERT_THAT(run, IsOk());
        EXPECT_EQ(run->wait_for(kRunLimit), 0);
        EXPECT_EQ(run->standard_output(),
                  "tarvex_inspector: ws target  = " + ws +
                      "\ntarvex_inspector: devtools   = devtools://devtools/bundled/"
                      "js_app.html?ws=" +
                      ws + "&experiments=true&v8only=true\n" + kEmbeddedLine);
        EXPECT_EQ(run->standard_error(), "");
    }
}

TEST(InspectorProgram, ATemplateFromTheEnvironmentGetsTheWsValueAtEveryPlaceholder) {
    RawServer server(
        {.bytes = http_answer("HTTP/1.0 200 OK", R"([{"webSocketDebuggerUrl":"ws://h:1/a&b"}])")});
    tarvex_testing::ChildOptions options = without_display({"--print-url", server.address()});
    // The name has to leave the `unset` list that `without_display` filled, or the same variable
    // would be both set and removed.
    std::erase(options.unset, "TARVEX_INSPECTOR_FRONTEND");
    options.environment.emplace_back("TARVEX_INSPECTOR_FRONTEND", "http://fe/?ws={ws}&v={ws}");
    auto run = InspectorRun::start(std::move(options));
    ASSERT_THAT(run, IsOk());
    EXPECT_EQ(run->wait_for(kRunLimit), 0);
    // The `&` inside the target arrives as `%26`, so the only separator left in the query is the
    // template's own `&v=`.
    EXPECT_EQ(run->standard_output(), std::string("tarvex_inspector: ws target  = h:1/a%26b\n"
                                                  "tarvex_inspector: devtools   = "
                                                  "http://fe/?ws=h:1/a%26b&v=h:1/a%26b\n") +
                                          kEmbeddedLine);
}

TEST(InspectorProgram, AFailedDiscoveryPrintsNothingOnStandardOutput) {
    const std::string address = "127.0.0.1:" + std::to_string(tarvex_testing::closed_port());
    // `--print-url` is missing here, yet no window is tried: discovery fails first, after retrying
    // for its whole deadline.
    auto run = InspectorRun::start(without_display({address}));
    ASSERT_THAT(run, IsOk());
    EXPECT_EQ(run->wait_for(kRunLimit), 1);
    EXPECT_EQ(run->standard_output(), "");
    EXPECT_EQ(run->standard_error(), "Error: failed to read inspector targets from http://" +
                                         address +
                                         "/json\n\nCaused by:\n    0: connect to inspector at " +
                                         address + "\n    1: Connection refused (os error 111)\n");
}

// Qt starts only after the lines; without a display it cannot make the window.
TEST(InspectorProgram, NoDisplayFailsToCreateTheWindowAfterTheLines) {
    SessionServer session;
    ASSERT_NE(session.server, nullptr);
    tarvex_testing::ChildOptions options = without_display({session.address()});
    for (auto& variable : tarvex_testing::web_engine_environment())
        options.environment.push_back(variable);
    auto run = InspectorRun::start(std::move(options));
    ASSERT_THAT(run, IsOk());
    // Qt's fatal message arrives while the stage is still `Window`; the program's message handler
    // reports it and exits with 1 before Qt can abort.
    EXPECT_EQ(run->wait_for(kRunLimit), 1);
    // These lines survive the abrupt exit because `main` flushes them before Qt starts.
    EXPECT_THAT(run->standard_output(), StartsWith("tarvex_inspector: ws target  = "));
    EXPECT_THAT(run->standard_output(), HasSubstr(kEmbeddedLine));
    // Four spaces are the layout for a single cause; Qt's own text after them is not compared.
    EXPECT_THAT(run->standard_error(),
                HasSubstr("Error: failed to create inspector window\n\nCaused by:\n    "));
}

} // namespace
} // namespace tarvex_inspector::testing
