#include "testing/devtools_page.hpp"

#include "json/value.hpp"
#include "json/writer.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <fmt/format.h>
#include <unistd.h>

#include <optional>
#include <thread>

namespace tarvex_testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using tarvex_platform::Error;
using tarvex_platform::Result;

struct DevToolsPage::State {
    asio::io_context io;
    websocket::stream<beast::tcp_stream> socket{io};
    std::uint64_t last_id = 0;
};

namespace {

constexpr std::chrono::milliseconds kListRetryPause{100};

// Text nodes only: the front end's style sheets are megabytes of text nobody sees.
constexpr const char* kShownText = R"js(
(function text(root) {
  let all = '';
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (node.nodeType === Node.TEXT_NODE) {
      const parent = node.parentNode?.nodeName;
      if (parent !== 'STYLE' && parent !== 'SCRIPT') all += node.data + ' ';
    } else if (node.shadowRoot) {
      all += text(node.shadowRoot);
    }
  }
  return all;
})(document))js";

Result<std::string> get_target_list(std::uint16_t port) {
    asio::io_context io;
    beast::tcp_stream stream(io);
    boost::system::error_code failure;
    stream.socket().connect({asio::ip::address_v4::loopback(), port}, failure);
    if (failure) return std::unexpected(tarvex_platform::os_error(failure));
    http::request<http::empty_body> request{http::verb::get, "/json", 11};
    request.set(http::field::host, fmt::format("127.0.0.1:{}", port));
    http::write(stream, request, failure);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    if (!failure) http::read(stream, buffer, response, failure);
    if (failure) return std::unexpected(tarvex_platform::os_error(failure));
    return response.body();
}

// The WebSocket path of the first target whose URL starts with `prefix`.
std::optional<std::string> target_path(std::string_view list, std::string_view prefix) {
    auto targets = tarvex_platform::json::parse(list);
    if (!targets || targets->as_array() == nullptr) return std::nullopt;
    for (const auto& target : *targets->as_array()) {
        const auto* object = target.as_object();
        if (object == nullptr) continue;
        const auto* url = object->find("url");
        const auto* socket = object->find("webSocketDebuggerUrl");
        if (url == nullptr || socket == nullptr || url->as_string() == nullptr ||
            socket->as_string() == nullptr || !url->as_string()->starts_with(prefix)) {
            continue;
        }
        const std::string& address = *socket->as_string();
        const std::size_t path = address.find('/', std::string_view("ws://").size());
        if (path != std::string::npos) return address.substr(path);
    }
    return std::nullopt;
}

// Reads one message within `timeout`; none when the time ran out or the connection failed.
std::optional<std::string> read_message(DevToolsPage::State& state,
                                        std::chrono::milliseconds timeout) {
    beast::flat_buffer buffer;
    std::optional<boost::system::error_code> ended;
    state.socket.async_read(
        buffer, [&](boost::system::error_code failure, std::size_t) { ended = failure; });
    state.io.restart();
    state.io.run_for(timeout);
    if (!ended) {
        beast::get_lowest_layer(state.socket).cancel();
        state.io.restart();
        state.io.run();
        return std::nullopt;
    }
    if (*ended) return std::nullopt;
    return beast::buffers_to_string(buffer.data());
}

} // namespace

DevToolsPage::DevToolsPage(std::unique_ptr<State> state) : state_(std::move(state)) {}
DevToolsPage::DevToolsPage(DevToolsPage&&) noexcept = default;
DevToolsPage& DevToolsPage::operator=(DevToolsPage&&) noexcept = default;
DevToolsPage::~DevToolsPage() = default;

Result<DevToolsPage> DevToolsPage::connect(std::uint16_t port, std::string_view url_prefix,
                                           std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<std::string> path;
    std::string last_list = "(no answer)";
    while (!path) {
        if (auto list = get_target_list(port)) {
            last_list = *list;
            path = target_path(*list, url_prefix);
        }
        if (path) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::unexpected(Error(fmt::format(
                "no page whose URL starts with {} on port {}: {}", url_prefix, port, last_list)));
        }
        std::this_thread::sleep_for(kListRetryPause);
    }
    auto state = std::make_unique<State>();
    boost::system::error_code failure;
    beast::get_lowest_layer(state->socket)
        .socket()
        .connect({asio::ip::address_v4::loopback(), port}, failure);
    if (!failure) state->socket.handshake(fmt::format("127.0.0.1:{}", port), *path, failure);
    if (failure) return std::unexpected(tarvex_platform::os_error(failure));
    state->socket.read_message_max(64 * 1024 * 1024);
    return DevToolsPage(std::move(state));
}

Result<std::string> DevToolsPage::evaluate(std::string_view expression,
                                           std::chrono::milliseconds timeout) {
    const std::uint64_t id = ++state_->last_id;
    const std::string wrapped =
        fmt::format("(async () => JSON.stringify(await ({})))()", expression);
    tarvex_platform::json::Object params;
    params.insert_or_assign("expression", wrapped);
    params.insert_or_assign("awaitPromise", true);
    params.insert_or_assign("returnByValue", true);
    tarvex_platform::json::Object call;
    call.insert_or_assign("id", id);
    call.insert_or_assign("method", "Runtime.evaluate");
    call.insert_or_assign("params", std::move(params));
    tarvex_platform::json::Writer writer({.layout = tarvex_platform::json::Layout::Compact});
    tarvex_platform::json::write_value(writer, tarvex_platform::json::Value(std::move(call)));
    auto text = std::move(writer).finish();
    if (!text) return std::unexpected(std::move(text.error()));
    boost::system::error_code failure;
    state_->socket.write(asio::buffer(*text), failure);
    if (failure) return std::unexpected(tarvex_platform::os_error(failure));
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::unexpected(Error("the page did not answer in time"));
        auto message = read_message(*state_, left);
        if (!message) return std::unexpected(Error("the page's connection ended or was silent"));
        auto answer = tarvex_platform::json::parse(*message);
        if (!answer || answer->as_object() == nullptr) continue;
        const auto* answered = answer->as_object()->find("id");
        if (answered == nullptr || answered->as_u64() != id) continue;
        const auto* result = answer->as_object()->find("result");
        const auto* outer = result != nullptr ? result->as_object() : nullptr;
        if (outer == nullptr) return std::unexpected(Error("page error: " + *message));
        if (outer->contains("exceptionDetails")) {
            return std::unexpected(Error("the expression threw: " + *message));
        }
        const auto* inner = outer->find("result");
        const auto* value = inner != nullptr && inner->as_object() != nullptr
                                ? inner->as_object()->find("value")
                                : nullptr;
        if (value == nullptr || value->as_string() == nullptr) return std::string("undefined");
        return *value->as_string();
    }
}

Result<std::string> DevToolsPage::shown_text() { return evaluate(kShownText); }

Result<void> DevToolsPage::wait_for_frames() {
    auto drawn = evaluate("new Promise((done) => requestAnimationFrame(() => "
                          "requestAnimationFrame(() => done(true))))");
    if (!drawn) return std::unexpected(std::move(drawn.error()));
    return {};
}

std::vector<std::pair<std::string, std::string>> web_engine_environment() {
    std::vector<std::pair<std::string, std::string>> environment{
        {"QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu"}};
    if (geteuid() == 0) environment.emplace_back("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return environment;
}

} // namespace tarvex_testing
