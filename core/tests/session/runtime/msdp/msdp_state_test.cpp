/*
 * Sends MSDP payloads along the path a session uses and compares what ends up in the store.
 * MsdpSession::report wraps a payload in telnet framing, the telnet layer's callback queues what
 * it unwraps, and each queued payload is applied to the store and catalogue before a commit.
 * `tree` then reads everything back as compact JSON. The tests cover the JSON form of each kind of
 * value, the catalogue entries, the ready and closed transitions, the store budget and very deep
 * nesting.
 */
#include "session/runtime/msdp/msdp_state.hpp"

#include "json/codec.hpp"
#include "session/connection/telnet.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace tarvex_core::session::runtime::msdp {
namespace {

namespace json = tarvex_platform::json;

const Origin kMsdp{Origin::Protocol{ProtocolKind::Msdp}};

// MSDP control bytes spelled as in the protocol's documents.
const std::string VAR = "\x01";
const std::string VAL = "\x02";
const std::string TABLE_OPEN = "\x03";
const std::string TABLE_CLOSE = "\x04";
const std::string ARRAY_OPEN = "\x05";
const std::string ARRAY_CLOSE = "\x06";

// A session's MSDP side from the socket's bytes to the store: the telnet layer takes the
// framing off, the update stores the variables, and each report ends a run-loop turn.
struct MsdpSession {
    // Filled by the telnet callback during `receive` and emptied by `report`.
    std::vector<std::shared_ptr<const std::string>> payloads;
    // The callback holds `this`, so a session has to stay where it was built: a copied or moved
    // one would still push into the payloads of the original.
    connection::TelnetState telnet{[this](connection::ProtocolEvent event) {
        if (auto* msdp = std::get_if<connection::MsdpReceived>(&event)) {
            payloads.push_back(msdp->payload);
        }
    }};
    connection::VtProcessor vt{[](connection::ProtocolEvent) {},
                               std::make_shared<std::atomic<bool>>(false)};
    MsdpState state;
    store::SessionStore store;
    catalogue::RuntimeCatalogue catalogue;

    std::vector<std::string> report(std::string_view payload) {
        // IAC SB and the MSDP option number open a telnet subnegotiation; the IAC SE added at the
        // `receive` call closes it.
        std::string frame = "\xFF\xFA\x45";
        for (const char c : payload) {
            frame += c;
            // 0xFF introduces telnet commands, so a data byte of that value has to be doubled. The
            // row with the name "N\xFF" depends on this to reach the store code as one byte.
            if (c == '\xFF') frame += c;
        }
        std::string replies;
        telnet.receive(frame + "\xFF\xF0", vt, replies);
        std::vector<std::string> notices;
        for (const auto& received : payloads) {
            for (std::string& notice : store_msdp_update(state, store, catalogue, *received))
                notices.push_back(std::move(notice));
        }
        // Without this the next report would apply the old payloads again, raising the catalogue
        // counts and bringing back overwritten values.
        payloads.clear();
        (void)store::store_commit(store);
        return notices;
    }

    // The compact JSON of the producer's whole tree, "absent" before anything was stored.
    std::string tree() const {
        const auto value = store::store_get_value(store, kMsdp, {});
        if (!value) return "absent";
        return *json::to_text(*value, {.layout = json::Layout::Compact});
    }
};

TEST(MsdpUpdate, StoresEachVariableAsOneSegmentInItsJsonForm) {
    struct Case {
        std::string payload;
        std::string_view tree;
    };
    // Two VALs make an array, a VAR without VAL gives null, and a VAL with nothing after it gives
    // an empty string. Bytes before the first VAR are skipped, a stray TABLE_CLOSE ends the
    // reading so that B is never stored, and a table left open at the end still counts. A repeated
    // name keeps its last value. "ROOM.NAME" stays one key and isn't split at the dot. Invalid
    // UTF-8 becomes U+FFFD, and an empty name is dropped at the top level but kept inside a table.
    const Case kCases[] = {
        {VAR + "ROOM" + VAL + TABLE_OPEN + VAR + "VNUM" + VAL + "14100" + VAR + "NAME" + VAL +
             "Hall" + VAR + "EXITS" + VAL + TABLE_OPEN + VAR + "n" + VAL + "14101" + TABLE_CLOSE +
             TABLE_CLOSE,
         R"({"ROOM":{"VNUM":"14100","NAME":"Hall","EXITS":{"n":"14101"}}})"},
        {VAR + "REPORTABLE_VARIABLES" + VAL + ARRAY_OPEN + VAL + "ROOM" + VAL + "AREA_NAME" +
             ARRAY_CLOSE,
         R"({"REPORTABLE_VARIABLES":["ROOM","AREA_NAME"]})"},
        {VAR + "X" + VAL + "a" + VAL + "b", R"({"X":["a","b"]})"},
        {VAR + "X", R"({"X":null})"},
        {VAR + "X" + VAL, R"({"X":""})"},
        {VAR + "X" + VAL + VAL + "b", R"({"X":["","b"]})"},
        {VAR + "T" + VAL + TABLE_OPEN + VAR + "a" + VAL + "1" + VAR + "a" + VAL + "2",
         R"({"T":{"a":"2"}})"},
        {"junk" + VAR + "A" + VAL + "x" + TABLE_CLOSE + VAR + "B" + VAL + "y", R"({"A":"x"})"},
        {VAR + "X" + VAL + "1" + VAR + "X" + VAL + "2", R"({"X":"2"})"},
        {VAR + "ROOM.NAME" + VAL + "Hall", R"({"ROOM.NAME":"Hall"})"},
        {VAR + "N\xFF" + VAL + "v\xC3", "{\"N\xEF\xBF\xBD\":\"v\xEF\xBF\xBD\"}"},
        {VAR + VAL + "dropped" + VAR + "T" + VAL + TABLE_OPEN + VAR + VAL + "kept",
         R"({"T":{"":"kept"}})"},
        {"no variables", "absent"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(c.payload));
        MsdpSession session;
        EXPECT_TRUE(session.report(c.payload).empty());
        EXPECT_EQ(session.tree(), c.tree);
    }
}

TEST(MsdpUpdate, EveryVariableIsCataloguedWithItsJsonText) {
    MsdpSession session;
    (void)session.report(VAR + "HP" + VAL + "10" + VAR + "hp" + VAL + "11" + VAR + VAL + "x");
    const auto& names = session.catalogue.producers.at("msdp").state;
    // "HP" and "hp" share one entry under the lowercase key, and the variable without a name adds
    // none. The entry shows the first spelling, while its newest sample holds the later value as
    // JSON text, quotes included.
    ASSERT_EQ(names.size(), 1u);
    const catalogue::CatalogueEntry& hp = names.at("hp");
    EXPECT_EQ(hp.name, "HP");
    EXPECT_EQ(hp.count, 2u);
    EXPECT_EQ(hp.samples.back()->payload, R"("11")");
    EXPECT_EQ(hp.samples.back()->sender, "msdp");
}

TEST(MsdpUpdate, ReadyEmptiesTheTreeAndClosingKeepsItReadable) {
    MsdpSession session;
    (void)session.report(VAR + "ROOM" + VAL + "old");
    msdp_mark_ready(session.state, session.store);
    EXPECT_TRUE(session.state.on);
    (void)store::store_commit(session.store);
    // An empty object, not "absent": getting ready discards the old ROOM but leaves the producer
    // with a tree.
    EXPECT_EQ(session.tree(), "{}");

    (void)session.report(VAR + "ROOM" + VAL + "new");
    // True only for the call that actually closes, so a caller can tell the transition from a
    // repeat.
    EXPECT_TRUE(msdp_mark_closed(session.state));
    EXPECT_FALSE(msdp_mark_closed(session.state));
    EXPECT_EQ(session.tree(), R"({"ROOM":"new"})");
}

TEST(MsdpUpdate, BudgetRefusalsKeepEarlierDataNoticeOnceAndGoOnWithTheRest) {
    MsdpSession session;
    // With 100 bytes allowed, the 200-byte BIG can't fit by itself, while A before it and C after
    // it do.
    session.store.max_bytes = 100;
    const std::string big = std::string(200, 'x');
    const std::vector<std::string> first =
        session.report(VAR + "A" + VAL + "1" + VAR + "BIG" + VAL + big + VAR + "C" + VAL + "3");
    ASSERT_EQ(first.size(), 1u);
    // Only the beginning and end of the notice are compared; the details between them are left
    // open.
    EXPECT_TRUE(first[0].starts_with("MSDP: the server's data exceeded the session store budget "
                                     "and is no longer being retained (session store budget "
                                     "exceeded for msdp"));
    EXPECT_TRUE(first[0].ends_with("). Existing state is intact."));
    EXPECT_EQ(session.tree(), R"({"A":"1","C":"3"})");
    // BIG is refused again, but this session has already given its notice.
    EXPECT_TRUE(session.report(VAR + "BIG" + VAL + big).empty());
}

TEST(MsdpJson, DeepNestingEndsInsteadOfExhaustingTheStack) {
    std::string payload = VAR + "D" + VAL;
    // Opens 10,000 tables and closes none, so code that recursed once per level without a bound
    // could run out of stack while parsing, storing or printing. Only the first levels are
    // compared, which leaves open where the nesting is cut.
    for (int i = 0; i < 10'000; ++i)
        payload += TABLE_OPEN + VAR + "k" + VAL;
    MsdpSession session;
    (void)session.report(payload);
    EXPECT_TRUE(session.tree().starts_with(R"({"D":{"k":{"k":)"));
}

} // namespace
} // namespace tarvex_core::session::runtime::msdp
