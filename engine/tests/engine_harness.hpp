#pragma once

#include "api_entry.hpp"
#include "channel/bounded.hpp"
#include "channel/unbounded.hpp"
#include "engine.hpp"
#include "logging/log.hpp"
#include "session/runtime/session_runtime_state.hpp"
#include "testing/log_recorder.hpp"
#include "testing/matchers.hpp"
#include "testing/temp_dir.hpp"
#include "typescript/tooling.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_engine::testing_support {

using tarvex_core::session::runtime::BufferUpdate;
using tarvex_core::session::runtime::BufferUpdateKind;
using tarvex_core::session::runtime::EventLoopPoll;
using tarvex_core::session::runtime::RuntimeAction;
using tarvex_core::session::runtime::script_session;
using tarvex_core::session::runtime::ScriptEngine;
using tarvex_core::session::runtime::SessionOutput;
using tarvex_core::session::runtime::SessionRuntimeState;
using tarvex_records::terminal_text::SharedText;

using tarvex_testing::LogRecorder;

/// Every log message of this test process, installed on first use; each test runs in a process
/// of its own.
inline LogRecorder& log_recorder() {
    static LogRecorder* recorder = [] {
        auto owned = std::make_unique<LogRecorder>();
        LogRecorder* raw = owned.get();
        tarvex_platform::logging::set_max_level(tarvex_platform::logging::Level::Info);
        if (!tarvex_platform::logging::install_logger(std::move(owned))) return raw = nullptr;
        return raw;
    }();
    static LogRecorder fallback;
    return recorder ? *recorder : fallback;
}

inline void write_file(const std::filesystem::path& file, std::string_view text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

/// Tests that share one TypeScript tooling, started before the suite's first test.
class ToolingSuite : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        folder_.emplace();
        auto started = tarvex_jsrt::typescript::Tooling::start({.cache_folder = folder_->path()});
        ASSERT_THAT(started, tarvex_testing::IsOk());
        tooling_ = std::shared_ptr(std::move(*started));
    }
    static void TearDownTestSuite() {
        tooling_.reset();
        folder_.reset();
    }

protected:
    static EngineConfig config() {
        return {.entries = api_entry_modules(),
                .tooling = tooling_,
                .module_set_deadline = std::chrono::seconds(5)};
    }

public:
    static inline std::optional<tarvex_testing::TempDir> folder_;
    static inline std::shared_ptr<tarvex_jsrt::typescript::Tooling> tooling_;
};

/// Session 41 of the server "ice", home in `home`, run on `io`; the receiving end of its output
/// channel goes to `output_rx`.
inline SessionRuntimeState
test_runtime_state(boost::asio::io_context& io, const std::filesystem::path& home,
                   std::optional<tarvex_platform::channel::MpscReceiver<SessionOutput>>& output_rx,
                   std::size_t output_capacity) {
    auto [output_tx, output_receiver] =
        tarvex_platform::channel::make_bounded<SessionOutput>(output_capacity);
    auto [runtime_tx, runtime_rx] = tarvex_platform::channel::make_unbounded<RuntimeAction>();
    output_rx.emplace(std::move(output_receiver));
    return SessionRuntimeState{
        .id = 41,
        .server_name = SharedText("ice"),
        .home = home,
        .runtime_rx = std::move(runtime_rx),
        .runtime_tx = std::move(runtime_tx),
        .output_tx = std::move(output_tx),
        .executor = io.get_executor(),
    };
}

/// A session's runtime state on this thread, without a runtime thread, for calling the engine
/// directly as the dispatcher and run loop do.
class EngineHarness : public ToolingSuite {
protected:
    EngineHarness() {
        state_.emplace(test_runtime_state(io_, home_.path(), output_rx_, kOutputCapacity));
    }

    ~EngineHarness() override {
        engine_.reset();
        state_.reset();
    }

    [[nodiscard]] std::filesystem::path server_folder() const { return home_.path() / "ice"; }

    void build(EngineConfig config) {
        auto built = build_session_engine(
            script_session(*state_), [this] { ++wakes_; }, config);
        ASSERT_THAT(built, tarvex_testing::IsOk());
        engine_ = std::move(*built);
        // The packages load as the run loop polls.
        if (engine_->loading()) {
            ASSERT_TRUE(poll_until([&] { return !engine_->loading(); }));
        }
    }

    /// The texts of the main-pane lines the engine echoed so far.
    [[nodiscard]] std::vector<std::string> echoed() const {
        std::vector<std::string> lines;
        for (const BufferUpdate& update : state_->output.pending())
            if (update.kind == BufferUpdateKind::Append && update.line)
                lines.push_back(update.line->text);
        return lines;
    }

    /// Polls the engine and runs the loop until `done`, keeping each poll error's shown text.
    bool poll_until(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            EventLoopPoll poll = engine_->poll_event_loop();
            ++polls_;
            if (poll.error) errors_.push_back(engine_->format_exception(*poll.error));
            if (done()) return true;
            if (poll.state == EventLoopPoll::State::Pending) {
                io_.run_one_for(std::chrono::milliseconds(20));
                if (io_.stopped()) io_.restart();
            }
        }
        return done();
    }

    static constexpr std::size_t kOutputCapacity = 64;

    boost::asio::io_context io_{1};
    tarvex_testing::TempDir home_;
    std::optional<tarvex_platform::channel::MpscReceiver<SessionOutput>> output_rx_;
    std::optional<SessionRuntimeState> state_;
    std::unique_ptr<ScriptEngine> engine_;
    std::vector<std::string> errors_;
    int wakes_ = 0;
    int polls_ = 0;
};

} // namespace tarvex_engine::testing_support
