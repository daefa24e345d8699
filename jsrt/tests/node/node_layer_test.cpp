/*
 * Runs small scripts against the object that __tarvex_node() returns and compares what they report
 * with the expected Node behaviour. The first tests collect output in `log` through run_to_end.
 * The process and os tests run the same code in a sandboxed runtime and in a default one, since
 * the two differ in what they allow. The last tests ask node_builtin_module and
 * node_builtin_refusal directly, without a runtime.
 */
#include "node/node_layer.hpp"

#include "harness.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvex_jsrt::node {
namespace {

// `code` pushes its findings to `log`; `expected` is the entries joined by spaces.
struct Case {
    std::string_view code;
    std::string_view expected;
};

class NodeLayerTest : public testing::LoopTest {
protected:
    void expect_cases(std::span<const Case> cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.code);
            // Puts `node` in scope for the case's code. The run goes on until the loop has no more
            // work, so promises and timers have reported by then.
            EXPECT_EQ(run_to_end("const node = __tarvex_node();\n" + std::string(c.code)),
                      c.expected);
        }
    }
};

TEST_F(NodeLayerTest, PathWorksAsNodesPosixPath) {
    // join('/a/b', '../c', './d.js') gives /a/c/d.js, and joining an empty string gives ".". The
    // two spaces in the second result are right: a name like .hidden has no extension, so an empty
    // entry stands between them. resolve starts over at '/c', the last absolute part.
    constexpr Case kCases[] = {
        {"const { path } = node; log.push(path.join('/a/b', '../c', './d.js'), path.join(''),"
         " path.normalize('a//b/../../..'), path.normalize('/x/./y/'))",
         "/a/c/d.js . .. /x/y/"},
        {"const { path } = node; log.push(path.dirname('/a/b/'), path.dirname('a'), "
         "path.basename('/a/b.js', '.js'),"
         " path.extname('x/.hidden'), path.extname('a.tar.gz'), path.relative('/a/b/c', '/a/d'))",
         "/a . b  .gz ../../d"},
        {"const { path } = node; const p = path.parse('/home/u/f.txt');"
         " log.push(p.root, p.dir, p.base, p.name, p.ext, path.format(p), path.resolve('/a', 'b', "
         "'/c', 'd'))",
         "/ /home/u f.txt f .txt /home/u/f.txt /c/d"},
    };
    expect_cases(kCases);
}

TEST_F(NodeLayerTest, BufferEncodesAndReadsLikeNodes) {
    // é takes two bytes in UTF-8, so the five letters have length 6. 0x1234 read back is 4660.
    // 'xyz' holds 18 bits, of which only two whole bytes are kept; the last two bits are lost, and
    // so it is written back as 'xyw'.
    constexpr Case kCases[] = {
        {"const { Buffer } = node.buffer; const b = Buffer.from('h\\u00e9llo');"
         " log.push(b.length, b.toString('hex'), b.toString('base64'), Buffer.from('aOk=', "
         "'base64').toString('latin1'))",
         "6 68c3a96c6c6f aMOpbGxv h\xC3\xA9"},
        {"const { Buffer } = node.buffer; const b = Buffer.alloc(6); b.writeUInt16BE(0x1234, 0); "
         "b.writeInt32LE(-2, 2);"
         " log.push(b.readUInt16BE(0), b.readInt32LE(2), Buffer.isBuffer(b.subarray(1)), b "
         "instanceof Uint8Array,"
         " Buffer.concat([Buffer.from('ab'), Buffer.from('cd')]).toString(), "
         "Buffer.byteLength('\\u00e9'))",
         "4660 -2 true true abcd 2"},
        {"const { Buffer } = node.buffer; log.push(JSON.stringify(Buffer.from([1, 2])), "
         "Buffer.from('abc').indexOf('c'),"
         " Buffer.from('a').equals(Buffer.from('a')), Buffer.from('xyz', "
         "'base64url').toString('base64url'))",
         "{\"type\":\"Buffer\",\"data\":[1,2]} 2 true xyw"},
    };
    expect_cases(kCases);
}

TEST_F(NodeLayerTest, EventsUtilAndUrlBehaveAsNpmCodeExpects) {
    // The once listener is gone after the first emit, which leaves one listener to count. An
    // 'error' event that nobody listens for throws the error itself. createRequire throws until a
    // factory is set, and then hands the factory a path, not the file URL.
    constexpr Case kCases[] = {
        {"const { EventEmitter } = node.events; const e = new EventEmitter();"
         " e.on('x', (a, b) => log.push('on', a, b)); e.once('x', () => log.push('once'));"
         " e.emit('x', 1, 2); e.emit('x', 3, 4); log.push(e.listenerCount('x'));"
         " try { e.emit('error', new Error('boom')) } catch (err) { log.push(err.message) }",
         "on 1 2 once on 3 4 1 boom"},
        {"const { EventEmitter, once } = node.events; const e = new EventEmitter();"
         " once(e, 'ready').then(([v]) => log.push('ready', v)); e.emit('ready', 7)",
         "ready 7"},
        {"const { util } = node; log.push(util.format('%s=%d %j %%', 'a', 42, {b: 1}), "
         "util.inspect({a: [1, 'x']}),"
         " util.types.isPromise(Promise.resolve()))",
         "a=42 {\"b\":1} % { a: [ 1, 'x' ] } true"},
        {"const { util } = node; const later = util.promisify((x, cb) => setTimeout(() => cb(null, "
         "x * 2), 1));"
         " later(21).then((v) => log.push(v))",
         "42"},
        {"const { url } = node; log.push(url.fileURLToPath('file:///a%20b/c'), "
         "url.pathToFileURL('/x/y#z').href,"
         " url.format({protocol: 'https', hostname: 'h', pathname: '/p', query: {q: '1'}}))",
         "/a b/c file:///x/y%23z https://h/p?q=1"},
        {"try { node.module.createRequire('/x/y.js') } catch (e) { log.push(e.message) }",
         "createRequire needs the CommonJS loader, which this runtime does not have"},
        {"node.module.setRequireFactory((filename) => (id) => `${filename}:${id}`);"
         " log.push(node.module.createRequire('file:///x/y.js')('dep'))",
         "/x/y.js:dep"},
    };
    expect_cases(kCases);
}

TEST(NodeProcess, ReadsOnlyGrantedVariablesAndKeepsWritesInTheRuntime) {
    ::setenv("TARVEX_NODE_GRANTED", "yes", 1);
    ::setenv("TARVEX_NODE_HIDDEN", "no", 1);
    boost::asio::io_context io;
    // Both variables are set in the process and only one is granted, so the refusal of the other
    // comes from the permission and not from its absence.
    auto runtime = testing::make_runtime(
        io, {.role = runtime::RuntimeRole::SandboxedPackage,
             .permissions = runtime::PermissionSet{.env = {"TARVEX_NODE_GRANTED"}}});
    ASSERT_TRUE(runtime);
    // A hidden variable is refused with an error when read, but is simply left out of the keys.
    // The message for cwd is compared by its start only, which is why that entry is `true`.
    EXPECT_EQ(
        testing::run(
            *runtime,
            "const { process } = __tarvex_node(); const out = [process.env.TARVEX_NODE_GRANTED];"
            " try { process.env.TARVEX_NODE_HIDDEN } catch (e) { out.push(e.message) }"
            " out.push(Object.keys(process.env).join(','));"
            " try { process.env.NODE_ENV = 'production' } catch (e) { out.push(e.message) }"
            " out.push(process.platform);"
            " try { process.cwd() } catch (e) { out.push(e.message.startsWith('read access to')) }"
            " out.join(' | ')"),
        "yes | env access to TARVEX_NODE_HIDDEN is not granted | TARVEX_NODE_GRANTED | "
        "env access to process.env.NODE_ENV is not granted | linux | true");
    // A runtime made with the default options may write to process.env, and reads its own value
    // back.
    auto user = testing::make_runtime(io);
    ASSERT_TRUE(user);
    EXPECT_EQ(testing::run(*user, "const { process } = __tarvex_node();"
                                  " process.env.NODE_ENV = 'production'; process.env.NODE_ENV"),
              "production");
    // The write stayed inside the runtime. This needs NODE_ENV to be unset in the environment in
    // which the tests are started.
    EXPECT_EQ(std::getenv("NODE_ENV"), nullptr);
}

// The program, its folder, its user and the other sessions are the whole process's: no script
// acts on them, and a sandbox is told it lacks the permission.
TEST(NodeProcess, ProcessWidePowersThrowAndTheSandboxHearsItLacksThePermission) {
    struct Case {
        std::string_view code;
        std::string_view sandboxed;
        std::string_view user;
    };
    // "ran" means that the statement did not throw. The default runtime may change its
    // process.env, but the calls that act on the whole process throw there too, with a different
    // message. Worker is missing in both, so its message is the same.
    constexpr Case kCases[] = {
        {"process.exit(0)", "sys access to process.exit is not granted",
         "process.exit() is not supported in a script runtime"},
        {"process.abort()", "sys access to process.abort is not granted",
         "process.abort() is not supported in a script runtime"},
        {"process.kill(1, 'SIGKILL')", "sys access to process.kill is not granted",
         "process.kill() is not supported in a script runtime"},
        {"process.chdir('/')", "sys access to process.chdir is not granted",
         "process.chdir() is not supported in a script runtime"},
        {"process.setuid(0)", "sys access to process.setuid is not granted",
         "process.setuid() is not supported in a script runtime"},
        {"process.env.PATH = '/tmp'", "env access to process.env.PATH is not granted", "ran"},
        {"delete process.env.HOME", "env access to process.env.HOME is not granted", "ran"},
        {"Object.defineProperty(process.env, 'X', { value: '1' })",
         "env access to process.env.X is not granted", "ran"},
        {"new Worker('x.js')", "Worker is not defined", "Worker is not defined"},
    };
    boost::asio::io_context io;
    auto sandboxed = testing::make_runtime(io, {.role = runtime::RuntimeRole::SandboxedPackage,
                                                .permissions = runtime::PermissionSet{}});
    auto user = testing::make_runtime(io);
    ASSERT_TRUE(sandboxed && user);
    // Kept as a pointer and compared as one at the end, so a replaced variable shows up even if
    // its text were equal.
    const char* const path_before = std::getenv("PATH");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        // The value of the script is that of the last expression that ran: 'ran', or the message
        // of the error.
        const std::string code = "const { process } = __tarvex_node(); try { " +
                                 std::string(c.code) + "; 'ran' } catch (e) { e.message }";
        // The outer braces give `process` a block of its own. Without them the next case would
        // declare the same const again in the same runtime and fail.
        EXPECT_EQ(testing::run(*sandboxed, "{" + code + "}"), c.sandboxed);
        EXPECT_EQ(testing::run(*user, "{" + code + "}"), c.user);
    }
    EXPECT_EQ(std::getenv("PATH"), path_before);
}

// Libraries that pick their output by the platform get it, no terminal, and the kernel's
// release only outside a sandbox.
TEST(NodeOs, TellsThePlatformAndThatNoTerminalIsThereAndKeepsTheReleaseFromASandbox) {
    boost::asio::io_context io;
    auto sandboxed = testing::make_runtime(io, {.role = runtime::RuntimeRole::SandboxedPackage,
                                                .permissions = runtime::PermissionSet{}});
    auto user = testing::make_runtime(io);
    ASSERT_TRUE(sandboxed && user);
    // Only the type of the release is reported, because its value differs between machines.
    // JSON.stringify makes the line end visible as the two characters \n.
    const std::string code =
        "{ const { os, tty, process } = __tarvex_node(); let release; try { release = "
        "typeof os.release(); } catch (e) { release = e.message; } "
        "[os.platform() === process.platform, os.arch() === process.arch, JSON.stringify(os.EOL), "
        "os.type(), tty.isatty(1), release].join('|') }";
    // isatty(1) has to be false even when the tests are started from a terminal.
    EXPECT_EQ(testing::run(*user, code), "true|true|\"\\n\"|Linux|false|string");
    EXPECT_EQ(testing::run(*sandboxed, code),
              "true|true|\"\\n\"|Linux|false|sys access to os.release is not granted");
    // The same two parts can also be imported as modules by their node: names.
    EXPECT_TRUE(node_builtin_module("node:os"));
    EXPECT_TRUE(node_builtin_module("node:tty"));
}

TEST(NodeBuiltinModule, APowerfulBuiltinIsRefusedToASandboxWithThePermissionMessage) {
    struct Case {
        std::string_view specifier;
        std::optional<std::string_view> refusal;
    };
    // A name without the prefix is refused like the full one, and the message uses the full form:
    // "vm" is told as node:vm. An empty optional only means that no permission is at stake;
    // node:fs has no refusal here and is still not served, as the next test shows.
    constexpr Case kCases[] = {
        {"node:child_process", "run access to node:child_process is not granted"},
        {"child_process", "run access to node:child_process is not granted"},
        {"node:worker_threads", "run access to node:worker_threads is not granted"},
        {"node:cluster", "run access to node:cluster is not granted"},
        {"node:inspector", "sys access to node:inspector is not granted"},
        {"node:v8", "sys access to node:v8 is not granted"},
        {"vm", "sys access to node:vm is not granted"},
        {"node:path", std::nullopt},
        {"node:fs", std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.specifier);
        EXPECT_EQ(node_builtin_refusal(c.specifier), c.refusal);
    }
}

TEST(NodeBuiltinModule, ServesTheSubsetAndNothingElse) {
    // What comes back is the source text of a module, so the test looks for the start of its
    // export list.
    const std::optional<std::string> path = node_builtin_module("node:path");
    ASSERT_TRUE(path);
    EXPECT_NE(path->find("export const { sep, delimiter, resolve"), std::string::npos);
    EXPECT_TRUE(node_builtin_module("node:events"));
    EXPECT_FALSE(node_builtin_module("node:fs"));
    EXPECT_FALSE(node_builtin_module("node:child_process"));
    // The node: prefix is required here, unlike in node_builtin_refusal, which also takes bare
    // names.
    EXPECT_FALSE(node_builtin_module("path"));
}

} // namespace
} // namespace tarvex_jsrt::node
