/*
 * Runs the scripts of two entry modules inside a live V8 runtime whose imported ops are replaced
 * by recorders, and compares the op calls and the final value with expected text. A script calls
 * an op, the native recorder passes the name and arguments to `__answer`, and that function logs
 * the call and returns a canned reply from `answers`. The fixture builds a new runtime for each
 * test, but the cases within a test share it, so answers, globals and stored data set by one case
 * are still there for the next. Work that finishes later is checked after running the event loop.
 */
#include "entry_modules/entry_modules.hpp"

#include "convert/strings.hpp"
#include "harness.hpp"
#include "module_loader/generated_modules.hpp"
#include "testing/temp_dir.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>
#include <v8.h>

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tarvex_engine::entry_modules {
namespace {

namespace js = tarvex_jsrt;

// Every op the entry modules import is a recording op: it hands its name and arguments to the
// script function `__answer`, which the test installs to note the call and give the answer.
constexpr std::size_t kMaxOps = 192;

std::vector<std::string>& op_names() {
    static std::vector<std::string> names = [] {
        std::vector<std::string> all = imported_op_names(tarvex_entry_module().source);
        // A name imported by both modules is kept once, because recording_ops declares one op per
        // entry and a repeat would declare the same op twice. Moving out of the loop variable is
        // fine, as the returned vector is a temporary that lives until the loop ends.
        for (std::string& name : imported_op_names(mapper_entry_module().source)) {
            if (std::find(all.begin(), all.end(), name) == all.end())
                all.push_back(std::move(name));
        }
        return all;
    }();
    return names;
}

// The op's name is fixed at compile time through the index I, so no per-op data has to be attached
// to the callback. `__answer` is looked up on the global object at call time, so a script can
// install or replace it after the ops were declared.
template <std::size_t I> void record(const v8::FunctionCallbackInfo<v8::Value>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Value> answer;
    if (!context->Global()
             ->Get(context, js::convert::small_string(isolate, "__answer"))
             .ToLocal(&answer) ||
        !answer->IsFunction()) {
        // With no `__answer` function installed, the op returns undefined to the script and leaves
        // no trace in the log. This is the state of affairs until SetUp has run kRecorder.
        return;
    }
    // The arguments travel as one array, so `__answer` has a fixed two-parameter shape whatever
    // the op's arity, and an op called without arguments is logged with `[]`.
    v8::Local<v8::Array> arguments = v8::Array::New(isolate, info.Length());
    for (int i = 0; i < info.Length(); ++i) {
        arguments->Set(context, static_cast<std::uint32_t>(i), info[i]).Check();
    }
    v8::Local<v8::Value> call[] = {js::convert::small_string(isolate, op_names()[I]), arguments};
    v8::Local<v8::Value> result;
    // If `__answer` throws, the call gives an empty handle and no return value is set. The
    // exception stays pending and surfaces in the script that called the op, which is how a test
    // makes an op refuse: it stores a throwing function in `answers`.
    if (answer.As<v8::Function>()
            ->Call(context, v8::Undefined(isolate), 2, call)
            .ToLocal(&result)) {
        info.GetReturnValue().Set(result);
    }
}

// The index pack is expanded over the comma operator, so the indices are visited in rising order.
// An index past the end of the names evaluates to void() and adds nothing: with 100 names, indices
// 100 to 191 are skipped. The callbacks for those indices are still compiled.
template <std::size_t... I>
std::vector<js::runtime::OpDecl> recording_ops(std::index_sequence<I...>) {
    std::vector<js::runtime::OpDecl> ops;
    const std::vector<std::string>& names = op_names();
    ((I < names.size() ? ops.push_back({names[I], &record<I>, 0}) : void()), ...);
    return ops;
}

// Notes each call as its op name and arguments (functions as fn, typed arrays as arrays,
// BigInts as <n>n); an answer is a value, or a function of the arguments.
constexpr std::string_view kRecorder = R"(
globalThis.show = (value) => JSON.stringify(value, (key, x) =>
    typeof x === 'function' ? 'fn' : typeof x === 'bigint' ? x + 'n' :
    ArrayBuffer.isView(x) ? Array.from(x) : x);
globalThis.calls = [];
globalThis.answers = { op_tarvex_get_current_session: 1, op_tarvex_interop_resolve_creator: 7 };
globalThis.__answer = (name, args) => {
    if (name !== 'op_tarvex_get_current_session') calls.push(name + show(args));
    const answer = answers[name];
    return typeof answer === 'function' ? answer(...args) : answer;
};
0;
)";

// One script and the exact text that calls() must return for it. Both members are views, so they
// have to refer to storage that outlives the table, as string literals do.
struct Case {
    std::string_view code;
    std::string_view expected;
};

// Serves the generated tarvex: modules as the program's loader does, for one local module.
class GeneratedModules : public js::modules::ModuleLoader {
public:
    js::modules::ResolveResult resolve(std::string_view specifier, std::string_view referrer,
                                       js::modules::ResolutionKind) override {
        namespace loader = tarvex_script::module_loader;
        if (specifier == "tarvex:core") return loader::api_module_url("tarvex-core", referrer);
        if (specifier == "tarvex:params") return loader::params_module_url(referrer);
        return std::string(specifier);
    }
    js::modules::LoadResponse load(const std::string& url, const std::optional<std::string>&,
                                   bool) override {
        namespace loader = tarvex_script::module_loader;
        // The prefixes tested here have to match the URLs that resolve() obtained from the
        // generated-module helpers, or a tarvex: import would fall through to the local module's
        // source below.
        if (url.starts_with("tarvex-core:")) return loader::load_core_module(url);
        if (url.starts_with("tarvex-params:")) return loader::load_params_module(url);
        // A URL with neither prefix gets this one module body, so no file has to exist on disk.
        // The body sends, creates an alias, then stores four values in `imported`: the session as
        // text, the type of the default export's vars, an absent parameter, and the number of core
        // exports that are undefined.
        return js::modules::LoadResult(js::modules::ModuleSource{
            .code = "import * as core from 'tarvex:core';\n"
                    "import { send, createAlias, session, default as api } from 'tarvex:core';\n"
                    "import params from 'tarvex:params';\n"
                    "send('from module');\n"
                    "createAlias('m', 'x');\n"
                    "globalThis.imported = [String(session), typeof api.vars, "
                    "String(params.get('k')),"
                    "Object.keys(core).filter(k => core[k] === undefined).length];\n",
            .requested_url = url});
    }
};

// Owns one runtime with its event loop and storage directory. Tests use run() to prepare state or
// read it back, and calls() when the op log matters.
class EntryModules : public ::testing::Test {
protected:
    void SetUp() override {
        // recording_ops can only produce kMaxOps callbacks and skips names beyond that without a
        // message. Should the modules come to import more ops than that, this check fails first
        // and kMaxOps has to be raised.
        ASSERT_LE(op_names().size(), kMaxOps);
        js::runtime::RuntimeOptions options{
            .extensions =
                {
                    {.name = "recording",
                     .ops = recording_ops(std::make_index_sequence<kMaxOps>{})},
                    {.name = "tarvex_ops",
                     .modules = {tarvex_entry_module()},
                     .entry_module = tarvex_entry_module().specifier},
                    {.name = "tarvex_mapper",
                     .modules = {mapper_entry_module()},
                     .entry_module = mapper_entry_module().specifier},
                },
            .loader = std::make_shared<GeneratedModules>(),
            .webstorage_dir = storage_.path(),
        };
        // The options, including the loader and the storage path, are moved into the runtime and
        // must not be read after this call.
        runtime_ = js::testing::make_runtime(io_, std::move(options));
        ASSERT_TRUE(runtime_);
        // The recorder script ends in `0;`, so a result of "0" shows that it ran to its end and
        // that `calls`, `answers` and `__answer` exist. It can only be run once the runtime is
        // there.
        ASSERT_EQ(js::testing::run(*runtime_, kRecorder), "0");
    }

    /// Runs `code` and gives the calls it made, one a line, then its completion value (or
    /// error) after "=> ".
    std::string calls(std::string_view code) {
        // Emptying the array in place drops calls logged by set-up scripts or by an earlier case,
        // so that the returned text covers this script alone.
        js::testing::run(*runtime_, "calls.length = 0;");
        // A block keeps each case's declarations apart; a thrown error shows without its stack.
        std::string result = js::testing::run(*runtime_, "{" + std::string(code) + "\n}");
        // Only the text before the first stack frame is kept. When there is no stack, find()
        // returns npos and substr() keeps the whole result.
        result = result.substr(0, result.find("\n    at "));
        // The log is read in a second script, after the case has ended, so calls made before a
        // throw are still reported in front of the error text.
        const std::string made = js::testing::run(*runtime_, "calls.join('\\n')");
        // Two logged calls and a result of 0 give "first\nsecond\n=> 0". With no calls the text
        // begins directly with "=> ", so a case expecting that also proves that no op was logged.
        return made + (made.empty() ? "" : "\n") + "=> " + result;
    }

    // Unlike calls(), this leaves the log untouched and adds no block around the code. A test can
    // therefore read `calls` itself, and top-level declarations stay in the global scope.
    std::string run(std::string_view code) { return js::testing::run(*runtime_, code); }

    // Cases run in table order on the same runtime, so moving or removing one can change the
    // results of those after it. A mismatch is non-fatal: the trace names the script and the
    // remaining cases still run.
    void expect_cases(std::span<const Case> cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.code);
            EXPECT_EQ(calls(c.code), c.expected);
        }
    }

    // Members are destroyed in reverse order, so the runtime goes first, while the storage
    // directory and the io_context it was made with still exist. Keep runtime_ last.
    boost::asio::io_context io_;
    tarvex_testing::TempDir storage_;
    std::unique_ptr<js::runtime::Runtime> runtime_;
};

TEST_F(EntryModules, InstallFixedGlobalsAndResolveTheUserCreatorOnlyWhenFirstUsed) {
    // The seven triples follow the order of the names in the list, each being enumerable,
    // writable, configurable. All three flags are false, so scripts cannot replace, delete or
    // redefine these globals.
    EXPECT_EQ(run("['__tarvex_create_api', '__tarvex_user_api', '__tarvex_param_get', "
                  "'__tarvex_store', '__tarvex_interop_consumer', 'mapper', 'Area'].map(n => {"
                  "  const d = Object.getOwnPropertyDescriptor(globalThis, n);"
                  "  return [d.enumerable, d.writable, d.configurable].join(); }).join(' ')"),
              "false,false,false false,false,false false,false,false false,false,false "
              "false,false,false false,false,false false,false,false");
    // Object.keys lists enumerable properties only, so the hidden globals must not show up when a
    // script walks the global object.
    EXPECT_EQ(run("Object.keys(globalThis).filter(k => k.startsWith('__tarvex')).length"), "0");
    // Packages get their own object, resolved at once; the user's resolves at the first call
    // that needs its creator, and once.
    EXPECT_EQ(calls("__tarvex_create_api({kind: 'package', owner: 'ann', name: 'pkg', version: "
                    "'1.0.0'}) !== __tarvex_user_api"),
              "op_tarvex_interop_resolve_creator"
              "[\"{\\\"kind\\\":\\\"package\\\",\\\"owner\\\":\\\"ann\\\",\\\"name\\\":\\\"pkg\\\","
              "\\\"version\\\":\\\"1.0.0\\\"}\"]\n=> true");
    // The recorder answers 7 for the creator, and that 7 is then the first argument of both list
    // ops. The resolve op is logged once, ahead of them, although two calls needed the creator.
    EXPECT_EQ(calls("__tarvex_user_api.aliases.list(); __tarvex_user_api.triggers.list(); 0"),
              "op_tarvex_interop_resolve_creator[\"{\\\"kind\\\":\\\"user\\\"}\"]\n"
              "op_tarvex_list_aliases[7]\nop_tarvex_list_triggers[7]\n=> 0");
    // An op that refuses the creator (a sandboxed isolate's refusal) fails the API object.
    EXPECT_EQ(calls("answers.op_tarvex_interop_resolve_creator = () => { throw new "
                    "Error('tarvex: not this isolate'); };"
                    "__tarvex_create_api({kind: 'module', referrer: 'file:///m.ts'})"),
              "op_tarvex_interop_resolve_creator[\"{\\\"kind\\\":\\\"module\\\",\\\"referrer\\\":"
              "\\\"file:///m.ts\\\"}\"]\n=> error: Uncaught Error: tarvex: not this isolate");
    // A null answer for a parameter reaches the script as undefined. The creator op still throws
    // at this point, from the case before, so this also shows that reading a parameter does not
    // ask for a creator.
    EXPECT_EQ(calls("answers.op_tarvex_param_get = null; __tarvex_param_get('tarvex://a/b', 'k')"),
              "op_tarvex_param_get[\"tarvex://a/b\",\"k\"]\n=> undefined");
}

TEST_F(EntryModules, ServeTheGeneratedModulesAndInlineBodies) {
    // A local module's tarvex:core is bound to a module creator; its params to none.
    run("import('file:///modules/a.js').catch(e => { globalThis.imported = [String(e)]; }); 0");
    // A dynamic import completes asynchronously, so `imported` is set only once the loop has run.
    // The catch handler stores a failure's text in the same variable, which makes a broken import
    // readable in the comparison below.
    auto looped = js::runtime::run_event_loop(*runtime_, io_, std::chrono::seconds(10));
    ASSERT_TRUE(looped);
    // Every member the generated module re-exports exists.
    EXPECT_EQ(run("imported.join()"), "Session(1),object,undefined,0");
    // This goes through run() because calls() would first clear the log that the import has
    // filled. The lines show the two ids in use: send passes the session id 1, createAlias the
    // creator id 7. The bare pattern 'm' serves both as the alias's name and as its only pattern.
    EXPECT_EQ(run("calls.join('\\n')"),
              "op_tarvex_interop_resolve_creator[\"{\\\"kind\\\":\\\"module\\\",\\\"referrer\\\":"
              "\\\"file:///modules/a.js\\\"}\"]\n"
              "op_tarvex_session_send[1,\"from module\"]\n"
              "op_tarvex_create_simple_alias[7,\"m\",[\"m\"],\"x\",false,0]");
    // An inline body runs inside the user's object; other free names reach the global object.
    EXPECT_EQ(calls("with (__tarvex_user_api) { send('north'); typeof Math + typeof gmcp }"),
              "op_tarvex_session_send[1,\"north\"]\n=> objectobject");
}

// An automation without a name gets one from its patterns, joined with " | ", a RegExp counting as
// its source: 'look' and /^l(ook)?$/i give "look | ^l(ook)?$", with the i flag left out. Names
// given by the caller go through the validate op first, derived ones do not.
TEST_F(EntryModules, CreateAutomationsWithDerivedNamesAndCheckedOptions) {
    // Calling aliases.list() resolves the user's creator now. Without it, the first case to create
    // something would have an extra resolve line in its log. The create ops answer true here; the
    // function alias op has no answer, which is why its handle reports created as false.
    run("answers.op_tarvex_create_simple_alias = true; answers.op_tarvex_create_simple_trigger = "
        "true; globalThis.api = __tarvex_user_api; api.aliases.list(); 0");
    // Rejected options give "=> error" with no op line, so checking happens before anything is
    // created. The 'bad name' case restores its answer in a finally block, since a leftover answer
    // would make later named cases fail. For hotkeys the derived name is lower-cased with ctrl
    // before shift, as in "ctrl+shift+H", while the op receives the modifiers as the caller wrote
    // them. The lineLimit of 3 arrives as the trigger op's last argument.
    constexpr Case kCases[] = {
        {"api.createAlias(['look', /^l(ook)?$/i], 'say hi').name",
         "op_tarvex_create_simple_alias[7,\"look | ^l(ook)?$\",[\"look\",\"^l(ook)?$\"],"
         "\"say hi\",false,0]\n=> look | ^l(ook)?$"},
        {"api.createAlias('x', () => 1, {name: 'mine', fireLimit: 2, singleton: true}).created",
         "op_tarvex_validate_name[\"mine\"]\n"
         "op_tarvex_create_javascript_function_alias[7,\"mine\",[\"x\"],\"fn\",true,2,"
         "\"() => 1\"]\n=> false"},
        {"api.createAlias('x', 'y', {singletonn: true})",
         "=> error: Uncaught TypeError: Unexpected option(s): singletonn"},
        {"api.createAlias('x', 'y', {fireLimit: 1.5})",
         "=> error: Uncaught TypeError: Option \"fireLimit\" must be a positive integer"},
        {"api.createAlias('x', 'y', {fireLimit: '3'})",
         "=> error: Uncaught TypeError: Option \"fireLimit\" must be a positive integer"},
        {"api.createAlias('x', 'y', {name: 5})",
         "=> error: Uncaught TypeError: Name must be a string. You provided: number"},
        {"answers.op_tarvex_validate_name = 'bad name'; try { api.createAlias('x', 'y', {name: "
         "'a b'}) } finally { answers.op_tarvex_validate_name = null; }",
         "op_tarvex_validate_name[\"a b\"]\n=> error: Uncaught TypeError: bad name"},
        {"api.createAlias('x', 5)",
         "=> error: Uncaught TypeError: Script must be a string or function"},
        {"api.createTrigger({patterns: ['^hp'], rawPatterns: [/\\d+/], antiPatterns: ['no']}, "
         "'a').name",
         "op_tarvex_create_simple_trigger[7,\"^hp | \\\\d+\",[\"^hp\"],[\"\\\\d+\"],[\"no\"],\"a\","
         "false,true,false,0,0]\n=> ^hp | \\d+"},
        {"api.createTrigger({antiPatterns: ['x']}, 'a')",
         "=> error: Uncaught TypeError: At least one pattern or raw pattern must be provided"},
        {"api.createTrigger(5, 'a')",
         "=> error: Uncaught TypeError: Patterns must be a string, RegExp, or an object with "
         "pattern properties"},
        {"api.createTrigger('x', 'a', {prompt: 1})",
         "=> error: Uncaught TypeError: Option \"prompt\" must be a boolean"},
        {"Object.keys(api.createTriggers({first: {patterns: ['a'], script: 's', lineLimit: 3}}))",
         "op_tarvex_validate_name[\"first\"]\n"
         "op_tarvex_create_simple_trigger[7,\"first\",[\"a\"],[],[],\"s\",false,true,false,0,3]\n"
         "=> first"},
        {"api.createHotkey({key: 'H', modifiers: ['Shift', 'ctrl']}, () => 1).name",
         "op_tarvex_create_hotkey[7,\"ctrl+shift+H\",\"H\",[\"Shift\",\"ctrl\"],\"fn\"]\n"
         "=> ctrl+shift+H"},
        {"api.createHotkey({key: 'H'}, () => 1, {nam: 1})",
         "=> error: Uncaught TypeError: Unexpected option(s): nam"},
        {"api.createHotkey(5, () => 1)",
         "=> error: Uncaught TypeError: keySpec must be an object of the form { key, modifiers? }"},
    };
    expect_cases(kCases);
}

// In the older call form the name is the first argument. It still works, but the first such call
// to a member also echoes a notice, and this state is kept for the runtime's lifetime, so the
// order of the checks below matters.
TEST_F(EntryModules, AcceptTheNameFirstFormWithOneNoticePerMember) {
    run("answers.op_tarvex_create_simple_alias = true; globalThis.api = __tarvex_user_api;"
        "api.aliases.list(); 0");
    // The trailing newline lets this be put straight in front of the op lines that follow it in
    // the log.
    const std::string notice =
        "op_tarvex_session_echo[1,\"[deprecated] createAlias was called name-first (from user): "
        "the name argument moved into options -- createAlias(patterns, script, { name: "
        "\\\"...\\\" }). The old form will be removed in a future release.\"]\n";
    // Being the first name-first call to createAlias, this one carries the notice ahead of
    // validation and creation. The name 'greet' then takes the same path as options.name would.
    EXPECT_EQ(calls("api.createAlias('greet', 'hi', 'say hi', {}).name"),
              notice + "op_tarvex_validate_name[\"greet\"]\n"
                       "op_tarvex_create_simple_alias[7,\"greet\",[\"hi\"],\"say hi\",false,0]\n"
                       "=> greet");
    // The same form again, now without the options object: the alias is created as before and the
    // notice is not repeated.
    EXPECT_EQ(calls("api.createAlias('again', 'hi', 'say hi').name"),
              "op_tarvex_validate_name[\"again\"]\n"
              "op_tarvex_create_simple_alias[7,\"again\",[\"hi\"],\"say hi\",false,0]\n=> again");
    // createTrigger has its own notice, unaffected by the one createAlias has already given. Only
    // the start of the text is compared, because the call goes on to fail for the reason checked
    // next.
    EXPECT_TRUE(calls("api.createTrigger('t', 'x', 's', {name: 'u'})")
                    .starts_with("op_tarvex_session_echo[1,\"[deprecated] createTrigger was "
                                 "called name-first"));
    // Repeating the identical call leaves the error alone: the notice was already spent on the
    // failed call above, and giving the name twice is refused before an op runs.
    EXPECT_EQ(calls("api.createTrigger('t', 'x', 's', {name: 'u'})"),
              "=> error: Uncaught TypeError: createTrigger: a positional name and options.name "
              "cannot both be given");
}

TEST_F(EntryModules, RunTimersOnTheRuntimesOwnClockAndDeleteThemWhenDone) {
    // The two timers called 'replaced' share a name, so the second takes the place of the first.
    // The list is captured into `named` inside this script, before the loop has had a chance to
    // fire anything.
    run("globalThis.api = __tarvex_user_api; globalThis.log = [];"
        "api.createTimer({intervalMs: 1}, () => log.push('once'));"
        "api.createTimer({intervalMs: 1, repeat: true, fireLimit: 3, name: 'thrice'}, "
        "  () => log.push('tick'));"
        "api.createTimer({intervalMs: 5, name: 'replaced'}, () => log.push('first'));"
        "api.createTimer({intervalMs: 5, name: 'replaced'}, () => log.push('second'));"
        "globalThis.named = api.timers.list().join(); 0");
    // An unnamed timer is listed under its interval and the source of its function. 'replaced'
    // appears once although it was created twice.
    EXPECT_EQ(run("named"), "1ms: () => log.push('once'),thrice,replaced");
    // The repeating timer is limited to three firings, so no timer is left to keep rescheduling
    // itself while the loop runs.
    auto looped = js::runtime::run_event_loop(*runtime_, io_, std::chrono::seconds(10));
    ASSERT_TRUE(looped);
    // Sorting removes the firing order between timers, which is not under test. The absence of
    // 'first' proves that the replaced timer did not fire, and three ticks match the fireLimit.
    EXPECT_EQ(run("log.sort().join(' ')"), "once second tick tick tick");
    // Timers that have used up their firings leave the list by themselves, the named and repeating
    // one included.
    EXPECT_EQ(run("api.timers.list().length"), "0");
    EXPECT_EQ(calls("api.createTimer({intervalMs: -1}, () => 1)"),
              "=> error: Uncaught TypeError: Option \"intervalMs\" must be a non-negative number");
}

// A styled echo sends the text without newlines plus an array of numbers: the line count, the
// number of link commands, then for each line its run count and four numbers per run (length,
// foreground, background, link). "a\nb" gives 2,0, then 1,1,0,0,0 twice. A trailing newline yields
// a second line with a run count of 0. The recorder turns the array into text during the call,
// before a later echo can overwrite it.
TEST_F(EntryModules, PackStyledEchoesIntoTheSharedRecordArray) {
    // Link commands are placed in front of the text and their lengths after the runs, so two
    // 'look' links give "looklook" and a closing 4,4. They are stored per link, whereas the
    // function f is passed once and both its links carry the same number. Colour channels are
    // rounded and clamped: 300, -5 and 12.6 become 255, 0 and 13, packed as 16711693, plus
    // 16777216 gives 33488909. Joining styled text to a plain string drops the style and uses the
    // plain echo op.
    constexpr Case kCases[] = {
        {"__tarvex_user_api.echo(__tarvex_user_api.style.red`a${__tarvex_user_api.style.bgBlue`b`}"
         "c`)",
         "op_tarvex_session_echo_styled[1,\"abc\",[1,0,3,1,33554441,0,0,1,33554441,33554444,0,1,"
         "33554441,0,0],[]]\n=> undefined"},
        {"__tarvex_user_api.echo`a\nb`",
         "op_tarvex_session_echo_styled[1,\"ab\",[2,0,1,1,0,0,0,1,1,0,0,0],[]]\n=> undefined"},
        {"__tarvex_user_api.echo`a\n`",
         "op_tarvex_session_echo_styled[1,\"a\",[2,0,1,1,0,0,0,0],[]]\n=> undefined"},
        {"const {style, link, echo} = __tarvex_user_api; const f = () => 1;"
         "echo(style`${link(f)`x`}${link('look')`y`}${link(f)`z`}${link('look')`w`}`)",
         "op_tarvex_session_echo_styled[1,\"looklookxyzw\",[1,2,4,1,0,0,2147483648,1,0,0,"
         "1073741824,1,0,0,2147483648,1,0,0,1073741825,4,4],[\"fn\"]]\n=> undefined"},
        {"const {style} = __tarvex_user_api;"
         "__tarvex_user_api.echo(style.fg({color: 'red', bold: false}).bg({r: 300, g: -5, b: "
         "12.6})`q`)",
         "op_tarvex_session_echo_styled[1,\"q\",[1,0,1,1,33554433,33488909,0],[]]\n=> undefined"},
        {"__tarvex_user_api.echo('plain ' + __tarvex_user_api.style.red`text`)",
         "op_tarvex_session_echo[1,\"plain text\"]\n=> undefined"},
        {"__tarvex_user_api.style.fg('Red')",
         "=> error: Uncaught TypeError: Unknown color name \"Red\" (expected an ANSI name or "
         "\"default\"/\"echo\"/\"output\"/\"warn\")"},
        {"__tarvex_user_api.style({fg: {color: 'echo', bold: true}})",
         "=> error: Uncaught TypeError: Unknown ANSI color \"echo\" in { color, bold }"},
        {"__tarvex_user_api.style(5)", "=> error: Uncaught TypeError: style(...) expects { fg?, "
                                       "bg? }, or use it as a template tag"},
        {"__tarvex_user_api.link('')",
         "=> error: Uncaught TypeError: link() command must not be empty"},
        {"const s = __tarvex_user_api.style; s.red.bgBlue === s.red.bgBlue && s({fg: null}) !== s",
         "=> true"},
    };
    expect_cases(kCases);
    // The records of a long echo outgrow the first array; the next echo reuses the grown one.
    EXPECT_EQ(run("const {style: st} = __tarvex_user_api;"
                  "const many = Array.from({length: 300}, (_, i) => st[i % 2 ? 'red' : 'blue']`x`);"
                  "let sizes = []; answers.op_tarvex_session_echo_styled = (id, t, r) => "
                  "{ sizes.push(r.length, r.buffer.byteLength / 4); };"
                  "__tarvex_user_api.echo(st`${many.reduce((a, b) => st`${a}${b}`)}`);"
                  "__tarvex_user_api.echo(st.red`y`); sizes.join()"),
              "1203,2048,7,2048");
}

TEST_F(EntryModules, EditLinesByByteRangesAndSpliceStyledRuns) {
    // The accented letter is what separates byte offsets from script string indices: it is one
    // character but two bytes in UTF-8. In "café au lait" the word 'au' starts at index 5 but at
    // byte 6, hence the 6,8 in the first case.
    run("globalThis.api = __tarvex_user_api; answers.op_tarvex_get_current_line = 'caf\u00e9 au "
        "lait';"
        "answers.op_tarvex_get_current_line_number = 42; 0");
    // When the searched text is absent, the result is false and no editing op is called. Styled
    // text is spliced as a list of runs; the options only fill what a run lacks, so {bg: 'blue'}
    // joins the red already set, and a link refers to its function by index in the trailing array.
    // An insert without an end uses the start for both, as in 3,3. Null answers for a buffer line
    // become an empty text and undefined styles.
    constexpr Case kCases[] = {
        {"api.line.replace('au', 'with')",
         "op_tarvex_get_current_line[]\nop_tarvex_replace[\"with\",6,8]\n=> true"},
        {"api.line.highlight('tea', {fg: 'red'})", "op_tarvex_get_current_line[]\n=> false"},
        {"api.line.insert(api.style.red`x${api.link(() => 1)`y`}`, 0, 0, {bg: 'blue'})",
         "op_tarvex_splice[[{\"text\":\"x\",\"fg\":\"red\",\"bg\":\"blue\",\"link\":null},"
         "{\"text\":\"y\",\"fg\":\"red\",\"bg\":\"blue\",\"link\":{\"cb\":0}}],0,0,[\"fn\"]]\n"
         "=> undefined"},
        {"api.line.insert('z', 3, undefined, {fg: 'green'})",
         "op_tarvex_insert[\"z\",3,3,\"green\",null]\n=> undefined"},
        {"api.line.replaceAt(api.style.red`a\nb`, 0, 1)",
         "=> error: Uncaught TypeError: styled text spliced into a line may not contain a newline"},
        {"api.buffer.line(9).removeAt(1, 2); api.buffer.line(9).gag()",
         "op_tarvex_line_remove[9,1,2]\n=> undefined"},
        {"answers.op_tarvex_buffer_get_text = null; answers.op_tarvex_buffer_get_styles = null;"
         "[api.buffer.line(3).text === '', api.buffer.line(3).styles === undefined].join()",
         "op_tarvex_buffer_get_text[3]\nop_tarvex_buffer_get_styles[3]\n=> true,true"},
        {"api.line.number", "op_tarvex_get_current_line_number[]\n=> 42"},
        {"api.line.redirect('chat'); api.line.copy(api.session.mainPane)",
         "op_tarvex_redirect[-1,\"chat\"]\nop_tarvex_copy[0,\"main\"]\n=> undefined"},
        {"api.line.redirect(5)", "=> error: Uncaught TypeError: expected a Pane or a pane name"},
    };
    expect_cases(kCases);
}

TEST_F(EntryModules, ReachPanesThroughTheSessionsRegistry) {
    run("globalThis.api = __tarvex_user_api; answers.op_tarvex_pane_resolve = (s, name) => "
        "name.toLowerCase() === 'chat' ? {name: 'Chat', kind: 'terminal', isMain: false, "
        "nameId: 3, created: false} : null; 0");
    // Property names on `panes` are looked up through the op, even 'toString', which would
    // otherwise be found on the prototype. `then` and symbol keys are answered with undefined
    // without asking, so awaiting or iterating the object causes no pane lookup. A split spec
    // reaches the op with its absent fields as null and `terminal: 0` as false. In the
    // foreign-pane case the current session is briefly 2 while the pane belongs to session 1.
    constexpr Case kCases[] = {
        {"api.session.panes.CHAT.name", "op_tarvex_pane_resolve[1,\"CHAT\"]\n=> Chat"},
        {"api.session.panes.toString === undefined",
         "op_tarvex_pane_resolve[1,\"toString\"]\n=> true"},
        {"[api.session.panes.then, api.session.panes[Symbol.iterator]].join()", "=> ,"},
        {"api.session.panes.exists('nope')", "op_tarvex_pane_resolve[1,\"nope\"]\n=> false"},
        {"api.session.mainPane.split('up', {name: 'x'})",
         "=> error: Uncaught TypeError: direction must be one of \"left\" | \"right\" | \"top\" | "
         "\"bottom\""},
        {"api.session.mainPane.split('left', 'x')",
         "=> error: Uncaught TypeError: spec must be an object of the form { name, width?, "
         "height?, terminal?, titleBar? }"},
        {"answers.op_tarvex_pane_split = (s, ref, d, spec) => ({...spec, kind: 'widgets', isMain: "
         "false, nameId: 4, created: true});"
         "api.session.mainPane.split('left', {name: 'w', width: 30, terminal: 0}).kind",
         "op_tarvex_pane_split[1,\"main\",\"left\",{\"name\":\"w\",\"width\":30,\"height\":null,"
         "\"terminal\":false,\"titleBar\":null}]\n=> widgets"},
        {"answers.op_tarvex_get_current_session = 2; try { api.line.redirect(new "
         "(api.session.constructor)(1).mainPane) } finally { answers.op_tarvex_get_current_session "
         "= 1 }",
         "=> error: Uncaught TypeError: a Pane belonging to another session cannot be used to "
         "route this session's lines"},
        {"String(api.session)", "=> Session(1)"},
    };
    expect_cases(kCases);
}

TEST_F(EntryModules, KeepVarsInTheRealLocalStorage) {
    // A variable is stored as JSON under 'tarvex.vars/' plus its name, and no op is logged. A
    // change deep inside an object rewrites the whole top-level value, as the push into
    // stats.deep.x shows. Text that does not parse reads as undefined, yet the name still counts
    // as present. Keys without the prefix, such as 'other', are not listed. Assigning undefined
    // removes the entry. Later cases depend on values that earlier ones stored.
    constexpr Case kCases[] = {
        {"const v = __tarvex_user_api.vars; v.hp = 10; localStorage.getItem('tarvex.vars/hp')",
         "=> 10"},
        {"const v = __tarvex_user_api.vars; v.stats = {str: 1, deep: {x: []}};"
         "v.stats.str = 5; v.stats.deep.x.push(2); localStorage.getItem('tarvex.vars/stats')",
         "=> {\"str\":5,\"deep\":{\"x\":[2]}}"},
        {"const v = __tarvex_user_api.vars; delete v.stats.deep; "
         "localStorage.getItem('tarvex.vars/stats')",
         "=> {\"str\":5}"},
        {"localStorage.setItem('tarvex.vars/broken', '{'); localStorage.setItem('other', '1');"
         "const v = __tarvex_user_api.vars; [v.broken, 'broken' in v, 'nothing' in v].join()",
         "=> ,true,false"},
        {"Object.keys(__tarvex_user_api.vars).sort().join()", "=> broken,hp,stats"},
        {"const v = __tarvex_user_api.vars; v.hp = undefined; delete v.broken;"
         "[localStorage.getItem('tarvex.vars/hp'), Object.keys(v).join()].join('|')",
         "=> |stats"},
    };
    expect_cases(kCases);
}

// Producers work on a root id handed out by the resolve op, 21 here, and address data by path. A
// name or key that is not a plain path segment is written in bracket form: 'my state' resolves as
// ["my state"], and assigning the key 'a.b' on a view writes to ["a.b"]. In set('a.b', ...) the
// dot is kept, as the argument is already a path.
TEST_F(EntryModules, ShapeInteropHandlesOverTheStoreOps) {
    // Distinct answers, 21 for the state root and 31 for the event, show in the log which id an op
    // was given. Listing aliases settles the creator beforehand, so it does not appear in the
    // first case.
    run("globalThis.api = __tarvex_user_api; answers.op_tarvex_interop_resolve_producer_root = 21;"
        "answers.op_tarvex_interop_resolve_event = 31; api.aliases.list(); 0");
    // Names are compared without regard to case: 'My State' draws a duplicate warning but still
    // resolves, and deleting Hp removes both HP and hp by writing back the remaining {"mp":3}. A
    // tagged read of 'o' gives a live view, 'v3' the parsed value 3, and null gives undefined.
    // Reading a view's members asks the store again for each path. The consumer root 41 is
    // resolved in one case and reused by a new handle in the next.
    constexpr Case kCases[] = {
        {"globalThis.state = api.createState('my state'); 0",
         "op_tarvex_interop_declare[7,\"state\",\"my state\"]\n"
         "op_tarvex_interop_resolve_producer_root[7,\"[\\\"my state\\\"]\"]\n=> 0"},
        {"api.createState('My State'); 0",
         "op_tarvex_interop_declare[7,\"state\",\"My State\"]\n"
         "op_tarvex_session_echo[1,\"tarvex: duplicate interop state handle name \\\"My State\\\" "
         "in user -- the name string is the handle's identity, so both handles address the same "
         "state\"]\nop_tarvex_interop_resolve_producer_root[7,\"[\\\"My State\\\"]\"]\n=> 0"},
        {"state.set('   ', 1)",
         "=> error: Uncaught TypeError: set(path, value) requires a non-empty path -- to replace "
         "the whole subtree, call set(value) or assign .value"},
        {"state.set({hp: 1}); state.set('a.b', undefined)",
         "op_tarvex_store_set[21,\"\",\"{\\\"hp\\\":1}\"]\nop_tarvex_store_set[21,\"a.b\",\"null\"]"
         "\n=> undefined"},
        {"answers.op_tarvex_store_get_tagged = (id, p) => p === '' ? 'o' : p === 'hp' ? 'v3' : "
         "null;"
         "const v = state.value; v.hp + '/' + v.mp",
         "op_tarvex_store_get_tagged[21,\"\"]\nop_tarvex_store_get_tagged[21,\"hp\"]\n"
         "op_tarvex_store_get_tagged[21,\"mp\"]\n=> 3/undefined"},
        {"state.value['a.b'] = 2",
         "op_tarvex_store_get_tagged[21,\"\"]\nop_tarvex_store_set[21,\"[\\\"a.b\\\"]\",\"2\"]\n"
         "=> 2"},
        {"answers.op_tarvex_store_get = '{\"HP\":1,\"hp\":2,\"mp\":3}'; delete state.value.Hp",
         "op_tarvex_store_get_tagged[21,\"\"]\nop_tarvex_store_get[21,\"\"]\n"
         "op_tarvex_store_set[21,\"\",\"{\\\"mp\\\":3}\"]\n=> true"},
        {"api.createEvent('hit').emit()", "op_tarvex_interop_declare[7,\"event\",\"hit\"]\nop_"
                                          "tarvex_interop_resolve_event[7,\"hit\"]\n"
                                          "op_tarvex_emit[31,\"null\"]\n=> undefined"},
        {"api.createState()",
         "=> error: Uncaught TypeError: createState() could not infer a handle name here -- a "
         "top-level `export const myHandle = createState(...)` names itself after the const; "
         "anywhere else, pass the name explicitly: createState(\"myHandle\", ...)"},
        {"answers.op_tarvex_on = 5; "
         "__tarvex_interop_consumer('tarvex://Ann/Pkg').event('hit').on(() "
         "=> 1); __tarvex_interop_consumer('sys').event('receive').on(() => 1); 0",
         "op_tarvex_on[\"tarvex://ann/pkg#hit\",\"fn\"]\nop_tarvex_on[\"sys:receive\",\"fn\"]\n=> "
         "0"},
        // A platform producer's lookup takes its own events only: another never fires.
        {"answers.op_tarvex_on = 5; api.events.lookup('Sys', 'Receive').on(() => 1); 0",
         "op_tarvex_on[\"sys:receive\",\"fn\"]\n=> 0"},
        {"api.events.lookup('gmcp', 'Room.Info')",
         "=> error: Uncaught TypeError: tarvex: gmcp has no event \"Room.Info\" (its events: "
         "ready and closed) -- GMCP messages are state: import gmcp from \"tarvex:state/gmcp\" "
         "and read gmcp.value or gmcp.watch(...)"},
        {"api.events.lookup('map', 'rooms')",
         "=> error: Uncaught TypeError: tarvex: map has no event \"rooms\" (its events: room)"},
        {"__tarvex_interop_consumer('gmcp').state('').watch('Char')",
         "=> error: Uncaught TypeError: watch() expects a callback function (got string); this is "
         "already the \"\" state, so pass only the callback"},
        {"__tarvex_interop_consumer('x').event('e').once(undefined)",
         "=> error: Uncaught TypeError: once() expects a callback function (got undefined); this "
         "is already the \"e\" event, so pass only the callback"},
        {"answers.op_tarvex_interop_resolve_consumer_root = 41; answers.op_tarvex_store_get_tagged "
         "= 'v5'; const c = __tarvex_interop_consumer('map').state('room');"
         "[c.value, Object.isFrozen(c.value)].join()",
         "op_tarvex_interop_resolve_consumer_root[\"map\",\"room\"]\n"
         "op_tarvex_store_get_tagged[41,\"\"]\nop_tarvex_store_get_tagged[41,\"\"]\n=> 5,true"},
        {"answers.op_tarvex_store_get_tagged = 'o'; __tarvex_interop_consumer('map').state('room')"
         ".value.x = 1",
         "op_tarvex_store_get_tagged[41,\"\"]\n=> error: Uncaught TypeError: tarvex: this state "
         "view is read-only -- publishing is the producer's seat (consumers read, watch, and "
         "bind)"},
    };
    // The table relies on its order: the first case leaves `state` on the global object for the
    // ones that read and write it, and the tagged-read answer set for state.value also serves the
    // assignment and the delete after it.
    expect_cases(kCases);
}

TEST_F(EntryModules, DeliverToConsumersProceduresAndSnapshots) {
    // Answering the subscribe op with a function captures the module's callback as `deliver`, so a
    // case can play the part of the producer. The returned 3 is the subscription id that must come
    // back in the matching off call.
    run("globalThis.api = __tarvex_user_api; globalThis.got = []; api.aliases.list();"
        "answers.op_tarvex_on = (name, cb) => { globalThis.deliver = cb; return 3; }; 0");
    // once() unsubscribes at the first delivery, so the payload '2' sent right after it is
    // dropped. A payload that is not valid JSON reaches the handler as null, for events and
    // procedures alike, and posting without an argument sends "null". The previous value has a
    // root of its own, 50, obtained from producer root 21. The last state gets 22 as its root,
    // which tells its read apart from earlier ones.
    constexpr Case kCases[] = {
        {"__tarvex_interop_consumer('tarvex://a/b').event('hit').once()"
         "  .then(p => got.push('once ' + show(p)));"
         "deliver({event: 'e', payload: '{\"n\":1}'}); deliver({event: 'e', payload: '2'}); 0",
         "op_tarvex_on[\"tarvex://a/b#hit\",\"fn\"]\nop_tarvex_off[\"tarvex://a/b#hit\",3]\n=> 0"},
        {"__tarvex_interop_consumer('a').event('e').on(p => got.push('on ' + p));"
         "deliver({event: 'e', payload: 'not json'}); 0",
         "op_tarvex_on[\"a#e\",\"fn\"]\n=> 0"},
        {"answers.op_tarvex_procedure_on = (id, name, cb) => { globalThis.call = cb; };"
         "api.createProcedure('roll', (args, sender) => { got.push(show(args) + ' ' + sender); });"
         "call({payload: '[1,2]', sender: 'user'}); call({payload: '{', sender: 'x'}); 0",
         "op_tarvex_interop_declare[7,\"procedure\",\"roll\"]\n"
         "op_tarvex_procedure_on[7,\"roll\",\"fn\"]\n=> 0"},
        {"api.createProcedure('roll')",
         "=> error: Uncaught TypeError: createProcedure() expects the implementation function: "
         "createProcedure((args, sender) => { ... })"},
        {"answers.op_tarvex_interop_resolve_procedure_root = 60;"
         "__tarvex_interop_consumer('tarvex://a/b').procedure('roll').post()",
         "op_tarvex_interop_resolve_procedure_root[\"tarvex://a/b\",\"roll\"]\n"
         "op_tarvex_procedure_post[60,\"roll\",\"null\"]\n=> undefined"},
        {"answers.op_tarvex_interop_resolve_producer_root = 21;"
         "answers.op_tarvex_interop_resolve_previous_root = 50;"
         "answers.op_tarvex_store_previous_get_tagged = 'o';"
         "api.createState('hp').previousValue.x = 1",
         "op_tarvex_interop_declare[7,\"state\",\"hp\"]\n"
         "op_tarvex_interop_resolve_producer_root[7,\"hp\"]\n"
         "op_tarvex_interop_resolve_previous_root[21]\nop_tarvex_store_previous_get_tagged[50,\"\"]"
         "\n"
         "=> error: Uncaught TypeError: tarvex: previousValue is read-only -- it is the snapshot "
         "base from before your newest writes; publish through .value or set()"},
        {"answers.op_tarvex_store_get_tagged = 'o'; "
         "answers.op_tarvex_interop_resolve_producer_root = 22;"
         "Object.freeze(api.createState('t').value)",
         "op_tarvex_interop_declare[7,\"state\",\"t\"]\n"
         "op_tarvex_interop_resolve_producer_root[7,\"t\"]\nop_tarvex_store_get_tagged[22,\"\"]\n"
         "=> error: Uncaught TypeError: tarvex: a live state view cannot be redefined or frozen -- "
         "write with assignment or set(), and copy the data (spread or JSON) when you need a value "
         "of your own"},
        // A second off must not reach a later subscription that was given the same id.
        {"const s = __tarvex_interop_consumer('a').event('e').on(() => {}); s.off(); s.off(); 0",
         "op_tarvex_on[\"a#e\",\"fn\"]\nop_tarvex_off[\"a#e\",3]\n=> 0"},
    };
    expect_cases(kCases);
    // The promise returned by once() runs its handler after the script that delivered the event,
    // so `got` is complete only when the loop has been run.
    auto looped = js::runtime::run_event_loop(*runtime_, io_, std::chrono::seconds(10));
    ASSERT_TRUE(looped);
    // Four entries are expected, one per accepted delivery. Sorting makes the check independent of
    // whether a handler ran at once or from a promise.
    EXPECT_EQ(run("got.sort().join('|')"), "[1,2] user|null x|on null|once {\"n\":1}");
}

TEST_F(EntryModules, SendGmcpAndCallTheMapperOps) {
    // send() without data passes null, but an explicit null is sent as the JSON text "null".
    // Module versions that are not whole numbers of at least 1 fall back to 1, as 0 and 2.5 show.
    // Mapper calls accept either wrapper objects, whose ids are fetched through ops, or plain ids
    // used directly. The id 2n ** 60n is beyond what a Number holds exactly in general, so it has
    // to stay a BigInt. Clearing `calls` within a case hides the steps that only prepare its
    // objects.
    constexpr Case kCases[] = {
        {"const g = __tarvex_user_api.gmcp; g.send('Char.Items.Inv'); g.send('Core.X', null);"
         "g.enableModule('Room', 0); g.enableModule('Room', 2.5); g.enableModule('Room', 3);"
         "g.mergeKeys('a', 2)",
         "op_tarvex_gmcp_send[\"Char.Items.Inv\",null]\nop_tarvex_gmcp_send[\"Core.X\",\"null\"]\n"
         "op_tarvex_gmcp_enable_module[\"Room\",1]\nop_tarvex_gmcp_enable_module[\"Room\",1]\n"
         "op_tarvex_gmcp_enable_module[\"Room\",3]\nop_tarvex_gmcp_merge_keys[[\"a\",\"2\"]]\n"
         "=> undefined"},
        {"answers.op_tarvex_mapper_get_area_by_id = 'hostArea'; "
         "answers.op_tarvex_mapper_get_area_id = [1, 2n ** 60n];"
         "answers.op_tarvex_mapper_get_area_room_by_number = 'hostRoom';"
         "answers.op_tarvex_mapper_get_room_number = 12;"
         "const area = mapper.getAreaById([1, 2n ** 60n]); const room = area.room(12);"
         "calls.length = 0; mapper.setRoomTitle(area, room, 't'); mapper.setRoomTitle([3, 4], 5, "
         "'u')",
         "op_tarvex_mapper_get_area_id[\"hostArea\"]\nop_tarvex_mapper_get_room_number["
         "\"hostRoom\"]\n"
         "op_tarvex_mapper_set_room_title[[1,\"1152921504606846976n\"],12,\"t\"]\n"
         "op_tarvex_mapper_set_room_title[[3,4],5,\"u\"]\n=> undefined"},
        {"answers.op_tarvex_mapper_get_room_area_id = [1, 2]; "
         "answers.op_tarvex_mapper_get_room_number "
         "= 4; answers.op_tarvex_mapper_get_area_room_by_number = 'hostRoom';"
         "answers.op_tarvex_mapper_find_nearest_room_with_tags = null;"
         "const room = new Area('hostArea').room(4); calls.length = 0;"
         "mapper.findNearestRoomWithTags(room)",
         "op_tarvex_mapper_get_room_area_id[\"hostRoom\"]\nop_tarvex_mapper_get_room_number["
         "\"hostRoom\"]\n"
         "op_tarvex_mapper_find_nearest_room_with_tags[[1,2],4,[],[]]\n=> undefined"},
        {"answers.op_tarvex_mapper_get_current_location = null; mapper.getCurrentLocation()",
         "op_tarvex_mapper_get_current_location[]\n=> undefined"},
        {"answers.op_tarvex_mapper_get_current_location = [[1, 2], null]; "
         "JSON.stringify(mapper.getCurrentLocation())",
         "op_tarvex_mapper_get_current_location[]\n=> {\"area\":[1,2]}"},
        {"globalThis.imported = []; answers.op_tarvex_mapper_import_areas = async (list) => "
         "[[9, 9], [8, 8]]; mapper.importArea({name: 'a'}).then(id => imported.push(show(id))); 0",
         "op_tarvex_mapper_import_areas[[{\"name\":\"a\"}]]\n=> 0"},
    };
    expect_cases(kCases);
    auto looped = js::runtime::run_event_loop(*runtime_, io_, std::chrono::seconds(10));
    ASSERT_TRUE(looped);
    // importArea wraps its single area in a list for the op and resolves with the first id of the
    // answer, so [8, 8] is not seen here.
    EXPECT_EQ(run("imported.join()"), "[9,9]");
}

TEST_F(EntryModules, TheMapperModuleHandsValuesOnAndKeepsTheOpsMissingRoom) {
    run("answers.op_tarvex_mapper_create_area = async () => 'hostArea'; 0");
    // A missing room stays null, unlike the current location, where null turns into undefined.
    // Arguments are passed on unchecked, such as the number 5 as an area name, but `ephemeral`
    // counts only when it is exactly true: 1 is sent as false. Assigning to the global `mapper` is
    // ignored in ordinary script code and throws in strict mode, because the property is
    // read-only.
    constexpr Case kCases[] = {
        {"answers.op_tarvex_mapper_get_area_room_by_number = null; new Area('hostArea').room(7)",
         "op_tarvex_mapper_get_area_room_by_number[\"hostArea\",7]\n=> null"},
        {"mapper.createArea('A', {ephemeral: 1}); mapper.createArea(5, {ephemeral: true}); 0",
         "op_tarvex_mapper_create_area[\"A\",false]\nop_tarvex_mapper_create_area[5,true]\n=> 0"},
        {"new Area('hostArea').data(5)", "op_tarvex_mapper_get_area_property[\"hostArea\",5]\n=> "
                                         "undefined"},
        {"answers.op_tarvex_mapper_list_rooms_by_title_and_description = [];"
         "mapper.listRoomsByTitleAndDescription(1, 2).length",
         "op_tarvex_mapper_list_rooms_by_title_and_description[1,2]\n=> 0"},
        {"const before = mapper; globalThis.mapper = 1; mapper === before", "=> true"},
        {"(() => { 'use strict'; globalThis.mapper = 1; })()",
         "=> error: Uncaught TypeError: Cannot assign to read only property 'mapper' of object "
         "'#<Object>'"},
    };
    expect_cases(kCases);
}

TEST_F(EntryModules, SaveUserAutomationsInTheirPersistedForm) {
    // Aliases get a small working store, so what one case saves is what the next one reads. The
    // trigger getter instead returns a fixed record with a single `pattern`, a null script and an
    // upper-case language.
    run("globalThis.saved = {}; answers.op_tarvex_save_user_alias = (name, rec) => "
        "{ saved[name] = rec; return true; }; answers.op_tarvex_get_user_alias = (name) => "
        "saved[name] ?? null; answers.op_tarvex_save_user_trigger = () => true;"
        "answers.op_tarvex_get_user_trigger = () => ({pattern: 'x', script: null, language: "
        "'TS'}); 0");
    // Saving fills in defaults and converts to the stored form: the script 1 becomes "1", a
    // missing language "Plaintext", 'js' becomes "JS", and rawPatterns is written as raw_patterns.
    // def() reverses this, lower-casing the language, leaving out a null script and turning the
    // single pattern 'x' into ["x"]. update() reads the current record first and merges into it,
    // which is why pattern and script survive a change of language alone.
    constexpr Case kCases[] = {
        {"const h = __tarvex_user_api.userAutomations.aliases.save('a', {pattern: 'look', script: "
         "1});"
         "show(h.def())",
         "op_tarvex_save_user_alias[\"a\",{\"pattern\":\"look\",\"script\":\"1\",\"enabled\":true,"
         "\"language\":\"Plaintext\"}]\nop_tarvex_get_user_alias[\"a\"]\n"
         "=> {\"pattern\":\"look\",\"script\":\"1\",\"enabled\":true,\"language\":\"plaintext\"}"},
        {"__tarvex_user_api.userAutomations.aliases.get('a').update({language: 'js'})",
         "op_tarvex_get_user_alias[\"a\"]\nop_tarvex_get_user_alias[\"a\"]\n"
         "op_tarvex_save_user_alias[\"a\",{\"pattern\":\"look\",\"script\":\"1\",\"enabled\":true,"
         "\"language\":\"JS\"}]\nop_tarvex_get_user_alias[\"a\"]\n=> true"},
        {"show(__tarvex_user_api.userAutomations.triggers.get('t').def())",
         "op_tarvex_get_user_trigger[\"t\"]\n=> {\"patterns\":[\"x\"],\"language\":\"ts\"}"},
        {"__tarvex_user_api.userAutomations.triggers.save('t', {patterns: ['a'], rawPatterns: "
         "['b']}).name",
         "op_tarvex_save_user_trigger[\"t\",{\"patterns\":[\"a\"],\"raw_patterns\":[\"b\"],"
         "\"enabled\":true,\"prompt\":false,\"language\":\"Plaintext\"}]\n"
         "op_tarvex_get_user_trigger[\"t\"]\n=> t"},
        {"Object.isFrozen(__tarvex_user_api.userAutomations.hotkeys)", "=> true"},
    };
    expect_cases(kCases);
}

} // namespace
} // namespace tarvex_engine::entry_modules
