/*
 * Performs the script's HTTP requests and hands the answers back in two steps. `fetch_send` copies
 * the request out of V8 and starts `send_fetch`, which checks the target, sends, and follows
 * redirects itself so that each hop passes the same checks. The answer's head goes to the script
 * at once, while its body waits in the shared `FetchBodies` under an id until `fetch_take_body`
 * collects it. The same object holds a stop source for each running fetch, which `fetch_stop`
 * triggers by the script's fetch id. Blob URLs take a separate, synchronous path without network
 * access.
 */
#include "web/fetch.hpp"

#include "http/client.hpp"
#include "http/own_listeners.hpp"
#include "ops/async_op.hpp"
#include "runtime/permissions.hpp"
#include "runtime/runtime_context.hpp"
#include "runtime/runtime_label.hpp"
#include "text/ascii.hpp"
#include "url/internal_address.hpp"
#include "url/url.hpp"
#include "url/url_record.hpp"
#include "web/blob.hpp"
#include "web/limits.hpp"

#include <fmt/format.h>
#include <v8.h>

#include <array>
#include <cstring>
#include <mutex>
#include <stop_token>
#include <unordered_map>

namespace tarvex_jsrt::web {

/// What a fetch answers before its body is read.
struct FetchHead {
    std::uint32_t status = 0;
    std::string status_text;
    /// Names and values in turn, as received.
    std::vector<std::string> headers;
    std::string url;
    bool redirected = false;
    // Key of the waiting body, to be passed to `fetchTakeBody`. Ids count up from 1, so the
    // default 0 means none was stored.
    std::uint32_t body_id = 0;
};

} // namespace tarvex_jsrt::web

template <> struct tarvex_jsrt::convert::RecordTraits<tarvex_jsrt::web::FetchHead> {
    using Head = tarvex_jsrt::web::FetchHead;
    static constexpr auto fields =
        std::make_tuple(field("status", &Head::status), field("statusText", &Head::status_text),
                        field("headers", &Head::headers), field("url", &Head::url),
                        field("redirected", &Head::redirected), field("bodyId", &Head::body_id));
};

namespace tarvex_jsrt::web {
namespace {

namespace http = tarvex_platform::http;
namespace url = tarvex_platform::url;
using FetchResult = std::expected<FetchHead, ops::OpError>;

/// Answer bodies waiting for `fetchTakeBody`, and the stops of the fetches in flight by the
/// script's fetch id. Shared by a runtime's op state and the fetches in flight, which may
/// finish after the runtime is gone.
struct FetchBodies {
    // Guards both maps and the counter; the methods below take it themselves, so they must not
    // call one another.
    std::mutex mutex;
    std::unordered_map<std::uint32_t, std::string> waiting;
    std::uint32_t next_id = 1;
    std::unordered_map<std::uint32_t, std::stop_source> in_flight;

    std::stop_token watch(std::uint32_t fetch_id) {
        const std::scoped_lock lock(mutex);
        // Creates the stop source on first use of the id. The token shares its state, so a stop
        // reaches the fetch even after the entry is erased.
        return in_flight[fetch_id].get_token();
    }
    void stop(std::uint32_t fetch_id) {
        const std::scoped_lock lock(mutex);
        auto found = in_flight.find(fetch_id);
        // A fetch that has already ended, or was already stopped, has no entry, and stopping it
        // does nothing.
        if (found == in_flight.end()) return;
        found->second.request_stop();
        in_flight.erase(found);
    }
    void forget(std::uint32_t fetch_id) {
        const std::scoped_lock lock(mutex);
        // Erasing an absent id is harmless, which matters because `stop` may have removed the
        // entry first.
        in_flight.erase(fetch_id);
    }

    std::uint32_t put(std::string body) {
        const std::scoped_lock lock(mutex);
        const std::uint32_t id = next_id++;
        waiting.emplace(id, std::move(body));
        return id;
    }
    std::optional<std::string> take(std::uint32_t id) {
        const std::scoped_lock lock(mutex);
        auto found = waiting.find(id);
        if (found == waiting.end()) return std::nullopt;
        // Moved out before the erase, which destroys the stored string. A body can be taken once;
        // a second call with the same id finds nothing.
        std::string body = std::move(found->second);
        waiting.erase(found);
        return body;
    }
};
using SharedBodies = std::shared_ptr<FetchBodies>;

SharedBodies bodies_of(runtime::OpState& state) {
    // Created at the first use in a runtime. Callers receive their own shared pointer, which keeps
    // the object alive for a fetch that outlasts the op state.
    if (!state.has<SharedBodies>()) state.put(std::make_shared<FetchBodies>());
    auto borrowed = state.borrow<SharedBodies>();
    return borrowed ? **borrowed : std::make_shared<FetchBodies>();
}

std::string label_of(runtime::OpState& state) {
    if (!state.has<runtime::RuntimeLabel>()) return "this script";
    auto label = state.borrow<runtime::RuntimeLabel>();
    return label ? (*label)->name : std::string("this script");
}

ops::OpError type_error(std::string message) {
    return ops::OpError{ops::ErrorClass::TypeError, std::move(message)};
}

const http::HttpClient* fetch_client() {
    // Built once, on the first fetch, and shared by later ones; a failed creation is kept too, so
    // each later call returns null. Redirects are turned off here because the client would follow
    // them without the checks in `follow_redirect`.
    static const tarvex_platform::Result<http::HttpClient> client =
        http::HttpClient::create({.max_redirects = 0, .max_body_bytes = kMaxFetchBodyBytes});
    return client ? &*client : nullptr;
}

std::optional<http::Method> method_of(std::string_view name) {
    constexpr std::array<std::pair<std::string_view, http::Method>, 6> kMethods = {{
        {"GET", http::Method::Get},
        {"HEAD", http::Method::Head},
        {"POST", http::Method::Post},
        {"PUT", http::Method::Put},
        {"PATCH", http::Method::Patch},
        {"DELETE", http::Method::Delete},
    }};
    for (const auto& [text, method] : kMethods) {
        // The match is exact and case-sensitive: "GET" is found, "get" is not, and the caller then
        // refuses the request.
        if (text == name) return method;
    }
    return std::nullopt;
}

/// Who asks, as refusals name it, and what it was granted.
struct Asker {
    std::string label;
    // When absent, `check_permission` is given a null set and the restriction to public addresses
    // is not applied.
    std::optional<runtime::PermissionSet> permissions;
};

std::string own_listener_refusal(const Asker& asker) {
    // `send_fetch` passes this text to the client and later compares the error with it, so it must
    // come out the same each time for one asker.
    return fmt::format("tarvex: {} may not reach the program's own inspector", asker.label);
}

// Decides whether a URL may be requested at all. It runs for the first target and again for each
// redirect, so a permitted host cannot lead the request on to one that is not.
std::expected<url::Url, ops::OpError> checked_target(const Asker& asker, const std::string& text) {
    const std::optional<runtime::PermissionSet>& permissions = asker.permissions;
    auto target = url::parse_url(text);
    if (!target || (target->scheme != "http" && target->scheme != "https")) {
        return std::unexpected(type_error("fetch failed: not an http or https URL: " + text));
    }
    // Listeners and grants are checked by port number, so a URL without one gets its scheme's
    // default: 443 for https, 80 for http.
    const std::uint16_t port = target->port.value_or(target->scheme == "https" ? 443 : 80);
    // Before the grants: no grant reaches the program's own listeners.
    if (http::host_reaches_own_listener(target->host, port)) {
        return std::unexpected(ops::OpError{ops::ErrorClass::Error, own_listener_refusal(asker)});
    }
    auto granted = runtime::check_permission(permissions ? &*permissions : nullptr,
                                             runtime::NetAccess{target->host, port});
    if (!granted)
        return std::unexpected(ops::OpError{ops::ErrorClass::Error, granted.error().message});
    return std::move(*target);
}

// A grant names an address or "localhost" to reach it; a host name granted is held to public
// addresses whatever it resolves to.
bool needs_public_address(const std::optional<runtime::PermissionSet>& permissions,
                          const url::Url& target) {
    if (!permissions) return false;
    if (tarvex_platform::text::equals_ignoring_ascii_case(target.host, "localhost")) return false;
    // A host written as an internal literal was itself what the grant had to name, so it is
    // exempt. Any other name yields true, and the client is told to connect to public addresses
    // only.
    return !url::internal_host_literal(target.host).has_value();
}

bool is_redirect(std::uint16_t status) {
    // Other 3xx answers, such as 304, go to the script as they are.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool same_origin(const url::Url& a, const url::Url& b) {
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

/// The next request of a redirect chain, or why it is refused.
std::expected<url::Url, ops::OpError> follow_redirect(const Asker& asker, const url::Url& from,
                                                      std::string_view location,
                                                      http::Request& request) {
    auto base = url::parse_url_record(from.text);
    // A relative location is resolved against the current URL: "/b" keeps scheme, host and port.
    // If the base does not parse, its error is carried on and reported as a bad location.
    auto next_record = base ? url::parse_url_record(location, &*base) : base;
    if (!next_record) return std::unexpected(type_error("fetch failed: bad redirect location"));
    auto next = checked_target(asker, url::href(*next_record));
    if (!next) return next;
    const bool loopback_to_loopback =
        url::is_loopback_host(from.host) && url::is_loopback_host(next->host);
    // A plain http target is accepted only when both ends are loopback hosts. Otherwise even a
    // redirect from http to http is refused, not just a step down from https.
    if (next->scheme != "https" && !loopback_to_loopback) {
        return std::unexpected(
            type_error("fetch refused a redirect to " + next->text + ": only https is followed"));
    }
    // A change of scheme, host or port is enough, so going from http to https on one host also
    // drops these headers. They are removed from the request that later hops reuse, so they stay
    // gone even if the chain returns to its first origin.
    if (!same_origin(from, *next)) {
        std::erase_if(request.headers, [](const http::Header& header) {
            const std::string name = tarvex_platform::text::to_ascii_lowercase(header.name);
            return name == "authorization" || name == "cookie" || name == "proxy-authorization";
        });
    }
    request.url = next->text;
    return next;
}

// Applies the method change that a redirect status calls for. After 303 everything but HEAD
// becomes GET; after 301 or 302 only POST does. A PUT answered with 301 is therefore sent again as
// PUT with its body, but answered with 303 it becomes a GET without one. 307 and 308 change
// nothing.
void drop_body_for_get(http::Request& request, std::uint16_t status) {
    const bool becomes_get =
        (status == 303 && request.method != http::Method::Head) ||
        ((status == 301 || status == 302) && request.method == http::Method::Post);
    if (!becomes_get) return;
    request.method = http::Method::Get;
    request.body.reset();
    // These headers describe the body just removed and would be wrong on a request without one.
    std::erase_if(request.headers, [](const http::Header& header) {
        const std::string name = tarvex_platform::text::to_ascii_lowercase(header.name);
        return name == "content-type" || name == "content-length" || name == "content-encoding";
    });
}

// Moves headers and body out of `response`, which must not be read afterwards. The status text is
// derived from the code, not taken from the server, and is empty for a code without a known
// phrase.
FetchHead head_of(http::Response& response, bool redirected, FetchBodies& bodies) {
    FetchHead head{.status = response.status,
                   .status_text = std::string(http::reason_phrase(response.status).value_or("")),
                   .headers = {},
                   .url = response.url,
                   .redirected = redirected};
    for (http::Header& header : response.headers) {
        // Two headers become four strings: name, value, name, value.
        head.headers.push_back(std::move(header.name));
        head.headers.push_back(std::move(header.value));
    }
    head.body_id = bodies.put(std::move(response.body));
    return head;
}

/// Ends a fetch's stop entry however the fetch ends.
struct InFlight {
    SharedBodies bodies;
    std::uint32_t fetch_id;
    InFlight(SharedBodies shared, std::uint32_t id) : bodies(std::move(shared)), fetch_id(id) {}
    // Not copyable, since destroying a copy would remove the entry while the fetch is still
    // running.
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
    ~InFlight() { bodies->forget(fetch_id); }
};

// Takes its arguments by value because they must live in the coroutine's frame: the work goes on
// after `fetch_send` has returned. It touches no V8 handle.
boost::asio::awaitable<FetchResult> send_fetch(Asker asker, http::Request request, bool follow,
                                               SharedBodies bodies, std::uint32_t fetch_id,
                                               std::stop_token stop) {
    // Declared before the first exit, so that each `co_return` below removes the stop entry.
    // `bodies` is copied, as the answer still needs it.
    const InFlight in_flight{bodies, fetch_id};
    const http::HttpClient* client = fetch_client();
    if (!client) co_return std::unexpected(type_error("fetch failed: no HTTP client"));
    const std::optional<runtime::PermissionSet>& permissions = asker.permissions;
    auto target = checked_target(asker, request.url);
    if (!target) co_return std::unexpected(std::move(target.error()));
    request.url = target->text;
    for (int redirects = 0;; ++redirects) {
        // Sending consumes the request, so a copy goes out and `request` stays ready for the next
        // hop.
        http::Request sent = request;
        // Worked out anew for each hop, since a redirect may lead from localhost to a host name or
        // back.
        sent.public_addresses_only = needs_public_address(permissions, *target);
        sent.own_listener_refusal = own_listener_refusal(asker);
        auto response = co_await http::async_send(*client, std::move(sent), stop);
        if (!response) {
            // A name that led to one of the program's own listeners: the same refusal as an
            // address naming it.
            if (response.error().full_text() == own_listener_refusal(asker)) {
                co_return std::unexpected(
                    ops::OpError{ops::ErrorClass::Error, own_listener_refusal(asker)});
            }
            co_return std::unexpected(type_error("fetch failed: " + response.error().full_text()));
        }
        response->url = target->text;
        const std::optional<std::string_view> location = response->header("location");
        // Without `follow`, or without a location header, the redirect answer itself is the
        // result.
        if (!follow || !is_redirect(response->status) || !location) {
            co_return head_of(*response, redirects > 0, *bodies);
        }
        // Checked only once another redirect has arrived. With a limit of 2, three requests may be
        // sent, and a redirect in the third answer fails the fetch.
        if (redirects == kMaxFetchRedirects)
            co_return std::unexpected(type_error("fetch failed: too many redirects"));
        drop_body_for_get(request, response->status);
        auto next = follow_redirect(asker, *target, *location, request);
        if (!next) co_return std::unexpected(std::move(next.error()));
        target = std::move(next);
    }
}

// Wraps an error in the awaitable type that `send_fetch` returns, so an early refusal reaches the
// caller the same way as a failed request.
boost::asio::awaitable<FetchResult> refuse(ops::OpError error) {
    co_return std::unexpected(std::move(error));
}

// A plain function, not a coroutine: it runs within the script's call, while the V8 handles are
// valid, and copies what the later work needs.
boost::asio::awaitable<FetchResult> fetch_send(ops::OpCall& call, std::string target,
                                               std::string method, std::vector<std::string> headers,
                                               v8::Local<v8::Value> body, bool follow,
                                               std::uint32_t fetch_id) {
    http::Request request{.url = std::move(target)};
    const std::optional<http::Method> known = method_of(method);
    // Names and values alternate; the bound `i + 1` leaves out a last name that has no value.
    for (std::size_t i = 0; i + 1 < headers.size(); i += 2) {
        request.headers.push_back({std::move(headers[i]), std::move(headers[i + 1])});
    }
    // Copies just the bytes the view covers, so later writes by the script do not change the
    // request. A value that is not a view sends no body.
    if (body->IsArrayBufferView()) {
        v8::Local<v8::ArrayBufferView> view = body.As<v8::ArrayBufferView>();
        std::string bytes(view->ByteLength(), '\0');
        view->CopyContents(bytes.data(), bytes.size());
        request.body = std::move(bytes);
    }
    runtime::RuntimeContext& context = runtime::RuntimeContext::of(call.isolate());
    SharedBodies bodies = bodies_of(call.state());
    // Refused before `watch` is called, because no `InFlight` would exist to remove the stop
    // entry.
    if (!known)
        return refuse(type_error("fetch failed: the method " + method + " is not supported"));
    request.method = *known;
    // Watched from here, not from inside the work, which starts later: a stop in this same
    // turn of the script must reach it.
    std::stop_token stop = bodies->watch(fetch_id);
    return send_fetch(Asker{.label = label_of(call.state()), .permissions = context.permissions},
                      std::move(request), follow, std::move(bodies), fetch_id, std::move(stop));
}

void fetch_stop(ops::OpCall& call, std::uint32_t fetch_id) {
    bodies_of(call.state())->stop(fetch_id);
}

v8::Local<v8::Value> fetch_take_body(ops::OpCall& call, std::uint32_t id) {
    std::optional<std::string> body = bodies_of(call.state())->take(id);
    // An unknown id, or a body already taken, gives an empty buffer and not an error.
    if (!body) return v8::ArrayBuffer::New(call.isolate(), 0);
    v8::Local<v8::ArrayBuffer> buffer = v8::ArrayBuffer::New(call.isolate(), body->size());
    // An empty buffer may have a null data pointer, which must not be passed to `memcpy`.
    if (!body->empty()) std::memcpy(buffer->Data(), body->data(), body->size());
    return buffer;
}

// A new Blob over what the runtime's `url` names (sharing its bytes), or undefined when the
// runtime made no such URL or revoked it.
v8::Local<v8::Value> fetch_blob_url(ops::OpCall& call, std::string url) {
    // The pointer lasts only until the next `create` or `revoke`, so it is used at once;
    // `make_blob` receives its own `BlobData`.
    const BlobData* data = runtime::RuntimeContext::of(call.isolate()).blob_urls.find(url);
    if (data == nullptr) return v8::Undefined(call.isolate());
    v8::Local<v8::Object> blob;
    // Empty with the exception pending when no Blob could be made: the script sees it.
    if (!make_blob(call.context(), *data).ToLocal(&blob)) return {};
    return blob;
}

} // namespace

std::vector<runtime::OpDecl> fetch_natives() {
    // Only the send is asynchronous; the others complete within the script's call. The strings are
    // the names these operations are declared under.
    return {ops::async_op<fetch_send>("fetchSend"), ops::sync_op<fetch_take_body>("fetchTakeBody"),
            ops::sync_op<fetch_stop>("fetchStop"), ops::sync_op<fetch_blob_url>("fetchBlobUrl")};
}

} // namespace tarvex_jsrt::web
