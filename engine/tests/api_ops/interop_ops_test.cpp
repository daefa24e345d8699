/*
 * Checks how scripts turn creators, store roots and events into small numeric ids, and which
 * producers a package may reach. A creator is resolved first, and its id is then passed on to
 * resolve the roots and events that belong to it. Resolving the same identity again gives the same
 * id, so the expected ids depend on the order of calls within a test. Creators and roots count up
 * from 0 in one sequence, events from 2147483648 in another. Refusals come back as error text,
 * which the tables compare with the expected message.
 */
#include "api_ops/interop_ops.hpp"

#include "api_ops/ops_harness.hpp"
#include "session/runtime/catalogue/runtime_catalogue.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvex_engine::api_ops {

namespace catalogue = tarvex_core::session::runtime::catalogue;
namespace {

using testing_support::OpsHarness;
using testing_support::TestIsolate;

using InteropOpsTest = OpsHarness;

std::string creator(std::string_view json) {
    // The JSON sits inside a single-quoted script string, so it must not contain a single quote,
    // and the script reads backslash sequences in it before the JSON is parsed.
    return "ops.op_tarvex_interop_resolve_creator('" + std::string(json) + "')";
}

TEST_F(InteropOpsTest, CreatorsInternOncePerNormalisedTextAndPackagesShareTheirProducer) {
    TestIsolate& main = make_isolate();
    EXPECT_EQ(eval(main, creator(R"({"kind":"user"})")), "0");
    // The doubled backslashes reach the script as a newline and a tab escape, so the JSON text
    // ends in whitespace, which does not make a new creator.
    EXPECT_EQ(eval(main, creator("{\"kind\":\"user\"} \\n\\t")), "0");
    // Only what follows the last "/modules/" names the module.
    const std::string twice = R"({"kind":"module","referrer":"file:///a/modules/x/modules/b.ts"})";
    EXPECT_EQ(eval(main, creator(twice)), "1");
    EXPECT_EQ(eval(main, creator(R"({"kind":"module","referrer":"file:///c/modules/b.ts"})")), "1");
    // A referrer without a modules folder still names a module: the bare b.ts is the same one as
    // the two above, and no-folder.ts below gets an id of its own.
    EXPECT_EQ(eval(main, creator(R"({"kind":"module","referrer":"b.ts"})")), "1");
    EXPECT_EQ(eval(main, creator(R"({"kind":"module","referrer":"x/modules/c.ts"})")), "2");
    EXPECT_EQ(eval(main, creator(R"({"kind":"module","referrer":"file:///no-folder.ts"})")), "3");
    const std::string acme =
        R"({"kind":"package","owner":"Acme","name":"Tools","version":"1.0.0"})";
    const std::string lower =
        R"({"kind":"package","owner":"acme","name":"Tools","version":"1.0.0"})";
    // The owner's spelling is part of the creator's identity, so Acme and acme are interned
    // separately, as 4 and 5.
    EXPECT_EQ(eval(main, creator(acme)), "4");
    EXPECT_EQ(eval(main, creator(lower)), "5");
    // Both creators publish as one producer: an event of each has the same key.
    EXPECT_EQ(eval(main, "ops.op_tarvex_interop_resolve_event(4, 'Ping')"), "2147483648");
    EXPECT_EQ(eval(main, "ops.op_tarvex_interop_resolve_event(5, 'Ping')"), "2147483649");
    // The two events have different ids, so the shared producer shows only in their keys. The
    // canonical name has owner and package in lower case but keeps the event's own letters, Ping.
    auto first = find_event(main.runtime->op_state(), 2147483648u);
    auto second = find_event(main.runtime->op_state(), 2147483649u);
    ASSERT_TRUE(first && second);
    EXPECT_EQ((*first)->canonical, "tarvex://acme/tools#Ping");
    EXPECT_EQ((*first)->key, (*second)->key);
}

TEST_F(InteropOpsTest, RootsAndEventsInternByKeyAndRefuseWhatTheyCannotName) {
    TestIsolate& main = make_isolate();
    ASSERT_EQ(eval(main, creator(R"({"kind":"user"})")), "0");
    EXPECT_EQ(eval(main, "ops.op_tarvex_interop_resolve_producer_root(0, 'vitals')"), "1");
    EXPECT_EQ(eval(main, "ops.op_tarvex_interop_resolve_producer_root(0, ' vitals ')"), "1");
    // The empty path is a root of its own: it gets 2 and not the creator's id 0.
    EXPECT_EQ(eval(main, "ops.op_tarvex_interop_resolve_producer_root(0, '')"), "2");
    // The producer name of a consumer root ignores case, unlike event names, where Tick and tick
    // below become two entries.
    EXPECT_EQ(eval(main, "ops.op_tarvex_interop_resolve_consumer_root('GMCP', 'char')"), "3");
    EXPECT_EQ(eval(main, "ops.op_tarvex_interop_resolve_consumer_root('gmcp', 'char')"), "3");
    // The previous view of root 1 is a separate entry in the same sequence, and asking again
    // returns it.
    EXPECT_EQ(eval(main, "ops.op_tarvex_interop_resolve_previous_root(1)"), "4");
    EXPECT_EQ(eval(main, "ops.op_tarvex_interop_resolve_previous_root(1)"), "4");
    EXPECT_EQ(eval(main, "ops.op_tarvex_interop_resolve_event(0, 'Tick')"), "2147483648");
    EXPECT_EQ(eval(main, "ops.op_tarvex_interop_resolve_event(0, 'tick')"), "2147483649");
    EXPECT_EQ(eval(main, "ops.op_tarvex_interop_resolve_event(0, 'Tick')"), "2147483648");

    auto root = find_root(main.runtime->op_state(), 2);
    ASSERT_TRUE(root);
    EXPECT_TRUE((*root)->path.empty());
    EXPECT_TRUE((*root)->seat && (*root)->seat->home);

    const std::string kError = "Error: tarvex: ";
    struct Case {
        std::string_view call;
        std::string message;
    };
    // The cases lean on the ids made above: 3 is the gmcp consumer root, 4 the previous view of
    // root 1, 5 the next id not yet taken, and 2147483649 the event tick. Adding or reordering
    // calls above changes which message each case gets.
    const Case kCases[] = {
        {"ops.op_tarvex_interop_resolve_producer_root(2147483648, 'a')",
         "interop id 2147483648 names an event, not a root"},
        {"ops.op_tarvex_interop_resolve_producer_root(5, 'a')", "unknown interop root id 5"},
        {"ops.op_tarvex_interop_resolve_producer_root(3, 'a')",
         "interop id 3 does not name a creator-seated root"},
        {"ops.op_tarvex_interop_resolve_event(4, 'x')",
         "interop id 4 does not name a creator-seated root"},
        {"ops.op_tarvex_interop_resolve_previous_root(4)",
         "interop root id 4 already names a previous-generation view"},
        {"ops.op_tarvex_interop_resolve_producer_root(0, 'a.')",
         "invalid store path: trailing '.' in \"a.\""},
        {"ops.op_tarvex_interop_resolve_consumer_root('sys', '')",
         "unknown store producer \"sys\" (expected \"user\", \"gmcp\", or "
         "\"tarvex://owner/name\")"},
        {"ops.op_tarvex_interop_declare(0, 'State', 'x')", "unknown interop handle kind \"State\""},
        {"ops.op_tarvex_interop_declare(2147483649, 'state', 'x')",
         "interop id 2147483649 names an event, not a root"},
        {R"(ops.op_tarvex_interop_resolve_creator('{"kind":"user"} x'))",
         "malformed interop creator: trailing characters at line 1 column 17"},
        {R"(ops.op_tarvex_interop_resolve_creator('{"kind":"robot"}'))",
         "malformed interop creator: "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.call);
        const std::string got = eval(main, c.call);
        // Only the start of the text is compared, because the last case leaves out the parser's
        // own detail. The column in the case before it is exact: the JSON object fills columns 1
        // to 15 and a space follows, so the stray x is at 17.
        EXPECT_EQ(got.substr(0, kError.size() + c.message.size()), kError + c.message);
    }
    // A failed resolution interned nothing.
    EXPECT_EQ(eval(main, "ops.op_tarvex_interop_resolve_producer_root(0, 'other')"), "5");
}

TEST_F(InteropOpsTest, DeclaringConfirmsTheHandleInTheCatalogue) {
    TestIsolate& main = make_isolate();
    ASSERT_EQ(eval(main, creator(R"({"kind":"user"})")), "0");
    // Resolving the creator may already have touched the catalogue, so the flag is cleared to show
    // that declaring sets it.
    state_->catalogue.dirty = false;
    EXPECT_EQ(eval(main, "ops.op_tarvex_interop_declare(0, 'event', 'Tick')"), "undefined");
    EXPECT_EQ(eval(main, "ops.op_tarvex_interop_declare(0, 'procedure', 'heal')"), "undefined");
    EXPECT_TRUE(state_->catalogue.dirty);
    const catalogue::CatalogueProducer& user = state_->catalogue.producers.at("user");
    // The map key is in lower case, while the entry keeps the name as it was declared.
    ASSERT_TRUE(user.event.contains("tick"));
    EXPECT_TRUE(user.event.at("tick").confirmed);
    EXPECT_EQ(user.event.at("tick").name.str(), "Tick");
    EXPECT_TRUE(user.procedure.at("heal").confirmed);
}

TEST_F(InteropOpsTest, AFullTableRefusesNewEntriesButStillAnswersInternedOnes) {
    TestIsolate& main = make_isolate();
    ASSERT_EQ(eval(main, creator(R"({"kind":"user"})")), "0");
    // The creator holds id 0, so the 16383 roots k1 to k16383 fill the table to its cap of 16384.
    // Each root's id equals its number, which is why k7 answers 7 below.
    ASSERT_EQ(run(main, "let last; for (let i = 1; i < 16384; i++) last = "
                        "ops.op_tarvex_interop_resolve_producer_root(0, 'k' + i); last"),
              "16383");
    const std::string full = eval(main, "ops.op_tarvex_interop_resolve_producer_root(0, 'more')");
    EXPECT_EQ(full, "Error: tarvex: this isolate's interop identity table is full (16384 distinct "
                    "handles/roots) \u2014 handle identities intern once per distinct (creator, "
                    "name/path) and repeated construction reuses the entry, so reaching the cap "
                    "means handle names or paths are being minted dynamically without bound; "
                    "reuse a fixed set of handles");
    // Events count against the same cap even though their ids are numbered separately.
    EXPECT_EQ(eval(main, "ops.op_tarvex_interop_resolve_event(0, 'new')"), full);
    EXPECT_EQ(eval(main, "ops.op_tarvex_interop_resolve_producer_root(0, 'k7')"), "7");
    EXPECT_EQ(eval(main, creator(R"({"kind":"user"})")), "0");
}

TEST_F(InteropOpsTest, ASandboxedPackageReachesOnlyTheProducersItsManifestLists) {
    auto reach = std::make_shared<InteropReach>(InteropReach{
        .package_name = "Spy", .self = {"hostile", "spy"}, .declared = {{"friend", "pub"}}});
    TestIsolate& spy =
        make_isolate(package("Hostile", "Spy"), testing_support::interop_grants(), reach);
    TestIsolate& main = make_isolate();
    const std::string victim = "package Spy consumes undeclared tarvex:// package "
                               "tarvex://victim/pkg \u2014 add it to the package manifest's "
                               "\"requires\" (or \"dependencies\" if you also import its code)";
    const std::string error = "Error: tarvex: ";
    // Every road to a producer: consumer roots (the consumer factory, the store hooks and
    // procedure posts), watches, bindings, subscriptions by name and creators.
    struct Case {
        std::string expression;
        std::string refusal;
    };
    // The refusal for user depends on what was asked for: state, procedures or events. Procedure
    // posts also put their target in front of the reason.
    const std::vector<Case> refused = {
        {"ops.op_tarvex_interop_resolve_consumer_root('tarvex://victim/pkg', 'hp')", victim},
        {"ops.op_tarvex_interop_resolve_consumer_root(' Victim/PKG', '')", victim},
        {"ops.op_tarvex_interop_resolve_consumer_root('USER', '')",
         "tarvex:state/user is reserved for the platform but not published in this build"},
        {"ops.op_tarvex_interop_resolve_procedure_root('user', 'heal')",
         "post to user#heal refused: tarvex:procedures/user is reserved for the platform but not "
         "published in this build"},
        {"ops.op_tarvex_interop_resolve_procedure_root('tarvex://victim/pkg', 'heal')",
         "post to tarvex://victim/pkg#heal refused: " + victim},
        {"ops.op_tarvex_store_watch('tarvex://victim/pkg', 'a', () => {}, false)", victim},
        {"ops.op_tarvex_store_watch('user', 'a', () => {}, true)",
         "tarvex:state/user is reserved for the platform but not published in this build"},
        {"ops.op_tarvex_store_bind('tarvex://victim/pkg', 'a')", victim},
        {"ops.op_tarvex_on('tarvex://Victim/Pkg#alarm', () => {})", victim},
        {"ops.op_tarvex_on('user#e', () => {})",
         "tarvex:events/user is reserved for the platform but not published in this build"},
        {creator(R"({"kind":"package","owner":"victim","name":"pkg","version":"1.0.0"})"), victim},
        {creator(R"({"kind":"user"})"),
         "tarvex:state/user is reserved for the platform but not published in this build"},
    };
    // Each expression runs in both isolates. Main was made without a reach, so its success shows
    // that the expression itself is valid and that the refusal in spy comes from the reach.
    for (const Case& c : refused) {
        EXPECT_EQ(eval(spy, c.expression), error + c.refusal) << c.expression;
        EXPECT_NE(eval(main, c.expression).substr(0, 6), "Error:") << c.expression;
    }
    // What the manifest lists, the package itself and the platform stay open.
    const std::vector<std::string> allowed = {
        "ops.op_tarvex_interop_resolve_consumer_root('tarvex://Friend/Pub', 'hp')",
        "ops.op_tarvex_interop_resolve_consumer_root('tarvex://hostile/spy', '')",
        "ops.op_tarvex_interop_resolve_consumer_root('gmcp', 'char')",
        "ops.op_tarvex_interop_resolve_procedure_root('tarvex://friend/pub', 'heal')",
        "ops.op_tarvex_store_watch('friend/pub', 'a', () => {}, false)",
        "ops.op_tarvex_on('tarvex://friend/pub#alarm', () => {})",
        "ops.op_tarvex_on('sys:connect', () => {})",
        creator(R"({"kind":"package","owner":"Hostile","name":"Spy","version":"1.0.0"})"),
        creator(R"({"kind":"package","owner":"friend","name":"pub","version":"2.0.0"})"),
    };
    // The manifest entry for friend/pub carries no version, so a creator naming 2.0.0 passes. Six
    // characters are enough to compare, since they cover the whole of the prefix that marks a
    // refusal.
    for (const std::string& expression : allowed)
        EXPECT_NE(eval(spy, expression).substr(0, 6), "Error:") << expression;
}

} // namespace
} // namespace tarvex_engine::api_ops
