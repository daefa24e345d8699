/*
 * Feeds GMCP messages to the ingest and compares what the store then holds, read back as compact
 * JSON. Most tests send framed bytes through a real telnet layer, whose callback collects the
 * messages that are then ingested and committed; others call the ingest directly, to control the
 * name or to leave the commit out. One session holds the payload cache, merge keys, store and
 * catalogue, so the steps of a test build on each other and their order matters. Tables of
 * independent cases build a new session for each case instead.
 */
#include "session/runtime/gmcp/gmcp_ingest.hpp"

#include "json/codec.hpp"
#include "session/connection/telnet.hpp"
#include "session/runtime/store/store_node.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tarvex_core::session::runtime::gmcp {
namespace {

namespace json = tarvex_platform::json;

const Origin kGmcp{Origin::Protocol{ProtocolKind::Gmcp}};

// The payload framed as the server sends it: IAC SB GMCP, the payload with 255 doubled, IAC SE.
std::string wire_frame(std::string_view payload) {
    std::string frame = "\xFF\xFA\xC9";
    for (const char c : payload) {
        frame += c;
        // A lone 255 inside the payload would be read as IAC, the start of a telnet command, and
        // could cut the message short; doubled, it stands for one data byte.
        if (c == '\xFF') frame += c;
    }
    return frame + "\xFF\xF0";
}

// A session's GMCP side from the socket's bytes to the store: the telnet layer splits the
// messages, the ingest stores them, and each received chunk ends a run-loop turn.
struct GmcpSession {
    // Filled by the telnet callback while `telnet.receive` runs, and emptied by `receive` once its
    // messages are ingested.
    std::vector<connection::GmcpReceived> received;
    // The callback captures `this`, so a session has to stay where it was built: in a copied or
    // moved one it would still fill the first object's `received`. Events other than GMCP messages
    // are dropped.
    connection::TelnetState telnet{[this](connection::ProtocolEvent event) {
        if (auto* gmcp = std::get_if<connection::GmcpReceived>(&event)) {
            received.push_back(std::move(*gmcp));
        }
    }};
    // Here because `telnet.receive` takes one; the events it raises itself go nowhere.
    connection::VtProcessor vt{[](connection::ProtocolEvent) {},
                               std::make_shared<std::atomic<bool>>(false)};
    // The flag is not switched on here, yet messages are stored all the same: the tests below
    // depend on the ingest not waiting for `gmcp_state_enable`.
    GmcpState state = gmcp_runtime_state_new(SharedGmcpEnabled{});
    store::SessionStore store;
    catalogue::RuntimeCatalogue catalogue;

    // Sends one message through the wire; returns the notices it gave.
    std::vector<std::string> receive(std::string_view payload) {
        std::string replies;
        telnet.receive(wire_frame(payload), vt, replies);
        std::vector<std::string> notices;
        for (const connection::GmcpReceived& message : received) {
            // A message without data stays apart from one with empty data: `Room.Info` alone
            // reaches the ingest as nullopt and is stored as null.
            const std::optional<std::string_view> data =
                message.data ? std::optional(message.data->view()) : std::nullopt;
            for (std::string& notice :
                 gmcp_ingest_message(state, store, catalogue, message.name.view(), data)) {
                notices.push_back(std::move(notice));
            }
        }
        // Without this the next call would ingest the old messages again, repeating their writes
        // and catalogue counts.
        received.clear();
        (void)store::store_commit(store);
        return notices;
    }

    // The compact JSON stored at the dotted path, "absent" when nothing is.
    std::string read(std::string_view dotted) const {
        std::vector<std::string> path;
        // An empty `dotted` skips the loop and leaves the path empty, which reads the producer's
        // root. "Char.Vitals" gives "Char" from 0 to 4, then "Vitals" from 5 to 11; start becomes
        // 12, past the size of 11, and the loop ends.
        for (std::size_t start = 0; start <= dotted.size() && !dotted.empty();) {
            // After the last dot `find` gives npos; cut down to the size it ends the loop, whereas
            // npos + 1 would wrap to 0 and start over without end.
            const std::size_t dot = std::min(dotted.find('.', start), dotted.size());
            path.emplace_back(dotted.substr(start, dot - start));
            start = dot + 1;
        }
        const auto value = store::store_get_value(store, kGmcp, path);
        // Cannot be mistaken for stored data: a stored string prints with its quotes, and a stored
        // null prints as null.
        if (!value) return "absent";
        return *json::to_text(*value, {.layout = json::Layout::Compact});
    }

    // How often the catalogue saw a name, 0 if not at all. `folded` has to be folded already, as
    // the lookup is exact, and `at` throws while the catalogue has no "gmcp" producer.
    std::uint64_t catalogue_count(std::string_view folded) const {
        const auto& names = catalogue.producers.at("gmcp").state;
        auto found = names.find(std::string(folded));
        return found == names.end() ? 0 : found->second.count;
    }
};

TEST(GmcpIngest, StoresMessagesAtTheirDottedPath) {
    struct Case {
        std::string payload;
        std::string_view path;
        std::string stored;
    };
    // Data that does not parse is kept whole as a JSON string rather than lost. That covers a
    // valid value with text after it ("[1] x") and 200 nested arrays, which are balanced but
    // deeper than the parser accepts. Of a repeated key the last value stays, and a path is found
    // whatever its case.
    const Case kCases[] = {
        {R"(Char.Vitals {"hp":10,"mp":[1,2.5]})", "Char.Vitals", R"({"hp":10,"mp":[1,2.5]})"},
        {"Room.Info", "Room.Info", "null"},
        {R"(Comm.Channel.Text "hi")", "comm.CHANNEL.text", R"("hi")"},
        {"Char.Bad {bad", "Char.Bad", R"("{bad")"},
        {"Char.Trail [1] x", "Char.Trail", R"("[1] x")"},
        {"Char.Deep " + std::string(200, '[') + std::string(200, ']'), "Char.Deep",
         R"(")" + std::string(200, '[') + std::string(200, ']') + R"(")"},
        {R"(Char.Dup {"a":1,"a":2})", "Char.Dup", R"({"a":2})"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.payload);
        GmcpSession session;
        // Data that does not parse gives no notice to the user either; the warning is kept in the
        // state, as a later test shows.
        EXPECT_TRUE(session.receive(c.payload).empty());
        EXPECT_EQ(session.read(c.path), c.stored);
    }
}

TEST(GmcpIngest, NamesThatMapToNoPathAreDroppedButCatalogued) {
    std::string deepest = "A";
    // Starts from one segment and adds 63, so `deepest` has 64, the most a path may have; one more
    // ".A" makes 65 and is refused.
    for (int i = 1; i < 64; ++i)
        deepest += ".A";
    struct Case {
        std::string name;
        bool stored;
    };
    const Case kCases[] = {
        {deepest, true},  {deepest + ".A", false}, {"Char..Vitals", false},
        {".Char", false}, {"Char.", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        GmcpSession session;
        // Straight to the ingest: the telnet layer already drops names that are not dotted.
        (void)gmcp_ingest_message(session.state, session.store, session.catalogue, c.name, "1");
        (void)store::store_commit(session.store);
        // Looks for the first segment, not the full path, so a refused name that left a parent
        // node behind would fail too.
        EXPECT_EQ(session.read("A") != "absent" || session.read("Char") != "absent", c.stored);
        EXPECT_EQ(session.catalogue_count(catalogue::catalogue_fold(c.name)), 1u);
    }
    // An empty name leaves even the root unwritten: the read below gives "absent", not "{}".
    GmcpSession session;
    const auto notices =
        gmcp_ingest_message(session.state, session.store, session.catalogue, "", std::nullopt);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(session.read(""), "absent");
}

TEST(GmcpIngest, NamesDifferingInCaseShareCacheMergeRuleAndNode) {
    GmcpSession session;
    (void)session.receive(R"(Char.Status {"hp":1,"mp":2})");
    (void)session.receive(R"(char.STATUS {"hp":3})");
    // Char.Status merges without being asked to, so mp survives a message that carries hp alone.
    // Char.Vitals below is replaced whole until its name is added as a merge key.
    EXPECT_EQ(session.read("Char.Status"), R"({"hp":3,"mp":2})");

    (void)session.receive(R"(Char.Vitals {"hp":1,"mp":2})");
    (void)session.receive(R"(Char.Vitals {"hp":3})");
    EXPECT_EQ(session.read("Char.Vitals"), R"({"hp":3})");

    const std::vector<std::string> keys{"CHAR.VITALS"};
    gmcp_add_merge_keys(session.state, keys);
    (void)session.receive(R"(char.vitals {"mp":4})");
    // hp is the 3 of the earlier message: the merge works on what is stored, even if that was
    // written before the key was added.
    EXPECT_EQ(session.read("Char.Vitals"), R"({"hp":3,"mp":4})");
    // A merge key whose value is not an object replaces.
    (void)session.receive("Char.Vitals [1]");
    EXPECT_EQ(session.read("Char.Vitals"), "[1]");
    (void)session.receive(R"(Char.Vitals {"a":1})");
    // Merging takes an object on both sides; the stored value was [1], so the new object replaces
    // it.
    EXPECT_EQ(session.read("Char.Vitals"), R"({"a":1})");

    // Five spellings and payloads later there are two entries, char.status and char.vitals, as the
    // cache goes by the lower-cased name.
    EXPECT_EQ(session.state.payload_cache.size(), 2u);
    EXPECT_EQ(session.catalogue_count("char.vitals"), 5u);
}

TEST(GmcpIngest, RepeatedDataIsTakenFromTheCacheAndWrittenEveryTime) {
    GmcpSession session;
    const auto ingest = [&](std::optional<std::string_view> data) {
        (void)gmcp_ingest_message(session.state, session.store, session.catalogue, "Char.Vitals",
                                  data);
    };
    ingest(R"({"hp":1})");
    // A cached value stands for its raw text: a changed cache entry shows it was used.
    session.state.payload_cache.at("char.vitals").value = json::Value("from cache");
    ingest(R"({"hp":1})");
    // Two ingests, two journal entries: the cache saves the parsing, not the write.
    EXPECT_EQ(session.store.journal.size(), 2u);
    EXPECT_EQ(session.read("Char.Vitals"), R"("from cache")");

    // Another raw text misses the cache, is parsed anew and takes over the entry, which the last
    // check of this test sees.
    ingest(R"({"hp":2})");
    EXPECT_EQ(session.read("Char.Vitals"), R"({"hp":2})");

    // Without a data part nothing is read from or put into the cache.
    ingest(std::nullopt);
    EXPECT_EQ(session.read("Char.Vitals"), "null");
    EXPECT_EQ(session.state.payload_cache.at("char.vitals").raw, R"({"hp":2})");
}

TEST(GmcpIngest, TheCacheStopsGrowingAtItsBound) {
    GmcpSession session;
    // Runs to the bound itself, so one name too many is sent: M.N0 to M.N1023 fill the 1024 places
    // and M.N1024 finds none. The names below are written for that bound and have to change with
    // it.
    for (std::size_t i = 0; i <= kMaxCachedPayloads; ++i) {
        (void)gmcp_ingest_message(session.state, session.store, session.catalogue,
                                  "M.N" + std::to_string(i), "1");
    }
    EXPECT_EQ(session.state.payload_cache.size(), kMaxCachedPayloads);
    // A full cache turns the new name away instead of dropping an old one; the message is stored
    // regardless.
    EXPECT_FALSE(session.state.payload_cache.contains("m.n1024"));
    EXPECT_EQ(session.read("M.N1024"), "1");
    // A name already cached still refreshes its entry.
    (void)gmcp_ingest_message(session.state, session.store, session.catalogue, "M.N0", "2");
    EXPECT_EQ(session.state.payload_cache.at("m.n0").raw, "2");
}

TEST(GmcpIngest, InvalidJsonIsWarnedOncePerLowerCasedName) {
    GmcpSession session;
    (void)session.receive("Char.Bad {bad");
    (void)session.receive("char.bad {worse");
    (void)session.receive("Other.Bad {");
    EXPECT_EQ(session.state.invalid_json_warned,
              (std::unordered_set<std::string>{"char.bad", "other.bad"}));
    // The warning is given once, but the data is not held back: the second bad text has replaced
    // the first.
    EXPECT_EQ(session.read("Char.Bad"), R"("{worse")");
}

TEST(GmcpIngest, CoreGoodbyeGivesANoticeAndIsStored) {
    struct Case {
        std::string_view payload;
        std::string_view notice;
    };
    // Missing data and an empty string both give the bare sentence. A string is shown without its
    // quotes, other JSON as compact text, and data that does not parse as it came.
    const Case kCases[] = {
        {"Core.Goodbye", "GMCP: the server says goodbye."},
        {R"(Core.Goodbye "")", "GMCP: the server says goodbye."},
        {R"(Core.Goodbye "bye")", "GMCP: the server says goodbye: bye"},
        {R"(core.goodbye {"a":1})", R"(GMCP: the server says goodbye: {"a":1})"},
        {"Core.Goodbye see you", "GMCP: the server says goodbye: see you"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.payload);
        GmcpSession session;
        EXPECT_EQ(session.receive(c.payload), std::vector<std::string>{std::string(c.notice)});
        EXPECT_NE(session.read("Core.Goodbye"), "absent");
    }
}

// One message of a sequence and what is stored at the watched path after it.
struct Step {
    std::string_view payload;
    std::string_view stored;
};

// Steps build on each other: each expects what the earlier ones left in `session`, so one failure
// can bring on others after it. The session is the caller's, who can read other paths afterwards.
void expect_steps(std::span<const Step> steps, std::string_view path, GmcpSession& session) {
    for (const Step& step : steps) {
        SCOPED_TRACE(step.payload);
        (void)session.receive(step.payload);
        EXPECT_EQ(session.read(path), step.stored);
    }
}

TEST(GmcpIngest, RoomPlayerMessagesKeepThePlayerList) {
    // A player is known by name, given as a bare string or as an object's "name", and both forms
    // match each other. Adding a known name keeps the old entry, 7 has no name and is ignored, and
    // removing without a list creates none. Room.Players replaces the list as it comes, even with
    // the 3 in it.
    const Step kSteps[] = {
        {R"(Room.RemovePlayer {"name":"Bob"})", "absent"},
        {R"(Room.AddPlayer {"name":"Bob"})", R"([{"name":"Bob"}])"},
        {R"(Room.AddPlayer {"name":"Bob","title":"again"})", R"([{"name":"Bob"}])"},
        {R"(Room.AddPlayer 7)", R"([{"name":"Bob"}])"},
        {R"(Room.Players ["Bob",3,{"name":"Ann"}])", R"(["Bob",3,{"name":"Ann"}])"},
        {R"(Room.AddPlayer "Bob")", R"(["Bob",3,{"name":"Ann"}])"},
        {R"(room.removeplayer {"name":"Bob"})", R"([3,{"name":"Ann"}])"},
        {R"(Room.AddPlayer "Cy")", R"([3,{"name":"Ann"},"Cy"])"},
    };
    GmcpSession session;
    expect_steps(kSteps, "Room.Players", session);
    EXPECT_EQ(session.read("Room.RemovePlayer"), R"({"name":"Bob"})");
}

TEST(GmcpIngest, ItemMessagesEditTheStoredListOfTheirLocation) {
    // Edits apply when a list is stored and its location matches; other fields such as "x"
    // survive. Ids compare as text: the number 2 removes "2", but 5 is not "5.0", so that update
    // finds nothing and adds an item. An update that finds its id replaces the item in place.
    const Step kSteps[] = {
        {R"(Char.Items.Add {"location":"inv","item":{"id":"9"}})", "absent"},
        {R"(Char.Items.List {"location":"inv","items":[{"id":"1"},{"id":"2"}],"x":1})",
         R"({"location":"inv","items":[{"id":"1"},{"id":"2"}],"x":1})"},
        {R"(Char.Items.Remove {"location":"inv","item":{"id":2}})",
         R"({"location":"inv","items":[{"id":"1"}],"x":1})"},
        {R"(Char.Items.Add {"location":"room","item":{"id":"3"}})",
         R"({"location":"inv","items":[{"id":"1"}],"x":1})"},
        {R"(Char.Items.Add {"location":"inv","item":{"id":5.0,"n":"a"}})",
         R"({"location":"inv","items":[{"id":"1"},{"id":5.0,"n":"a"}],"x":1})"},
        {R"(Char.Items.Update {"location":"inv","item":{"id":5,"n":"b"}})",
         R"({"location":"inv","items":[{"id":"1"},{"id":5.0,"n":"a"},{"id":5,"n":"b"}],"x":1})"},
        {R"(Char.Items.Update {"location":"inv","item":{"id":"1","n":"c"}})",
         R"({"location":"inv","items":[{"id":"1","n":"c"},{"id":5.0,"n":"a"},{"id":5,"n":"b"}],"x":1})"},
        {R"(Char.Items.Remove {"location":"inv","item":{"n":"no id"}})",
         R"({"location":"inv","items":[{"id":"1","n":"c"},{"id":5.0,"n":"a"},{"id":5,"n":"b"}],"x":1})"},
        {R"(Char.Items.Remove {"location":"inv"})",
         R"({"location":"inv","items":[{"id":"1","n":"c"},{"id":5.0,"n":"a"},{"id":5,"n":"b"}],"x":1})"},
    };
    GmcpSession session;
    expect_steps(kSteps, "Char.Items.List", session);
    EXPECT_EQ(session.read("Char.Items.Remove"), R"({"location":"inv"})");
}

TEST(GmcpIngest, LocationsCompareAsJsonValues) {
    GmcpSession session;
    (void)session.receive(R"(Char.Items.List {"location":{"a":1,"b":[2]},"items":[]})");
    (void)session.receive(R"(Char.Items.Add {"location":{"b":[2],"a":1},"item":1})");
    (void)session.receive(R"(Char.Items.Add {"location":{"b":[2],"a":1.0},"item":2})");
    // Item 1 was added although the location's keys came in another order; item 2 was not, because
    // 1.0 and 1 are different values here.
    EXPECT_EQ(session.read("Char.Items.List.items"), "[1]");
}

TEST(GmcpIngest, DeepMergeMergesObjectsAndReplacesEverythingElse) {
    // Both objects are copied out at once: the parsed value they come from is a temporary that
    // dies at the end of the statement, so a reference would dangle.
    json::Object stored = *json::parse(R"({"a":{"x":1},"b":[1],"c":{"k":1}})")->as_object();
    const json::Object incoming =
        *json::parse(R"({"a":{"y":2},"b":[2],"c":3,"d":{}})")->as_object();
    json_object_deep_merge(stored, incoming);
    EXPECT_EQ(*json::to_text(json::Value(stored), {.layout = json::Layout::Compact}),
              R"({"a":{"x":1,"y":2},"b":[2],"c":3,"d":{}})");
}

TEST(GmcpIngest, ItemIdsAreTextsOfNumbersAndStrings) {
    struct Case {
        std::string_view json;
        std::optional<std::string> id;
    };
    // An object gives the id of its "id" member. A number keeps its own notation, so 5 and 5.0 are
    // two ids, while 5 and "5" are one.
    const Case kCases[] = {
        {"5", "5"},           {"5.0", "5.0"},         {"-3", "-3"},         {R"("5")", "5"},
        {R"({"id":7})", "7"}, {R"({"id":"x"})", "x"}, {R"({"id":{}})", {}}, {R"({"n":1})", {}},
        {"true", {}},         {"null", {}},           {"[1]", {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(gmcp_item_id_text(*json::parse(c.json)), c.id);
    }
}

TEST(GmcpIngest, StoreRefusalsKeepEarlierDataAndNoticeOnce) {
    GmcpSession session;
    // Small enough that 300 characters of text cannot fit, large enough for the vitals.
    session.store.max_bytes = 200;
    (void)session.receive(R"(Char.Vitals {"hp":1})");
    const std::string big = R"(Char.Big ")" + std::string(300, 'x') + R"(")";
    const std::vector<std::string> first = session.receive(big);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first[0].starts_with("GMCP: the server's data exceeded the session store budget "
                                     "and is no longer being retained (session store budget "
                                     "exceeded for gmcp"));
    // The start and the end are checked, leaving the store's own details in the brackets open.
    EXPECT_TRUE(first[0].ends_with("). Existing state is intact."));
    EXPECT_TRUE(session.receive(big).empty());
    EXPECT_EQ(session.read("Char.Vitals"), R"({"hp":1})");
    EXPECT_EQ(session.read("Char.Big"), "absent");
    // The goodbye notice comes before the budget notice in the same message.
    session.state.budget_notice_shown = false;
    const std::string goodbye = R"(Core.Goodbye ")" + std::string(300, 'y') + R"(")";
    const std::vector<std::string> both = session.receive(goodbye);
    // The goodbye is told although its data, also over the budget, is refused. Had the flag not
    // been lowered, there would be one notice here, not two.
    ASSERT_EQ(both.size(), 2u);
    EXPECT_TRUE(both[0].starts_with("GMCP: the server says goodbye: yyy"));
    EXPECT_TRUE(both[1].starts_with("GMCP: the server's data exceeded"));
}

TEST(GmcpIngest, EnablingResetsThePreviousPeriodsData) {
    GmcpSession session;
    (void)session.receive(R"(Char.Vitals {"hp":1})");
    gmcp_state_enable(session.state, session.store);
    (void)store::store_commit(session.store);
    // The root exists and is empty, which differs from "absent" before any write.
    EXPECT_EQ(session.read(""), "{}");
    (void)session.receive(R"(Char.Vitals {"hp":1})");
    EXPECT_EQ(session.read(""), R"({"Char":{"Vitals":{"hp":1}}})");
}

} // namespace
} // namespace tarvex_core::session::runtime::gmcp
