/*
 * Checks the web APIs as scripts see them: URLs, text encodings, events, abort signals, crypto and
 * fetch. Most tests are tables of scripts that push to `log`, run to the end of the event loop and
 * compared as one line of text. The fetch tests talk to HTTP servers inside the test process,
 * whose records of requests, connections and hang-ups show what was really sent. The sandbox tests
 * build runtimes with a role and network grants of their own, run the loop themselves and then
 * read the log back.
 */
#include "harness.hpp"
#include "testing/http_server.hpp"
#include "testing/run_until.hpp"
#include "web/globals.hpp"

#include <boost/asio/io_context.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>

namespace tarvex_jsrt::web {
namespace {

// `code` pushes its findings to `log`; `expected` is the whole log, joined by spaces.
struct WebApiCase {
    std::string_view code;
    std::string_view expected;
};

class WebApiTest : public testing::LoopTest {
protected:
    // Rows run in order, and SCOPED_TRACE names the script when one fails. What a row does to the
    // globals can affect the rows after it, so a row that replaces one belongs at the end of its
    // table.
    void expect_cases(std::span<const WebApiCase> cases) {
        for (const WebApiCase& c : cases) {
            SCOPED_TRACE(c.code);
            EXPECT_EQ(run_to_end(c.code), c.expected);
        }
    }
};

TEST_F(WebApiTest, GlobalsAreMadeOnceOnFirstUseAndBehaveAsBuiltIns) {
    // The descriptor must look like that of an ordinary built-in: a plain function value that can
    // be overwritten and does not show up in `Object.keys`. The second row checks that a global
    // gives the same class on repeated use, and that objects made by one API, such as the headers
    // of a Response, are instances of the class a script sees. The last row overwrites
    // TextEncoder, which must simply take effect.
    constexpr WebApiCase kCases[] = {
        {"const d = Object.getOwnPropertyDescriptor(globalThis, 'Headers');"
         " log.push(typeof d.value, d.enumerable, d.writable, "
         "Object.keys(globalThis).includes('fetch'))",
         "function false true false"},
        {"const A = URL; log.push(A === URL, URLSearchParams === globalThis.URLSearchParams,"
         " new URL('http://a/?x=1').searchParams instanceof URLSearchParams,"
         " new Response('x').headers instanceof Headers, AbortSignal.abort() instanceof "
         "EventTarget)",
         "true true true true true"},
        {"globalThis.TextEncoder = 1; log.push(TextEncoder)", "1"},
    };
    expect_cases(kCases);
}

// In the first row the scheme and host go to lower case and the default port 443 disappears, while
// the user name keeps its capitals; `../c` against `/a/b` gives `/c`. A base such as `sc:opaque`
// has no path to resolve against, so a relative URL fails with it. The `tarvex:` URL keeps its
// capitals even in the host position, as lower-casing belongs to the web schemes.
TEST_F(WebApiTest, UrlAndSearchParamsFollowTheHostsParser) {
    // `searchParams` and the URL stay tied in both directions: `append` and `delete` change
    // `href`, and setting `search` refills the parameters, with %41 read as "A". The port setter
    // takes the leading digits of '8080x', the path setter resolves `a/../` and escapes the space,
    // and the protocol setter ignores 'sc', as https cannot change to a scheme outside the web's
    // own. Sorting goes by name, which puts é after the ASCII letters.
    constexpr WebApiCase kCases[] = {
        {"const u = new URL('../c?x=1#h', 'HTTPS://User@Example.COM:443/a/b');"
         " log.push(u.href, u.origin, u.username, u.host, u.pathname, u.search, u.hash)",
         "https://User@example.com/c?x=1#h https://example.com User example.com /c ?x=1 #h"},
        {"log.push(URL.canParse('nope'), URL.canParse('x', 'sc:opaque'), URL.canParse('/p', "
         "'http://h'))",
         "false false true"},
        {"try { new URL('http://exa mple.com/'); } catch (e) { log.push(e.constructor.name, "
         "e.message) }",
         "TypeError Invalid URL: http://exa mple.com/"},
        {"const u = new URL('http://h/p?a=1&b=2'); u.searchParams.append('c', 'x y');"
         " u.searchParams.delete('a'); log.push(u.href); u.search = '?z=%41';"
         " log.push(u.searchParams.get('z'), u.searchParams.size)",
         "http://h/p?b=2&c=x+y A 1"},
        {"const u = new URL('https://h/p'); u.port = '8080x'; u.hostname = 'o.example';"
         " u.pathname = 'a/../b c'; u.hash = 'top'; u.protocol = 'sc'; log.push(u.href)",
         "https://o.example:8080/b%20c#top"},
        {"const p = new URLSearchParams({b: '2', a: '1', é: '&='}); p.sort(); "
         "log.push(p.toString(),"
         " [...new URLSearchParams('?x=1&x=2')].join('|'), new URLSearchParams([['k', "
         "'v']]).has('k', 'v'))",
         "a=1&b=2&%C3%A9=%26%3D x,1|x,2 true"},
        {"log.push(JSON.stringify({u: new URL('file:///a b')}), String(new "
         "URL('tarvex://Owner/Name/m')))",
         "{\"u\":\"file:///a%20b\"} tarvex://Owner/Name/m"},
    };
    expect_cases(kCases);
}

// `encodeInto` has 5 bytes of room: 'a' takes 1 and é takes 2, and the emoji would need 4 more, so
// it is left out whole. That gives 2 units read, 3 bytes written and two zeros untouched. `encode`
// writes the lone surrogate as U+FFFD, the bytes 239, 191, 189.
TEST_F(WebApiTest, TextEncoderAndDecoderHandleUtf8AndLegacyEncodings) {
    // The streaming row splits the three bytes of the euro sign: the first call holds 0xE2 back
    // and returns nothing, the second completes the character, and the last finds nothing left
    // over. The label 'latin1' stands for windows-1252 in the encoding standard. With `fatal`, a
    // cut-off sequence throws TypeError, while an unknown label is a RangeError. `atob` skips the
    // spaces around its input.
    constexpr WebApiCase kCases[] = {
        {"log.push([...new TextEncoder().encode('h\\u00e9\\ud83d\\ude00\\ud800')].join(','))",
         "104,195,169,240,159,152,128,239,191,189"},
        {"const into = new Uint8Array(5); const r = new "
         "TextEncoder().encodeInto('a\\u00e9\\ud83d\\ude00', into);"
         " log.push(r.read, r.written, [...into].join(','))",
         "2 3 97,195,169,0,0"},
        {"const d = new TextDecoder(); log.push(d.decode(new Uint8Array([0xEF, 0xBB, 0xBF, 0x61, "
         "0xFF])))",
         "a\xEF\xBF\xBD"},
        {"const d = new TextDecoder('utf-8'); const bytes = [0xE2, 0x82, 0xAC];"
         " log.push(d.decode(new Uint8Array(bytes.slice(0, 1)), {stream: true}) + '|' +"
         " d.decode(new Uint8Array(bytes.slice(1)), {stream: true}) + '|' + d.decode())",
         "|\xE2\x82\xAC|"},
        {"log.push(new TextDecoder('latin1').encoding, new TextDecoder('sjis').decode(new "
         "Uint8Array([0x82, 0xA0])),"
         " new TextDecoder('utf-16le').decode(new Uint16Array([0x61, 0x62])))",
         "windows-1252 \xE3\x81\x82 ab"},
        {"try { new TextDecoder('utf-8', {fatal: true}).decode(new Uint8Array([0xC3])) }"
         " catch (e) { log.push(e.constructor.name) }"
         " try { new TextDecoder('nope') } catch (e) { log.push(e.constructor.name) }",
         "TypeError RangeError"},
        {"log.push(btoa('hi\\u00ff'), atob(' aGk= '))", "aGn/ hi"},
    };
    expect_cases(kCases);
}

TEST_F(WebApiTest, EventsAndAbortSignalsDispatchToTheirListeners) {
    // Adding the same listener twice counts once, so the first dispatch logs "ping true" a single
    // time, then 'once'; the second logs "ping true" alone, and the final `true` is what
    // `dispatchEvent` returns when nobody cancels. A second `abort()` fires nothing. In the
    // timeout row 'why' comes first because the 5 ms timer needs the loop, and the signal from
    // `any` carries the very same reason object. A listener added with a signal is gone once that
    // signal aborts.
    constexpr WebApiCase kCases[] = {
        {"const t = new EventTarget(); const seen = (e) => log.push(e.type, e.target === t);"
         " t.addEventListener('ping', seen); t.addEventListener('ping', seen);"
         " t.addEventListener('ping', () => log.push('once'), {once: true});"
         " t.dispatchEvent(new Event('ping')); t.dispatchEvent(new Event('ping'));"
         " t.removeEventListener('ping', seen); log.push(t.dispatchEvent(new Event('ping')))",
         "ping true once ping true true"},
        {"const t = new EventTarget(); t.addEventListener('x', (e) => { e.preventDefault(); "
         "e.stopImmediatePropagation(); });"
         " t.addEventListener('x', () => log.push('not reached'));"
         " log.push(t.dispatchEvent(new Event('x', {cancelable: true})),"
         " new CustomEvent('c', {detail: 4}).detail)",
         "false 4"},
        {"const c = new AbortController(); c.signal.onabort = (e) => log.push('abort', e.type);"
         " c.signal.addEventListener('abort', () => log.push(c.signal.reason.name));"
         " c.abort(); c.abort(); log.push(c.signal.aborted);"
         " try { c.signal.throwIfAborted() } catch (e) { log.push(e instanceof DOMException) }",
         "abort abort AbortError true true"},
        {"const s = AbortSignal.timeout(5); s.addEventListener('abort', () => "
         "log.push(s.reason.name));"
         " const any = AbortSignal.any([s, new AbortController().signal]);"
         " any.onabort = () => log.push('any', any.reason === s.reason);"
         " log.push(AbortSignal.abort('why').reason)",
         "why TimeoutError any true"},
        {"const c = new AbortController(); const t = new EventTarget();"
         " t.addEventListener('x', () => log.push('heard'), {signal: c.signal}); c.abort();"
         " t.dispatchEvent(new Event('x')); log.push('done')",
         "done"},
    };
    expect_cases(kCases);
}

TEST_F(WebApiTest, CryptoAndPerformanceGiveFreshValues) {
    // `getRandomValues` takes integer arrays of up to 65536 bytes, so a float array and one byte
    // too many fail with different errors. The long hex text is the well-known SHA-256 digest of
    // "abc". SHA-1 is asked for in the object form and in lower case and gives 20 bytes; MD5 is
    // not offered and rejects the promise. The digests must settle in the order they were started.
    // The timing row allows equal readings, as a clock may not advance between two calls.
    constexpr WebApiCase kCases[] = {
        {"const a = crypto.getRandomValues(new Uint8Array(32)), b = crypto.getRandomValues(new "
         "Uint8Array(32));"
         " log.push(a.some((x, i) => x !== b[i]))",
         "true"},
        {"try { crypto.getRandomValues(new Float32Array(2)) } catch (e) { log.push(e.name) }"
         " try { crypto.getRandomValues(new Uint8Array(65537)) } catch (e) { log.push(e.name) }",
         "TypeMismatchError QuotaExceededError"},
        {"const id = crypto.randomUUID(); "
         "log.push(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/"
         ".test(id),"
         " id !== crypto.randomUUID())",
         "true true"},
        {"crypto.subtle.digest('SHA-256', new TextEncoder().encode('abc')).then((d) =>"
         " log.push([...new Uint8Array(d)].map((x) => x.toString(16).padStart(2, '0')).join('')));"
         " crypto.subtle.digest({name: 'sha-1'}, new Uint8Array()).then((d) => "
         "log.push(d.byteLength));"
         " crypto.subtle.digest('MD5', new Uint8Array()).catch((e) => log.push(e.name))",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad 20 NotSupportedError"},
        {"const t0 = performance.now(); let x = 0; for (let i = 0; i < 1e5; ++i) x += i;"
         " const t1 = performance.now(); log.push(t0 >= 0, t1 >= t0, "
         "Math.abs(performance.timeOrigin - Date.now()) < 60000)",
         "true true true"},
    };
    expect_cases(kCases);
}

// Code written the way npm packages are, using the web APIs together.
TEST_F(WebApiTest, AnNpmStyleModuleUsesEncodersUrlsAndAbortControllers) {
    const std::string code = R"(
        const encoder = new TextEncoder();
        function buildQuery(base, params) {
            const url = new URL(base);
            for (const [k, v] of Object.entries(params)) url.searchParams.set(k, String(v));
            return url;
        }
        function withTimeout(work, ms) {
            const controller = new AbortController();
            const timer = setTimeout(() => controller.abort(new Error('timed out')), ms);
            return work(controller.signal).finally(() => clearTimeout(timer));
        }
        const url = buildQuery('https://api.example/v1/search', {q: 'caf\u00e9', page: 2});
        const size = encoder.encode(url.href).byteLength;
        withTimeout((signal) => new Promise((resolve, reject) => {
            signal.addEventListener('abort', () => reject(signal.reason));
        }), 10).catch((e) => log.push(url.search, size, e.message));
    )";
    // The size 48 is made up of 29 characters up to the end of `/v1/search` and 19 of query. é
    // counts as six there, as `%C3%A9`.
    EXPECT_EQ(run_to_end(code), "?q=caf%C3%A9&page=2 48 timed out");
}

// Adds a server to the loop fixture. It belongs to one test, so its recorded requests and hang-ups
// start from nothing.
class FetchTest : public testing::LoopTest {
protected:
    tarvex_testing::HttpServer server_;
};

TEST_F(FetchTest, FetchesFromTheLoopbackServerAndFollowsItsRedirects) {
    // The reply repeats the request's method, body and content type, so the script's log shows
    // what arrived at the server. The script sets no content type: `text/plain;charset=UTF-8` is
    // what fetch adds for a string body.
    server_.route("POST", "/echo", [](const tarvex_testing::RecordedRequest& request) {
        return tarvex_testing::HttpReply{
            .status = 201,
            .headers = {{"Content-Type", "application/json"}, {"X-Seen", request.method}},
            .body = fmt::format(R"({{"got":"{}","type":"{}"}})", request.body,
                                request.header("content-type").value_or(""))};
    });
    server_.route("GET", "/moved", tarvex_testing::redirect_reply(302, "/bytes"));
    // The length is given because the body starts with a zero byte, where a plain C string would
    // end. The script must read back 0, 255, 128.
    server_.route("GET", "/bytes",
                  tarvex_testing::HttpReply{.body = std::string("\x00\xFF\x80", 3)});
    // The fetches are chained, so the log order is fixed. `/missing` has no route: a 404 resolves
    // the promise like other answers, and the script sees it in `status`.
    const std::string code =
        fmt::format(R"(
        fetch('{0}', {{method: 'POST', body: 'hello', headers: {{'X-Mine': '1'}}}})
            .then(async (r) => log.push(r.status, r.ok, r.headers.get('x-seen'), JSON.stringify(await r.json())))
            .then(() => fetch('{1}'))
            .then(async (r) => log.push(r.redirected, r.url.endsWith('/bytes'), [...new Uint8Array(await r.arrayBuffer())].join(',')))
            .then(() => fetch('{2}'))
            .then((r) => log.push(r.status, r.statusText));
    )",
                    server_.url("/echo"), server_.url("/moved"), server_.url("/missing"));
    EXPECT_EQ(
        run_to_end(code),
        R"(201 true POST {"got":"hello","type":"text/plain;charset=UTF-8"} true true 0,255,128 404 Not Found)");
    const auto requests = server_.requests();
    ASSERT_FALSE(requests.empty());
    // The POST is the first link of the chain, so it is the first request recorded.
    EXPECT_EQ(requests[0].header("x-mine"), "1");
}

TEST_F(FetchTest, TimersRunWhileAFetchWaitsAndAbortingItRejectsAndCancelsTheTransfer) {
    server_.route("GET", "/hang", tarvex_testing::HttpReply{.never_answer = true});
    // The server accepts the request and stays silent, so the fetch cannot finish by itself. The
    // 20 ms timer has to fire while it waits, and its abort is the one way to reach the `catch`.
    const std::string code = fmt::format(R"(
        const controller = new AbortController();
        fetch('{}', {{signal: controller.signal}}).catch((e) => log.push(e.name));
        setTimeout(() => controller.abort(), 20);
    )",
                                         server_.url("/hang"));
    EXPECT_EQ(run_to_end(code), "AbortError");
    // The transfer was cancelled, not left to the client's 30 s time-out.
    EXPECT_TRUE(tarvex_testing::wait_until(kTimeout, [&] { return server_.hang_ups() == 1; }));
}

// A session closed during a fetch: its runtime and loop go at once while the transfer hangs.
TEST(FetchTeardown, ARuntimeAndLoopDestroyedMidTransferStopItAndGetNoCompletion) {
    // `abort_first` chooses whether the script gives up the fetch before the runtime goes, or the
    // runtime goes with the fetch still in progress.
    struct WebApiCase {
        const char* name;
        bool abort_first;
    };
    for (const WebApiCase& c :
         {WebApiCase{"aborted, then destroyed", true}, WebApiCase{"destroyed", false}}) {
        SCOPED_TRACE(c.name);
        // Made inside the loop, so that hang-ups are counted from zero for either case.
        tarvex_testing::HttpServer hanging;
        hanging.route("GET", "/hang", tarvex_testing::HttpReply{.never_answer = true});
        // Held by pointer so that the test can destroy the loop at a chosen moment, not at the end
        // of the scope.
        auto io = std::make_unique<boost::asio::io_context>();
        auto runtime = testing::make_runtime(*io);
        const std::string code = fmt::format(R"(
            globalThis.controller = new AbortController();
            fetch('{}', {{signal: controller.signal}}).catch(() => {{}});
        )",
                                             hanging.url("/hang"));
        const std::string ran = testing::run(*runtime, code);
        ASSERT_FALSE(ran.starts_with("error: ")) << ran;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Runs the loop in slices of 10 ms until the server has the request. Without this the
        // runtime could go before the transfer began, and the test would prove nothing about
        // stopping one. The result of a slice is ignored, as the fetch is expected to be still
        // pending.
        while (hanging.requests().empty() && std::chrono::steady_clock::now() < deadline) {
            (void)runtime::run_event_loop(*runtime, *io, std::chrono::milliseconds(10));
        }
        ASSERT_EQ(hanging.requests().size(), 1u);
        // The loop does not run again after the abort, so whatever the abort left for it is still
        // waiting when both are destroyed.
        if (c.abort_first) {
            const std::string aborted = testing::run(*runtime, "controller.abort()");
            ASSERT_FALSE(aborted.starts_with("error: ")) << aborted;
        }
        // The runtime goes first because it was built on the loop.
        runtime.reset();
        io.reset();

        // The server notices the closed connection, which shows that the transfer itself was
        // stopped and not just forgotten by the script.
        EXPECT_TRUE(tarvex_testing::wait_until(std::chrono::seconds(5),
                                               [&] { return hanging.hang_ups() == 1; }));
        // Time for the worker to finish with the transfer; a completion posted to the freed
        // loop shows under the address sanitizer.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

TEST_F(FetchTest, RedirectsKeepCredentialsHomeAndLeaveOnlyForHttps) {
    // A second server on the same address has a port of its own, and that makes it a different
    // origin for the redirect.
    tarvex_testing::HttpServer other;
    other.route("GET", "/landing", tarvex_testing::HttpReply{.body = "landed"});
    server_.route("GET", "/elsewhere", tarvex_testing::redirect_reply(307, other.url("/landing")));
    // This target is plain http on an outside host. The redirect has to be refused, so the test
    // needs nothing from that host.
    server_.route("GET", "/plain", tarvex_testing::redirect_reply(302, "http://example.com/x"));
    // `outcome` turns success and failure alike into text, and the fetches are awaited one after
    // the other, so the log has a fixed order. Doubled braces are fmt's way to write a single one.
    const std::string code = fmt::format(R"(
        const outcome = (p) => p.then(async (r) => 'ok ' + await r.text(), (e) => 'refused ' + e.message);
        (async () => {{
            log.push(await outcome(fetch('{}', {{headers: {{Authorization: 'Bearer secret', 'X-Keep': 'k'}}}})));
            log.push(await outcome(fetch('{}')));
        }})();
    )",
                                         server_.url("/elsewhere"), server_.url("/plain"));
    // The first redirect leads to plain http as well, yet it is followed, since its target is the
    // loopback server. The rule that asks for https applies to the outside host.
    EXPECT_EQ(run_to_end(code),
              "ok landed refused fetch refused a redirect to http://example.com/x: only https is "
              "followed");
    const auto landed = other.requests();
    ASSERT_EQ(landed.size(), 1u);
    // Crossing to another origin drops the Authorization header, while an ordinary custom header
    // travels along.
    EXPECT_EQ(landed[0].header("authorization"), std::nullopt);
    EXPECT_EQ(landed[0].header("x-keep"), "k");
}

// Holds two servers on one address with different ports, so a test can grant one and leave the
// other out. Runtimes are built in the tests, because the role and the grants are fixed when a
// runtime is made.
class SandboxedFetchTest : public ::testing::Test {
protected:
    tarvex_testing::HttpServer server_;
    tarvex_testing::HttpServer other_;
    boost::asio::io_context io_;
};

TEST_F(SandboxedFetchTest, OnlyGrantedHostsAndSafeRedirectsAreReached) {
    server_.route("GET", "/ok", tarvex_testing::HttpReply{.body = "fine"});
    // The granted server sends the client on to the one that is not granted.
    server_.route("GET", "/away", tarvex_testing::redirect_reply(302, other_.url("/ok")));
    other_.route("GET", "/ok", tarvex_testing::HttpReply{.body = "other"});
    // A grant names host and port together, so it does not cover `other_`, which differs in the
    // port alone.
    const std::string granted = fmt::format("127.0.0.1:{}", server_.port());
    auto runtime =
        testing::make_runtime(io_, {.role = runtime::RuntimeRole::SandboxedPackage,
                                    .permissions = runtime::PermissionSet{.net = {granted}}});
    ASSERT_TRUE(runtime);
    const std::string code =
        fmt::format(R"(
        globalThis.log = [];
        const outcome = (p) => p.then(async (r) => 'ok ' + await r.text(), (e) => 'refused ' + e.message);
        (async () => {{
            log.push(await outcome(fetch('{}')));
            log.push(await outcome(fetch('{}')));
            log.push(await outcome(fetch('{}')));
            log.push(await outcome(fetch('https://example.com/')));
        }})();
    )",
                    server_.url("/ok"), other_.url("/ok"), server_.url("/away"));
    const std::string ran = testing::run(*runtime, code);
    ASSERT_FALSE(ran.starts_with("error: ")) << ran;
    // The script's async function has only started by now; the loop has to finish before the log
    // is complete.
    ASSERT_TRUE(runtime::run_event_loop(*runtime, io_, std::chrono::seconds(10)));
    const std::string log = testing::run(*runtime, "log.join('\\n')");
    // The second and third lines match because the redirect's target is checked like a direct
    // fetch, and the refusal names the target, not the server that sent it. For the https URL
    // without a port the check fills in 443.
    EXPECT_EQ(log, fmt::format("ok fine\nrefused net access to 127.0.0.1:{0} is not granted\n"
                               "refused net access to 127.0.0.1:{0} is not granted\n"
                               "refused net access to example.com:443 is not granted",
                               other_.port()));
    // The refusal comes before anything is sent, so the server that was not granted saw no
    // request.
    EXPECT_TRUE(other_.requests().empty());
}

// Outcomes of `urls` fetched one after another in a new runtime granted `net`, one line each.
std::string sandboxed_fetch_log(boost::asio::io_context& io, std::vector<std::string> net,
                                const std::vector<std::string>& urls) {
    // Failures in here come back as text in place of the log, so a caller's comparison fails and
    // shows the reason.
    auto runtime =
        testing::make_runtime(io, {.role = runtime::RuntimeRole::SandboxedPackage,
                                   .permissions = runtime::PermissionSet{.net = std::move(net)}});
    if (!runtime) return "no runtime";
    std::string list;
    // The URLs go into the script between single quotes without escaping, so they must not contain
    // a quote. The trailing comma is allowed in a script array.
    for (const std::string& url : urls)
        list += fmt::format("'{}',", url);
    // Awaiting inside the loop gives one log line for a URL, in the order of the list, which lets
    // the caller match them by index.
    const std::string code = fmt::format(R"(
        globalThis.log = [];
        (async () => {{
            for (const url of [{}]) {{
                log.push(await fetch(url).then(async (r) => 'ok ' + await r.text(),
                                               (e) => 'refused ' + e.message));
            }}
        }})();
    )",
                                         list);
    const std::string ran = testing::run(*runtime, code);
    if (ran.starts_with("error: ")) return ran;
    if (!runtime::run_event_loop(*runtime, io, std::chrono::seconds(10))) return "loop failed";
    return testing::run(*runtime, "log.join('\\n')");
}

TEST_F(SandboxedFetchTest, AHostNameGrantNeverReachesThisMachineByAnySpellingOrRedirect) {
    server_.route("GET", "/ok", tarvex_testing::HttpReply{.body = "fine"});
    other_.route("GET", "/to-decimal",
                 tarvex_testing::redirect_reply(
                     302, fmt::format("http://2130706433:{}/ok", server_.port())));
    const std::uint16_t port = server_.port();
    // "*.localhost" resolves to this machine without asking a name server.
    const std::string name = fmt::format("evil.localhost:{}", port);
    struct WebApiCase {
        std::string url;
        std::string refusal;
    };
    const std::string not_granted = fmt::format("net access to 127.0.0.1:{} is not granted", port);
    // `evil.localhost` passes the check by name, as it is granted, and has to be refused for the
    // address it resolves to, hence the different message. The other rows are stopped because no
    // grant covers their address. The IPv4 address inside an IPv6 one is reported in its
    // hexadecimal form, where 7f00:1 is 127.0.0.1.
    const std::vector<WebApiCase> cases = {
        {fmt::format("http://evil.localhost:{}/ok", port),
         "a grant naming a host name does not reach this machine or a private network"},
        {fmt::format("http://2130706433:{}/ok", port), not_granted},
        {fmt::format("http://0x7f000001:{}/ok", port), not_granted},
        {fmt::format("http://0x7f.0.0.1:{}/ok", port), not_granted},
        {fmt::format("http://017700000001:{}/ok", port), not_granted},
        {fmt::format("http://[::ffff:127.0.0.1]:{}/ok", port),
         fmt::format("net access to [::ffff:7f00:1]:{} is not granted", port)},
        {fmt::format("http://[::1]:{}/ok", port),
         fmt::format("net access to [::1]:{} is not granted", port)},
        {other_.url("/to-decimal"), not_granted},
    };
    std::vector<std::string> urls;
    for (const WebApiCase& c : cases)
        urls.push_back(c.url);
    // The grant for `other_` lets the redirect row make its first request; without it that row
    // would be refused too early and prove nothing.
    const std::string log =
        sandboxed_fetch_log(io_, {name, fmt::format("127.0.0.1:{}", other_.port())}, urls);
    std::vector<std::string> lines;
    // Splits at line breaks. Without a further break `find` gives npos, which `min` cuts to the
    // size, so the last line is taken and `start` moves past the end. The `<=` keeps an empty last
    // line.
    for (std::size_t start = 0; start <= log.size();) {
        const std::size_t end = std::min(log.find('\n', start), log.size());
        lines.push_back(log.substr(start, end - start));
        start = end + 1;
    }
    // Has to hold before the loop below, which uses one index for both lists.
    ASSERT_EQ(lines.size(), cases.size()) << log;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_TRUE(lines[i].starts_with("refused ")) << cases[i].url << ": " << lines[i];
        // Comparing the reason as well keeps a row from passing on an unrelated failure, such as a
        // name that does not resolve.
        EXPECT_NE(lines[i].find(cases[i].refusal), std::string::npos)
            << cases[i].url << ": " << lines[i];
    }
    // Counts connections, not requests: the refusal must come before a socket to this machine is
    // opened.
    EXPECT_EQ(server_.connections(), 0U);
    // The one request is the `/to-decimal` call whose redirect was then refused.
    EXPECT_EQ(other_.requests().size(), 1U);

    // Granted by address or as "localhost", the same server is reached.
    EXPECT_EQ(sandboxed_fetch_log(io_, {fmt::format("127.0.0.1:{}", port)}, {server_.url("/ok")}),
              "ok fine");
    // The plain name `localhost` in a grant does reach this machine, which a name ending in
    // `.localhost` did not.
    EXPECT_EQ(sandboxed_fetch_log(io_, {fmt::format("localhost:{}", port)},
                                  {fmt::format("http://localhost:{}/ok", port)}),
              "ok fine");
    // The refused rows left the count at 0, so the two fetches that succeeded account for both
    // connections.
    EXPECT_EQ(server_.connections(), 2U);
}

} // namespace
} // namespace tarvex_jsrt::web
