#include "session/connection/connection.hpp"

#include "channel/oneshot.hpp"
#include "channel/unbounded.hpp"
#include "logging/log.hpp"
#include "session/connection/connection_event.hpp"
#include "session/connection/limits.hpp"
#include "session/connection/raw_log.hpp"
#include "session/connection/telnet.hpp"
#include "session/connection/vt_processor.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvex_core::session::connection {

namespace asio = boost::asio;
namespace channel = tarvex_platform::channel;
namespace logging = tarvex_platform::logging;
using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

namespace {

constexpr logging::Target kLog{"tarvex_core::session::connection"};
constexpr auto kAsTuple = asio::as_tuple(asio::use_awaitable);

ConnectionGeneration new_generation() {
    // Process-wide, so generations never repeat even when a session makes a new handle.
    static std::atomic<std::uint64_t> last{0};
    return {last.fetch_add(1, std::memory_order_relaxed) + 1};
}

using ResolveResult = Result<tcp::resolver::results_type>;

// The system resolver cannot be interrupted, so it runs on its own and hands its answer over
// a one-shot channel, whose receive can lose a race. An answer nobody waits for is dropped.
asio::awaitable<void> resolve_into(std::string host, std::uint16_t port,
                                   channel::OneshotSender<ResolveResult> answer) {
    tcp::resolver resolver(co_await asio::this_coro::executor);
    // Named, not a temporary: g++ 12 may destroy temporaries of a co_await operand twice.
    const std::string service = std::to_string(port);
    auto [error, results] = co_await resolver.async_resolve(host, service, kAsTuple);
    ResolveResult result = error ? ResolveResult(std::unexpect, Error(error.message()))
                                 : ResolveResult(std::move(results));
    // Refused only when the connection stopped waiting (a lost race): nobody is left to tell.
    (void)std::move(answer).send(std::move(result));
}

// Tries each resolved address in turn; the error is the last address's.
asio::awaitable<Result<tcp::socket>> resolve_and_connect(std::string host, std::uint16_t port) {
    const auto executor = co_await asio::this_coro::executor;
    auto [answer_tx, answer_rx] = channel::make_oneshot<ResolveResult>();
    asio::co_spawn(executor, resolve_into(std::move(host), port, std::move(answer_tx)),
                   asio::detached);
    auto answer = co_await answer_rx.receive();
    if (!answer) co_return std::unexpected(Error("name resolution gave no answer"));
    if (!*answer) co_return std::unexpected(std::move(answer->error()));
    if (answer->value().empty())
        co_return std::unexpected(Error("could not resolve to any address"));
    tcp::socket socket(executor);
    auto [error, endpoint] = co_await asio::async_connect(socket, answer->value(), kAsTuple);
    if (error) co_return std::unexpected(Error(error.message()));
    co_return std::move(socket);
}

enum class Ending {
    /// The server closed, or reading or writing failed.
    Lost,
    /// The shutdown signal arrived.
    Closed,
    /// The runtime no longer receives; nothing more can be reported.
    RuntimeGone,
};

// What `connection_spawn` hands to its task; all owned.
struct TaskStart {
    std::string host;
    std::uint16_t port = 0;
    std::optional<std::filesystem::path> raw_log_path;
    std::chrono::milliseconds connect_timeout;
    ConnectionGeneration generation;
    ConnectionEventSender runtime_tx;
    std::shared_ptr<const std::atomic<bool>> raw_capture;
    std::shared_ptr<ReceiveBudget> budget;
    TelnetState::Now clock;
    std::chrono::milliseconds prompt_quiet_gap;
    std::shared_ptr<SocketSlot> socket_slot;
    OnConnect on_connect;
    channel::OneshotReceiver<ShutdownSignal> shutdown;
};

// One connection from resolving to clean-up. Lives in its coroutine's frame; the telnet
// machine and the VT processor report through it, so it never moves.
class ConnectionTask {
public:
    explicit ConnectionTask(TaskStart start)
        : ConnectionTask(std::move(start), channel::make_unbounded<OutboundData>()) {}
    ConnectionTask(const ConnectionTask&) = delete;
    ConnectionTask& operator=(const ConnectionTask&) = delete;
    ~ConnectionTask();

    asio::awaitable<void> run();

private:
    ConnectionTask(
        TaskStart start,
        std::pair<channel::UnboundedSender<OutboundData>, channel::MpscReceiver<OutboundData>>
            outbound);

    bool report(ConnectionAction action);
    void report_protocol_event(ProtocolEvent event);
    [[nodiscard]] bool shutdown_requested();
    asio::awaitable<std::optional<tcp::socket>> connect();
    bool announce_connected();
    asio::awaitable<Ending> serve();
    void note_received(const ProtocolEvent& event);
    void watch_for_quiet(std::chrono::steady_clock::time_point read_at);
    void report_if_quiet();
    [[nodiscard]] bool socket_is_empty();
    asio::awaitable<boost::system::error_code> wait_readable();
    asio::awaitable<std::optional<Ending>> receive_chunk();
    asio::awaitable<std::optional<Ending>> write(std::shared_ptr<const std::string> bytes);
    asio::awaitable<std::optional<Ending>>
    write_with_queued(std::shared_ptr<const std::string> first);
    void finish(Ending ending);
    void open_raw_log();
    void write_raw_log(std::string_view chunk);
    void close_raw_log();

    TaskStart start_;
    std::string target_;
    bool runtime_gone_ = false;
    // The task keeps the only strong sender, so its receiver never reports "closed"; the
    // socket slot gets a weak one.
    channel::UnboundedSender<OutboundData> outbound_tx_;
    channel::MpscReceiver<OutboundData> outbound_rx_;
    TelnetState telnet_;
    VtProcessor vt_;
    std::string replies_;
    std::vector<char> read_buffer_;
    std::optional<tcp::socket> socket_;
    // The last read found text: the server is likely sending more at once.
    bool socket_had_text_ = false;
    // The text received so far ends without a line end or prompt mark; the runtime hears once
    // the server has sent no text after it for the quiet gap, counted from the read that last
    // brought text.
    // Protocol messages are no text: a server may send them on a timer while it waits.
    bool left_open_ = false;
    bool chunk_had_text_ = false;
    // Runs while the runtime is to hear of the server's silence.
    std::optional<asio::steady_timer> quiet_timer_;
    std::optional<RawLog> raw_log_;
};

ConnectionTask::ConnectionTask(
    TaskStart start,
    std::pair<channel::UnboundedSender<OutboundData>, channel::MpscReceiver<OutboundData>> outbound)
    : start_(std::move(start)), target_(fmt::format("{}:{}", start_.host, start_.port)),
      outbound_tx_(std::move(outbound.first)), outbound_rx_(std::move(outbound.second)),
      telnet_([this](ProtocolEvent event) { report_protocol_event(std::move(event)); },
              start_.clock),
      vt_(
          [this](ProtocolEvent event) {
              note_received(event);
              report_protocol_event(std::move(event));
          },
          start_.raw_capture),
      read_buffer_(kReadBufferBytes) {}

ConnectionTask::~ConnectionTask() {
    {
        std::unique_lock lock(start_.socket_slot->mutex);
        start_.socket_slot->outbound.reset();
    }
    outbound_rx_.close();
    close_raw_log();
}

asio::awaitable<void> ConnectionTask::run() {
    const std::string connecting = fmt::format("Connecting to {}...", target_);
    logging::info(kLog, "{}", connecting);
    if (!report(Echo{connecting})) co_return;
    auto socket = co_await connect();
    if (!socket) co_return;
    socket_ = std::move(*socket);
    if (!announce_connected()) co_return;
    finish(co_await serve());
}

bool ConnectionTask::report(ConnectionAction action) {
    if (runtime_gone_) return false;
    if (!start_.runtime_tx(ConnectionEvent{start_.generation, std::move(action)})) {
        runtime_gone_ = true;
    }
    return !runtime_gone_;
}

void ConnectionTask::report_protocol_event(ProtocolEvent event) {
    report(std::visit(
        [](auto&& alternative) -> ConnectionAction {
            return std::forward<decltype(alternative)>(alternative);
        },
        std::move(event)));
}

bool ConnectionTask::shutdown_requested() {
    const auto signal = start_.shutdown.try_receive();
    return signal || signal.error().kind != channel::ChannelError::Kind::Empty;
}

asio::awaitable<std::optional<tcp::socket>> ConnectionTask::connect() {
    asio::steady_timer deadline(co_await asio::this_coro::executor, start_.connect_timeout);
    // A named race: g++ 12 may destroy temporaries of a co_await operand twice.
    auto connecting = resolve_and_connect(start_.host, start_.port) || start_.shutdown.receive() ||
                      deadline.async_wait(kAsTuple);
    auto outcome = co_await std::move(connecting);
    // Replaced or stopped while connecting, possibly just as the connection was made: give
    // up without a word, so nothing meant for this connection (an auto-login) reaches
    // another one.
    if (outcome.index() == 1 || shutdown_requested()) co_return std::nullopt;
    if (outcome.index() == 0 && std::get<0>(outcome)) co_return std::move(*std::get<0>(outcome));
    const std::string reason =
        outcome.index() == 2 ? "timed out" : std::get<0>(outcome).error().full_text();
    logging::info(kLog, "connection to {} failed: {}", target_, reason);
    if (!report(Echo{"Connection failed"})) {
        logging::warn(kLog, "Error notifying runtime of connection failure; ignoring");
    }
    co_return std::nullopt;
}

bool ConnectionTask::announce_connected() {
    if (!report(Echo{"Connected."})) return false;
    boost::system::error_code ignored;
    // Without no-delay a typed command could wait for an acknowledgement before going out.
    socket_->set_option(tcp::no_delay(true), ignored);
    // Reads happen only after a readiness wait; a spurious wake must not block the thread.
    socket_->non_blocking(true, ignored);
    logging::info(kLog, "Connected to {}", target_);
    if (start_.on_connect) std::exchange(start_.on_connect, nullptr)();
    {
        std::unique_lock lock(start_.socket_slot->mutex);
        start_.socket_slot->outbound = outbound_tx_.downgrade();
    }
    if (!report(Connected{})) return false;
    open_raw_log();
    return true;
}

asio::awaitable<Ending> ConnectionTask::serve() {
    for (;;) {
        // Under a flood the next chunk is read once the runtime has processed this one, straight
        // from the socket: its lines are still in the cache when the runtime gets to them, and
        // the three-way wait below, with what it sets up and cancels, is only needed once the
        // server pauses. Without a budget there is no telling when the runtime is done.
        if (socket_had_text_ && start_.budget) co_await start_.budget->wait_until_processed();
        // Under a flood the socket is readable at every turn and could win every race: what is
        // queued to send goes out first, so a typed command never waits for the server to pause.
        while (auto queued = outbound_rx_.try_receive()) {
            // Awaited apart from the `if`: g++ 12 miscompiles a co_await in an if's initialiser.
            const auto ending = co_await write_with_queued(std::move(queued->bytes));
            if (ending) co_return *ending;
        }
        if (socket_had_text_ && start_.budget) {
            if (shutdown_requested()) co_return Ending::Closed;
            // Woken early to send: the runtime is still at the last chunk.
            if (start_.budget->held() > 0) continue;
            const auto ending = co_await receive_chunk();
            if (ending) co_return *ending;
            continue;
        }
        auto waiting = wait_readable() || outbound_rx_.receive() || start_.shutdown.receive();
        auto ready = co_await std::move(waiting);
        std::optional<Ending> ending;
        switch (ready.index()) {
        case 0:
            // A socket that cannot even be waited on is as good as gone.
            ending = std::get<0>(ready) ? Ending::Lost : co_await receive_chunk();
            break;
        case 1: {
            auto& item = std::get<1>(ready);
            ending = item ? co_await write_with_queued(std::move(item->bytes)) : Ending::Lost;
            break;
        }
        default:
            co_return Ending::Closed;
        }
        if (ending) co_return *ending;
    }
}

void ConnectionTask::note_received(const ProtocolEvent& event) {
    if (std::holds_alternative<LineStartsOver>(event)) chunk_had_text_ = true;
    const auto* text = std::get_if<ReceivedText>(&event);
    if (!text) return;
    const bool has_text = text->piece && !text->piece->text.empty();
    switch (text->end) {
    case TextPieceEnd::LineFeed:
    case TextPieceEnd::PromptMark:
        chunk_had_text_ = true;
        left_open_ = false;
        return;
    case TextPieceEnd::ChunkEnd:
    case TextPieceEnd::RunEnd:
        chunk_had_text_ = chunk_had_text_ || has_text;
        left_open_ = left_open_ || has_text;
        return;
    }
}

void ConnectionTask::watch_for_quiet(std::chrono::steady_clock::time_point read_at) {
    // A chunk of protocol messages alone leaves the count running, unless the last check found
    // bytes waiting: the silence is then counted anew from here.
    if (!chunk_had_text_ && (!left_open_ || quiet_timer_.has_value())) return;
    quiet_timer_.reset();
    if (!left_open_) return;
    // A timer of its own rather than one more branch of the wait: under a flood nearly every
    // chunk ends inside a line, and the race would cost its set-up at every wait.
    quiet_timer_.emplace(socket_->get_executor(), read_at + start_.prompt_quiet_gap);
    quiet_timer_->async_wait([this](boost::system::error_code error) {
        // A cancelled wait may run after the task is gone: `this` is touched only otherwise.
        if (!error) report_if_quiet();
    });
}

void ConnectionTask::report_if_quiet() {
    quiet_timer_.reset();
    // Bytes waiting in the socket may go on with the line: they came before the gap was over, or
    // the runtime is behind and the socket is not being read.
    if (!left_open_ || !socket_is_empty()) return;
    // What comes next starts a new line, so nothing is open any more.
    left_open_ = false;
    report(ServerWentQuiet{});
}

bool ConnectionTask::socket_is_empty() {
    boost::system::error_code error;
    return socket_->available(error) == 0 && !error;
}

asio::awaitable<boost::system::error_code> ConnectionTask::wait_readable() {
    // A runtime holding too much unprocessed text gets no more until it has caught up; the
    // server's further text waits in the socket meanwhile, while commands still go out. The
    // budget is asked again once the socket is readable, as the runtime may have filled it
    // during the wait.
    while (true) {
        if (start_.budget) co_await start_.budget->wait_for_room();
        auto [error] = co_await socket_->async_wait(tcp::socket::wait_read, kAsTuple);
        if (error || !start_.budget || !start_.budget->exhausted()) co_return error;
    }
}

asio::awaitable<std::optional<Ending>> ConnectionTask::receive_chunk() {
    boost::system::error_code error;
    const std::size_t size = socket_->read_some(asio::buffer(read_buffer_), error);
    socket_had_text_ = !error;
    if (error == asio::error::would_block || error == asio::error::try_again) {
        co_return std::nullopt;
    }
    if (error || size == 0) co_return Ending::Lost;
    const auto read_at = std::chrono::steady_clock::now();
    chunk_had_text_ = false;
    const std::string_view chunk(read_buffer_.data(), size);
    write_raw_log(chunk);
    replies_.clear();
    telnet_.receive(chunk, vt_, replies_);
    vt_.end_of_chunk();
    watch_for_quiet(read_at);
    if (runtime_gone_) co_return Ending::RuntimeGone;
    if (replies_.empty()) co_return std::nullopt;
    auto replies = std::make_shared<const std::string>(std::move(replies_));
    co_return co_await write(std::move(replies));
}

asio::awaitable<std::optional<Ending>>
ConnectionTask::write(std::shared_ptr<const std::string> bytes) {
    // An empty item would look like a write that accepts nothing, which means a dead peer.
    if (!bytes || bytes->empty()) co_return std::nullopt;
    // A socket with room takes the bytes at once: only what it leaves needs the race below,
    // whose set-up and cancelled branch cost more than a command's whole write.
    boost::system::error_code error_now;
    std::size_t written_now = socket_->write_some(asio::buffer(*bytes), error_now);
    if (error_now == asio::error::would_block || error_now == asio::error::try_again) {
        error_now = {};
        written_now = 0;
    }
    if (error_now) co_return Ending::Lost;
    if (written_now == bytes->size()) co_return std::nullopt;
    // A server that stops reading must not keep the task from hearing its shutdown.
    auto writing = asio::async_write(*socket_, asio::buffer(*bytes) + written_now, kAsTuple) ||
                   start_.shutdown.receive();
    auto outcome = co_await std::move(writing);
    if (outcome.index() == 1) co_return Ending::Closed;
    const auto [error, written] = std::get<0>(outcome);
    if (error || written == 0) co_return Ending::Lost;
    co_return std::nullopt;
}

// What is queued behind `first` goes out with it in one write, in order, up to about a read
// buffer's worth: a turn whose triggers send many commands costs one system call, not one each.
asio::awaitable<std::optional<Ending>>
ConnectionTask::write_with_queued(std::shared_ptr<const std::string> first) {
    auto next = outbound_rx_.try_receive();
    if (!next) co_return co_await write(std::move(first));
    std::string joined = first ? *first : std::string();
    while (next) {
        if (next->bytes) joined += *next->bytes;
        if (joined.size() >= kReadBufferBytes) break;
        next = outbound_rx_.try_receive();
    }
    auto bytes = std::make_shared<const std::string>(std::move(joined));
    co_return co_await write(std::move(bytes));
}

void ConnectionTask::finish(Ending ending) {
    close_raw_log();
    boost::system::error_code ignored;
    socket_->close(ignored);
    if (ending == Ending::RuntimeGone) return;
    const bool closed = ending == Ending::Closed;
    logging::info(kLog, "connection to {} {}", target_, closed ? "closed" : "lost");
    report(Disconnected{});
    report(Echo{closed ? "Disconnected." : "Connection lost"});
}

void ConnectionTask::open_raw_log() {
    if (!start_.raw_log_path) return;
    auto log = RawLog::create(*start_.raw_log_path);
    if (!log) {
        logging::warn(kLog, "Failed to create raw log {}: {}", start_.raw_log_path->string(),
                      log.error().full_text());
        return;
    }
    raw_log_.emplace(std::move(*log));
}

void ConnectionTask::write_raw_log(std::string_view chunk) {
    if (!raw_log_) return;
    auto written = raw_log_->write(chunk);
    if (written) return;
    logging::warn(kLog, "Raw log write failed; disabling the raw log: {}",
                  written.error().full_text());
    (void)raw_log_->close();
    raw_log_.reset();
}

void ConnectionTask::close_raw_log() {
    if (!raw_log_) return;
    auto closed = raw_log_->close();
    raw_log_.reset();
    if (!closed) logging::warn(kLog, "Failed to flush raw log: {}", closed.error().full_text());
}

asio::awaitable<void> run_connection(TaskStart start) {
    ConnectionTask task(std::move(start));
    co_await task.run();
}

void log_task_failure(std::exception_ptr failure) {
    if (!failure) return;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        logging::error(kLog, "connection task failed: {}", error.what());
    } catch (...) {
        logging::error(kLog, "connection task failed");
    }
}

} // namespace

void connection_spawn(ConnectionHandle& handle, const asio::any_io_executor& executor,
                      ConnectRequest request) {
    handle.signal_shutdown();
    auto [shutdown_tx, shutdown_rx] = channel::make_oneshot<ShutdownSignal>();
    handle.shutdown_.emplace(std::move(shutdown_tx));
    handle.socket_slot_ = std::make_shared<SocketSlot>();
    handle.generation_ = new_generation();
    TaskStart start{
        .host = std::move(request.host),
        .port = request.port,
        .raw_log_path = std::move(request.raw_log_path),
        .connect_timeout = request.connect_timeout,
        .generation = handle.generation_,
        .runtime_tx = handle.runtime_tx_,
        .raw_capture = handle.raw_capture_,
        .budget = std::move(request.budget),
        .clock = request.clock,
        .prompt_quiet_gap = request.prompt_quiet_gap,
        .socket_slot = handle.socket_slot_,
        .on_connect = std::exchange(handle.on_connect_, nullptr),
        .shutdown = std::move(shutdown_rx),
    };
    asio::co_spawn(executor, run_connection(std::move(start)), log_task_failure);
}

} // namespace tarvex_core::session::connection
