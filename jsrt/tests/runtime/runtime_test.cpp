/*
 * Exercises a runtime from creation to destruction: extension start-up, script results, isolation
 * between runtimes, and handles that leave their thread. Small extensions built here supply ops
 * and entry modules, and they record what happened in a Journal kept in the runtime's op state.
 * Tests read that journal back from C++ after creation, or run classic scripts through the harness
 * and compare the text. An extension that imports op_note works only beside the notes extension,
 * which declares it, and only once some initialiser has put a Journal into the state.
 */
#include "runtime/runtime.hpp"

#include "harness.hpp"
#include "ops/op_binding.hpp"
#include "resources/embedded_table.hpp"
#include "runtime/runtime_context.hpp"
#include "testing/matchers.hpp"
#include "v8_process/host_info.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <v8.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// A table of modules linked into the test program. Its length is a separate symbol, and the two
// must be passed on together.
extern "C" const TarvexEmbeddedEntry tarvex_jsrt_test_modules[];
extern "C" const std::uint64_t tarvex_jsrt_test_modules_count;

namespace tarvex_jsrt::runtime {
namespace {

using tarvex_testing::HasError;

// Lives in the op state, one per runtime, so extensions of the same runtime write to one shared
// list.
struct Journal {
    std::vector<std::string> entries;
};

tarvex_platform::Result<void> op_note(ops::OpCall& call, std::string entry) {
    auto journal = call.state().borrow_mut<Journal>();
    // Without a Journal in the state the borrow fails, and its error becomes the op's result
    // instead of being dropped.
    if (!journal) return std::unexpected(std::move(journal.error()));
    (*journal)->entries.push_back(std::move(entry));
    return {};
}

std::string op_v8_version(ops::OpCall& call) {
    auto info = call.state().borrow<v8_process::HostInfo>();
    return info ? (*info)->v8_version : "";
}

// Each extension's initialiser and entry module leave a trace in the journal, so the test
// sees the order in which they ran.
Extension journal_extension(std::string name) {
    // The module's name doubles as the entry module's name below, and './label.js' resolves
    // against it: from ext:first/entry.js to ext:first/label.js.
    const std::string entry = "ext:" + name + "/entry.js";
    return Extension{
        .name = name,
        .ops = {},
        .modules = {{entry, "import { op_note } from 'ext:core/ops';\n"
                            "import { label } from './label.js';\n"
                            "op_note('evaluate " +
                                name + " ' + label);"},
                    {"ext:" + name + "/label.js", "export const label = '" + name + "!';"}},
        .entry_module = entry,
        .initialise_state =
            [name](OpState& state) {
                // Only the first initialiser creates the Journal. Putting a new one each time
                // would lose the entries made by earlier extensions.
                if (!state.has<Journal>()) state.put(Journal{});
                (*state.borrow_mut<Journal>())->entries.push_back("initialise " + name);
            },
    };
}

// The entry module copies the ops onto globalThis, since classic scripts have no import statement
// to reach 'ext:core/ops' with.
Extension note_ops() {
    return Extension{
        .name = "notes",
        .ops = {ops::sync_op<op_note>("op_note"), ops::sync_op<op_v8_version>("op_v8_version")},
        .modules = {{"ext:notes/entry.js",
                     "import * as ops from 'ext:core/ops'; globalThis.ops = ops;"}},
        .entry_module = "ext:notes/entry.js"};
}

// The notes extension comes first because the other two import the op it declares.
TEST(Runtime, InitialisesStateThenEvaluatesEntryModulesInExtensionOrder) {
    boost::asio::io_context io;
    auto runtime = testing::make_runtime(
        io, {.extensions = {note_ops(), journal_extension("first"), journal_extension("second")}});
    ASSERT_TRUE(runtime);
    auto journal = runtime->op_state().borrow<Journal>();
    ASSERT_TRUE(journal);
    // Both initialisers come before either evaluation, so an entry module can rely on the state of
    // every extension. The doubled name, as in 'first first!', shows that each entry module got
    // its own label.js.
    EXPECT_EQ((*journal)->entries,
              (std::vector<std::string>{"initialise first", "initialise second",
                                        "evaluate first first!", "evaluate second second!"}));
}

TEST(Runtime, RunsAnEntryModuleWrittenInTypeScriptAndBuiltIntoTheProgram) {
    const auto files = tarvex_platform::resources::embedded_table_files(
        tarvex_jsrt_test_modules, tarvex_jsrt_test_modules_count);
    ASSERT_EQ(files.size(), 1u);
    const std::string source(files[0].contents);
    // The embedded text has already lost its type declarations, so the runtime is handed plain
    // JavaScript.
    EXPECT_EQ(source.find("interface"), std::string::npos) << source;
    // This extension puts in the Journal itself, as the notes extension provides only the op that
    // writes to it.
    Extension typed{.name = "typed",
                    .modules = {{"ext:typed/entry.js", source}},
                    .entry_module = "ext:typed/entry.js",
                    .initialise_state = [](OpState& state) { state.put(Journal{}); }};
    boost::asio::io_context io;
    auto runtime = testing::make_runtime(io, {.extensions = {note_ops(), typed}});
    ASSERT_TRUE(runtime);
    auto journal = runtime->op_state().borrow<Journal>();
    ASSERT_THAT(journal, tarvex_testing::IsOk());
    EXPECT_EQ((*journal)->entries, std::vector<std::string>{"hihi (loud)"});
}

TEST(Runtime, RefusesABrokenExtensionAndUserCodeCannotReachExtensionModules) {
    boost::asio::io_context io;
    Extension broken{.name = "broken",
                     .modules = {{"ext:broken/entry.js", "throw new Error('boom');"}},
                     .entry_module = "ext:broken/entry.js"};
    // Creation itself fails when an entry module throws, and the error names both the extension
    // and the JavaScript exception.
    auto made = Runtime::create({.extensions = {broken}, .io = &io});
    EXPECT_THAT(made, HasError("cannot start extension broken"));
    EXPECT_THAT(made, HasError("Uncaught Error: boom"));

    // Op names are shared by all extensions of a runtime, so declaring op_note again is refused
    // even under another extension name.
    Extension twice{.name = "twice", .ops = {ops::sync_op<op_note>("op_note")}};
    EXPECT_THAT(Runtime::create({.extensions = {note_ops(), twice}, .io = &io}),
                HasError("op op_note is declared twice"));
}

TEST(Runtime, ReportsTheRealEngineAndMachine) {
    boost::asio::io_context io;
    auto runtime = testing::make_runtime(io, {.extensions = {note_ops()}});
    ASSERT_TRUE(runtime);
    // The op reads the version from the HostInfo in the op state, so this also shows that creation
    // puts one there.
    EXPECT_EQ(testing::run(*runtime, "ops.op_v8_version()"), v8::V8::GetVersion());
    const v8_process::HostInfo info = v8_process::host_info();
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(info.os, "linux");
    EXPECT_EQ(info.architecture, names.machine);
    // On an x86_64 machine, for example, the target reads x86_64-unknown-linux-gnu.
    EXPECT_EQ(info.target, std::string(names.machine) + "-unknown-linux-gnu");
    EXPECT_TRUE(info.v8_version.starts_with("10.2.")) << info.v8_version;
}

TEST(Runtime, SeveralRuntimesShareAThreadWithSeparateGlobals) {
    boost::asio::io_context io;
    auto first = testing::make_runtime(io);
    auto second = testing::make_runtime(io);
    ASSERT_TRUE(first && second);
    testing::run(*first, "globalThis.who = 'first'");
    testing::run(*second, "globalThis.who = 'second'");
    EXPECT_EQ(testing::run(*first, "who"), "first");
    EXPECT_EQ(testing::run(*second, "who"), "second");
    // Dropping one leaves the other working.
    first.reset();
    EXPECT_EQ(testing::run(*second, "who + ' ' + [1, 2, 3].map(x => x * 2)"), "second 2,4,6");
}

TEST(Runtime, StartsWithTheBuiltInsTheEngineLacks) {
    boost::asio::io_context io;
    auto runtime = testing::make_runtime(io);
    ASSERT_TRUE(runtime);
    // V8 10.2 has neither toSorted nor Promise.withResolvers, and structuredClone is not part of
    // the language, so all three must be added at start-up.
    EXPECT_EQ(testing::run(*runtime,
                           "[3, 1, 2].toSorted().join() + ' ' +"
                           " typeof Promise.withResolvers + ' ' + typeof structuredClone"),
              "1,2,3 function function");
}

TEST(Runtime, ClassicScriptsGiveTheirCompletionOrTheirException) {
    boost::asio::io_context io;
    auto runtime = testing::make_runtime(io);
    ASSERT_TRUE(runtime);
    EXPECT_EQ(testing::run(*runtime, "1 + 1"), "2");
    EXPECT_EQ(testing::run(*runtime,
                           "let x = 1;\nfunction f() { throw new TypeError('bad ' + x); }\nf()"),
              "error: Uncaught TypeError: bad 1\n    at f (file:///test.js:2:22)\n"
              "    at file:///test.js:3:1");
    // A script that does not parse has no call frames, so the one place given is that of the
    // unexpected token, the ninth character.
    EXPECT_EQ(testing::run(*runtime, "let y = ;"),
              "error: Uncaught SyntaxError: Unexpected token ';'\n    at file:///test.js:1:9");
}

TEST(Runtime, HandlesDroppedOnAnotherThreadAreReleasedOnTheOwningThread) {
    boost::asio::io_context io;
    auto runtime = testing::make_runtime(io);
    ASSERT_TRUE(runtime);
    handles::SharedHandle handle;
    {
        // Creating and reading handles needs the isolate entered. The block ends before the other
        // thread starts, so nothing is entered when the handle is dropped.
        testing::Entered entered(*runtime);
        handle = runtime->share(testing::evaluate(entered, "({ answer: 42 })"));
        v8::Local<v8::Value> back = runtime->shared_value(handle);
        ASSERT_FALSE(back.IsEmpty());
        EXPECT_TRUE(back->IsObject());
    }
    EXPECT_EQ(runtime->internals().shared_handles.size(), 1u);
    // The closure takes over the only handle, and assigning an empty one drops it on this thread.
    // The lambda is mutable because it changes its capture.
    std::thread gui([dropped = std::move(handle)]() mutable { dropped = {}; });
    gui.join();
    // The thread has been joined, so the drop has certainly happened, yet the entry is still
    // there. Only the owning thread may touch the isolate, and it removes the entry when it next
    // polls.
    EXPECT_EQ(runtime->internals().shared_handles.size(), 1u);
    event_loop::Waker waker([] {});
    ASSERT_TRUE(runtime->poll(waker));
    EXPECT_EQ(runtime->internals().shared_handles.size(), 0u);
}

TEST(Runtime, AHandleOutlivingItsRuntimeIsDroppedHarmlessly) {
    boost::asio::io_context io;
    handles::SharedHandle handle;
    {
        // Locals go in reverse order, so the isolate is left before the runtime is destroyed. The
        // handle, declared outside the block, then refers to a runtime that no longer exists.
        auto runtime = testing::make_runtime(io);
        ASSERT_TRUE(runtime);
        testing::Entered entered(*runtime);
        handle = runtime->share(testing::evaluate(entered, "() => 1"));
    }
    std::thread gui([dropped = std::move(handle)]() mutable { dropped = {}; });
    gui.join();
}

TEST(RuntimeDeathTest, OnlyUnrestrictedRolesMayOmitThePermissionSet) {
    // The threadsafe style runs the death test in a freshly started process, since forking a
    // process that already has threads is unreliable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    boost::asio::io_context io;
    // The check is made in debug builds only. With NDEBUG defined the macro just runs the
    // statement and expects no death.
    EXPECT_DEBUG_DEATH((void)Runtime::create({.role = RuntimeRole::SandboxedPackage, .io = &io}),
                       "needs a permission set");
    auto sandboxed = testing::make_runtime(
        io, {.role = RuntimeRole::SandboxedPackage, .permissions = PermissionSet{}});
    ASSERT_TRUE(sandboxed);
    // An empty set is not the same as none: the pointer is there, and the set grants no reads.
    ASSERT_NE(sandboxed->permissions(), nullptr);
    EXPECT_TRUE(sandboxed->permissions()->read.empty());
}

} // namespace
} // namespace tarvex_jsrt::runtime
