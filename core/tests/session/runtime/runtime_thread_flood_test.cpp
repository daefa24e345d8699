#include "channel/bounded.hpp"
#include "channel/unbounded.hpp"
#include "session/connection/limits.hpp"
#include "session/runtime/runtime_thread.hpp"
#include "testing/flood_server.hpp"
#include "testing/process_memory.hpp"
#include "testing/temp_dir.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <map>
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

// The GUI's end of the session, keeping no scrollback: it rebuilds each main-pane row from the
// batches and checks that the flood's rows come whole, once and in order. Rows that are not
// flood lines (the connection's notices, the command's echo) are kept aside.
class FloodChecker {
public:
    explicit FloodChecker(std::size_t lines) : lines_(lines) {}

    void apply(const BufferUpdate& update) {
        if (update.pane_id != kMainPaneId) return;
        switch (update.kind) {
        case BufferUpdateKind::Append:
            if (!open_) row_.clear();
            row_ += update.line->text;
            open_ = true;
            break;
        case BufferUpdateKind::EndLine:
            end_row();
            break;
        case BufferUpdateKind::DropOpenLine:
            open_ = false;
            break;
        case BufferUpdateKind::AppendTo:
        case BufferUpdateKind::Clear:
            break;
        }
    }

    [[nodiscard]] std::size_t next() const { return next_; }
    [[nodiscard]] bool all_arrived() const { return next_ == lines_; }
    [[nodiscard]] const std::vector<std::string>& other_rows() const { return other_rows_; }
    /// For each of `other_rows`, how many flood lines came before it.
    [[nodiscard]] const std::vector<std::size_t>& other_rows_after() const {
        return other_rows_after_;
    }
    /// Flood lines shown over more than one row.
    [[nodiscard]] std::size_t split_lines() const { return split_lines_; }
    [[nodiscard]] const std::vector<std::string>& faults() const { return faults_; }

private:
    void end_row() {
        if (!open_) row_.clear();
        open_ = false;
        const bool continues = !carried_.empty();
        std::string row = std::exchange(carried_, {}) + row_;
        if (next_ < lines_) {
            const std::string expected = FloodServer::line_text(next_);
            if (row == expected) {
                ++next_;
                return;
            }
            // The line's start ended as a row of its own: counted, and the rest joined to it.
            if (!row.empty() && row.size() < expected.size() && expected.starts_with(row)) {
                if (!continues) ++split_lines_;
                carried_ = std::move(row);
                return;
            }
        }
        if (row.starts_with(kFloodPrefix) && faults_.size() < kMaxFaults) {
            faults_.push_back("expected \"" + FloodServer::line_text(next_) + "\", got \"" + row +
                              "\"");
            return;
        }
        other_rows_.push_back(std::move(row));
        other_rows_after_.push_back(next_);
    }

    static constexpr std::string_view kFloodPrefix = "Flood line";
    static constexpr std::size_t kMaxFaults = 5;

    std::size_t lines_;
    std::size_t next_ = 0;
    // The GUI shows this row until the session's first output ends it.
    std::string row_ = "Loading session...";
    std::string carried_;
    bool open_ = true;
    std::size_t split_lines_ = 0;
    std::vector<std::string> other_rows_;
    std::vector<std::size_t> other_rows_after_;
    std::vector<std::string> faults_;
};

// A session runtime thread as the GUI starts it, connected to a flood server; the test's own
// thread plays the GUI, draining the output channel or leaving it full.
class RuntimeThreadFloodTest : public ::testing::Test {
protected:
    /// `first` goes to the runtime before it connects.
    void start(std::size_t lines, std::vector<RuntimeAction> first = {}) {
        server_.emplace(lines);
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
        send(action::Connect{.host = SharedText("127.0.0.1"),
                             .masks = {},
                             .on_connect = {},
                             .port = server_->port()});
    }

    void TearDown() override {
        if (!thread_) return;
        (void)runtime_tx_->send(action::Close{});
        // The runtime may be waiting for room in a full output channel.
        while (output_rx_->try_receive()) {
        }
        thread_->thread.join();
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

// One flood line in a hundred fires one of `triggers` triggers (a power of ten up to 10,000),
// whose template sends the line's number back: trigger j takes the lines numbered
// (m * triggers + j) * 100.
std::vector<RuntimeAction> flood_triggers(std::size_t triggers) {
    const std::size_t digits = std::to_string(triggers).size() - 1;
    std::vector<RuntimeAction> actions;
    actions.reserve(triggers);
    for (std::size_t j = 0; j < triggers; ++j) {
        // The trigger's own digits lead the literal part, which the matcher looks for first.
        const std::string own = fmt::format("{:0{}}00", j, digits);
        const std::string pattern = fmt::format("line (\\d{{{}}}){} of the storm", 5 - digits, own);
        actions.emplace_back(
            action::CreateTrigger{.definition = {.patterns = std::vector<std::string>{pattern},
                                                 .script = "fired $1" + own},
                                  .creator = {},
                                  .name = SharedText(fmt::format("flood{}", j)),
                                  .isolate = std::nullopt});
    }
    return actions;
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

} // namespace
} // namespace tarvex_core::session::runtime
