/*
 * Drives runtime_catalogue_notice by hand at chosen times and looks at what reaches two broadcast
 * channels, one for automation notices and one for catalogue snapshots. A test changes the shared
 * automations, catalogue or store, calls run with a time, and then reads its receivers or the
 * runtime channel. What a run sends depends on whether a receiver exists at that moment, so the
 * order of subscribe, change and run matters here. CatalogueNoticeState carries the held deadline
 * from one run to the next.
 */
#include "session/runtime/catalogue/catalogue_notice.hpp"

#include "channel/unbounded.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_core::session::runtime::catalogue {
namespace {

namespace channel = tarvex_platform::channel;
using namespace std::chrono_literals;
using Clock = CatalogueNoticeState::Clock;

const SharedText kGmcp("gmcp");

const tarvex_records::automations::Creator kModule{
    tarvex_records::automations::Creator::Module{.referrer = "mod.js"}};

CatalogueNotice removed(std::string name) {
    return {.value = CatalogueNotice::Removed{.name = std::move(name), .creator = kModule}};
}

std::string name_of(const CatalogueNotice& notice) {
    // Every alternative of the notice must have a name member, or this generic visitor does not
    // compile.
    return std::visit([](const auto& change) { return change.name; }, notice.value);
}

std::vector<std::string> names_of(const CatalogueNoticeBatch& batch) {
    std::vector<std::string> names;
    for (const CatalogueNotice& notice : *batch.notices)
        names.push_back(name_of(notice));
    return names;
}

void add_alias(automation::AutomationRegistry& registry,
               tarvex_records::automations::Creator creator, std::string_view name) {
    // A failed ASSERT leaves just this helper, which must return void for it; the calling test
    // goes on.
    ASSERT_TRUE(automation::registry_add_text_alias(
        registry, {.creator = std::move(creator), .name = SharedText(name)}, SharedText("x")));
}

// One session's side of the notices: its channels (no listener until a test subscribes), its
// automation queue, catalogue, store and runtime channel, and a clock the test moves.
class CatalogueNoticeTest : public testing::Test {
protected:
    CatalogueNoticeTest() {
        // The first receivers end with this constructor, which is what leaves both channels
        // without a listener.
        auto [notices, first_notices] =
            channel::make_broadcast<CatalogueNoticeBatch>(kCatalogueChannelCapacity);
        auto [snapshots, first_snapshots] =
            channel::make_broadcast<SharedCatalogueSnapshot>(kCatalogueChannelCapacity);
        channels_.emplace(CatalogueChannels{std::move(notices), std::move(snapshots)});
        auto [runtime_tx, runtime_rx] = channel::make_unbounded<RuntimeAction>();
        runtime_tx_.emplace(std::move(runtime_tx));
        runtime_rx_.emplace(std::move(runtime_rx));
    }

    // Times count from one hour past the clock's epoch, so a deadline is compared against the same
    // base. state_ lasts across calls, which lets a later run see what an earlier one held back.
    void run(std::chrono::milliseconds at) {
        runtime_catalogue_notice(state_,
                                 {.channels = &*channels_,
                                  .automations = &automations_,
                                  .catalogue = catalogue_,
                                  .store = store_,
                                  .runtime_tx = *runtime_tx_},
                                 Clock::time_point{} + 1h + at);
    }

    void observe(std::string_view name, std::string_view payload) {
        catalogue_observe_name(catalogue_, "gmcp", CatalogueKind::State, name, kGmcp, payload);
    }

    std::vector<std::string> echoes() {
        std::vector<std::string> texts;
        // std::get throws for an action other than an Echo, so a test calling this also checks
        // that nothing else was queued.
        while (auto action = runtime_rx_->try_receive())
            texts.push_back(std::get<action::Echo>(*action).text.str());
        return texts;
    }

    static std::vector<SharedCatalogueSnapshot>
    drain(channel::BroadcastReceiver<SharedCatalogueSnapshot>& receiver) {
        std::vector<SharedCatalogueSnapshot> snapshots;
        while (auto snapshot = receiver.try_receive())
            snapshots.push_back(*snapshot);
        return snapshots;
    }

    std::optional<CatalogueChannels> channels_;
    std::optional<RuntimeSender> runtime_tx_;
    std::optional<channel::MpscReceiver<RuntimeAction>> runtime_rx_;
    CatalogueNoticeState state_;
    automation::AutomationRegistry automations_{SharedText(";")};
    RuntimeCatalogue catalogue_;
    store::SessionStore store_;
};

TEST_F(CatalogueNoticeTest, NothingIsBuiltWhileNobodyListensButDiagnosticsAreEchoed) {
    observe("Char.Vitals", R"({"hp":1})");
    automations_.pending_notices.push_back(removed("a"));
    catalogue_.pending_diagnostics.push_back("[interop] gmcp: full");
    store_.retired.emplace_back(std::string("old root"));

    run(0ms);
    EXPECT_FALSE(automations_.notices_enabled);
    EXPECT_FALSE(catalogue_.inference_on);
    EXPECT_TRUE(catalogue_.dirty); // kept for the first listener
    // The map key is the lower-case form of the observed name. The shape is empty because
    // inference was off, though the sample stays for a later catch-up.
    EXPECT_FALSE(catalogue_.producers.at("gmcp").state.at("char.vitals").shape.holds_anything());
    EXPECT_FALSE(state_.catalogue_deadline);
    EXPECT_TRUE(automations_.pending_notices.empty());
    // Retired roots and pending notices are cleared on a run without listeners too, so they cannot
    // pile up.
    EXPECT_TRUE(store_.retired.empty());
    EXPECT_EQ(echoes(), std::vector<std::string>{"[interop] gmcp: full"});
}

TEST_F(CatalogueNoticeTest, ANewListenerGetsFullSnapshotsOnTheNextRunEvenWithoutChanges) {
    add_alias(automations_, kModule, "live");
    add_alias(automations_, tarvex_records::automations::Creator{}, "the user's own");
    observe("Char.Vitals", R"({"hp":1})");
    (void)store::store_write(store_, Origin{Origin::Protocol{ProtocolKind::Msdp}}, {"ROOM"},
                             tarvex_platform::json::Value("Hall"), IsolateId{}, 0);
    (void)store::store_write(store_, Origin{}, {"x"}, tarvex_platform::json::Value(1), IsolateId{},
                             0);
    (void)store::store_commit(store_);
    run(0ms);

    auto notices = channels_->notice_tx.subscribe();
    auto snapshots = channels_->snapshot_tx.subscribe();
    // The notice is queued after subscribing, so the same run has to send the full snapshot first
    // and this change after it.
    automations_.pending_notices.push_back(removed("changed"));
    run(1ms);

    auto snapshot_batch = notices.try_receive();
    ASSERT_TRUE(snapshot_batch);
    EXPECT_EQ(snapshot_batch->kind, CatalogueNoticeBatch::Kind::Snapshot);
    // The alias with a default Creator is left out of the snapshot; the module's is listed.
    EXPECT_EQ(names_of(*snapshot_batch), std::vector<std::string>{"live"});
    auto delta_batch = notices.try_receive();
    ASSERT_TRUE(delta_batch);
    EXPECT_EQ(delta_batch->kind, CatalogueNoticeBatch::Kind::Delta);
    EXPECT_EQ(names_of(*delta_batch), std::vector<std::string>{"changed"});

    const auto sent = drain(snapshots);
    ASSERT_EQ(sent.size(), 1u);
    const CatalogueSnapshot& snapshot = *sent[0];
    ASSERT_EQ(snapshot.published.size(), 2u);
    EXPECT_EQ(snapshot.published[0].name, "msdp");
    EXPECT_EQ(snapshot.published[1].name, "user");
    const store::StoreNode& msdp =
        store_.committed.at(Origin{Origin::Protocol{ProtocolKind::Msdp}});
    // The published value shares the committed node rather than copying it, and its entry and byte
    // counts must match those of that node.
    EXPECT_TRUE(snapshot.published[0].value.shares_with(msdp));
    EXPECT_EQ(snapshot.published[0].entries, store::store_node_size(msdp).entries);
    EXPECT_EQ(snapshot.published[0].bytes, store::store_node_size(msdp).bytes);
    ASSERT_EQ(snapshot.entries.size(), 1u);
    EXPECT_EQ(snapshot.entries[0].name, "Char.Vitals");
    EXPECT_EQ(snapshot.entries[0].producer, "gmcp");
    EXPECT_EQ(snapshot.entries[0].shape_text, "{ hp: number }"); // caught up from the sample
    EXPECT_TRUE(catalogue_.inference_on);
    EXPECT_FALSE(catalogue_.dirty);

    // A second run with nothing new sends nothing on either channel.
    run(100ms);
    // The run at 100ms is well past the 33ms spacing, so the silence comes from having no change,
    // not from a held snapshot.
    EXPECT_FALSE(notices.try_receive());
    EXPECT_TRUE(drain(snapshots).empty());
}

TEST_F(CatalogueNoticeTest, ChangesWithinTheIntervalAreHeldUntilTheDeadline) {
    auto snapshots = channels_->snapshot_tx.subscribe();
    run(0ms);
    ASSERT_EQ(drain(snapshots).size(), 1u);

    observe("A", "1"); // the first change after a quiet period goes at once
    run(100ms);
    EXPECT_EQ(drain(snapshots).size(), 1u);
    EXPECT_FALSE(state_.catalogue_deadline);

    observe("B", "2");
    run(110ms);
    EXPECT_TRUE(drain(snapshots).empty());
    // The last snapshot went out at 100ms and the spacing is 33ms, which gives 133ms. The change
    // to C at 120ms joins the wait without moving the deadline.
    EXPECT_EQ(state_.catalogue_deadline, Clock::time_point{} + 1h + 133ms);
    observe("C", "3");
    run(120ms);
    EXPECT_TRUE(drain(snapshots).empty());

    run(133ms);
    const auto sent = drain(snapshots);
    ASSERT_EQ(sent.size(), 1u);
    // A, B and C are all listed: a snapshot holds the whole catalogue, not just the two changes
    // held back.
    EXPECT_EQ(sent[0]->entries.size(), 3u);
    EXPECT_FALSE(state_.catalogue_deadline);
}

TEST_F(CatalogueNoticeTest, NoticesPendingWhenTheLastListenerLeavesAreDiscarded) {
    std::optional<channel::BroadcastReceiver<CatalogueNoticeBatch>> notices =
        channels_->notice_tx.subscribe();
    run(0ms);
    EXPECT_TRUE(automations_.notices_enabled);
    (void)notices->try_receive(); // the snapshot

    notices.reset();
    automations_.pending_notices.push_back(removed("unheard"));
    run(1ms);
    EXPECT_FALSE(automations_.notices_enabled);
    EXPECT_TRUE(automations_.pending_notices.empty());

    notices = channels_->notice_tx.subscribe();
    run(2ms);
    auto batch = notices->try_receive();
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->kind, CatalogueNoticeBatch::Kind::Snapshot);
    // The late subscriber gets a fresh snapshot and no delta for "unheard", which was thrown away
    // while nobody listened.
    EXPECT_FALSE(notices->try_receive());
}

TEST_F(CatalogueNoticeTest, AClosedRuntimeChannelDropsDiagnosticsAndTheRunGoesOn) {
    // Destroying the receiver closes the channel, so sending an Echo fails. The diagnostics are
    // dropped rather than kept for another try, and the snapshot still goes out.
    runtime_rx_.reset();
    auto snapshots = channels_->snapshot_tx.subscribe();
    catalogue_.pending_diagnostics = {"one", "two"};
    run(0ms);
    EXPECT_TRUE(catalogue_.pending_diagnostics.empty());
    EXPECT_EQ(drain(snapshots).size(), 1u);
}

} // namespace
} // namespace tarvex_core::session::runtime::catalogue
