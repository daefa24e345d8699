/*
 * Runs a real inspector server against a runtime and talks to it over loopback HTTP and WebSocket.
 * Two threads take part: the test's thread owns the runtime and drives io_, while FrontEnd runs
 * the client coroutines on an io_context of its own and hands results back through futures. A test
 * usually attaches a socket, starts client tasks with run, and then either drives the runtime
 * through await or runs script directly. The later fixtures plug in in-memory module loaders
 * through runtime_options to check which names, texts and source maps the debugger receives.
 */
#include "inspector/script_inspector.hpp"

#include "harness.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "modules/specifier.hpp"
#include "runtime/drive.hpp"
#include "testing/matchers.hpp"
#include "testing/run_until.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarvex_jsrt::inspector {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using namespace std::chrono_literals;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;

constexpr std::chrono::milliseconds kDeadline = 10s;

struct HttpAnswer {
    unsigned status = 0;
    std::string body;
    // True only if the connection ended right after the body, with no further byte and no timeout.
    bool closed_after_body = false;
};

// Asks the way the inspector program does: HTTP/1.0, then reads until the server closes.
asio::awaitable<HttpAnswer> fetch(tcp::endpoint server, std::string target, std::string host) {
    // The parameters are taken by value because the coroutine runs on the front end's thread,
    // possibly after the caller's temporaries are gone.
    beast::tcp_stream stream(co_await asio::this_coro::executor);
    // One time limit covers the connect, the write and both reads, since it is not set again.
    stream.expires_after(kDeadline);
    co_await stream.async_connect(server, asio::use_awaitable);
    http::request<http::empty_body> request{http::verb::get, target, 10};
    request.set(http::field::host, host);
    request.set(http::field::accept, "application/json");
    request.set(http::field::connection, "close");
    co_await http::async_write(stream, request, asio::use_awaitable);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    co_await http::async_read(stream, buffer, response, asio::use_awaitable);
    char rest = 0;
    // Tries to read one byte past the body. A server that closes gives end of file here; one that
    // keeps the connection open runs into the time limit, which as_tuple returns as an error value
    // instead of throwing.
    auto [end, size] = co_await stream.async_read_some(asio::buffer(&rest, 1),
                                                       asio::as_tuple(asio::use_awaitable));
    co_return HttpAnswer{response.result_int(), response.body(),
                         end == http::error::end_of_stream || end == asio::error::eof};
}

using Socket = websocket::stream<beast::tcp_stream>;

struct Upgrade {
    std::string host;
    std::string path;
    // Empty sends no Origin header at all, which is how a client that is not a web page connects.
    std::optional<std::string> origin;
};

// The socket on success, else the status the server answered the upgrade with.
struct Opened {
    std::shared_ptr<Socket> socket;
    unsigned refused_status = 0;
};

asio::awaitable<Opened> open_socket(tcp::endpoint server, Upgrade upgrade) {
    // Shared, because the socket outlives this coroutine and later ones each hold it while they
    // read or write.
    auto socket = std::make_shared<Socket>(co_await asio::this_coro::executor);
    beast::get_lowest_layer(*socket).expires_after(kDeadline);
    co_await beast::get_lowest_layer(*socket).async_connect(server, asio::use_awaitable);
    if (upgrade.origin) {
        // The decorator runs while the handshake request is being built, so it has to be installed
        // before async_handshake.
        socket->set_option(websocket::stream_base::decorator(
            [origin = *upgrade.origin](websocket::request_type& request) {
                request.set(http::field::origin, origin);
            }));
    }
    websocket::response_type response;
    // A refusal is an expected outcome here, so the error comes back as a value and the HTTP
    // status is read from the response.
    auto [failure] = co_await socket->async_handshake(response, upgrade.host, upgrade.path,
                                                      asio::as_tuple(asio::use_awaitable));
    if (failure) co_return Opened{nullptr, response.result_int()};
    // The limit was meant for connecting. Left in place it would cut off a session that is still
    // in use after kDeadline.
    beast::get_lowest_layer(*socket).expires_never();
    co_return Opened{socket, 0};
}

// Gives null both for a value that is not an object and for an absent name, so callers can test a
// single pointer.
const tarvex_platform::json::Value* member(const tarvex_platform::json::Value& value,
                                           std::string_view name) {
    const auto* object = value.as_object();
    return object ? object->find(name) : nullptr;
}

asio::awaitable<void> send_command(std::shared_ptr<Socket> socket, int id, std::string method,
                                   std::string params) {
    // `params` is pasted in as JSON text, so it must already be valid: id 1 with "{}" gives
    // {"id":1,"method":"...","params":{}}. The string lives in the coroutine's frame, which keeps
    // the buffer valid until the write is done.
    const std::string command =
        fmt::format(R"({{"id":{},"method":"{}","params":{}}})", id, method, params);
    socket->text(true);
    co_await socket->async_write(asio::buffer(command), asio::use_awaitable);
}

using Json = tarvex_platform::json::Value;

// Reads messages until one satisfies `wanted`, skipping the others.
asio::awaitable<Json> read_until(std::shared_ptr<Socket> socket,
                                 std::function<bool(const Json&)> wanted) {
    for (;;) {
        beast::flat_buffer buffer;
        co_await socket->async_read(buffer, asio::use_awaitable);
        auto message = tarvex_platform::json::parse(beast::buffers_to_string(buffer.data()));
        // The exception ends the coroutine and is thrown again by get() on its future, in the
        // test's thread.
        if (!message) throw std::runtime_error(message.error().full_text());
        if (wanted(*message)) co_return std::move(*message);
    }
}

// Matches on the command's id. Notifications carry no id, so they are passed over.
std::function<bool(const Json&)> answer_to(int id) {
    return [id](const Json& message) {
        const auto* answer_id = member(message, "id");
        return answer_id && answer_id->as_i64() == id;
    };
}

std::function<bool(const Json&)> notification(std::string method) {
    return [method](const Json& message) {
        const auto* name = member(message, "method");
        return name && name->as_string() && *name->as_string() == method;
    };
}

// Drops every notification that arrives before the answer. A command whose answer waits for
// something else to happen first needs send_command and read_until instead.
asio::awaitable<Json> call(std::shared_ptr<Socket> socket, int id, std::string method,
                           std::string params) {
    co_await send_command(socket, id, std::move(method), std::move(params));
    co_return co_await read_until(socket, answer_to(id));
}

// The value of a `Runtime.evaluate` answer, as JSON text of `result.result.value`.
std::optional<tarvex_platform::json::Value> evaluated_value(const tarvex_platform::json::Value& a) {
    // The outer `result` belongs to the protocol's answer and the inner one describes the
    // evaluated object. An answer with an error has neither, which gives nullopt.
    const auto* outer = member(a, "result");
    const auto* remote = outer ? member(*outer, "result") : nullptr;
    const auto* value = remote ? member(*remote, "value") : nullptr;
    if (!value) return std::nullopt;
    return *value;
}

// The expression is inserted without escaping, so it must not contain double quotes, backslashes
// or line breaks.
std::string evaluate_params(std::string_view expression) {
    return fmt::format(R"({{"expression":"{}"}})", expression);
}

// A front end on a thread of its own, so that it keeps talking while the runtime's thread is
// busy in script or paused.
class FrontEnd {
public:
    // The work guard keeps run() from returning while no task is pending. The thread is declared
    // last so that the context and the guard exist before it starts.
    FrontEnd() : work_(asio::make_work_guard(io_)), thread_([this] { io_.run(); }) {}
    ~FrontEnd() {
        work_.reset();
        // Stopping abandons tasks still waiting for a message, which would otherwise block the
        // join. The join has to finish before io_ is destroyed.
        io_.stop();
        thread_.join();
    }
    // Can be called from the test's thread: the coroutine starts on the front end's thread, and
    // its result or exception comes back through the future.
    template <typename T> std::future<T> run(asio::awaitable<T> task) {
        return asio::co_spawn(io_, std::move(task), asio::use_future);
    }

private:
    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    std::thread thread_;
};

template <typename T> bool is_ready(const std::future<T>& future) {
    // A zero wait only polls, so the loop that calls this is not held up.
    return future.wait_for(0s) == std::future_status::ready;
}

class ScriptInspectorTest : public ::testing::Test {
protected:
    // Derived fixtures override this to supply a loader. It is called from SetUp rather than a
    // constructor, where the override would not be reached yet.
    virtual runtime::RuntimeOptions runtime_options() { return {}; }

    void SetUp() override {
        runtime_ = testing::make_runtime(io_, runtime_options());
        ASSERT_TRUE(runtime_);
        auto started = ScriptInspector::start(*runtime_, {.title = "test"});
        ASSERT_THAT(started, IsOk());
        inspector_ = std::move(*started);
        // The address and port are read back from the running inspector, so the tests do not
        // depend on a fixed port.
        server_ = tcp::endpoint(asio::ip::make_address(inspector_->endpoint().address),
                                inspector_->endpoint().port);
        host_ = fmt::format("127.0.0.1:{}", inspector_->endpoint().port);
    }
    void TearDown() override {
        // The inspector was started on the runtime, so it goes first.
        inspector_.reset();
        runtime_.reset();
    }

    // Drives the runtime's loop until `future` is ready, then returns its value.
    template <typename T> T await(std::future<T> future) {
        // Waiting on the future alone would block the thread that has to serve the runtime's side
        // of the exchange. Driving io_ in between lets that side make progress.
        EXPECT_TRUE(tarvex_testing::run_until(io_, kDeadline, [&] { return is_ready(future); }));
        return future.get();
    }

    std::string path() const {
        const std::string url = inspector_->websocket_url();
        return url.substr(url.rfind('/'));
    }

    std::shared_ptr<Socket> attach() {
        // Sends the inspector's own host and path and no Origin. The result is null when the
        // upgrade is refused, so callers assert on it before use.
        Opened opened = await(front_end_.run(open_socket(server_, {host_, path(), {}})));
        EXPECT_TRUE(opened.socket) << "refused with " << opened.refused_status;
        return opened.socket;
    }

    boost::asio::io_context io_;
    std::unique_ptr<runtime::Runtime> runtime_;
    std::unique_ptr<ScriptInspector> inspector_;
    tcp::endpoint server_;
    std::string host_;
    // Declared last and so destroyed first: its thread is joined before the other members go away.
    FrontEnd front_end_;
};

TEST_F(ScriptInspectorTest, DiscoveryListsTheTargetAtItsRandomPathAndCloses) {
    HttpAnswer answer = await(front_end_.run(fetch(server_, "/json", host_)));
    EXPECT_EQ(answer.status, 200u);
    EXPECT_TRUE(answer.closed_after_body);
    auto list = tarvex_platform::json::parse(answer.body);
    ASSERT_THAT(list, IsOk());
    ASSERT_TRUE(list->as_array() && !list->as_array()->empty()) << answer.body;
    const auto* socket_url = member(list->as_array()->front(), "webSocketDebuggerUrl");
    ASSERT_TRUE(socket_url && socket_url->as_string());
    EXPECT_EQ(*socket_url->as_string(), inspector_->websocket_url());
    // "ws://127.0.0.1:<port>/" then a UUID-shaped id of 36 characters.
    EXPECT_EQ(socket_url->as_string()->size(), ("ws://" + host_ + "/").size() + 36);
    EXPECT_TRUE(socket_url->as_string()->starts_with("ws://" + host_ + "/"));

    // Asking under the name localhost must give the same body, so the listed socket URL does not
    // follow the Host header of the request.
    HttpAnswer listed = await(front_end_.run(
        fetch(server_, "/json/list", "localhost:" + std::to_string(server_.port()))));
    EXPECT_EQ(listed.body, answer.body);
    HttpAnswer version = await(front_end_.run(fetch(server_, "/json/version", host_)));
    EXPECT_NE(version.body.find(R"("Protocol-Version": "1.3")"), std::string::npos) << version.body;
}

TEST_F(ScriptInspectorTest, EachInspectorGetsItsOwnPath) {
    auto other = ScriptInspector::start(*runtime_, {});
    ASSERT_THAT(other, IsOk());
    EXPECT_NE((*other)->websocket_url().substr(host_.size()),
              inspector_->websocket_url().substr(host_.size()));
    // Both inspectors run at once on the same runtime, so they cannot share a listening port.
    EXPECT_NE((*other)->endpoint().port, inspector_->endpoint().port);
}

TEST_F(ScriptInspectorTest, EvaluatesThroughTheProtocolInTheDefaultContext) {
    std::shared_ptr<Socket> socket = attach();
    ASSERT_TRUE(socket);
    auto answer =
        await(front_end_.run(call(socket, 1, "Runtime.evaluate", evaluate_params("1 + 1"))));
    EXPECT_EQ(evaluated_value(answer), tarvex_platform::json::Value(2));

    // The runtime's own globals are what the debugger sees.
    ASSERT_EQ(testing::run(*runtime_, "globalThis.answer = 'from the script'"), "from the script");
    // The bare name resolves only if the evaluation runs in the same context as the script above,
    // since the request names no context.
    answer = await(front_end_.run(call(socket, 2, "Runtime.evaluate", evaluate_params("answer"))));
    EXPECT_EQ(evaluated_value(answer), tarvex_platform::json::Value("from the script"));
}

TEST_F(ScriptInspectorTest, RefusesRequestsWithAForeignHostOriginOrPath) {
    const std::string port = std::to_string(server_.port());
    struct Case {
        std::string name;
        Upgrade upgrade;
        unsigned status;
    };
    // Each row is wrong in one respect only, so the status shows which check refused it: 403 for
    // the Host or Origin, 404 for the path.
    const Case cases[] = {
        {"rebound name", {"evil.example:" + port, path(), {}}, 403},
        {"other port", {"127.0.0.1:1", path(), {}}, 403},
        {"no port", {"127.0.0.1", path(), {}}, 403},
        {"foreign page", {host_, path(), "http://evil.example"}, 403},
        {"guessed path", {host_, "/00000000-0000-0000-0000-000000000000", {}}, 404},
        {"no path", {host_, "/", {}}, 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opened opened = await(front_end_.run(open_socket(server_, c.upgrade)));
        EXPECT_FALSE(opened.socket);
        EXPECT_EQ(opened.refused_status, c.status);
    }
    HttpAnswer listed = await(front_end_.run(fetch(server_, "/json", "evil.example:" + port)));
    EXPECT_EQ(listed.status, 403u);
    // A refusal that still listed the socket URL would give away the random path.
    EXPECT_EQ(listed.body.find("ws://"), std::string::npos);

    // A loopback page may still attach.
    Opened allowed =
        await(front_end_.run(open_socket(server_, {host_, path(), "http://localhost:8080"})));
    EXPECT_TRUE(allowed.socket);
}

TEST_F(ScriptInspectorTest, ListensOnLoopbackOnly) {
    struct Case {
        std::string address;
        std::string error;
    };
    const Case cases[] = {
        {"0.0.0.0", "the inspector listens on loopback addresses only, not 0.0.0.0"},
        {"192.0.2.1", "the inspector listens on loopback addresses only, not 192.0.2.1"},
        {"::", "the inspector listens on loopback addresses only, not ::"},
        {"localhost", "invalid inspector address `localhost`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        auto started = ScriptInspector::start(*runtime_, {.listen = {.address = c.address}});
        EXPECT_THAT(started, HasError("cannot start the inspector: " + c.error));
    }
}

// Evaluates an expression that stops at `debugger`, resumes once paused, and returns the
// evaluation's answer.
asio::awaitable<Json> evaluate_through_pause(std::shared_ptr<Socket> socket,
                                             std::string expression) {
    // V8 reports no pauses until the debugger is enabled, so this has to be answered before the
    // expression is sent.
    co_await call(socket, 1, "Debugger.enable", "{}");
    // Sent without waiting for the answer, which cannot come until the pause below is over; `call`
    // would wait forever here.
    co_await send_command(socket, 2, "Runtime.evaluate", evaluate_params(expression));
    co_await read_until(socket, notification("Debugger.paused"));
    // Served by the runtime's thread from inside the pause.
    Json inside = co_await call(socket, 3, "Runtime.evaluate", evaluate_params("6 * 7"));
    co_await send_command(socket, 4, "Debugger.resume", "{}");
    // The answer to the resume command, id 4, may arrive first and is then skipped.
    Json answer = co_await read_until(socket, answer_to(2));
    // Index 0 is the evaluation made during the pause, index 1 the one that waited for the resume.
    co_return Json(tarvex_platform::json::Array{std::move(inside), std::move(answer)});
}

TEST_F(ScriptInspectorTest, ServesTheDebuggerWhileScriptIsPaused) {
    std::shared_ptr<Socket> socket = attach();
    ASSERT_TRUE(socket);
    Json answers = await(front_end_.run(evaluate_through_pause(socket, "debugger; 40 + 2")));
    ASSERT_TRUE(answers.as_array());
    // 6 * 7 from inside the pause. The next check is 40 + 2, evaluated only after the `debugger`
    // statement let go.
    EXPECT_EQ(evaluated_value(answers.as_array()->at(0)), Json(42));
    EXPECT_EQ(evaluated_value(answers.as_array()->at(1)), Json(42));
}

TEST_F(ScriptInspectorTest, ReachesScriptThatKeepsTheThreadBusy) {
    std::shared_ptr<Socket> socket = attach();
    ASSERT_TRUE(socket);
    // One full round trip shows that the session works before the thread is kept busy.
    await(front_end_.run(call(socket, 1, "Runtime.evaluate", evaluate_params("0"))));
    // Not awaited yet: awaiting drives the loop, which could deliver the command before the busy
    // script has begun.
    auto stop = front_end_.run(
        call(socket, 2, "Runtime.evaluate", evaluate_params("globalThis.stop = true")));
    // The loop never returns to the event loop, so only an interrupt can bring the command in;
    // the time limit keeps a failure from hanging the test.
    EXPECT_EQ(testing::run(*runtime_, "const end = Date.now() + 10000;"
                                      "while (!globalThis.stop && Date.now() < end) {}"
                                      "globalThis.stop === true"),
              "true");
    EXPECT_EQ(evaluated_value(await(std::move(stop))), Json(true));
}

asio::awaitable<void> leave_when_paused(std::shared_ptr<Socket> socket) {
    co_await read_until(socket, notification("Debugger.paused"));
    // Closes the TCP connection without a WebSocket closing handshake, as a front end that simply
    // vanishes would.
    beast::get_lowest_layer(*socket).close();
}

TEST_F(ScriptInspectorTest, ResumesPausedScriptWhenTheDebuggerLeaves) {
    std::shared_ptr<Socket> socket = attach();
    ASSERT_TRUE(socket);
    await(front_end_.run(call(socket, 1, "Debugger.enable", "{}")));
    // No script is running at this point, so the request takes effect at the next script that
    // starts.
    await(front_end_.run(call(socket, 2, "Debugger.pause", "{}")));
    // Script hits the requested pause; the front end then goes away, which must let it finish.
    auto left = front_end_.run(leave_when_paused(socket));
    EXPECT_EQ(testing::run(*runtime_, "'ran to the end'"), "ran to the end");
    // The task ends only after it has seen Debugger.paused, so this also proves that the script
    // really stopped.
    await(std::move(left));
}

} // namespace
} // namespace tarvex_jsrt::inspector

namespace tarvex_jsrt::inspector {
namespace {

// Serves modules from memory, relative URLs under "file:///".
class MemoryLoader : public modules::ModuleLoader {
public:
    modules::ResolveResult resolve(std::string_view specifier, std::string_view referrer,
                                   modules::ResolutionKind) override {
        return modules::resolve_relative(specifier, referrer, "file:///");
    }
};

// Serves one module with a source map, as a transpiling loader would.
class MappedModuleLoader : public MemoryLoader {
public:
    modules::LoadResponse load(const std::string& url, const std::optional<std::string>&,
                               bool) override {
        // The same code is served for whatever URL is asked; only the map below depends on the
        // URL.
        return modules::LoadResult(modules::ModuleSource{
            .code = "export const a = 1;\n", .requested_url = url, .found_url = {}});
    }
    std::optional<std::string> source_map(std::string_view url) override {
        if (url != "file:///mapped.js") return std::nullopt;
        return R"({"version":3,"sources":["file:///mapped.ts"],"mappings":"AAAA"})";
    }
};

class MappedModuleInspectorTest : public ScriptInspectorTest {
protected:
    runtime::RuntimeOptions runtime_options() override {
        // The base fixture passes these options on in SetUp, so the tests get a runtime with this
        // loader and an inspector already running.
        return {.loader = std::make_shared<MappedModuleLoader>()};
    }
};

// The front end cannot load a map (it warns for each one named); transpiled output keeps the
// source's lines instead, and stack traces read the loader's map.
TEST_F(MappedModuleInspectorTest, TheDebuggerIsNotSentAMapItCannotLoad) {
    std::shared_ptr<Socket> socket = attach();
    ASSERT_TRUE(socket);
    (void)await(front_end_.run(call(socket, 1, "Debugger.enable", "{}")));
    // Other scripts can be reported on the same socket, so the predicate checks the URL as well as
    // the method.
    auto parsed = front_end_.run(read_until(socket, [](const Json& message) {
        const auto* params = member(message, "params");
        const auto* url = params ? member(*params, "url") : nullptr;
        return notification("Debugger.scriptParsed")(message) && url && url->as_string() &&
               *url->as_string() == "file:///mapped.js";
    }));
    // Compiling the module is what triggers the notification, and it is sent because the debugger
    // was enabled beforehand.
    auto load = runtime_->load_side_module("file:///mapped.js", std::nullopt);
    ASSERT_THAT(load, IsOk());
    ASSERT_TRUE(runtime::wait_for_load(*runtime_, io_, *load, kDeadline));

    const Json message = await(std::move(parsed));
    // `params` can be dereferenced unchecked, as the predicate accepted only a message that has
    // it.
    const auto* map_url = member(*member(message, "params"), "sourceMapURL");
    // No map may be expressed by leaving the field out or by an empty string; both are accepted.
    EXPECT_TRUE(!map_url || (map_url->as_string() && map_url->as_string()->empty()))
        << (map_url && map_url->as_string() ? *map_url->as_string() : "not a string");
}

} // namespace
} // namespace tarvex_jsrt::inspector

namespace tarvex_jsrt::inspector {
namespace {

// A TypeScript module whose transpiled code keeps each line where it was written.
constexpr std::string_view kWrittenUrl = "file:///written.ts";
constexpr std::string_view kWrittenText = "interface Tick { at: number }\n"
                                          "type Count = number;\n"
                                          "export let count: Count = 0;\n"
                                          "export function tick(): void {\n"
                                          "  count += 1;\n"
                                          "}\n";
constexpr std::string_view kWrittenCode = "\n\nexport let count = 0;\nexport function tick() {\n"
                                          "  count += 1;\n}\n";
constexpr int kCountingLine = 4;
// One whose map moves its only line: its written text would stand on the wrong lines.
constexpr std::string_view kMovedUrl = "file:///moved.ts";
constexpr std::string_view kMovedCode = "\nexport const moved = 1;\n";
// A generated module whose URL carries another module's URL as an escaped query.
constexpr std::string_view kEscapedUrl = "tarvex-core:///mod?ref=file%3A%2F%2F%2Fwritten.ts";
// The same URL with %3A and %2F turned back into ":" and "/". V8 knows the module by the escaped
// form, the front end by this one.
constexpr std::string_view kEscapedShown = "tarvex-core:///mod?ref=file:///written.ts";

// Returns the text with its quotes and escapes, ready to paste into JSON. The module texts need
// this because they contain line breaks.
std::string json_string(std::string_view text) {
    tarvex_platform::json::Writer writer({.layout = tarvex_platform::json::Layout::Compact});
    writer.write_string(text);
    return std::move(writer).finish().value_or("");
}

// Names the module's own URL as the single source and embeds the written text, so nothing has to
// be loaded to show it.
std::string map_of(std::string_view url, std::string_view text, std::string_view mappings) {
    return fmt::format(R"({{"version":3,"sources":[{}],"sourcesContent":[{}],"mappings":"{}"}})",
                       json_string(url), json_string(text), mappings);
}

class WrittenModuleLoader : public MemoryLoader {
public:
    modules::LoadResponse load(const std::string& url, const std::optional<std::string>&,
                               bool) override {
        // The default serves the escaped module, which also gets no map below and is therefore
        // shown as its code.
        std::string_view code = "export const api = 1;\n";
        if (url == kWrittenUrl) code = kWrittenCode;
        if (url == kMovedUrl) code = kMovedCode;
        return modules::LoadResult(modules::ModuleSource{
            .code = std::string(code), .requested_url = url, .found_url = {}});
    }
    std::optional<std::string> source_map(std::string_view url) override {
        // Each semicolon ends one line of the generated code, so the two at the front pass over
        // the blank lines that open kWrittenCode, and the one for kMovedUrl passes over its first
        // line.
        if (url == kWrittenUrl) return map_of(url, kWrittenText, ";;AAEA;AACA;AACA;AACA");
        if (url == kMovedUrl) return map_of(url, "export const moved: number = 1;\n", ";AAAA");
        return std::nullopt;
    }
};

class WrittenModuleInspectorTest : public ScriptInspectorTest {
protected:
    runtime::RuntimeOptions runtime_options() override {
        return {.loader = std::make_shared<WrittenModuleLoader>()};
    }
};

// Follows the names one level at a time, so {"params", "url"} reads params.url. A name that is not
// there or a final value that is not a string gives null. The pointer refers into `value`, which
// must outlive it.
const std::string* string_at(const Json& value, std::initializer_list<std::string_view> path) {
    const Json* at = &value;
    for (std::string_view name : path) {
        at = member(*at, name);
        if (!at) return nullptr;
    }
    return at->as_string();
}

// Reads scriptParsed notifications until every one of `urls` has come; their params by URL.
asio::awaitable<std::map<std::string, Json>> parsed_scripts(std::shared_ptr<Socket> socket,
                                                            std::vector<std::string> urls) {
    std::map<std::string, Json> found;
    // Counts distinct URLs, so a script reported twice does not end the wait early. `urls` must
    // not repeat an entry, or the count could never be reached.
    while (found.size() < urls.size()) {
        Json message = co_await read_until(socket, notification("Debugger.scriptParsed"));
        const std::string* url = string_at(message, {"params", "url"});
        if (url && std::ranges::find(urls, *url) != urls.end()) {
            found.insert_or_assign(*url, *member(message, "params"));
        }
    }
    co_return found;
}

TEST_F(WrittenModuleInspectorTest, TheFrontEndReadsTheWrittenTextUnderReadableNames) {
    std::shared_ptr<Socket> socket = attach();
    ASSERT_TRUE(socket);
    (void)await(front_end_.run(call(socket, 1, "Debugger.enable", "{}")));
    // Waits for the escaped module under its shown name, because notifications reach the front end
    // already rewritten; the loop below loads it by its real URL.
    auto parsed = front_end_.run(parsed_scripts(
        socket, {std::string(kWrittenUrl), std::string(kMovedUrl), std::string(kEscapedShown)}));
    for (std::string_view url : {kWrittenUrl, kMovedUrl, kEscapedUrl}) {
        auto load = runtime_->load_side_module(std::string(url), std::nullopt);
        ASSERT_THAT(load, IsOk());
        ASSERT_TRUE(runtime::wait_for_load(*runtime_, io_, *load, kDeadline)) << url;
    }
    const std::map<std::string, Json> scripts = await(std::move(parsed));
    ASSERT_EQ(scripts.size(), 3U);
    const auto script_id = [&](std::string_view url) {
        // at() throws for a URL that was not collected, while a script without an id gives an
        // empty string.
        const std::string* id = string_at(scripts.at(std::string(url)), {"scriptId"});
        return id ? *id : std::string();
    };
    // The size the front end is told is the text it will get.
    EXPECT_EQ(member(scripts.at(std::string(kWrittenUrl)), "length")->as_u64(),
              kWrittenText.size());
    EXPECT_EQ(member(scripts.at(std::string(kWrittenUrl)), "endLine")->as_u64(), 6U);

    struct Case {
        std::string_view url;
        std::string_view shown;
    };
    // Id 1 went to Debugger.enable. Each later command takes a fresh one, so no answer can be
    // mistaken for another.
    int id = 2;
    // The written TypeScript is shown only where its lines match the code. The moved module falls
    // back to the code V8 runs, although its map carries a text.
    for (const Case& c : {Case{kWrittenUrl, kWrittenText}, Case{kMovedUrl, kMovedCode},
                          Case{kEscapedShown, "export const api = 1;\n"}}) {
        const Json answer = await(front_end_.run(call(
            socket, id++, "Debugger.getScriptSource",
            fmt::format(R"({{"scriptId":{}}})", json_string(script_id(c.url))))));
        const std::string* source = string_at(answer, {"result", "scriptSource"});
        ASSERT_TRUE(source) << c.url;
        EXPECT_EQ(*source, c.shown) << c.url;
    }

    // A breakpoint by the shown names lands where it was set, in V8's script.
    for (const auto& [url, line] :
         {std::pair{kWrittenUrl, kCountingLine}, std::pair{kEscapedShown, 0}}) {
        const Json set = await(front_end_.run(call(
            socket, id++, "Debugger.setBreakpointByUrl",
            fmt::format(R"({{"url":{},"lineNumber":{}}})", json_string(url), line))));
        const Json* result = member(set, "result");
        const Json* locations = result ? member(*result, "locations") : nullptr;
        ASSERT_TRUE(locations && locations->as_array()) << url;
        // Exactly one location means that the shown name was translated to a URL V8 has a script
        // for; an unknown URL would be accepted with an empty list.
        ASSERT_EQ(locations->as_array()->size(), 1U) << url;
        EXPECT_EQ(member(locations->as_array()->front(), "lineNumber")->as_i64(), line) << url;
    }

    // Saving the shown text would hand V8 TypeScript: refused, the module runs on.
    const Json edit = await(front_end_.run(
        call(socket, id++, "Debugger.setScriptSource",
             fmt::format(R"({{"scriptId":{},"scriptSource":{}}})",
                         json_string(script_id(kWrittenUrl)), json_string(kWrittenText)))));
    const std::string* refusal = string_at(edit, {"error", "message"});
    ASSERT_TRUE(refusal) << "the edit was not refused";
    // Looks for a fragment that tells the user what to do, so an unrelated protocol error does not
    // pass as the refusal.
    EXPECT_NE(refusal->find("edit its file"), std::string::npos) << *refusal;
}

} // namespace
} // namespace tarvex_jsrt::inspector
