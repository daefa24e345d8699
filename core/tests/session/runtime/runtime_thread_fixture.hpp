/*
 * Lets a test play the GUI against a real session runtime thread. The constructor makes the
 * channels and registers the session, start() spawns the thread, and send() and connect() queue
 * actions for it. The game server and the reading of output both advance inside run_until(), on
 * the test's own thread, which rebuilds the main pane from the output batches and passes each
 * event to on_event().
 */
#pragma once

#include "channel/bounded.hpp"
#include "channel/unbounded.hpp"
#include "session/registry/session_registry.hpp"
#include "session/runtime/runtime_thread.hpp"
#include "testing/mud_server.hpp"
#include "testing/run_until.hpp"
#include "testing/temp_dir.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_core::session::runtime::testing_support {

/// The main pane as the GUI keeps it, rebuilt from the batches.
struct MainPane {
    // The placeholder is an open row, so an Append that comes before any EndLine, DropOpenLine or
    // Clear is added to it.
    std::vector<std::string> lines{"Loading session..."};
    bool open = true;

    void apply(const BufferUpdate& update) {
        switch (update.kind) {
        case BufferUpdateKind::Append:
            // While `open` holds there is a last row, so back() is valid; a closed pane, perhaps
            // emptied by Clear, gets a new row first. Append "You go", Append " north.", EndLine
            // leave one row, "You go north.".
            if (!open) lines.emplace_back();
            lines.back() += update.line->text;
            open = true;
            break;
        case BufferUpdateKind::EndLine:
            open = false;
            break;
        case BufferUpdateKind::DropOpenLine:
            // A finished row stays: with nothing open there is no row to take away.
            if (open) lines.pop_back();
            open = false;
            break;
        case BufferUpdateKind::Clear:
            if (update.pane_id != kMainPaneId) break;
            lines.clear();
            open = false;
            break;
        case BufferUpdateKind::AppendTo:
            break;
        }
    }
    [[nodiscard]] bool shows(std::string_view line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

/// A session runtime thread with a temporary home, driven like the GUI drives it, and a
/// scripted game server run by this test's io_context. The session is registered, as the GUI
/// registers it; `start_` may be changed until `start`.
class RuntimeThreadTest : public ::testing::Test {
protected:
    explicit RuntimeThreadTest(SessionId id) : id_(id) {
        auto [output_tx, output_rx] =
            tarvex_platform::channel::make_bounded<SessionOutput>(kOutputCapacity);
        auto [runtime_tx, runtime_rx] = tarvex_platform::channel::make_unbounded<RuntimeAction>();
        output_rx_.emplace(std::move(output_rx));
        // Copied, since the original is moved into the start data below and the test needs a
        // sender of its own.
        runtime_tx_.emplace(runtime_tx);
        start_.emplace(RuntimeThreadStart{
            .output_tx = std::move(output_tx),
            .server_name = SharedText("ice"),
            .character_name = SharedText("Ayla"),
            .runtime_rx = std::move(runtime_rx),
            .runtime_tx = std::move(runtime_tx),
            .id = id,
            .home = home_.path(),
        });
        // Has to run before start(), because the handle copies output_tx out of start_, which
        // start() moves from.
        registry::session_registry_register(
            id, std::make_shared<const registry::SessionHandle>(
                    registry::SessionHandle{.server_name = SharedText("ice"),
                                            .character_name = SharedText("Ayla"),
                                            .character_subtext = SharedText(),
                                            .runtime_tx = *runtime_tx_,
                                            .output_tx = start_->output_tx,
                                            .id = id}));
    }

    ~RuntimeThreadTest() override {
        // Empty when start() was not called or joins_within_deadline() has already joined the
        // thread.
        if (!thread_) return;
        (void)runtime_tx_->send(action::Close{});
        thread_->thread.join();
    }

    // Moves the start data out, so call it once; later changes to start_ do not reach the thread.
    void start() { thread_ = spawn_session_runtime_thread(std::move(*start_)); }

    // A failed ASSERT leaves only this function; the test that called it runs on.
    void send(RuntimeAction action) { ASSERT_TRUE(runtime_tx_->send(std::move(action))); }
    void connect() {
        send(action::Connect{.host = SharedText("127.0.0.1"),
                             .masks = {},
                             .on_connect = {},
                             .port = server_.port()});
    }

    /// Runs the server and takes in what the session told the GUI until `done` holds.
    bool run_until(const std::function<bool()>& done) {
        return tarvex_testing::run_until(io_, kWait, [&] {
            drain();
            return done();
        });
    }

    /// The session's registry entry is gone and its thread joined within the deadline.
    bool joins_within_deadline() {
        // join() has no timeout, so the deadline is put on the registry entry going away. On
        // failure thread_ stays set, and the destructor still sends Close and joins.
        if (!tarvex_testing::wait_until(
                kWait, [&] { return !registry::session_registry_get(id_).has_value(); })) {
            return false;
        }
        thread_->thread.join();
        thread_.reset();
        return true;
    }

    /// Sees each event the session sent, after the main pane took in its output.
    virtual void on_event(const SessionEvent& /*event*/) {}

    static constexpr std::chrono::seconds kWait{10};
    static constexpr std::size_t kOutputCapacity = 64;

    SessionId id_;
    boost::asio::io_context io_;
    // Uses io_, so it must stay declared after it.
    tarvex_testing::MudServer server_{io_};
    tarvex_testing::TempDir home_;
    std::optional<RuntimeThreadStart> start_;
    std::optional<tarvex_platform::channel::MpscReceiver<SessionOutput>> output_rx_;
    std::optional<RuntimeSender> runtime_tx_;
    std::optional<registry::RuntimeThreadHandle> thread_;
    MainPane main_;
    int connected_events_ = 0;

private:
    void drain() {
        while (auto output = output_rx_->try_receive()) {
            EXPECT_EQ(output->session, id_);
            if (const auto* batch = std::get_if<event::OutputBatch>(&output->event)) {
                for (const BufferUpdate& update : *batch->updates)
                    main_.apply(update);
            }
            if (std::holds_alternative<event::Connected>(output->event)) ++connected_events_;
            on_event(output->event);
        }
    }
};

} // namespace tarvex_core::session::runtime::testing_support
