#pragma once

#include "session/runtime/dispatch/arms_fixture.hpp"
#include "testing/mud_server.hpp"

namespace tarvex_core::session::runtime {

// The arms fixture with a scripted server beside the session.
class DispatchHarness : public testing_support::ArmsTest {
protected:
    bool connect() { return connect_to(server_.port()); }

    tarvex_testing::MudServer server_{io_};
};

} // namespace tarvex_core::session::runtime
