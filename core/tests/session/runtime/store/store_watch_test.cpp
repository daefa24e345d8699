#include "session/runtime/store/store_watch.hpp"

#include "json/value.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_core::session::runtime::store {
namespace {

namespace json = tarvex_platform::json;

const Origin kGmcp{Origin::Protocol{ProtocolKind::Gmcp}};
const IsolateId kWatchMain{};
const IsolateId kWatchPackage{
    IsolateId::Package{SharedText("acme"), SharedText("hud"), SharedText("1.0.0")}};

void write(SessionStore& store, StorePath path, std::string_view value, std::uint32_t depth = 0) {
    ASSERT_TRUE(store_write(store, kGmcp, std::move(path), *json::parse(value), kWatchMain, depth));
}

std::uint32_t watch(SessionStore& store, StorePath path, std::uint64_t callback, bool per_write) {
    return store_watch(store, {.path = std::move(path),
                               .origin = kGmcp,
                               .watcher = kWatchMain,
                               .callback_id = callback,
                               .per_write = per_write});
}

/// "callback:field=value,field=value@depth" for each delivery, in order.
std::vector<std::string> describe(const StoreDeliveryBatch& batch) {
    std::vector<std::string> out;
    for (const StoreDelivery& delivery : batch.deliveries) {
        std::string text = std::to_string(delivery.callback_id) + ":";
        for (const DeliveryField& field : *delivery.fields) {
            text += field.name + "=" + field.value + ",";
        }
        out.push_back(text + "@" + std::to_string(delivery.depth));
    }
    return out;
}

std::string cell_text(const SessionStore& store, BindingId id) {
    auto cell = store.binding_registry->find(id);
    if (!cell) return "<unregistered>";
    auto value = cell->load();
    return value ? store_node_to_json(*value) : "<null>";
}

TEST(StoreWatch, PerWriteAndCoalescedWatchesSeeTheirWrites) {
    SessionStore store;
    (void)watch(store, {"vitals"}, 1, true);
    (void)watch(store, {"vitals", "hp"}, 2, false);
    (void)watch(store, {"vitals", "mp"}, 3, false);
    write(store, {"vitals", "hp"}, "10");
    write(store, {"vitals", "hp"}, "9");
    write(store, {"vitals", "maxhp"}, "20");
    EXPECT_EQ(describe(store_deliver_watches(store)),
              (std::vector<std::string>{"1:path=vitals.hp,snapshot=10,@1",
                                        "1:path=vitals.hp,snapshot=9,@1",
                                        "1:path=vitals.maxhp,snapshot=20,@1", "2:snapshot=9,@1"}));

    write(store, {"vitals"}, R"({"hp":1,"mp":2})");
    EXPECT_EQ(describe(store_deliver_watches(store)),
              (std::vector<std::string>{R"(1:path=vitals,snapshot={"hp":1,"mp":2},@1)",
                                        "2:snapshot=1,@1", "3:snapshot=2,@1"}));
    EXPECT_TRUE(describe(store_deliver_watches(store)).empty());
}

TEST(StoreWatch, CoalescedWatchOfAnEmptyPathGetsNullAndTheLowestDepth) {
    SessionStore store;
    (void)watch(store, {"room", "exits"}, 7, false);
    write(store, {"room"}, R"({"name":"x"})", 5);
    write(store, {"room", "name"}, R"("y")", 2); // a sibling: its depth does not count
    EXPECT_EQ(describe(store_deliver_watches(store)),
              (std::vector<std::string>{"7:snapshot=null,@6"}));
    write(store, {"room", "exits"}, R"(["n"])", 9);
    write(store, {"room"}, "{}", 3);
    EXPECT_EQ(describe(store_deliver_watches(store)),
              (std::vector<std::string>{"7:snapshot=null,@4"}));
}

TEST(StoreWatch, DeliveriesStopAtTheDepthLimitWhileWritesCommit) {
    SessionStore store;
    (void)watch(store, {"n"}, 1, false);
    (void)watch(store, {"n"}, 2, true);
    write(store, {"n"}, "63", kMaxDeliveryDepth - 1);
    EXPECT_EQ(describe(store_deliver_watches(store)),
              (std::vector<std::string>{"2:path=n,snapshot=63,@64", "1:snapshot=63,@64"}));
    write(store, {"n"}, "64", kMaxDeliveryDepth);
    const StoreDeliveryBatch batch = store_deliver_watches(store);
    EXPECT_TRUE(batch.committed);
    EXPECT_TRUE(batch.deliveries.empty());
    EXPECT_EQ(store_node_to_json(*store_get_node(store, kGmcp, StorePath{"n"}, kWatchPackage)),
              "64");
}

TEST(StoreWatch, UnwatchOnlyEmptiesTheCallersOwnSlot) {
    SessionStore store;
    const std::uint32_t first = watch(store, {"a"}, 1, false);
    store_unwatch(store, first, kWatchPackage); // another isolate's token
    store_unwatch(store, 99, kWatchMain);       // no such position
    write(store, {"a"}, "1");
    EXPECT_EQ(store_deliver_watches(store).deliveries.size(), 1u);

    store_unwatch(store, first, kWatchMain);
    store_unwatch(store, first, kWatchMain); // already empty
    EXPECT_EQ(watch(store, {"a"}, 2, false), first + 1);
    write(store, {"a"}, "2");
    EXPECT_EQ(describe(store_deliver_watches(store)),
              (std::vector<std::string>{"2:snapshot=2,@1"}));
}

TEST(StoreBinding, SamePathInAnyAsciiCaseSharesOneId) {
    SessionStore store;
    const BindingId id = store_bind(store, kGmcp, {"char", "hp"});
    EXPECT_EQ(store_bind(store, kGmcp, {"char", "hp"}), id);
    EXPECT_EQ(store_bind(store, kGmcp, {"Char", "HP"}), id);
    EXPECT_EQ(store_bind(store, kGmcp, {"char", "mp"}), id + 1);
    write(store, {"CHAR", "hp"}, "5");
    EXPECT_TRUE(store_deliver_watches(store).offer_store_changed);
    EXPECT_EQ(cell_text(store, id), "5");
}

TEST(StoreBinding, WritesRefreshBindingsAboveAndBelowButNotSiblings) {
    SessionStore store;
    const BindingId above = store_bind(store, kGmcp, {"room"});
    const BindingId below = store_bind(store, kGmcp, {"room", "info", "name"});
    const BindingId sibling = store_bind(store, kGmcp, {"char"});
    write(store, {"char"}, "1");
    (void)store_deliver_watches(store);
    EXPECT_EQ(cell_text(store, sibling), "1");

    write(store, {"room", "info"}, R"({"name":"Hall"})");
    // A binding made while its path has pending writes holds the committed value.
    const BindingId late = store_bind(store, kGmcp, {"room", "info"});
    EXPECT_EQ(cell_text(store, late), "<null>");
    const auto old_sibling = store.binding_registry->find(sibling)->load();
    (void)store_deliver_watches(store);
    EXPECT_EQ(cell_text(store, above), R"({"info":{"name":"Hall"}})");
    EXPECT_EQ(cell_text(store, below), R"("Hall")");
    EXPECT_EQ(cell_text(store, late), R"({"name":"Hall"})");
    EXPECT_EQ(store.binding_registry->find(sibling)->load(), old_sibling);
}

TEST(StoreBinding, ReloadEmptiesBindingsAndTheRegistry) {
    SessionStore store;
    const BindingId id = store_bind(store, kGmcp, {"a"});
    (void)watch(store, {"a"}, 1, false);
    store_reset_for_reload(store);
    EXPECT_EQ(cell_text(store, id), "<unregistered>");
    write(store, {"a"}, "1");
    const StoreDeliveryBatch batch = store_deliver_watches(store);
    EXPECT_TRUE(batch.deliveries.empty());
    EXPECT_FALSE(batch.offer_store_changed);
    EXPECT_EQ(store_bind(store, kGmcp, {"a"}), 0u);
}

} // namespace
} // namespace tarvex_core::session::runtime::store
