/*
 * Builds whole script runtimes in temporary data folders and checks what comes out: the folders
 * made, the state left in the worker, the inspector started and the order in which the parts are
 * destroyed. A test fills in options, moves them into build_script_runtime and then questions the
 * worker through its op state or by running script in it. Fakes replace the inspector and the
 * provider where only a held port or a moment of destruction matters, while the inspector started
 * by default is asked over HTTP. The fixture's loop is driven only by the tests that run a main
 * module.
 */
#include "script_runtime/script_runtime.hpp"

#include "fake_provider.hpp"
#include "json/value.hpp"
#include "modules/specifier.hpp"
#include "runtime/drive.hpp"
#include "testing/matchers.hpp"
#include "testing/temp_dir.hpp"
#include "v8_process/host_info.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace tarvex_script::script_runtime {
namespace {

using namespace std::chrono_literals;
using boost::asio::ip::tcp;
using tarvex_platform::Error;
using tarvex_platform::Result;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;
using ::testing::Not;

constexpr std::chrono::milliseconds kTimeout = 10s;

// An inspector server that only listens: enough to hold its port.
class ListeningServer : public InspectorServer {
public:
    ListeningServer(boost::asio::io_context& io, tcp::acceptor acceptor)
        : io_(io), acceptor_(std::move(acceptor)) {}
    // Asks the socket and not the options, so a server bound to port 0 reports the port the system
    // picked.
    tcp::endpoint address() const override { return acceptor_.local_endpoint(); }

private:
    boost::asio::io_context& io_;
    tcp::acceptor acceptor_;
};

// Makes a starter that notes each name it is called with and then listens at the address. The loop
// is captured by reference and has to outlive the starter and its servers; the list is shared, so
// the test can read it after the options have been moved away.
InspectorStarter listening_starter(boost::asio::io_context& io,
                                   std::shared_ptr<std::vector<std::string>> names) {
    return [&io, names](tarvex_jsrt::runtime::Runtime&, const tcp::endpoint& address,
                        std::string_view name) -> Result<std::shared_ptr<InspectorServer>> {
        // Noted before the socket is opened, so a start that fails leaves its name too.
        names->emplace_back(name);
        tcp::acceptor acceptor(io);
        boost::system::error_code error;
        // Each step runs only if the one before it succeeded, and error then holds the first
        // failure. A port that another acceptor already listens on fails here and becomes the
        // starter's error.
        if (acceptor.open(address.protocol(), error) || acceptor.bind(address, error) ||
            acceptor.listen(tcp::acceptor::max_listen_connections, error)) {
            return std::unexpected(Error(error.message()));
        }
        return std::make_shared<ListeningServer>(io, std::move(acceptor));
    };
}

// Records when each part of a script runtime goes.
struct Witness {
    std::shared_ptr<std::vector<std::string>> log;
    std::string name;
    Witness(std::shared_ptr<std::vector<std::string>> l, std::string n)
        : log(std::move(l)), name(std::move(n)) {}
    // Moving empties the source's log pointer, so a moved-from witness stays silent and each name
    // is written once. Declaring this constructor also rules out copies, which would write the
    // name again.
    Witness(Witness&& other) noexcept = default;
    ~Witness() {
        if (log) log->push_back(name);
    }
};

class WitnessedProvider : public testing::FakeProvider {
public:
    // The witness is a member, so its entry is written when the provider itself is destroyed, not
    // when the options let go of their reference.
    explicit WitnessedProvider(Witness w) : witness(std::move(w)) {}
    Witness witness;
};

class WitnessedServer : public InspectorServer {
public:
    explicit WitnessedServer(Witness w) : witness(std::move(w)) {}
    // A fixed address with no socket behind it: the teardown test needs an endpoint to report but
    // no connection.
    tcp::endpoint address() const override { return {boost::asio::ip::address_v6::loopback(), 9}; }
    Witness witness;
};

class ScriptRuntimeTest : public ::testing::Test {
protected:
    // Sets just the data folder and the loop. A test adds the inspector, provider or extensions it
    // is about, so a plain call gives a runtime without them.
    ScriptRuntimeOptions options(std::filesystem::path data_dir) {
        return ScriptRuntimeOptions{.data_dir = std::move(data_dir), .async_runtime = io_};
    }

    // Outlives the loop below, since members are destroyed in reverse order, and also the
    // runtimes, which are locals of the test bodies. Their data folders therefore exist for as
    // long as they do.
    tarvex_testing::TempDir home_;
    std::shared_ptr<boost::asio::io_context> io_ = std::make_shared<boost::asio::io_context>();
};

TEST_F(ScriptRuntimeTest, CreatesItsFoldersAndAcceptsExistingOnes) {
    const std::filesystem::path data = home_.path() / "servers" / "ice";
    // The first round creates the nested path, parents included. The second finds all folders in
    // place and must succeed as well; the runtime of the first is gone by then, as built ends with
    // each round.
    for (int round = 0; round < 2; ++round) {
        auto built = build_script_runtime(options(data));
        ASSERT_THAT(built, IsOk());
        for (const char* folder : {"webstorage", "cache", "npm"}) {
            EXPECT_TRUE(std::filesystem::is_directory(data / folder)) << folder;
        }
        EXPECT_EQ(built->worker->cache_dir(), data / "cache");
    }

    // A webstorage folder given by the caller replaces the one under the data folder, which is
    // then not created at all, while the cache stays where it was.
    ScriptRuntimeOptions own_storage = options(home_.path() / "isolate");
    own_storage.webstorage_dir = home_.path() / "storage" / "key" / "webstorage";
    auto built = build_script_runtime(std::move(own_storage));
    ASSERT_THAT(built, IsOk());
    EXPECT_TRUE(std::filesystem::is_directory(home_.path() / "storage" / "key" / "webstorage"));
    EXPECT_TRUE(std::filesystem::is_directory(home_.path() / "isolate" / "cache"));
    EXPECT_EQ(built->worker->cache_dir(), home_.path() / "isolate" / "cache");
    EXPECT_FALSE(std::filesystem::exists(home_.path() / "isolate" / "webstorage"));
}

TEST_F(ScriptRuntimeTest, AFolderThatCannotBeMadeFailsAndStopsTheRest) {
    // A regular file as a parent makes every creation beneath it fail, whatever rights the test
    // runs with.
    std::ofstream(home_.path() / "blocked") << "a file, not a folder";
    const std::filesystem::path data = home_.path() / "blocked" / "data";
    EXPECT_THAT(build_script_runtime(options(data)),
                HasError("failed to create script data dir " + data.string() + ": "));

    // Here the data folder can be made and the webstorage folder cannot. The missing cache folder
    // afterwards shows that the steps run in the order data, webstorage, cache and stop at the
    // first failure.
    ScriptRuntimeOptions storage_blocked = options(home_.path() / "data");
    storage_blocked.webstorage_dir = home_.path() / "blocked" / "webstorage";
    EXPECT_THAT(build_script_runtime(std::move(storage_blocked)),
                HasError("failed to create script webstorage dir " +
                         (home_.path() / "blocked" / "webstorage").string() + ": "));
    EXPECT_FALSE(std::filesystem::exists(home_.path() / "data" / "cache"));

    // Relies on the failed build above having left the data folder behind, as the stream creates a
    // file but no folders. With webstorage now free to be made, the cache step is the one that
    // meets the obstacle.
    std::ofstream(home_.path() / "data" / "cache") << "in the way";
    EXPECT_THAT(build_script_runtime(options(home_.path() / "data")),
                HasError("failed to create script cache dir " +
                         (home_.path() / "data" / "cache").string()));
}

TEST_F(ScriptRuntimeTest, TheShimIsLastAndRecordsTheRealEngine) {
    ScriptRuntimeOptions with_extension = options(home_.path() / "data");
    // A caller's record of the same type is replaced: the shim runs after every extension.
    with_extension.extensions.push_back(tarvex_jsrt::runtime::Extension{
        .name = "caller",
        .initialise_state =
            [](tarvex_jsrt::runtime::OpState& state) {
                state.put(SnapshotOptions{.typescript_version = "caller"});
            },
    });
    auto built = build_script_runtime(std::move(with_extension));
    ASSERT_THAT(built, IsOk());
    auto recorded = built->worker->op_state().borrow<SnapshotOptions>();
    ASSERT_THAT(recorded, IsOk());
    // The expected values are read from the running engine, so the test needs no change when the
    // engine does.
    const tarvex_jsrt::v8_process::HostInfo host = tarvex_jsrt::v8_process::host_info();
    EXPECT_EQ((*recorded)->typescript_version, "n/a");
    EXPECT_EQ((*recorded)->v8_version, host.v8_version);
    EXPECT_EQ((*recorded)->target, host.target);
    EXPECT_TRUE((*recorded)->target.ends_with("-linux-gnu"));

    // Without any extension from the caller the record is still there. With no inspector asked
    // for, both inspector fields stay empty and the bootstrap record reports none attached.
    auto bare = build_script_runtime(options(home_.path() / "bare"));
    ASSERT_THAT(bare, IsOk());
    EXPECT_TRUE(bare->worker->op_state().has<SnapshotOptions>());
    EXPECT_FALSE(bare->inspector_address);
    EXPECT_FALSE(bare->inspector_server);
    auto bootstrap = bare->worker->op_state().borrow<tarvex_jsrt::runtime::BootstrapInfo>();
    ASSERT_THAT(bootstrap, IsOk());
    EXPECT_FALSE((*bootstrap)->inspector_attached);
    EXPECT_EQ((*bootstrap)->location, std::string(kMainModuleUrl));
    // Reads the address from script as well, so the value in the bootstrap record is shown to
    // reach the page globals.
    auto location = bare->worker->execute_script("", "location.href");
    ASSERT_TRUE(location);
    EXPECT_EQ(*location, kMainModuleUrl);
}

TEST_F(ScriptRuntimeTest, StartsTheInspectorAskedForAndFailsWhenItsPortIsTaken) {
    auto names = std::make_shared<std::vector<std::string>>();
    ScriptRuntimeOptions first = options(home_.path() / "one");
    // Port 0 lets the system choose a free port, which keeps parallel runs apart. The built value
    // must then report the chosen port and not the 0 that was asked for.
    first.inspector_address = tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0);
    first.start_inspector = listening_starter(*io_, names);
    auto built = build_script_runtime(std::move(first));
    ASSERT_THAT(built, IsOk());
    ASSERT_TRUE(built->inspector_address);
    ASSERT_TRUE(built->inspector_server);
    EXPECT_NE(built->inspector_address->port(), 0);
    EXPECT_EQ(*names, std::vector<std::string>{"tarvex"});
    auto bootstrap = built->worker->op_state().borrow<tarvex_jsrt::runtime::BootstrapInfo>();
    ASSERT_THAT(bootstrap, IsOk());
    EXPECT_TRUE((*bootstrap)->inspector_attached);

    ScriptRuntimeOptions second = options(home_.path() / "two");
    // Asks for the very port that the first runtime holds. built is still alive here, so its
    // acceptor keeps the port busy and the second start has to fail.
    second.inspector_address = built->inspector_address;
    second.start_inspector = listening_starter(*io_, names);
    EXPECT_THAT(build_script_runtime(std::move(second)),
                HasError("failed to start script inspector server at 127.0.0.1:" +
                         std::to_string(built->inspector_address->port()) + ": "));
}

TEST_F(ScriptRuntimeTest, TearsDownTheRuntimeBeforeServerLoopAndProvider) {
    // The test shares the log with all witnesses, so it can still be read after the last of them
    // is gone.
    auto log = std::make_shared<std::vector<std::string>>();
    ScriptRuntimeOptions witnessed = options(home_.path() / "data");
    // Puts a witness into the op state, so the entry "runtime" is written when that state is
    // destroyed along with the runtime.
    witnessed.extensions.push_back(tarvex_jsrt::runtime::Extension{
        .name = "witness", .initialise_state = [log](tarvex_jsrt::runtime::OpState& state) {
            state.put(std::make_shared<Witness>(log, "runtime"));
        }});
    witnessed.inspector_address = tcp::endpoint(boost::asio::ip::address_v6::loopback(), 9);
    witnessed.start_inspector = [log](tarvex_jsrt::runtime::Runtime&, const tcp::endpoint&,
                                      std::string_view) {
        return Result<std::shared_ptr<InspectorServer>>(
            std::make_shared<WitnessedServer>(Witness(log, "inspector server")));
    };
    witnessed.package_provider = std::make_shared<WitnessedProvider>(Witness(log, "provider"));
    // The loop goes last but one: give up the test's own reference first.
    auto* loop = new boost::asio::io_context();
    // The custom deleter runs when the last reference goes, so "loop" marks the end of the loop
    // itself. The fixture's io_ would not do, because the test object holds a reference to it
    // until after the checks.
    witnessed.async_runtime =
        std::shared_ptr<boost::asio::io_context>(loop, [log](boost::asio::io_context* io) {
            log->push_back("loop");
            delete io;
        });
    {
        auto built = build_script_runtime(std::move(witnessed));
        ASSERT_THAT(built, IsOk());
        // The reported address comes from the started server. The scope closes right after, so the
        // teardown is complete before the log is compared.
        EXPECT_EQ(built->inspector_address->port(), 9);
    }
    const std::vector<std::string> expected = {"runtime", "inspector server", "loop", "provider"};
    EXPECT_EQ(*log, expected);
}

// Asks for the discovery list the way the inspector program does: HTTP/1.0, read to the end.
Result<std::string> fetch_discovery_list(const tcp::endpoint& server) {
    namespace http = boost::beast::http;
    boost::asio::io_context io;
    auto answer = boost::asio::co_spawn(
        io,
        [server]() -> boost::asio::awaitable<std::string> {
            boost::beast::tcp_stream stream(co_await boost::asio::this_coro::executor);
            // The limit covers the operations that follow on this stream, so a server that accepts
            // and then stays silent ends in an error.
            stream.expires_after(kTimeout);
            co_await stream.async_connect(server, boost::asio::use_awaitable);
            http::request<http::empty_body> request{http::verb::get, "/json", 10};
            request.set(http::field::host, fmt::format("127.0.0.1:{}", server.port()));
            co_await http::async_write(stream, request, boost::asio::use_awaitable);
            boost::beast::flat_buffer buffer;
            http::response<http::string_body> response;
            co_await http::async_read(stream, buffer, response, boost::asio::use_awaitable);
            co_return response.body();
        },
        boost::asio::use_future);
    io.run_for(kTimeout);
    try {
        // The future rethrows whatever the coroutine threw, such as a refused connection, and the
        // catch turns it into an Error. The caller can so expect a failed fetch as an ordinary
        // result.
        return answer.get();
    } catch (const std::exception& failure) {
        return std::unexpected(Error(failure.what()));
    }
}

TEST_F(ScriptRuntimeTest, TheEnvironmentSwitchServesTheInspectorOnLoopback) {
    ::unsetenv("TARVEX_SCRIPT_INSPECTOR");
    ScriptRuntimeOptions off = options(home_.path() / "off");
    // With the variable unset the function yields no address, and the runtime is built without an
    // inspector.
    off.inspector_address = inspector_address_from_environment();
    auto quiet = build_script_runtime(std::move(off));
    ASSERT_THAT(quiet, IsOk());
    EXPECT_FALSE(quiet->inspector_address);
    EXPECT_FALSE(quiet->inspector_server);

    ::setenv("TARVEX_SCRIPT_INSPECTOR", "1", 1);
    ScriptRuntimeOptions on = options(home_.path() / "on");
    // The variable is read by this call and not by the build, so it can be removed before the
    // runtime exists and does not reach later tests.
    on.inspector_address = inspector_address_from_environment();
    ::unsetenv("TARVEX_SCRIPT_INSPECTOR");
    auto served = build_script_runtime(std::move(on));
    ASSERT_THAT(served, IsOk());
    ASSERT_TRUE(served->inspector_address);
    EXPECT_TRUE(served->inspector_address->address().is_loopback());
    EXPECT_NE(served->inspector_address->port(), 0);
    // The test thread waits in the fetch and does not run io_ meanwhile, so the server has to
    // answer without that loop being driven.
    auto list = fetch_discovery_list(*served->inspector_address);
    ASSERT_THAT(list, IsOk());
    auto targets = tarvex_platform::json::parse(*list);
    ASSERT_THAT(targets, IsOk());
    // The null check comes first, as as_array() gives no array for other JSON. One runtime must be
    // listed as exactly one target, and the raw answer is printed if it is not.
    ASSERT_TRUE(targets->as_array() && targets->as_array()->size() == 1) << *list;
    const auto* target = targets->as_array()->front().as_object();
    ASSERT_TRUE(target);
    const auto* socket_url = target->find("webSocketDebuggerUrl");
    ASSERT_TRUE(socket_url && socket_url->as_string()) << *list;
    EXPECT_TRUE(socket_url->as_string()->starts_with(
        fmt::format("ws://127.0.0.1:{}/", served->inspector_address->port())));
    EXPECT_NE(list->find("tarvex-main.js"), std::string::npos) << *list;

    // The runtime goes before its inspector; the debugger lets go of the isolate first.
    served->worker.reset();
    // Only the worker has been dropped; the rest of the built value still lives. The fetch must
    // fail all the same, so the end of the runtime is enough to end the service.
    EXPECT_THAT(fetch_discovery_list(*served->inspector_address), Not(IsOk()));
}

TEST_F(ScriptRuntimeTest, RefusesAnInspectorBeyondLoopback) {
    ScriptRuntimeOptions exposed = options(home_.path() / "data");
    // Binding every interface at port 0 would normally succeed, so the failure has to come from a
    // check of the address. No starter is set, which leaves that check to the default one.
    exposed.inspector_address = tcp::endpoint(boost::asio::ip::address_v4::any(), 0);
    EXPECT_THAT(build_script_runtime(std::move(exposed)),
                HasError("failed to start script inspector server at 0.0.0.0:0: "));
}

TEST_F(ScriptRuntimeTest, RunsAMainModuleAndTwoRuntimesShareOneDataFolder) {
    const std::filesystem::path scripts = home_.path() / "scripts";
    std::filesystem::create_directories(scripts);
    std::ofstream(scripts / "main.js") << "import data from './data.json' with { type: 'json' };\n"
                                          "localStorage.setItem('greeting', data.greeting);\n";
    std::ofstream(scripts / "data.json") << R"({"greeting": "hello"})";
    const std::filesystem::path data = home_.path() / "data";
    {
        // Ends with its scope, before the second runtime is built. The greeting can then reach the
        // second only through the shared data folder.
        auto first = build_script_runtime(options(data));
        ASSERT_THAT(first, IsOk());
        auto ran = tarvex_jsrt::runtime::run_main_module(
            *first->worker, *io_, tarvex_jsrt::modules::file_url_from_path(scripts / "main.js"),
            std::nullopt, kTimeout);
        ASSERT_TRUE(ran) << tarvex_jsrt::event_loop::display_text(ran.error().error);
    }
    auto second = build_script_runtime(options(data));
    ASSERT_THAT(second, IsOk());
    auto read = second->worker->execute_script("", "localStorage.getItem('greeting')");
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, "hello");
}

// A module written as npm packages are: node builtins beside the web globals.
TEST_F(ScriptRuntimeTest, AModuleImportsNodeBuiltinsAndUsesTheWebGlobals) {
    const std::filesystem::path scripts = home_.path() / "scripts";
    std::filesystem::create_directories(scripts);
    // The main module chains its parts so that one stored text proves them all: abort fires the
    // signal's listener, which emits on the bus, whose handler formats and stores the result. The
    // import of node:fs is dynamic and caught, so its refusal becomes a stored message while the
    // main module still succeeds.
    std::ofstream(scripts / "main.js")
        << "import path from 'node:path';\n"
           "import { EventEmitter } from 'node:events';\n"
           "import { Buffer } from 'node:buffer';\n"
           "import { format } from 'node:util';\n"
           "const bus = new EventEmitter();\n"
           "const controller = new AbortController();\n"
           "const url = new URL(path.join('/pkg', 'lib', '../index.js'), 'https://cdn.example');\n"
           "bus.on('done', (bytes) => localStorage.setItem('out', format('%s %d %s %s', url.href,\n"
           "    bytes, Buffer.from('hi').toString('hex'), controller.signal.aborted)));\n"
           "controller.signal.addEventListener('abort', () =>\n"
           "    bus.emit('done', new TextEncoder().encode(url.pathname).length));\n"
           "controller.abort();\n"
           "import('node:fs').catch((e) => localStorage.setItem('fs', e.message));\n";
    auto runtime = build_script_runtime(options(home_.path() / "data"));
    ASSERT_THAT(runtime, IsOk());
    auto ran = tarvex_jsrt::runtime::run_main_module(
        *runtime->worker, *io_, tarvex_jsrt::modules::file_url_from_path(scripts / "main.js"),
        std::nullopt, kTimeout);
    ASSERT_TRUE(ran) << tarvex_jsrt::event_loop::display_text(ran.error().error);
    auto read = runtime->worker->execute_script("", "localStorage.getItem('out')");
    ASSERT_TRUE(read);
    // path.join resolves '/pkg', 'lib' and '../index.js' to /pkg/index.js, which encodes to 13
    // bytes. The letters of 'hi' are 0x68 and 0x69, hence 6869, and aborted is already true when
    // the abort listeners run.
    EXPECT_EQ(*read, "https://cdn.example/pkg/index.js 13 6869 true");

    auto refused = runtime->worker->execute_script("", "localStorage.getItem('fs')");
    ASSERT_TRUE(refused);
    // The message names the builtin asked for, so a package author can tell which import is not
    // supported.
    EXPECT_EQ(*refused, "node builtin node:fs was not handled by the node compatibility layer");
}

} // namespace
} // namespace tarvex_script::script_runtime
