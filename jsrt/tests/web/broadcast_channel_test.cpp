/*
 * Checks messages between BroadcastChannel objects that live in one runtime. Scripts push what
 * they hear to `log`; `run_to_end` runs the code and the event loop and returns the log joined by
 * spaces, or a text starting with "loop error: " when a listener throws. Because messages arrive
 * after the posting script has finished, the order of the log entries is part of what is checked.
 * Refusals happen at the call itself, so those cases use `testing::run` without the loop.
 */
#include "web/broadcast_channel.hpp"

#include "harness.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tarvex_jsrt::web {
namespace {

class BroadcastChannelTest : public testing::LoopTest {};

// In the first case 'posted' comes before both messages, so delivery waits for the script to end.
// `b` hears 1 although `sent.n` was set to 2 after the post: the copy is taken at the call. A
// sender does not hear its own message. The number 7 and the string '7' name the same channel, as
// names are converted to strings.
TEST_F(BroadcastChannelTest, OtherOpenChannelsOfTheNameHearEachMessageLaterAsACopy) {
    struct Case {
        std::string_view name;
        std::string_view code;
        std::string_view expected;
    };
    // The double space before the last 7 is the event's `source`: an empty value joins as nothing.
    // Where `b` closes `c`, `c` is still due message 1 but hears neither; closing the sender `a`
    // does not take back what it posted. In the removal case `listener` hears 1 once despite being
    // added twice, and is gone before 2 is posted. The burst posts 0 to 299, so keeping the newest
    // 256 drops the first 300 - 256 = 44, and the first one heard is 44.
    constexpr Case kCases[] = {
        {"others of the name only, in posting order",
         "const a = new BroadcastChannel('room'), b = new BroadcastChannel('room');"
         " const other = new BroadcastChannel('hall');"
         " a.onmessage = (e) => log.push('a:' + e.data.n);"
         " b.addEventListener('message', (e) => log.push('b:' + e.data.n));"
         " other.onmessage = () => log.push('hall');"
         " const sent = {n: 1}; a.postMessage(sent); sent.n = 2; b.postMessage({n: 3});"
         " log.push('posted');",
         "posted b:1 a:3"},
        {"the event says what it is",
         "const a = new BroadcastChannel(7), b = new BroadcastChannel('7');"
         " b.onmessage = function (e) { log.push(e.type, e.target === b, this === b,"
         " String(e), e.origin === '', e.source, b.name); };"
         " a.postMessage(null);",
         "message true true [object MessageEvent] true  7"},
        {"a channel opened after the post misses it",
         "const a = new BroadcastChannel('r'); a.postMessage('early');"
         " const late = new BroadcastChannel('r'); late.onmessage = (e) => log.push(e.data);"
         " a.postMessage('late');",
         "late"},
        {"a closed channel hears nothing more, and one closed by a listener misses the rest",
         "const a = new BroadcastChannel('r'), b = new BroadcastChannel('r');"
         " const c = new BroadcastChannel('r');"
         " b.onmessage = (e) => { log.push('b:' + e.data); c.close(); };"
         " c.onmessage = (e) => log.push('c:' + e.data);"
         " a.postMessage(1); a.postMessage(2); a.close(); a.close();",
         "b:1 b:2"},
        {"listeners are added once and can be removed",
         "const a = new BroadcastChannel('r'), b = new BroadcastChannel('r');"
         " const listener = (e) => log.push('l:' + e.data);"
         " b.addEventListener('message', listener); b.addEventListener('message', listener);"
         " b.addEventListener('message', { handleEvent(e) { log.push('h:' + e.data);"
         " if (e.data === 1) { b.removeEventListener('message', listener); a.postMessage(2); }"
         " } });"
         " a.postMessage(1);",
         "l:1 h:1 h:2"},
        {"a blob travels with its contents",
         "const a = new BroadcastChannel('r'), b = new BroadcastChannel('r');"
         " b.onmessage = async (e) => log.push(e.data.blob instanceof Blob,"
         " await e.data.blob.text());"
         " a.postMessage({blob: new Blob(['carried'])});",
         "true carried"},
        {"only the newest 256 of a burst are kept",
         "const a = new BroadcastChannel('r'), b = new BroadcastChannel('r');"
         " const got = []; b.onmessage = (e) => { got.push(e.data);"
         " if (e.data === 299) log.push(got.length, got[0]); };"
         " for (let i = 0; i < 300; ++i) a.postMessage(i);",
         "256 44"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Channels stay open with their runtime, so each case starts a runtime of its own.
        runtime_ = testing::make_runtime(io_);
        EXPECT_EQ(run_to_end(c.code), c.expected);
    }
}

TEST_F(BroadcastChannelTest, RefusesWhatItCannotSendAtTheCall) {
    struct Case {
        std::string_view code;
        std::string_view expected;
    };
    // A row that does not throw would give 'sent'. Posting on a closed channel throws, unlike
    // closing it a second time, which the cases above show to be harmless.
    constexpr Case kCases[] = {
        {"new BroadcastChannel()", "TypeError: Failed to construct 'BroadcastChannel': 1 "
                                   "argument required, but only 0 present."},
        {"new BroadcastChannel('r').postMessage(() => 1)", "Error: () => 1 could not be cloned."},
        {"const a = new BroadcastChannel('r'); a.close(); a.postMessage(1)",
         "InvalidStateError: Failed to execute 'postMessage' on 'BroadcastChannel': Channel is "
         "closed"},
        {"BroadcastChannel('r')",
         "TypeError: Class constructor BroadcastChannel cannot be invoked without 'new'"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(testing::run(*runtime_, "try { " + std::string(c.code) +
                                              "; 'sent' } catch (e) { e.name + ': ' + e.message }"),
                  c.expected);
    }
}

TEST_F(BroadcastChannelTest, AThrowingListenerIsUncaughtAndTheOthersStillHear) {
    const std::string result =
        run_to_end("const a = new BroadcastChannel('r'), b = new BroadcastChannel('r');"
                   " b.onmessage = () => { throw new Error('broken listener'); };"
                   " b.addEventListener('message', (e) => log.push('heard ' + e.data));"
                   " a.postMessage(1);");
    // The uncaught error takes the place of the log in the result. The column is left out of the
    // comparison.
    EXPECT_TRUE(result.starts_with("loop error: Uncaught Error: broken listener\n"
                                   "    at b.onmessage (file:///test.js:2:"))
        << result;
    // The log is read on its own because `run_to_end` returned the error. The second listener's
    // entry shows that the throw did not stop the delivery.
    EXPECT_EQ(testing::run(*runtime_, "log.join(' ')"), "heard 1");
}

TEST_F(BroadcastChannelTest, OpenChannelsLeaveNoWorkForTheLoop) {
    // Both channels stay reachable through a global and one has a listener, yet the loop must come
    // to an end once the message is delivered. If an open channel counted as work, the loop would
    // have no reason to stop.
    EXPECT_EQ(run_to_end("globalThis.kept = [new BroadcastChannel('r'), new BroadcastChannel('r')];"
                         " kept[1].onmessage = (e) => log.push(e.data);"
                         " kept[0].postMessage('once');"),
              "once");
}

} // namespace
} // namespace tarvex_jsrt::web
