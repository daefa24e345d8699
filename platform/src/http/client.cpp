#include "http/client.hpp"

#include "logging/log.hpp"
#include "url/internal_address.hpp"
#include "url/url.hpp"

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/execution_context.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/query.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

namespace tarvex_platform::http {

namespace asio = boost::asio;

namespace {

constexpr logging::Target kLog{"tarvex_platform::http"};
/// Transfers block their worker; npm imports fetch a package's tarballs together.
constexpr unsigned kAsyncWorkerThreads = 8;
/// Idle handles kept per client; each keeps its own connections alive for reuse. As many as
/// the pool has workers, so a client busy on every worker keeps all its connections.
constexpr std::size_t kMaxIdleHandles = kAsyncWorkerThreads;
constexpr const char* kAllowedProtocols = "http,https";

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct MultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;

/// A transfer handle and the multi handle that runs it. The pair stays together in the idle
/// list: kept-alive connections live in the multi handle's cache.
struct TransferHandles {
    EasyHandle easy;
    MultiHandle multi;
};

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

void initialise_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool is_token_byte(char c) {
    constexpr std::string_view kTokenSymbols = "!#$%&'*+-.^_`|~";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           kTokenSymbols.find(c) != std::string_view::npos;
}

// Field values are visible bytes, blanks and tabs; a CR or LF would end the header early and
// let the rest of the value pose as headers of its own.
bool is_forbidden_value_byte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t') || byte == 0x7F;
}

// The value is never part of the message: it may be a credential.
Result<void> check_header(const Header& header) {
    if (header.name.empty() || !std::ranges::all_of(header.name, is_token_byte)) {
        return std::unexpected(Error("invalid header name"));
    }
    if (std::ranges::any_of(header.value, is_forbidden_value_byte)) {
        return std::unexpected(
            Error(fmt::format("header {} holds a control character", header.name)));
    }
    return {};
}

/// The request's headers over the defaults: a request header replaces a default of its name.
std::vector<Header> merged_headers(const std::vector<Header>& defaults,
                                   const std::vector<Header>& own) {
    std::vector<Header> merged;
    for (const Header& header : defaults) {
        if (!find_header(own, header.name)) merged.push_back(header);
    }
    merged.insert(merged.end(), own.begin(), own.end());
    return merged;
}

Result<HeaderList> build_header_list(const std::vector<Header>& headers) {
    HeaderList list;
    const auto append = [&list](const std::string& line) {
        curl_slist* grown = curl_slist_append(list.get(), line.c_str());
        if (!grown) return false;
        static_cast<void>(list.release());
        list.reset(grown);
        return true;
    };
    for (const Header& header : headers) {
        if (auto checked = check_header(header); !checked) {
            return std::unexpected(std::move(checked.error()));
        }
        // libcurl drops "Name:" as a request to remove its own header; "Name;" sends it empty.
        const std::string line =
            header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
        if (!append(line)) return std::unexpected(Error("out of memory building headers"));
    }
    // No "Expect: 100-continue" round trip; no form content type the caller did not ask for.
    if (!append("Expect:")) return std::unexpected(Error("out of memory building headers"));
    if (!find_header(headers, "content-type") && !append("Content-Type:")) {
        return std::unexpected(Error("out of memory building headers"));
    }
    return list;
}

/// The URL without its query and user info, for log lines.
std::string loggable_url(const url::Url& url) {
    const std::string port = url.port ? fmt::format(":{}", *url.port) : std::string();
    return fmt::format("{}://{}{}{}", url.scheme, url.host, port, url.path);
}

Result<void> check_credentials_allowed(const url::Url& url, const std::vector<Header>& headers) {
    if (!url.has_user_info && !find_header(headers, "authorization")) return {};
    if (url.scheme == "https" || url::is_loopback_host(url.host)) return {};
    return std::unexpected(
        Error(fmt::format("refusing to send credentials over plain http to {}", url.host)));
}

struct BodySink {
    std::string body;
    std::size_t limit = 0;
    bool overflowed = false;
};

std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& sink = *static_cast<BodySink*>(user);
    const std::size_t bytes = size * count;
    if (bytes > sink.limit - sink.body.size()) {
        sink.overflowed = true;
        return 0;
    }
    sink.body.append(data, bytes);
    return bytes;
}

std::vector<Header> read_headers(CURL* handle) {
    std::vector<Header> headers;
    curl_header* previous = nullptr;
    // Request -1 is the last answer, the one after any redirects.
    while (curl_header* header = curl_easy_nextheader(handle, CURLH_HEADER, -1, previous)) {
        std::string_view value = header->value;
        // libcurl 7.88 hands an empty value over as its line's carriage return.
        while (value.ends_with('\r') || value.ends_with('\n'))
            value.remove_suffix(1);
        headers.push_back(Header{header->name, std::string(value)});
        previous = header;
    }
    return headers;
}

void set_method_and_body(CURL* handle, const Request& request) {
    if (request.method == Method::Head) curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    // POST goes without a custom method so a 303 answer turns the retry into a GET; any other
    // method with a body needs one, or libcurl would send the body as a POST.
    const bool plain_method = request.method == Method::Get || request.method == Method::Head;
    if (request.method != Method::Post && (request.body || !plain_method)) {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method_name(request.method).data());
    }
    if (request.method == Method::Post && !request.body) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, "");
    }
    if (request.body) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body->size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body->data());
    }
}

/// What one transfer needs to stay alive while libcurl runs it.
struct Transfer {
    std::string url;
    curl_slist* headers = nullptr;
    BodySink sink;
    std::array<char, CURL_ERROR_SIZE> error_text{};
    std::stop_token stop;
    /// The first internal address a public-only transfer refused to connect to.
    std::optional<std::string> refused_address{};
};

// Runs after resolution, for each address tried, before anything is sent to it; so a name
// that resolves differently from one request to the next is judged by what it gives now.
curl_socket_t open_public_socket(void* user, curlsocktype, curl_sockaddr* address) {
    auto& transfer = *static_cast<Transfer*>(user);
    asio::ip::tcp::endpoint endpoint;
    const auto length = static_cast<std::size_t>(address->addrlen);
    if (length <= endpoint.capacity()) {
        std::memcpy(endpoint.data(), &address->addr, length);
        endpoint.resize(length);
    }
    const asio::ip::address ip = endpoint.address();
    const bool internal =
        length > endpoint.capacity() || (ip.is_v4() ? url::is_internal_ipv4(ip.to_v4().to_bytes())
                                                    : url::is_internal_ipv6(ip.to_v6().to_bytes()));
    if (internal) {
        if (!transfer.refused_address) transfer.refused_address = ip.to_string();
        return CURL_SOCKET_BAD;
    }
    return ::socket(address->family, address->socktype, address->protocol);
}

/// Set while the process ends, so transfers on the shared pool give up instead of holding
/// the exit for their whole time-out.
std::atomic<bool> pool_closing{false};

int stop_requested(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const bool stop = static_cast<const std::stop_token*>(user)->stop_requested();
    return stop || pool_closing.load(std::memory_order_relaxed) ? 1 : 0;
}

// Runs one transfer to its end. A stop wakes the wait at once; the progress call still
// catches the pool closing.
CURLcode perform(CURLM* multi, CURL* easy, const std::stop_token& stop) {
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode code = CURLE_OK;
    {
        const std::stop_callback wake(stop, [multi] { curl_multi_wakeup(multi); });
        int running = 1;
        while (running > 0) {
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                code = CURLE_FAILED_INIT;
                break;
            }
            if (running == 0) break;
            if (stop.stop_requested()) {
                code = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
                code = CURLE_FAILED_INIT;
                break;
            }
        }
        int left = 0;
        while (const CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                code = message->data.result;
            }
        }
    }
    curl_multi_remove_handle(multi, easy);
    return code;
}

void configure(CURL* easy, const ClientOptions& options, const Request& request,
               Transfer& transfer) {
    const auto total = request.total_timeout.value_or(options.total_timeout);
    curl_easy_setopt(easy, CURLOPT_URL, transfer.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, options.max_redirects > 0 ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(options.max_redirects));
    curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options.connect_timeout.count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(total.count()));
    if (options.stall_timeout.count() > 0) {
        // Below one byte per second for the whole stretch: nothing moved at all.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>(options.stall_timeout.count()));
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer.sink);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.error_text.data());
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, stop_requested);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer.stop);
    set_method_and_body(easy, request);
    if (request.public_addresses_only) {
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, open_public_socket);
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &transfer);
        // A kept connection was opened without this check.
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    }
}

constexpr std::string_view kBodyLimitText = "response body larger than ";

std::string failure_text(CURLcode code, const Transfer& transfer) {
    if (transfer.sink.overflowed)
        return fmt::format("{}{} bytes", kBodyLimitText, transfer.sink.limit);
    if (code == CURLE_ABORTED_BY_CALLBACK) return "request cancelled";
    if (transfer.refused_address) {
        return fmt::format("net access to {} is not granted: a grant naming a host name does "
                           "not reach this machine or a private network",
                           *transfer.refused_address);
    }
    if (transfer.error_text[0] != '\0') return std::string(transfer.error_text.data());
    return curl_easy_strerror(code);
}

Response read_response(CURL* easy, Transfer& transfer) {
    Response response;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<std::uint16_t>(status);
    response.headers = read_headers(easy);
    response.body = std::move(transfer.sink.body);
    char* final_url = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &final_url);
    response.url = final_url ? final_url : transfer.url;
    return response;
}

struct AsyncPool {
    asio::thread_pool threads{kAsyncWorkerThreads};
    ~AsyncPool() {
        pool_closing.store(true, std::memory_order_relaxed);
        threads.join();
    }
};

asio::thread_pool& async_pool() {
    static AsyncPool pool;
    return pool.threads;
}

/// One transfer on the pool as its home loop sees it: the loop's shutdown detaches it.
class PendingTransfer {
public:
    virtual ~PendingTransfer() = default;
    /// Stops the transfer and drops its completion. Runs on the home loop's shutdown.
    virtual void detach() = 0;
};

/// Kept by each execution context that awaits pool transfers. Its shutdown runs while the
/// context is destroyed, before its queued handlers go: it stops the context's transfers and
/// drops their completions there, so no worker posts to a context that is gone.
class PendingTransfers : public asio::execution_context::service {
public:
    using key_type = PendingTransfers;

    explicit PendingTransfers(asio::execution_context& context)
        : asio::execution_context::service(context) {}

    void add(const std::shared_ptr<PendingTransfer>& transfer) {
        const std::lock_guard lock(mutex_);
        std::erase_if(transfers_, [](const auto& weak) { return weak.expired(); });
        transfers_.push_back(transfer);
    }

private:
    void shutdown() override {
        std::vector<std::weak_ptr<PendingTransfer>> transfers;
        {
            const std::lock_guard lock(mutex_);
            transfers.swap(transfers_);
        }
        for (const auto& weak : transfers) {
            if (auto transfer = weak.lock()) transfer->detach();
        }
    }

    std::mutex mutex_;
    std::vector<std::weak_ptr<PendingTransfer>> transfers_;
};

/// The completion handler and work guard of one transfer, guarded because the worker that
/// finishes the transfer and the home loop's shutdown may reach for them at once.
template <typename Handler> class PoolTransfer final : public PendingTransfer {
public:
    PoolTransfer(Handler handler, std::stop_token extra_stop)
        : home_(asio::make_work_guard(asio::get_associated_executor(handler))),
          handler_(std::move(handler)), extra_stop_(std::move(extra_stop)) {
        auto slot = asio::get_associated_cancellation_slot(*handler_);
        if (slot.is_connected()) {
            slot.assign([stop = stop_](asio::cancellation_type) mutable { stop.request_stop(); });
        }
    }

    /// Runs on a pool worker.
    void run(const HttpClient& client, const Request& request) {
        Result<Response> response = [&] {
            const std::stop_callback forward(extra_stop_, [this] { stop_.request_stop(); });
            return client.send(request, stop_.get_token());
        }();
        // Posting under the lock: once the home loop's shutdown has taken the lock after us,
        // the completion is in its queue and goes with it.
        const std::lock_guard lock(mutex_);
        if (!handler_) return;
        const auto executor = home_->get_executor();
        asio::post(executor, [handler = std::move(*handler_), response = std::move(response),
                              home = std::move(*home_)]() mutable {
            // The slot belongs to the awaiting side's thread, where this runs.
            asio::get_associated_cancellation_slot(handler).clear();
            std::move(handler)(std::move(response));
        });
        handler_.reset();
        home_.reset();
    }

    void detach() override {
        std::optional<Handler> handler;
        std::optional<Guard> home;
        {
            const std::lock_guard lock(mutex_);
            stop_.request_stop();
            // Moved by construction: neither type can be assigned.
            if (handler_) handler.emplace(std::move(*handler_));
            if (home_) home.emplace(std::move(*home_));
            handler_.reset();
            home_.reset();
        }
        // Dropped here, on the home loop's thread while it still exists.
        if (handler) asio::get_associated_cancellation_slot(*handler).clear();
    }

private:
    using Guard = asio::executor_work_guard<asio::associated_executor_t<Handler>>;

    std::mutex mutex_;
    std::stop_source stop_;
    std::optional<Guard> home_;
    std::optional<Handler> handler_;
    std::stop_token extra_stop_;
};

// A blocking send on the pool, completing on the awaiting side's executor. A cancellation
// signal from that side, or a stop through `stop`, requests a stop, which the transfer notices
// at once; the awaiting side's context going away drops the completion.
template <typename Token>
auto send_on_pool(HttpClient client, Request request, std::stop_token stop, Token&& token) {
    return asio::async_initiate<Token, void(Result<Response>)>(
        [](auto handler, HttpClient client, Request request, std::stop_token stop) {
            auto& context =
                asio::query(asio::get_associated_executor(handler), asio::execution::context);
            auto transfer = std::make_shared<PoolTransfer<decltype(handler)>>(std::move(handler),
                                                                              std::move(stop));
            asio::use_service<PendingTransfers>(context).add(transfer);
            asio::post(async_pool(),
                       [transfer = std::move(transfer), client = std::move(client),
                        request = std::move(request)] { transfer->run(client, request); });
        },
        token, std::move(client), std::move(request), std::move(stop));
}

} // namespace

struct HttpClient::State {
    ClientOptions options;
    std::mutex mutex;
    std::vector<TransferHandles> idle;

    std::optional<TransferHandles> take_handles() {
        {
            const std::lock_guard lock(mutex);
            if (!idle.empty()) {
                TransferHandles handles = std::move(idle.back());
                idle.pop_back();
                return handles;
            }
        }
        TransferHandles handles{EasyHandle(curl_easy_init()), MultiHandle(curl_multi_init())};
        if (!handles.easy || !handles.multi) return std::nullopt;
        return handles;
    }
    void give_back(TransferHandles handles) {
        curl_easy_reset(handles.easy.get());
        const std::lock_guard lock(mutex);
        if (idle.size() < kMaxIdleHandles) idle.push_back(std::move(handles));
    }
};

Result<HttpClient> HttpClient::create(ClientOptions options) {
    for (const Header& header : options.default_headers) {
        if (auto checked = check_header(header); !checked) {
            return std::unexpected(std::move(checked.error()).context("invalid default header"));
        }
    }
    initialise_curl_once();
    auto state = std::make_shared<State>();
    state->options = std::move(options);
    return HttpClient(std::move(state));
}

const ClientOptions& HttpClient::options() const { return state_->options; }

Result<Response> HttpClient::send(const Request& request, std::stop_token stop) const {
    const ClientOptions& options = state_->options;
    auto target = url::parse_url(request.url);
    if (!target) return std::unexpected(std::move(target.error()));
    if (target->scheme != "http" && target->scheme != "https") {
        return std::unexpected(Error(fmt::format("unsupported URL scheme {}", target->scheme)));
    }
    const std::vector<Header> headers = merged_headers(options.default_headers, request.headers);
    if (auto allowed = check_credentials_allowed(*target, headers); !allowed) {
        return std::unexpected(std::move(allowed.error()));
    }
    auto header_list = build_header_list(headers);
    if (!header_list) return std::unexpected(std::move(header_list.error()));

    std::optional<TransferHandles> handles = state_->take_handles();
    if (!handles) return std::unexpected(Error("cannot create an HTTP transfer"));
    CURL* const easy = handles->easy.get();
    Transfer transfer{.url = target->text,
                      .headers = header_list->get(),
                      .sink = {.body = {},
                               .limit = request.max_body_bytes.value_or(options.max_body_bytes),
                               .overflowed = false},
                      .error_text = {},
                      .stop = std::move(stop),
                      .refused_address = std::nullopt};
    configure(easy, options, request, transfer);

    const std::string_view method = method_name(request.method);
    logging::debug(kLog, "{} {}", method, loggable_url(*target));
    const CURLcode code = perform(handles->multi.get(), easy, transfer.stop);
    Result<Response> response = code == CURLE_OK
                                    ? Result<Response>(read_response(easy, transfer))
                                    : std::unexpected(Error(failure_text(code, transfer)));
    state_->give_back(std::move(*handles));
    if (response)
        logging::debug(kLog, "{} {} -> {}", method, loggable_url(*target), response->status);
    return response;
}

bool is_body_limit_error(const Error& error) { return error.message().starts_with(kBodyLimitText); }

asio::awaitable<Result<Response>> async_send(HttpClient client, Request request,
                                             std::stop_token stop) {
    co_return co_await send_on_pool(std::move(client), std::move(request), std::move(stop),
                                    asio::use_awaitable);
}

} // namespace tarvex_platform::http
