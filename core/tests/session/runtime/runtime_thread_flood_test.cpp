#include "channel/bounded.hpp"
#include "channel/unbounded.hpp"
#include "session/connection/limits.hpp"
#include "session/runtime/flood_checker.hpp"
#include "session/runtime/runtime_thread.hpp"
#include "testing/flood_server.hpp"
#include "testing/process_memory.hpp"
#include "testing/temp_dir.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarvex_core::session::runtime {
namespace {

using tarvex_testing::FloodServer;
using ::testing::ElementsAre;
using ::testing::StartsWith;
using testing_support::flood_triggers;
using testing_support::FloodChecker;
using Clock = std::chrono::steady_clock;

constexpr SessionId kFloodSession = 11;
// As many as the GUI's own channel holds at most: the GUI stand-in here keeps up or stalls.
constexpr std::size_t kOutputCapacity = 64;
constexpr std::string_view kProbe = "probe";
constexpr std::chrono::seconds kCommandBound{1};
// Generous: a sanitizer build on a loaded machine handles a few hundred thousand lines a second.
constexpr std::chrono::minutes kFloodDeadline{4};
// For the commands a flood's last lines sent, once those lines are shown.
constexpr std::chrono::seconds kCommandsDeadline{10};
// The heap the session may take beyond the receive budget: the output batches on their way to
// the GUI, the recent lines the scripts can read, the read buffer and the allocator's slack.
constexpr std::uint64_t kHeapSlackBytes = 48ULL * 1024 * 1024;

// The flood's length: 2,000,000 lines unless TARVEX_FLOOD_LINES asks for another count (a slow
// build may run fewer), but never so few that the server is done before the command is typed.
std::size_t flood_lines() {
    constexpr std::size_t kDefault = 2'000'000;
    constexpr std::size_t kFewest = 400'000;
    const char* text = std::getenv("TARVEX_FLOOD_LINES");
    if (!text) return kDefault;
    std::size_t lines = 0;
    const std::string_view view(text);
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), lines);
    if (error != std::errc() || end != view.data() + view.size()) return kDefault;
    return std::max(lines, kFewest);
}

// A game server on 127.0.0.1 that sends the flood lines as a real link delivers a server's
// writes: in pieces of `piece_bytes` that end anywhere in a line (escape sequences included),
// each after a gap, the gaps going round `kGaps`. After the last line it sends a prompt without
// a mark, and answers the player's command there. It notes every line the client sends. It hangs
// up when it is destroyed, which joins its thread.
class PacedServer {
public:
    static constexpr std::array<std::chrono::milliseconds, 5> kGaps = {
        std::chrono::milliseconds(1), std::chrono::milliseconds(2), std::chrono::milliseconds(10),
        std::chrono::milliseconds(30), std::chrono::milliseconds(100)};
    static constexpr std::string_view kPrompt = "Ready> ";
    static constexpr std::string_view kCommand = "rest";
    static constexpr std::string_view kAnswer = "You rest.";

    PacedServer(std::size_t lines, std::size_t piece_bytes)
        : piece_bytes_(piece_bytes),
          acceptor_(io_, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)),
          port_(acceptor_.local_endpoint().port()) {
        constexpr std::array<std::string_view, 3> kColours = {"32", "1;34", "38;5;208"};
        for (std::size_t line = 0; line < lines; ++line) {
            fmt::format_to(std::back_inserter(stream_), "\x1b[{}m{}\x1b[0m\r\n",
                           kColours[line % kColours.size()], FloodServer::line_text(line));
        }
        stream_ += kPrompt;
        acceptor_.async_accept([this](boost::system::error_code error, tcp::socket socket) {
            if (error) return;
            client_.emplace(std::move(socket));
            read();
            send_next_piece();
        });
        thread_ = std::thread([this] { io_.run(); });
    }
    ~PacedServer() {
        boost::asio::post(io_, [this] {
            boost::system::error_code ignored;
            acceptor_.close(ignored);
            gap_.cancel();
            if (client_) client_->close(ignored);
        });
        thread_.join();
    }
    PacedServer(const PacedServer&) = delete;
    PacedServer& operator=(const PacedServer&) = delete;

    [[nodiscard]] std::uint16_t port() const { return port_; }
    /// Every line the client sent so far, in order; any thread.
    [[nodiscard]] std::vector<std::string> received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    using tcp = boost::asio::ip::tcp;

    void send_next_piece() {
        if (sent_ == stream_.size()) return;
        const std::size_t size = std::min(piece_bytes_, stream_.size() - sent_);
        boost::asio::async_write(*client_, boost::asio::buffer(stream_.data() + sent_, size),
                                 [this](boost::system::error_code error, std::size_t written) {
                                     if (error) return;
                                     sent_ += written;
                                     gap_.expires_after(kGaps[pieces_++ % kGaps.size()]);
                                     gap_.async_wait([this](boost::system::error_code waited) {
                                         if (!waited) send_next_piece();
                                     });
                                 });
    }
    void read() {
        client_->async_read_some(boost::asio::buffer(read_buffer_),
                                 [this](boost::system::error_code error, std::size_t size) {
                                     if (error) return;
                                     take_in({read_buffer_.data(), size});
                                     read();
                                 });
    }
    void take_in(std::string_view bytes) {
        for (const char byte : bytes) {
            if (byte == '\r') continue;
            if (byte != '\n') {
                partial_ += byte;
                continue;
            }
            if (partial_ == kCommand) {
                boost::asio::async_write(*client_, boost::asio::buffer(kAnswerLine),
                                         [](boost::system::error_code, std::size_t) {});
            }
            std::lock_guard lock(mutex_);
            received_.push_back(std::exchange(partial_, {}));
        }
    }

    static constexpr std::string_view kAnswerLine = "You rest.\r\n";

    std::string stream_;
    std::size_t sent_ = 0;
    std::size_t pieces_ = 0;
    const std::size_t piece_bytes_;
    boost::asio::io_context io_{1};
    tcp::acceptor acceptor_;
    std::optional<tcp::socket> client_;
    boost::asio::steady_timer gap_{io_};
    std::array<char, 4096> read_buffer_{};
    std::string partial_;
    mutable std::mutex mutex_;
    std::vector<std::string> received_;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

// A session runtime thread as the GUI starts it, connected to a flood server; the test's own
// thread plays the GUI, draining the output channel or leaving it full.
class RuntimeThreadFloodTest : public ::testing::Test {
protected:
    /// `first` goes to the runtime before it connects.
    void start(std::size_t lines, std::vector<RuntimeAction> first = {}) {
        server_.emplace(lines);
        start_with(server_->port(), lines, std::move(first));
    }
    /// As `start`, for a server of the test's own at `port` that sends `lines` flood lines.
    void start_with(std::uint16_t port, std::size_t lines, std::vector<RuntimeAction> first = {}) {
        checker_.emplace(lines);
        auto [output_tx, output_rx] =
            tarvex_platform::channel::make_bounded<SessionOutput>(kOutputCapacity);
        auto [runtime_tx, runtime_rx] = tarvex_platform::channel::make_unbounded<RuntimeAction>();
        output_rx_.emplace(std::move(output_rx));
        runtime_tx_.emplace(runtime_tx);
        thread_ = spawn_session_runtime_thread({
            .output_tx = std::move(output_tx),
            .server_name = SharedText("ice"),
            .character_name = SharedText("Ayla"),
            .runtime_rx = std::move(runtime_rx),
            .runtime_tx = std::move(runtime_tx),
            .id = kFloodSession,
            .home = home_.path(),
        });
        ASSERT_TRUE(drain_until([&] { return ready_; }));
        for (RuntimeAction& action : first)
            send(std::move(action));
        heap_at_start_ = tarvex_testing::heap_bytes_in_use();
        send(action::Connect{
            .host = SharedText("127.0.0.1"), .masks = {}, .on_connect = {}, .port = port});
    }

    void TearDown() override { close_session(); }

    /// Closes the session and joins its thread; its log is complete afterwards.
    void close_session() {
        if (!thread_) return;
        (void)runtime_tx_->send(action::Close{});
        // The runtime may be waiting for room in a full output channel.
        while (output_rx_->try_receive()) {
        }
        thread_->thread.join();
        thread_.reset();
    }

    void send(RuntimeAction action) { ASSERT_TRUE(runtime_tx_->send(std::move(action))); }

    /// Takes in what the session sends until `done` holds; false at the deadline.
    template <typename Done>
    bool drain_until(Done done, std::chrono::seconds timeout = kFloodDeadline) {
        constexpr std::chrono::microseconds kIdlePoll{200};
        const Clock::time_point deadline = Clock::now() + timeout;
        while (!done()) {
            if (Clock::now() >= deadline) return false;
            auto output = output_rx_->try_receive();
            if (!output) {
                std::this_thread::sleep_for(kIdlePoll);
                continue;
            }
            take_in(output->event);
        }
        return true;
    }

    /// The most heap taken beyond what the process held before the flood; also recorded in the
    /// test's report.
    [[nodiscard]] std::uint64_t heap_growth() {
        const std::uint64_t growth = peak_heap_ > heap_at_start_ ? peak_heap_ - heap_at_start_ : 0;
        RecordProperty("heap_growth_bytes", std::to_string(growth));
        return growth;
    }

    tarvex_testing::TempDir home_;
    std::optional<FloodServer> server_;
    std::optional<FloodChecker> checker_;
    std::optional<tarvex_platform::channel::MpscReceiver<SessionOutput>> output_rx_;
    std::optional<RuntimeSender> runtime_tx_;
    std::optional<registry::RuntimeThreadHandle> thread_;
    std::uint64_t heap_at_start_ = 0;
    std::uint64_t peak_heap_ = 0;
    bool ready_ = false;

private:
    void take_in(const SessionEvent& event) {
        if (std::holds_alternative<event::RuntimeReady>(event)) ready_ = true;
        const auto* batch = std::get_if<event::OutputBatch>(&event);
        if (!batch) return;
        for (const BufferUpdate& update : *batch->updates)
            checker_->apply(update);
        peak_heap_ = std::max(peak_heap_, tarvex_testing::heap_bytes_in_use());
    }
};

TEST_F(RuntimeThreadFloodTest, EveryLineArrivesOnceInOrderWithinTheBudgetAndCommandsStillGoOut) {
    const std::size_t lines = flood_lines();
    start(lines);
    ASSERT_TRUE(drain_until([&] { return checker_->next() >= lines / 4; }));

    const Clock::time_point typed = Clock::now();
    send(action::CommandInput{SharedText(std::string(kProbe))});
    ASSERT_TRUE(drain_until([&] { return server_->received_at(kProbe).has_value(); }));
    EXPECT_LE(*server_->received_at(kProbe) - typed, kCommandBound);
    EXPECT_FALSE(server_->flood_done()) << "the flood ended before the command went out";

    ASSERT_TRUE(drain_until([&] { return checker_->all_arrived() || !checker_->faults().empty(); }))
        << "the flood stopped at line " << checker_->next();
    EXPECT_THAT(checker_->faults(), ElementsAre());
    EXPECT_TRUE(checker_->all_arrived());
    EXPECT_EQ(checker_->split_lines(), 0u);
    EXPECT_THAT(checker_->other_rows(),
                ElementsAre("Loading session...", StartsWith("Connecting to 127.0.0.1:"),
                            "Connected.", std::string(kProbe)));
    EXPECT_LE(heap_growth(), connection::kMaxUnprocessedReceivedBytes + kHeapSlackBytes);
}

// Waits, without draining, until the server has written everything or its writes have stood
// still for a while, which means every buffer on the way is full. A machine too busy to write
// for that long only makes the wait end sooner, with less written: no false failure.
bool wait_for_flood_to_stall(const FloodServer& server) {
    constexpr std::chrono::milliseconds kStillFor{300};
    constexpr std::chrono::milliseconds kPoll{10};
    const Clock::time_point deadline = Clock::now() + kFloodDeadline;
    std::size_t written = server.bytes_written();
    Clock::time_point changed_at = Clock::now();
    while (!server.flood_done()) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return false;
        if (const std::size_t now_written = server.bytes_written(); now_written != written) {
            written = now_written;
            changed_at = now;
        } else if (now - changed_at >= kStillFor) {
            return true;
        }
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

TEST_F(RuntimeThreadFloodTest, AGuiThatStopsReadingHoldsTheServerBackAndNothingIsLostWhenItGoesOn) {
    // Far more than the receive budget, the output channel and the sockets' buffers hold.
    constexpr std::size_t kLines = 600'000;
    start(kLines);
    ASSERT_TRUE(drain_until([&] { return checker_->next() >= kLines / 20; }));

    ASSERT_TRUE(wait_for_flood_to_stall(*server_));
    peak_heap_ = std::max(peak_heap_, tarvex_testing::heap_bytes_in_use());
    EXPECT_FALSE(server_->flood_done()) << "nothing held the server back";
    EXPECT_LE(heap_growth(), connection::kMaxUnprocessedReceivedBytes + kHeapSlackBytes);

    // The runtime waited for the GUI with the connection stopped, not deadlocked: both go on.
    send(action::CommandInput{SharedText(std::string(kProbe))});
    ASSERT_TRUE(drain_until([&] { return checker_->all_arrived() || !checker_->faults().empty(); }))
        << "the flood stopped at line " << checker_->next();
    EXPECT_THAT(checker_->faults(), ElementsAre());
    EXPECT_EQ(checker_->split_lines(), 0u);
    EXPECT_TRUE(drain_until([&] { return server_->received_at(kProbe).has_value(); }));
}

// The player types while reads end inside lines: each command's echo shows on a row of its own
// below the line the server was sending, which stays one row.
TEST_F(RuntimeThreadFloodTest, CommandsTypedWhileALineIsStillArrivingSplitNoLine) {
    constexpr std::size_t kLines = 200'000;
    constexpr std::size_t kCommands = 100;
    constexpr std::size_t kNotices = 3;
    start(kLines);
    std::vector<std::string> typed;
    for (std::size_t i = 0; i < kCommands && checker_->faults().empty(); ++i) {
        ASSERT_TRUE(drain_until([&] {
            return checker_->next() >= (i + 1) * kLines / 200 || !checker_->faults().empty();
        }));
        typed.push_back(fmt::format("{} {:03}", kProbe, i));
        send(action::CommandInput{SharedText(typed.back())});
    }
    ASSERT_TRUE(drain_until([&] { return checker_->all_arrived() || !checker_->faults().empty(); }))
        << "the flood stopped at line " << checker_->next();
    EXPECT_THAT(checker_->faults(), ElementsAre());
    EXPECT_EQ(checker_->split_lines(), 0u);
    const auto& rows = checker_->other_rows();
    ASSERT_GE(rows.size(), kNotices);
    EXPECT_EQ(std::vector(rows.begin() + kNotices, rows.end()), typed);
    EXPECT_TRUE(
        drain_until([&] { return server_->lines_received() >= kCommands; }, kCommandsDeadline));
}

class RuntimeThreadFloodTriggerTest : public RuntimeThreadFloodTest,
                                      public ::testing::WithParamInterface<std::size_t> {};

// Reads end inside lines, and a trigger's command goes out while the line the read ended in is
// still arriving: that line stays one row and fires its own trigger, and each command's echo
// shows on a row of its own right below the line that fired it.
TEST_P(RuntimeThreadFloodTriggerTest, EveryLineIsOneRowAndEveryFiringFires) {
    constexpr std::size_t kLines = 200'000;
    constexpr std::size_t kFiringEvery = 100;
    constexpr std::size_t kNotices = 3;
    start(kLines, flood_triggers(GetParam()));
    ASSERT_TRUE(drain_until([&] { return checker_->all_arrived() || !checker_->faults().empty(); }))
        << "the flood stopped at line " << checker_->next();
    EXPECT_THAT(checker_->faults(), ElementsAre());
    EXPECT_EQ(checker_->split_lines(), 0u);

    // Each echo row, with the flood lines shown before it.
    const auto& rows = checker_->other_rows();
    ASSERT_GE(rows.size(), kNotices);
    EXPECT_THAT(
        std::vector(rows.begin(), rows.begin() + kNotices),
        ElementsAre("Loading session...", StartsWith("Connecting to 127.0.0.1:"), "Connected."));
    std::map<std::string, std::size_t> echoes;
    for (std::size_t row = kNotices; row < rows.size(); ++row)
        echoes.emplace(rows[row], checker_->other_rows_after()[row]);

    const std::size_t firings = kLines / kFiringEvery;
    // The last command may still be on its way.
    EXPECT_TRUE(
        drain_until([&] { return server_->lines_received() >= firings; }, kCommandsDeadline));
    std::size_t below_its_line = 0;
    std::size_t heard = 0;
    for (std::size_t line = 0; line < kLines; line += kFiringEvery) {
        const std::string command = fmt::format("fired {:07}", line);
        const auto echo = echoes.find(command);
        below_its_line += echo != echoes.end() && echo->second == line + 1 ? 1 : 0;
        heard += server_->received_at(command).has_value() ? 1 : 0;
    }
    EXPECT_EQ(rows.size() - kNotices, firings);
    EXPECT_EQ(below_its_line, firings);
    EXPECT_EQ(heard, firings);
    EXPECT_EQ(server_->lines_received(), firings);
}

INSTANTIATE_TEST_SUITE_P(Triggers, RuntimeThreadFloodTriggerTest,
                         ::testing::Values(std::size_t{100}, std::size_t{10'000}));

// The session log, line by line, checked as the main pane is.
FloodChecker check_session_log(const std::filesystem::path& logs, std::size_t lines) {
    FloodChecker checker(lines, FloodChecker::FirstRow::None);
    for (const auto& entry : std::filesystem::directory_iterator(logs)) {
        std::ifstream in(entry.path(), std::ios::binary);
        for (std::string text; std::getline(in, text);) {
            checker.apply({BufferUpdateKind::Append, kMainPaneId,
                           std::make_shared<const StyledLine>(StyledLine{.text = text})});
            checker.apply({BufferUpdateKind::EndLine, kMainPaneId, nullptr});
        }
    }
    return checker;
}

class RuntimeThreadPacedTest : public RuntimeThreadFloodTest,
                               public ::testing::WithParamInterface<std::size_t> {};

// The server's writes reach the client in pieces with gaps of 1 to 100 ms between them, each
// piece ending inside a line, while triggers send a command for one line in a hundred and the
// player types now and then. Every line is one row, on the screen and in the session log, and
// fires its trigger; every echo is a row of its own, a trigger's right below its line; and the
// prompt the server leaves without a mark takes the command typed once the player has read it.
// (A benchmark runs the same at 200,000 lines; this size keeps a sanitizer build's run short
// and still puts some 300 line ends between pieces, each with commands going out around it.)
TEST_P(RuntimeThreadPacedTest, ALineIsOneRowHoweverTheNetworkSplitsIt) {
    constexpr std::size_t kLines = 40'000;
    constexpr std::size_t kPieceBytes = 8 * 1024;
    constexpr std::size_t kTypedEvery = 1'999;
    constexpr std::size_t kFiringEvery = 100;
    constexpr std::size_t kNotices = 3;
    const std::filesystem::path logs = home_.path() / "ice" / "logs";
    std::filesystem::create_directories(logs);
    const PacedServer server(kLines, kPieceBytes);
    start_with(server.port(), kLines, flood_triggers(GetParam()));
    std::vector<std::string> typed;
    // Typed well before the last piece, which brings the prompt: a command typed at the prompt
    // would go on its row.
    for (std::size_t at = kTypedEvery; at + kTypedEvery < kLines && checker_->faults().empty();
         at += kTypedEvery) {
        ASSERT_TRUE(
            drain_until([&] { return checker_->next() >= at || !checker_->faults().empty(); }));
        typed.push_back(fmt::format("{} {:05}", kProbe, at));
        send(action::CommandInput{SharedText(typed.back())});
    }
    ASSERT_TRUE(drain_until([&] {
        return checker_->open_row() == PacedServer::kPrompt || !checker_->faults().empty();
    })) << "the stream stopped at line "
        << checker_->next();
    // What follows needs the rows whole.
    ASSERT_THAT(checker_->faults(), ElementsAre());
    ASSERT_TRUE(checker_->all_arrived());
    ASSERT_EQ(checker_->split_lines(), 0u);

    // The player reads the prompt for longer than the server's silence takes to make it one.
    const Clock::time_point read_it = Clock::now() + 2 * connection::kPromptQuietGap;
    ASSERT_TRUE(drain_until([&] { return Clock::now() >= read_it; }));
    send(action::CommandInput{SharedText(std::string(PacedServer::kCommand))});
    const std::string answer(PacedServer::kAnswer);
    ASSERT_TRUE(
        drain_until([&] { return checker_->other_rows().back() == answer; }, kCommandsDeadline));

    const auto& rows = checker_->other_rows();
    ASSERT_GE(rows.size(), kNotices);
    std::vector<std::string> typed_rows;
    std::size_t fired_below_its_line = 0;
    for (std::size_t row = kNotices; row < rows.size(); ++row) {
        if (rows[row].starts_with("fired ")) {
            const std::size_t line = std::stoul(rows[row].substr(6));
            fired_below_its_line += checker_->other_rows_after()[row] == line + 1 ? 1 : 0;
        } else {
            typed_rows.push_back(rows[row]);
        }
    }
    const std::size_t firings = kLines / kFiringEvery;
    EXPECT_EQ(fired_below_its_line, firings);
    std::vector<std::string> typed_shown = typed;
    typed_shown.push_back(std::string(PacedServer::kPrompt) + std::string(PacedServer::kCommand));
    typed_shown.push_back(answer);
    EXPECT_EQ(typed_rows, typed_shown);

    // The last trigger's command may still be on its way.
    const std::size_t commands = firings + typed.size() + 1;
    EXPECT_TRUE(
        drain_until([&] { return server.received().size() >= commands; }, kCommandsDeadline));
    std::size_t heard_fired = 0;
    std::vector<std::string> heard_typed;
    for (const std::string& command : server.received()) {
        if (command.starts_with("fired ")) {
            ++heard_fired;
        } else {
            heard_typed.push_back(command);
        }
    }
    EXPECT_EQ(heard_fired, firings);
    typed.push_back(std::string(PacedServer::kCommand));
    EXPECT_EQ(heard_typed, typed);

    close_session();
    const FloodChecker logged = check_session_log(logs, kLines);
    EXPECT_THAT(logged.faults(), ElementsAre());
    EXPECT_TRUE(logged.all_arrived());
    EXPECT_EQ(logged.split_lines(), 0u);
    EXPECT_EQ(logged.other_rows(), rows);
    EXPECT_EQ(logged.other_rows_after(), checker_->other_rows_after());
}

INSTANTIATE_TEST_SUITE_P(Triggers, RuntimeThreadPacedTest,
                         ::testing::Values(std::size_t{100}, std::size_t{10'000}));

} // namespace
} // namespace tarvex_core::session::runtime
