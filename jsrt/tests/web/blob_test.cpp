/*
 * Checks Blob and `blob:` URLs, mostly from script: a table row holds the body of an async
 * function and the text its outcome must turn into. The fixture's `settled` runs the body in one
 * script and reads the outcome with a second one. Rows of a test share its runtime, while another
 * test gets a new fixture and so a new runtime. The last test leaves script aside and drives the
 * C++ URL store directly.
 */
#include "web/blob.hpp"

#include "harness.hpp"
#include "web/blob_urls.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tarvex_jsrt::web {
namespace {

// `expression` is a function body, so a row that checks a value needs `return`, while a row that
// expects a throw can do without. An expected error reads as the constructor's name, a colon and
// the message.
struct BlobCase {
    std::string_view expression;
    std::string_view expected;
};

class BlobTest : public ::testing::Test {
protected:
    // The value `expression` gives, or settles to when it is a promise, as text. A blob's
    // reads settle at once, so the microtask checkpoint after the script settles them.
    std::string settled(std::string_view expression) {
        // The async wrapper turns a synchronous throw into a rejection, so both kinds of failure
        // end up in `settled` as text. The trailing `0` is the script's own result: any other text
        // means that the script did not get started, for example on a syntax error, and is handed
        // back as the outcome.
        const std::string started =
            testing::run(*runtime_, "globalThis.settled = 'pending';"
                                    "(async () => {" +
                                        std::string(expression) +
                                        "})().then((v) => { settled = String(v); },"
                                        " (e) => { settled = e.constructor.name + ': ' +"
                                        " e.message; }); 0");
        if (started != "0") return started;
        // Work that has not finished by now reads as 'pending', which makes the row fail with a
        // clear text.
        return testing::run(*runtime_, "settled");
    }

    // Declared before the runtime that is built on it, so that it is destroyed after it.
    boost::asio::io_context io_;
    std::unique_ptr<runtime::Runtime> runtime_ = testing::make_runtime(io_);
};

TEST_F(BlobTest, JoinsItsPartsAndReadsThemBack) {
    // The mixed row counts 2 bytes for 'ab', 2 for the buffer (99, 100 is "cd"), 2 for the 16-bit
    // element, whose low byte 0x65 comes first and reads "ef", and 1 for the nested blob: 7 in
    // all. A subarray gives its own two bytes, not its whole buffer. `endings: 'native'` turns
    // \r\n and a lone \r into \n in strings but leaves byte parts alone. A type with a character
    // outside printable ASCII becomes empty. Reading as text drops a leading byte order mark and
    // puts U+FFFD for the bad byte 0xff.
    constexpr BlobCase kCases[] = {
        {"return new Blob().size + ' ' + JSON.stringify(await new Blob([]).text())", "0 \"\""},
        {"const b = new Blob(['ab', new Uint8Array([99, 100]).buffer,"
         " new Uint16Array([0x6665]), new Blob(['g'])]);"
         " return b.size + ' ' + await b.text()",
         "7 abcdefg"},
        {"return new Blob([new Uint8Array([1, 2, 3, 4]).subarray(1, 3)]).size", "2"},
        {"return await new Blob(new Set(['x', 'y'])).text()", "xy"},
        {"return await new Blob([1, null, {}]).text()", "1null[object Object]"},
        {"return await new Blob(['\\u00e9\\ud800']).text() === '\\u00e9\\ufffd'", "true"},
        {"return (await new Blob(['a\\r\\nb\\rc\\n'], {endings: 'native'}).text()) ==="
         " 'a\\nb\\nc\\n'",
         "true"},
        {"return new Blob(['a\\r\\n', new Uint8Array([13])]).size", "4"},
        {"return new Blob([new Uint8Array([13])], {endings: 'native'}).size", "1"},
        {"return [new Blob([], {type: 'Text/Plain;Charset=UTF-8'}).type,"
         " new Blob([], {type: 'caf\\u00e9'}).type, new Blob([], {type: 'a\\nb'}).type,"
         " new Blob().type].join('|')",
         "text/plain;charset=utf-8|||"},
        {"const u = new Uint8Array([1]); const b = new Blob([u]); u[0] = 2;"
         " return (await b.bytes())[0]",
         "1"},
        {"const bytes = new Uint8Array(await new Blob(['AZ']).arrayBuffer());"
         " return bytes.join(',')",
         "65,90"},
        {"return (await new Blob(['x']).bytes()) instanceof Uint8Array", "true"},
        {"return await new Blob([new Uint8Array([0xef, 0xbb, 0xbf, 0x61, 0xff])]).text() ==="
         " 'a\\ufffd'",
         "true"},
    };
    for (const BlobCase& c : kCases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(settled(c.expression), c.expected);
    }
}

TEST_F(BlobTest, SlicesCountFromEitherEndAndClampToTheSize) {
    // The blob holds 11 bytes. A start of -5 counts from the end to 6; -100 clamps to 0 and 1e9 to
    // 11; an end before the start gives an empty blob, and NaN counts as 0. A slice of a slice
    // counts within the first one: (2, 8) is "llo wo", and (1, -1) of that is "lo w". A slice
    // takes its type from the third argument in lower case, and without one it has none, whatever
    // the source's type.
    constexpr BlobCase kCases[] = {
        {"return await b.slice(1, 3).text()", "el"},
        {"return await b.slice(-5).text()", "world"},
        {"return await b.slice(-100, 2).text()", "he"},
        {"return await b.slice(6, 1e9).text()", "world"},
        {"return b.slice(3, 1).size + ' ' + b.slice(NaN, NaN).size + ' ' + b.slice().size",
         "0 0 11"},
        {"return await b.slice(2, 8).slice(1, -1).text()", "lo w"},
        {"return b.slice(0, 1, 'TEXT/X').type + '|' + b.slice().type", "text/x|"},
    };
    // The rows run as separate functions, so the blob they share has to be a global.
    testing::run(*runtime_, "globalThis.b = new Blob(['hello world'], {type: 'text/plain'})");
    for (const BlobCase& c : kCases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(settled(c.expression), c.expected);
    }
}

TEST_F(BlobTest, IsAClassScriptsCanCheckExtendAndClone) {
    // The clone row puts the blob inside an object, so type and contents must survive as part of a
    // larger value. `Blob.length` is 0 because both constructor parameters are optional. An
    // exception from a part's own `toString` comes through unchanged, as RangeError, not wrapped
    // in a constructor message. Calling `slice` on a plain object is refused, so the method checks
    // its receiver.
    constexpr BlobCase kCases[] = {
        {"return Object.prototype.toString.call(new Blob()) + ' ' + (new Blob() instanceof Blob)",
         "[object Blob] true"},
        {"class Named extends Blob { get name() { return 'n'; } }"
         " const n = new Named(['abc']); return [n instanceof Blob, n.name, n.size].join()",
         "true,n,3"},
        {"const c = structuredClone({b: new Blob(['kept'], {type: 't/u'})}).b;"
         " return (c instanceof Blob) + ' ' + c.type + ' ' + await c.text()",
         "true t/u kept"},
        {"return Blob.length + ' ' + Object.keys(new Blob()).length", "0 0"},
        {"Blob([])", "TypeError: Failed to construct 'Blob': Please use the 'new' operator, this "
                     "DOM object constructor cannot be called as a function."},
        {"new Blob(5)",
         "TypeError: Failed to construct 'Blob': The provided value cannot be converted to a "
         "sequence."},
        {"new Blob([], 5)", "TypeError: Failed to construct 'Blob': The provided value is not of "
                            "type 'BlobPropertyBag'."},
        {"new Blob([], {endings: 'dos'})",
         "TypeError: Failed to construct 'Blob': Failed to read the 'endings' property from "
         "'BlobPropertyBag': The provided value 'dos' is not a valid enum value of type "
         "EndingType."},
        {"new Blob([{ toString() { throw new RangeError('no text'); } }])", "RangeError: no text"},
        {"Blob.prototype.slice.call({})", "TypeError: Illegal invocation"},
    };
    for (const BlobCase& c : kCases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(settled(c.expression), c.expected);
    }
}

} // namespace
} // namespace tarvex_jsrt::web

namespace tarvex_jsrt::web {
namespace {

TEST_F(BlobTest, ObjectUrlsNameTheirBlobUntilRevoked) {
    // The pattern asks for an origin of `null` and a version 4 UUID: a 4 opens the third group and
    // one of 8, 9, a or b the fourth. Two URLs for one blob differ, so revoking one need not touch
    // the other. A fetch ignores the `#f` when it looks the blob up and reports the URL without
    // it. Revoking an unknown URL or a number passes silently, while creating a URL for a non-blob
    // throws. `settled` does not run the event loop itself, so these fetches have to settle by its
    // second script.
    const BlobCase kCases[] = {
        {"const u = URL.createObjectURL(new Blob(['x']));"
         " return /^blob:null\\/[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
         "[0-9a-f]{12}$/.test(u) + ' ' + new URL(u).protocol",
         "true blob:"},
        {"const b = new Blob(['x']); return URL.createObjectURL(b) !== URL.createObjectURL(b)",
         "true"},
        {"URL.revokeObjectURL('blob:null/not-made'); URL.revokeObjectURL(7); return 'ignored'",
         "ignored"},
        {"URL.createObjectURL({size: 1})",
         "TypeError: Failed to execute 'createObjectURL' on 'URL': parameter 1 is not of type "
         "'Blob'."},
        {"URL.createObjectURL()", "TypeError: Failed to execute 'createObjectURL' on 'URL': 1 "
                                  "argument required, but only 0 present."},
        {"const u = URL.createObjectURL(new Blob(['hello'], {type: 'Text/Plain'}));"
         " const r = await fetch(u + '#f');"
         " return [r.status, r.statusText, r.url === u, r.headers.get('content-type'),"
         " r.headers.get('content-length'), await r.text()].join()",
         "200,OK,true,text/plain,5,hello"},
        {"const u = URL.createObjectURL(new Blob(['x'])); URL.revokeObjectURL(u);"
         " try { await fetch(u); } catch (e) {"
         " return e instanceof TypeError && e.message === 'fetch failed: no blob at ' + u; }",
         "true"},
        {"return await fetch(URL.createObjectURL(new Blob(['x'])), {method: 'POST'})",
         "TypeError: fetch failed: a blob: URL takes GET only, not POST"},
    };
    for (const BlobCase& c : kCases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(settled(c.expression), c.expected);
    }
}

TEST_F(BlobTest, ObjectUrlStoreFindsWithoutTheFragmentAndForgetsRevokedUrls) {
    BlobUrls urls;
    // The bytes are shared and constant; `offset` and `size` mark the stretch that belongs to this
    // blob, here both bytes.
    BlobData data{.bytes = std::make_shared<const std::vector<std::uint8_t>>(
                      std::vector<std::uint8_t>{'a', 'b'}),
                  .offset = 0,
                  .size = 2,
                  .type = "text/plain"};
    const std::string url = urls.create(data, "https://example.test");
    // The origin given to `create` becomes part of the URL, ahead of the part that makes it
    // unique.
    ASSERT_TRUE(url.starts_with("blob:https://example.test/")) << url;
    // `find` returns a pointer, null when nothing matches, so this check has to stop the test
    // before the next lines dereference one.
    ASSERT_NE(urls.find(url + "#part"), nullptr);
    EXPECT_EQ(urls.find(url)->type, "text/plain");
    EXPECT_EQ(urls.find(url)->size, 2U);
    urls.revoke(url + "#part"); // a revoke names the URL as made
    // Lookup ignores a fragment but revoking does not, so the entry is still there.
    EXPECT_NE(urls.find(url), nullptr);
    urls.revoke(url);
    EXPECT_EQ(urls.find(url), nullptr);
}

} // namespace
} // namespace tarvex_jsrt::web
