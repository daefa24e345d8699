#include "session/runtime/store_delivery.hpp"

#include "json/value.hpp"
#include "session/runtime/dispatch/arms_fixture.hpp"
#include "session/runtime/store/store_watch.hpp"
#include "testing/log_transcript.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvex_core::session::runtime {
namespace {

namespace json = tarvex_platform::json;
using ::testing::Contains;

const Origin kGmcp{Origin::Protocol{ProtocolKind::Gmcp}};

class StoreDeliveryTest : public testing_support::RuntimeStateTest {
protected:
    // A coalesced watch of "vitals" with callback 4, and a binding of "vitals.hp".
    void watch_and_bind_vitals() {
        (void)store::store_watch(state_.store, {.path = {"vitals"},
                                                .origin = kGmcp,
                                                .watcher = IsolateId{},
                                                .callback_id = 4,
                                                .per_write = false});
        (void)store::store_bind(state_.store, kGmcp, {"vitals", "hp"});
    }

    void write_hp(std::string_view value) {
        ASSERT_TRUE(store::store_write(state_.store, kGmcp, {"vitals", "hp"}, *json::parse(value),
                                       IsolateId{}, 0));
    }
};

TEST_F(StoreDeliveryTest, ACommitQueuesTheCallbackMarksTheCatalogueAndWakesTheGui) {
    watch_and_bind_vitals();
    deliver_store_watches(state_);
    EXPECT_FALSE(state_.catalogue.dirty);
    EXPECT_TRUE(events().empty());
    EXPECT_FALSE(state_.runtime_rx.try_receive());

    write_hp("10");
    deliver_store_watches(state_);
    EXPECT_TRUE(state_.catalogue.dirty);
    auto queued = state_.runtime_rx.try_receive();
    ASSERT_TRUE(queued);
    const auto* callback = action_if<action::RunScriptCallback>(*queued);
    ASSERT_NE(callback, nullptr);
    EXPECT_EQ(callback->callback_id, 4u);
    EXPECT_EQ(callback->depth, 1u);
    EXPECT_EQ(*callback->payload,
              (std::vector<CallbackArgument>{{R"({"hp":10})", std::string("snapshot")}}));
    const std::vector<SessionEvent> told = events();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<event::StoreChanged>(told.front()));
}

TEST_F(StoreDeliveryTest, AFullGuiChannelAndAClosedRuntimeChannelDropWithWarningsButCommit) {
    const std::vector<std::string> lines =
        tarvex_testing::transcript_of([&](tarvex_testing::Transcript&) {
            watch_and_bind_vitals();
            // The GUI is busy: its channel is full, and waiting on it would stall the session.
            while (state_.output_tx.try_send(SessionOutput{state_.id, event::StoreChanged{}})) {
            }
            state_.runtime_rx.close();
            write_hp("7");
            deliver_store_watches(state_);
            const auto cell = state_.store.binding_registry->find(0);
            if (!cell || !cell->load() || store::store_node_to_json(*cell->load()) != "7")
                std::exit(3);
        });
    EXPECT_THAT(lines, Contains("WARN tarvex_core::session::runtime: Dropping session-store watch "
                                "delivery: runtime channel closed"));
    EXPECT_THAT(lines, Contains("WARN tarvex_core::session::runtime: Failed to send store-bindings "
                                "wake: channel full"));
}

} // namespace
} // namespace tarvex_core::session::runtime
