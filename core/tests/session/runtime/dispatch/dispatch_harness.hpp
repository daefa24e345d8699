#pragma once

#include "session/runtime/dispatch/arms_fixture.hpp"
#include "testing/mud_server.hpp"

#include <functional>
#include <utility>

namespace tarvex_core::session::runtime {

// The arms fixture with a scripted server beside the session: dispatches what the connection
// reports the way the run loop does, running what a dispatch queued right after it.
class DispatchHarness : public testing_support::ArmsTest {
protected:
    void run_queued() {
        while (!state_.script_actions.empty()) {
            RuntimeAction next = std::move(state_.script_actions.front());
            state_.script_actions.pop_front();
            (void)dispatch(std::move(next));
        }
    }

    bool run_session_until(const std::function<bool()>& done) {
        return tarvex_testing::run_until(io_, std::chrono::seconds(10), [&] {
            while (auto action = state_.runtime_rx.try_receive()) {
                (void)dispatch(std::move(*action));
                run_queued();
            }
            return done();
        });
    }

    bool connect() {
        (void)dispatch(action::Connect{.host = SharedText("127.0.0.1"),
                                       .masks = {},
                                       .on_connect = {},
                                       .port = server_.port()});
        return run_session_until([&] { return state_.connected; });
    }

    tarvex_testing::MudServer server_{io_};
};

} // namespace tarvex_core::session::runtime
