/*
 * Exercises the process-wide table of session handles and the inspector addresses that are cleared
 * along with a session. The handles carry real channels, so the result of a send shows whether the
 * receiving end still exists. Nothing resets the table between tests: each one registers its ids,
 * checks lookups or visits, and unregisters what it added.
 */
#include "session/registry/session_registry.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvex_core::session::registry {
namespace {

namespace channel = tarvex_platform::channel;

// The registry is process-wide, so every test uses its own ids.
SharedSessionHandle make_handle(SessionId id, std::string_view server,
                                runtime::RuntimeSender runtime_tx) {
    // The receiving end of the output channel dies when this function returns, so a test can rely
    // only on the runtime sender it passed in.
    auto [output_tx, output_rx] = channel::make_bounded<runtime::SessionOutput>(4);
    return std::make_shared<const SessionHandle>(SessionHandle{.server_name = SharedText(server),
                                                               .character_name = SharedText("hero"),
                                                               .character_subtext = SharedText(""),
                                                               .runtime_tx = std::move(runtime_tx),
                                                               .output_tx = std::move(output_tx),
                                                               .id = id});
}

TEST(SessionRegistry, RegisteringAgainReplacesTheHandle) {
    auto [tx, rx] = channel::make_unbounded<runtime::RuntimeAction>();
    session_registry_register(101, make_handle(101, "first", tx));
    session_registry_register(101, make_handle(101, "second", tx));
    ASSERT_TRUE(session_registry_get(101));
    EXPECT_EQ((*session_registry_get(101))->server_name, "second");
    const auto ids = session_registry_ids();
    // The list of ids is searched for 101 alone, since it covers the whole process and may hold
    // other sessions.
    EXPECT_EQ(std::ranges::count(ids, 101u), 1);
    session_registry_unregister(101);
    EXPECT_FALSE(session_registry_get(101));
    session_registry_unregister(101); // only warns
}

TEST(SessionRegistry, HandleOutlivesUnregistrationAndFailsOnceTheRuntimeIsGone) {
    auto [tx, rx] = channel::make_unbounded<runtime::RuntimeAction>();
    session_registry_register(102, make_handle(102, "ice", std::move(tx)));
    // This copy of the shared pointer keeps the handle alive once the registry has dropped its
    // own.
    const SharedSessionHandle handle = *session_registry_get(102);
    session_registry_unregister(102);
    // The receiver still exists in this scope, so sending works although 102 is no longer
    // registered. The block below destroys the receiver, and from then on the same handle gets an
    // error.
    EXPECT_TRUE(handle->runtime_tx.send(runtime::action::Nop{}).has_value());
    { auto dropped = std::move(rx); }
    EXPECT_FALSE(handle->runtime_tx.send(runtime::action::Nop{}).has_value());
}

TEST(SessionRegistry, UnregisterClearsTheInspectorAddressEvenWithoutASession) {
    const boost::asio::ip::tcp::endpoint address(boost::asio::ip::address_v4::loopback(), 9229);
    inspector_registry_insert(103, address);
    EXPECT_EQ(inspector_registry_lookup(103), address);
    // No session 103 was ever registered, so unregistering has to reach the inspector address even
    // when it finds no handle.
    session_registry_unregister(103);
    EXPECT_FALSE(inspector_registry_lookup(103));
}

TEST(SessionRegistry, ForEachVisitsLiveSessions) {
    auto [tx, rx] = channel::make_unbounded<runtime::RuntimeAction>();
    session_registry_register(104, make_handle(104, "ice", tx));
    session_registry_register(105, make_handle(105, "fire", tx));
    std::vector<SessionId> same_server;
    session_registry_for_each([&](SessionId id, const SharedSessionHandle& handle) {
        if (handle->server_name == "ice") same_server.push_back(id);
    });
    // An exact match needs the table free of leftovers: handle 102 also named its server "ice" and
    // would show up here had its test not unregistered it.
    EXPECT_EQ(same_server, std::vector<SessionId>{104});
    session_registry_unregister(104);
    session_registry_unregister(105);
}

} // namespace
} // namespace tarvex_core::session::registry
