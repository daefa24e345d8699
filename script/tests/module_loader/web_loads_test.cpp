/*
 * Imports http and jsr: modules into a script runtime from a local HTTP server, and checks both
 * what the module gives and which requests arrived. The fixture registers its routes up front, a
 * test builds a runtime pointed at that server, and import_outcome turns an import into one
 * string: the value of an expression over the module, or an error text. The server's request log
 * covers a whole test, so the counts checked at the end are sums over the cases before them.
 */
#include "crypto/sha256.hpp"
#include "modules/specifier.hpp"
#include "runtime/drive.hpp"
#include "script_runtime/script_runtime.hpp"
#include "testing/http_server.hpp"
#include "testing/temp_dir.hpp"

#include <boost/asio/io_context.hpp>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

namespace tarvex_script::module_loader {
namespace {

using namespace std::chrono_literals;
using tarvex_testing::HttpReply;
using ::testing::HasSubstr;

HttpReply script_reply(std::string body) {
    return HttpReply{.status = 200,
                     .headers = {{"content-type", "application/javascript"}},
                     .body = std::move(body)};
}

// Hashes the exact text that a route serves, in the "sha256-" plus hex form the manifest uses, so
// a body that differs in one character no longer matches.
std::string checksum(std::string_view text) {
    return "sha256-" + tarvex_platform::crypto::sha256_hex(text);
}

class WebLoadsTest : public ::testing::Test {
protected:
    WebLoadsTest() {
        // The entry's './dep.js' has a route only under /moved. Resolved against the address first
        // asked for, it would become /dep.js, which has no route.
        server_.route("GET", "/start.js", tarvex_testing::redirect_reply(302, "/moved/entry.js"));
        server_.route("GET", "/moved/entry.js",
                      script_reply("import { x } from './dep.js';\nexport const y = x + 1;\n"));
        server_.route("GET", "/moved/dep.js", script_reply("export const x = 41;\n"));

        const std::string mod = "import { who } from './util.js';\nexport const greet = (n) => "
                                "'hi ' + n + who;\n";
        const std::string util = "export const who = '!';\n";
        // 1.2.0 is the highest version but yanked, and "latest" names 1.1.0, so a correct choice
        // differs from simply taking the highest. 1.0.0 is listed but has no _meta.json route
        // below.
        server_.route("GET", "/jsr/@std/greet/meta.json",
                      HttpReply{.status = 200,
                                .headers = {},
                                .body = R"({"latest":"1.1.0","versions":{"1.0.0":{},"1.1.0":{},)"
                                        R"("1.2.0":{"yanked":true}}})"});
        for (std::string version : {"1.1.0", "1.2.0"}) {
            // The text is a fmt format string, so literal braces are doubled, and the three "{}"
            // take the checksums of mod.js, util.js and bad.js in that order.
            server_.route(
                "GET", "/jsr/@std/greet/" + version + "_meta.json",
                HttpReply{.status = 200,
                          .headers = {},
                          .body = fmt::format(
                              R"({{"manifest":{{"/mod.js":{{"checksum":"{}"}},"/util.js":)"
                              R"({{"checksum":"{}"}},"/bad.js":{{"checksum":"{}"}}}},)"
                              R"("exports":{{".":"./mod.js","./bad":{{"import":"./bad.js"}},)"
                              R"("./list":["./mod.js"]}}}})",
                              checksum(mod), checksum(util), checksum("export default 1;\n"))});
            server_.route("GET", "/jsr/@std/greet/" + version + "/mod.js", script_reply(mod));
            server_.route("GET", "/jsr/@std/greet/" + version + "/util.js", script_reply(util));
            // The manifest holds the checksum of "export default 1;" for this path while another
            // body is served, which makes ./bad fail its check.
            server_.route("GET", "/jsr/@std/greet/" + version + "/bad.js",
                          script_reply("export default 'tampered';\n"));
        }
    }

    tarvex_platform::Result<script_runtime::ScriptRuntime> runtime(bool https_imports = true) {
        return script_runtime::build_script_runtime(script_runtime::ScriptRuntimeOptions{
            .data_dir = home_.path() / "data",
            .async_runtime = io_,
            .https_imports = https_imports,
            .import_mode = tarvex_records::script_packages::ImportMode::Any,
            .jsr_registry_base = server_.url("/jsr")});
    }

    // Works in three steps: one script starts the import, the event loop runs for up to 20 s, and
    // a second script reads globalThis.outcome. The outcome is reset first, so a case cannot read
    // the one before it. The specifier is pasted between single quotes and must not contain one;
    // the expression sees the module as m.
    std::string import_outcome(script_runtime::ScriptRuntime& runtime, std::string_view specifier,
                               std::string_view expression) {
        auto started = runtime.worker->execute_script(
            "", fmt::format("globalThis.outcome = undefined; import('{}').then((m) => "
                            "{{ globalThis.outcome = String({}); }}, (e) => {{ globalThis.outcome "
                            "= 'error: ' + e.message; }}); 0",
                            specifier, expression));
        if (!started) return "error: " + tarvex_jsrt::event_loop::display_text(started.error());
        auto ran = tarvex_jsrt::runtime::run_event_loop(*runtime.worker, *io_, 20s);
        if (!ran) return "error: " + tarvex_jsrt::event_loop::display_text(ran.error());
        auto value = runtime.worker->execute_script("", "globalThis.outcome");
        return value ? *value : "error: no outcome";
    }

    tarvex_testing::HttpServer server_;
    tarvex_testing::TempDir home_;
    std::shared_ptr<boost::asio::io_context> io_ = std::make_shared<boost::asio::io_context>();
};

TEST_F(WebLoadsTest, AWebModuleIsFoundWhereItWasRedirectedAndImportsRelativeToThat) {
    auto built = runtime();
    ASSERT_TRUE(built) << built.error().full_text();
    EXPECT_EQ(import_outcome(*built, server_.url("/start.js"), "m.y"), "42");
    // One request each for start.js, moved/entry.js and moved/dep.js.
    EXPECT_EQ(server_.requests().size(), 3u);
}

TEST_F(WebLoadsTest, JsrImportsPickVersionsFromMetadataAndCheckFilesAgainstTheManifest) {
    auto built = runtime();
    ASSERT_TRUE(built) << built.error().full_text();
    struct Case {
        std::string specifier;
        std::string expression;
        std::string expected;
    };
    // The expected text is matched as a substring. Where the import itself is to fail, the
    // expression is a bare "m", since it is not evaluated then.
    const Case cases[] = {
        {"jsr:@std/greet", "m.greet('you')", "hi you!"},
        {"jsr:@std/greet@^1.0", "m.greet('x')", "hi x!"},
        {"jsr:@std/greet@1.2.0", "m.greet('y')", "hi y!"},
        {"jsr:@std/greet/bad", "m.default",
         "error: jsr file " + server_.url("/jsr/@std/greet/1.1.0/bad.js") +
             " does not match its manifest: expected " + checksum("export default 1;\n")},
        {"jsr:@std/greet/list", "m", "error: jsr export ./list is not a supported string export"},
        {"jsr:@std/greet/missing", "m", "error: jsr package does not export ./missing"},
        {"jsr:greet", "m", "error: jsr package must be scoped: jsr:greet"},
        {"jsr:@std", "m", "error: invalid jsr specifier, missing package name: jsr:@std"},
        {"jsr:@std/greet@", "m", "error: invalid jsr specifier: jsr:@std/greet@"},
        {"jsr:@std/greet@beta", "m", "error: unsupported jsr dist tag beta for @std/greet"},
        {"jsr:@std/greet@^3", "m", "error: no jsr version of @std/greet satisfies range ^3"},
        {"http://example.org/x.js", "m",
         "error: http imports are refused (use https): http://example.org/x.js"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.specifier);
        EXPECT_THAT(import_outcome(*built, c.specifier, c.expression), HasSubstr(c.expected));
    }
    // All the cases share one runtime, so the package's meta.json is read once for the whole
    // table. Without the yanked rule, "^1.0" would pick 1.2.0 too.
    std::size_t meta_fetches = 0;
    std::size_t yanked_fetches = 0;
    for (const auto& request : server_.requests()) {
        if (request.path == "/jsr/@std/greet/meta.json") ++meta_fetches;
        if (request.path == "/jsr/@std/greet/1.2.0_meta.json") ++yanked_fetches;
    }
    EXPECT_EQ(meta_fetches, 1u);
    EXPECT_EQ(yanked_fetches, 1u) << "only the exact import takes the yanked version";
}

TEST_F(WebLoadsTest, WithWebImportsOffNothingIsFetched) {
    auto built = runtime(false);
    ASSERT_TRUE(built) << built.error().full_text();
    EXPECT_EQ(import_outcome(*built, server_.url("/start.js"), "m.y"),
              "error: https imports are disabled: " + server_.url("/start.js"));
    // An empty log shows that the refusal comes before a request is sent, not after a reply.
    EXPECT_TRUE(server_.requests().empty());
}

} // namespace
} // namespace tarvex_script::module_loader
