/*
 * Checks the console, structuredClone, location and localStorage from script, in runtimes set up
 * through the options of `testing::make_runtime`. `testing::run` returns the script's completion
 * value as text, so a table row ends in the expression to compare and needs no event loop. The
 * storage tests point several runtimes at one folder inside a temporary directory, one after
 * another or from many threads, to see that items outlive a runtime and that writers do not lose
 * each other's items.
 */
#include "web/globals.hpp"

#include "harness.hpp"
#include "testing/temp_dir.hpp"

#include <boost/asio/io_context.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <latch>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarvex_jsrt::web {
namespace {

// The value of the last statement in `expression` is what gets compared, so a row may set things
// up first.
struct GlobalsCase {
    std::string_view expression;
    std::string_view expected;
};

TEST(Console, WritesFormattedArgumentsToTheOwnersSink) {
    boost::asio::io_context io;
    // Declared before the runtime, because the sink writes here by reference for as long as the
    // runtime lives.
    std::vector<std::pair<ConsoleLevel, std::string>> lines;
    auto runtime =
        testing::make_runtime(io, {.console = [&lines](ConsoleLevel level, std::string_view text) {
                                  lines.emplace_back(level, std::string(text));
                              }});
    ASSERT_TRUE(runtime);
    testing::run(*runtime,
                 "console.log('text', 1, {a: [1, 'b']}, null, undefined, 10n, Symbol('s'));\n"
                 "console.info(function named() {}, () => 1);\n"
                 "console.warn('careful');\n"
                 "console.error(new Error('broken'));\n"
                 "console.debug();\n"
                 "const cycle = {}; cycle.self = cycle; console.log(cycle);\n"
                 "console.assert(true, 'hidden'); console.assert(0, 'shown', 2);");
    // The eight calls give seven lines, since an assertion that holds writes nothing; one that
    // fails goes out at the Error level. Objects print as JSON, and a cycle, which JSON cannot
    // express, falls back to `#<Object>`. A call without arguments still writes an empty line. The
    // error's position 4:15 is the `new` after the 14 characters of `console.error(` on the
    // script's fourth line.
    const std::vector<std::pair<ConsoleLevel, std::string>> expected = {
        {ConsoleLevel::Log, "text 1 {\"a\":[1,\"b\"]} null undefined 10n Symbol(s)"},
        {ConsoleLevel::Info, "[Function: named] [Function (anonymous)]"},
        {ConsoleLevel::Warn, "careful"},
        {ConsoleLevel::Error, "Error: broken\n    at file:///test.js:4:15"},
        {ConsoleLevel::Debug, ""},
        {ConsoleLevel::Log, "#<Object>"},
        {ConsoleLevel::Error, "Assertion failed: shown 2"},
    };
    EXPECT_EQ(lines, expected);
}

TEST(StructuredClone, CopiesDeeplyAndRefusesWhatCannotBeCopied) {
    boost::asio::io_context io;
    auto runtime = testing::make_runtime(io);
    ASSERT_TRUE(runtime);
    // The cycle row wants `self` to lead to the copy, not back to the source. The typed array row
    // changes the source after the call, so a copy that shared its memory would show 9. A value
    // that cannot be copied is named in the message, even when it sits inside an object.
    constexpr GlobalsCase kCases[] = {
        {"const o = {a: [1, {b: 2}]}; const c = structuredClone(o);"
         " c !== o && c.a !== o.a && JSON.stringify(c) === JSON.stringify(o)",
         "true"},
        {"const m = structuredClone(new Map([[1, new Set(['x'])]])); m.get(1).has('x')", "true"},
        {"structuredClone(new Date(5)).getTime()", "5"},
        {"const r = {}; r.self = r; const rc = structuredClone(r); rc.self === rc && rc !== r",
         "true"},
        {"const t = new Uint16Array([1, 2, 3]); const tc = structuredClone(t); t[0] = 9;"
         " tc.join(',')",
         "1,2,3"},
        {"structuredClone(123n) === 123n", "true"},
        {"try { structuredClone(() => 1); 'copied' } catch (e) { e.message }",
         "() => 1 could not be cloned."},
        {"try { structuredClone({s: Symbol('x')}); 'copied' } catch (e) { e.message }",
         "Symbol(x) could not be cloned."},
    };
    for (const GlobalsCase& c : kCases) {
        SCOPED_TRACE(c.expression);
        // The braces keep a row's `const` names out of the runtime's global scope, which the rows
        // share. A block still passes on the value of its last statement as the result.
        EXPECT_EQ(testing::run(*runtime, "{" + std::string(c.expression) + "}"), c.expected);
    }
}

TEST(Location, ShowsTheRuntimesUrlAndCannotBeReplaced) {
    boost::asio::io_context io;
    auto runtime = testing::make_runtime(
        io, {.bootstrap = {.location = "https://example.org:8443/app/main.js?x=1#top"}});
    ASSERT_TRUE(runtime);
    // The port is not the default for https, so it shows up in `host` and `origin` as well. The
    // last row assigns to `href`, then replaces and deletes the global: all three must be without
    // effect and must not throw, or the row would not reach its final expression.
    constexpr GlobalsCase kCases[] = {
        {"location.href", "https://example.org:8443/app/main.js?x=1#top"},
        {"String(location)", "https://example.org:8443/app/main.js?x=1#top"},
        {"[location.origin, location.protocol, location.host, location.hostname, location.port]"
         ".join(' ')",
         "https://example.org:8443 https: example.org:8443 example.org 8443"},
        {"[location.pathname, location.search, location.hash].join(' ')", "/app/main.js ?x=1 #top"},
        {"location.href = 'https://elsewhere/'; globalThis.location = 1; delete "
         "globalThis.location;"
         " location.href",
         "https://example.org:8443/app/main.js?x=1#top"},
    };
    for (const GlobalsCase& c : kCases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(testing::run(*runtime, c.expression), c.expected);
    }

    // A file URL has no origin of its own and reports the text "null".
    auto file = testing::make_runtime(io, {.bootstrap = {.location = "file:///main.js"}});
    ASSERT_TRUE(file);
    EXPECT_EQ(testing::run(*file, "[location.origin, location.protocol, location.pathname].join()"),
              "null,file:,/main.js");
    // Without a location in the options the global does not exist at all, so `typeof` has to be
    // used to ask for it.
    auto without = testing::make_runtime(io);
    ASSERT_TRUE(without);
    EXPECT_EQ(testing::run(*without, "typeof location"), "undefined");
}

// Gives a test one temporary home. Runtimes made through `storage_runtime` in the same test use
// the same folder and so see the same items, while another test starts out empty.
class LocalStorageTest : public ::testing::Test {
protected:
    // The fixture makes neither `server` nor `webstorage`; using the storage has to create what is
    // missing.
    std::unique_ptr<runtime::Runtime> storage_runtime(boost::asio::io_context& io) {
        return testing::make_runtime(io,
                                     {.webstorage_dir = home_.path() / "server" / "webstorage"});
    }
    tarvex_testing::TempDir home_;
};

TEST_F(LocalStorageTest, StoresItemsInStorageOrderAcrossRuntimes) {
    boost::asio::io_context io;
    {
        // The block ends this runtime before the next one opens the same folder, so what the later
        // one reads must have come from disk.
        auto runtime = storage_runtime(io);
        ASSERT_TRUE(runtime);
        // The rows build on one another and must stay in order. Overwriting 'b' keeps its place,
        // giving "b,a," where the missing third key joins as nothing; removing and setting it
        // again moves it to the end, giving "ab". Keys and values are converted to strings, so
        // `{}` is stored as "[object Object]". A key whose `toString` throws passes its error on.
        constexpr GlobalsCase kCases[] = {
            {"localStorage.length", "0"},
            {"localStorage.getItem('missing')", "null"},
            {"localStorage.setItem('b', 1); localStorage.setItem('a', {}); localStorage.length",
             "2"},
            {"localStorage.getItem('a')", "[object Object]"},
            {"localStorage.setItem('b', 'again'); [localStorage.key(0), localStorage.key(1),"
             " localStorage.key(2)].join(',')",
             "b,a,"},
            {"localStorage.removeItem('b'); localStorage.setItem('b', 'new');"
             " localStorage.key(0) + localStorage.key(1)",
             "ab"},
            {"localStorage.setItem('tarvex.vars/\\u00e9', '\\u{1F600}');"
             " localStorage.getItem('tarvex.vars/\\u00e9') === '\\u{1F600}'",
             "true"},
            {"try { localStorage.setItem({ toString() { throw new Error('no key'); } }, 1) }"
             " catch (e) { e.message }",
             "no key"},
            {"Object.keys(globalThis).includes('localStorage')", "false"},
        };
        for (const GlobalsCase& c : kCases) {
            SCOPED_TRACE(c.expression);
            EXPECT_EQ(testing::run(*runtime, c.expression), c.expected);
        }
    }
    auto later = storage_runtime(io);
    ASSERT_TRUE(later);
    // Three items remain: 'a', the new 'b' and the key with the accented letter. The failed
    // `setItem` left nothing behind.
    EXPECT_EQ(testing::run(*later, "localStorage.getItem('b') + ' ' + localStorage.length"),
              "new 3");
    testing::run(*later, "localStorage.clear()");
    EXPECT_EQ(testing::run(*later, "localStorage.length"), "0");
}

// Sessions of one server write one file from their own threads. The runtimes are built first
// and then let go at once, so they open the fresh file and write into it together: enough of
// them that the writers collide on every build, the slow sanitizer one included.
TEST_F(LocalStorageTest, RuntimesOnManyThreadsShareOneFolderAndLoseNoWrite) {
    constexpr int kRuntimes = 8;
    constexpr int kItemsEach = 300;
    std::latch start(kRuntimes);
    // Sized up front so that a thread writes to a slot of its own, and no lock is needed.
    std::vector<std::string> outcomes(kRuntimes);
    auto session = [&](int index) {
        // The loop and the runtime are built, used and destroyed on the session's own thread; the
        // folder is what the sessions share.
        boost::asio::io_context io;
        auto runtime = storage_runtime(io);
        // This has to come before the check for a missing runtime. The latch waits for all 8
        // arrivals, so a session that returned early would leave the others blocked for good.
        start.arrive_and_wait();
        if (!runtime) return;
        // The session's index is part of the key, so no two sessions write the same item. The
        // reads in between mix with the other threads' writes. An exception in any step would
        // replace 'done' as the result.
        outcomes[index] = testing::run(
            *runtime, fmt::format("for (let i = 0; i < {}; ++i) {{"
                                  " localStorage.setItem('s{}-' + i, String(i));"
                                  " localStorage.getItem('s0-0'); localStorage.length; }}"
                                  " 'done'",
                                  kItemsEach, index));
    };
    std::vector<std::thread> threads;
    for (int index = 0; index < kRuntimes; ++index) {
        threads.emplace_back(session, index);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // A session without a runtime leaves its slot empty and fails the comparison too.
    EXPECT_EQ(outcomes, std::vector<std::string>(kRuntimes, "done"));
    boost::asio::io_context io;
    auto reader = storage_runtime(io);
    ASSERT_TRUE(reader);
    // Expects "2400 299 299": 8 sessions times 300 items, then the last item of session 0 and of
    // session 7. The count shows a lost write wherever it happened.
    EXPECT_EQ(testing::run(*reader, fmt::format("localStorage.length + ' ' +"
                                                " localStorage.getItem('s0-{0}') + ' ' +"
                                                " localStorage.getItem('s{1}-{0}')",
                                                kItemsEach - 1, kRuntimes - 1)),
              fmt::format("{} {} {}", kRuntimes * kItemsEach, kItemsEach - 1, kItemsEach - 1));
}

TEST_F(LocalStorageTest, AFolderThatCannotBeMadeIsAScriptError) {
    boost::asio::io_context io;
    std::filesystem::create_directories(home_.path() / "server");
    // An ordinary file now occupies the path where the storage folder should go, so creating the
    // folder must fail.
    std::ofstream(home_.path() / "server" / "webstorage") << "a file, not a folder";
    auto runtime = storage_runtime(io);
    // The runtime still starts. The failure shows up when a script first touches the storage, as
    // an exception it can catch.
    ASSERT_TRUE(runtime);
    const std::string result = testing::run(
        *runtime,
        "try { localStorage.length } catch (e) { e.constructor.name + ': ' + e.message }");
    // The comparison stops before the folder's path, which differs from run to run.
    EXPECT_TRUE(result.starts_with("Error: failed to create script webstorage dir ")) << result;
}

} // namespace
} // namespace tarvex_jsrt::web
