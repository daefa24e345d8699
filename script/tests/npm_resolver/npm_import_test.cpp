/*
 * Imports npm: packages end to end: a local registry publishes small packages, script runtimes
 * resolve, download, unpack and run them, and the tests check values, error texts, requests and
 * the files left on disk. The fixture points NPM_CONFIG_REGISTRY at that registry before a runtime
 * is built. Runtimes built within one test share a data folder, which is how a second start meets
 * the caches of the first. Scripts hand their results back through globalThis. Request counts add
 * up over a test, so they depend on the order of the imports before them.
 */
#include "modules/specifier.hpp"
#include "npm_resolver/require_loader.hpp"
#include "runtime/drive.hpp"
#include "script_runtime/script_runtime.hpp"
#include "testing/matchers.hpp"
#include "testing/npm_registry.hpp"
#include "testing/temp_dir.hpp"

#include <boost/asio/io_context.hpp>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

namespace tarvex_script::npm_resolver {
namespace {

using namespace std::chrono_literals;
using tarvex_testing::NpmPublishOptions;
using tarvex_testing::package_files;
using tarvex_testing::TarEntry;
using ::testing::HasSubstr;

// The last argument is a run of JSON members without outer braces. The comma before it is written
// just when there is something to separate, so an empty one still gives valid JSON.
std::string package_json(std::string_view name, std::string_view version, std::string_view rest) {
    return fmt::format(R"({{"name":"{}","version":"{}"{}{}}})", name, version,
                       rest.empty() ? "" : ",", rest);
}

// Every file below `folder`, relative to it.
std::set<std::string> files_below(const std::filesystem::path& folder) {
    std::set<std::string> found;
    // Folders are listed as well as files, and links to folders are not followed.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        found.insert(entry.path().lexically_relative(folder).string());
    }
    return found;
}

class NpmImportTest : public ::testing::Test {
protected:
    NpmImportTest() {
        ::setenv("NPM_CONFIG_REGISTRY", registry_.url().c_str(), 1);
        publish_packages();
    }
    // The variable belongs to the whole process, so it is removed here to keep this registry's
    // address from reaching later tests.
    ~NpmImportTest() override { ::unsetenv("NPM_CONFIG_REGISTRY"); }

    // Two separate texts describe a package: json_rest goes into the package.json inside the
    // tarball, and members goes to the registry with the publish options. Dependencies below are
    // given as members and so are absent from package.json. An entry for "package.json" in files
    // is overwritten.
    void publish(const std::string& name, const std::string& version, std::string json_rest,
                 std::map<std::string, std::string> files, const std::string& members = "",
                 NpmPublishOptions options = {}) {
        files["package.json"] = package_json(name, version, json_rest);
        options.members = members;
        registry_.publish(name, version, package_files(files), options);
    }

    void publish_packages() {
        // Three versions make ranges tell apart: ^1.0.0 should take 1.2.0 and ^2 should take
        // 2.0.0. Each module exports its own version, so a script can see which one it got.
        for (std::string version : {"1.0.0", "1.2.0", "2.0.0"}) {
            publish("shout-util", version, R"("type":"module","main":"lib/main.js")",
                    {{"lib/main.js", fmt::format("export const shout = (s) => s.toUpperCase() + "
                                                 "'!';\nexport const version = '{}';\n",
                                                 version)}});
        }
        publish("esm-only", "1.0.0", R"("type":"module","exports":"./index.js")",
                {{"index.js", "import { shout, version } from 'shout-util';\n"
                              "export const greet = (n) => shout('hello ' + n);\n"
                              "export const utilVersion = version;\n"}},
                R"("dependencies":{"shout-util":"^1.0.0"})");
        // The two entries export different kinds, which shows whether the import or the require
        // condition was taken. Subpaths missing from the map, such as ./secret, are refused.
        publish("dual", "2.0.0",
                R"("exports":{".":{"import":"./esm/index.mjs","require":"./cjs/index.cjs"},)"
                R"("./feature":{"import":"./esm/feature.mjs"},"./package.json":"./package.json"})",
                {{"esm/index.mjs", "export const kind = 'esm';\n"},
                 {"esm/feature.mjs",
                  "export { kind } from './index.mjs';\nexport const feature = 1;\n"},
                 {"cjs/index.cjs", "exports.kind = 'cjs';\n"}});
        // There is no "." entry, so this package is reached through its subpaths: "lib/util" leads
        // to src/util.js.
        publish("@scope/pkg", "3.1.0", R"("type":"module","exports":{"./lib/*":"./src/*.js"})",
                {{"src/util.js", "export const scoped = '@scope/pkg util';\n"}});
        publish("json-data", "1.0.0", "", {{"data.json", R"({"answer": 42})"}});
        // The system is named in package.json and again as a registry member. The package for the
        // other system is not to be downloaded at all, so the registry's copy has to be enough to
        // rule it out.
        publish("native-linux", "1.0.0", R"("type":"module","main":"index.js","os":["linux"])",
                {{"index.js", "export const native = 'linux';\n"}}, R"("os":["linux"])");
        publish("native-win", "1.0.0", R"("type":"module","main":"index.js","os":["win32"])",
                {{"index.js", "export const native = 'win32';\n"}}, R"("os":["win32"])");
        publish("left-pad-ish", "1.0.0", R"("main":"index.js")",
                {{"index.js", "module.exports = (s, n) => s.padStart(n, '.');\n"}});
        // Each export proves one part of require: a hashbang first line, a relative file without
        // its extension, a JSON file (21 doubled is 42), two dependencies, the file and folder
        // names, require.resolve, and one shared instance through require.cache. load hands out
        // this file's own require, so a test can ask for other paths from inside the package.
        publish("cjs-only", "1.0.0", R"("main":"lib/index.js")",
                {{"lib/index.js",
                  "#!/usr/bin/env node\n"
                  "const helper = require('./helper');\n"
                  "const data = require('../data.json');\n"
                  "exports.answer = helper.double(data.n);\n"
                  "exports.padded = require('left-pad-ish')('x', 3);\n"
                  "exports.dualKind = require('dual').kind;\n"
                  "module.exports.where = __filename.endsWith('/lib/index.js') && "
                  "__dirname.endsWith('/lib') && module.id === __filename;\n"
                  "exports.resolved = require.resolve('./helper').endsWith('/lib/helper.js');\n"
                  "exports.once = require('./helper') === helper && "
                  "require.cache[require.resolve('./helper')].exports === helper;\n"
                  "exports.load = (path) => require(path);\n"},
                 {"lib/helper.js", "module.exports = { double: (n) => n * 2 };\n"},
                 {"data.json", R"({"n": 21})"}},
                R"("dependencies":{"left-pad-ish":"^1.0.0","dual":"^2.0.0"})");
        // The name fromImpl does not appear in index.js, so the export analysis has to follow the
        // require into impl.js to offer it as a named import.
        publish("cjs-reexport", "1.0.0", R"("main":"index.js")",
                {{"index.js", "module.exports = require('./impl');\n"},
                 {"impl.js", "exports.fromImpl = 'impl';\n"}});
        publish("cjs-node", "1.0.0", R"("main":"index.js")",
                {{"index.js", "const path = require('path');\n"
                              "const EventEmitter = require('node:events');\n"
                              "const emitter = new EventEmitter();\n"
                              "let heard = '';\n"
                              "emitter.on('x', (v) => { heard = v; });\n"
                              "emitter.emit('x', 'heard');\n"
                              "exports.joined = path.join('a', 'b', '..', 'c');\n"
                              "exports.heard = heard;\n"}});
        publish("native-host", "1.0.0", R"("type":"module","main":"index.js")",
                {{"index.js", "export const host = 'native host';\n"}},
                R"("optionalDependencies":{"native-linux":"1.0.0","native-win":"1.0.0"})");
        // Four aliases: two names for two versions of one package, a scoped target reached with a
        // subpath, and a target with no version. The last goes through createRequire, so require
        // has to know the aliases as well as import.
        publish(
            "alias-user", "1.0.0", R"("type":"module","main":"index.js")",
            {{"index.js", "import { version as newer } from 'shouter';\n"
                          "import { version as older } from '@my/old-shout';\n"
                          "import { scoped } from 'pkg-alias/lib/util';\n"
                          "import { createRequire } from 'node:module';\n"
                          "const pad = createRequire(import.meta.url)('pad');\n"
                          "export const seen = [newer, older, scoped, pad('y', 2)].join('|');\n"}},
            R"("dependencies":{"shouter":"npm:shout-util@^2.0.0",)"
            R"("@my/old-shout":"npm:shout-util@1.0.0","pkg-alias":"npm:@scope/pkg@^3",)"
            R"("pad":"npm:left-pad-ish"})");
        for (std::string version : {"1.0.0", "2.0.0"}) {
            // Each evaluation of the module makes a new token object, so comparing tokens tells
            // one shared instance from two. The doubled braces become a plain {} after formatting.
            publish("host-lib", version, R"("type":"module","main":"index.js")",
                    {{"index.js", fmt::format("export const version = '{}';\n"
                                              "export const token = {{}};\n",
                                              version)}});
        }
        // This package is published, so when it is not requested that is a decision of the
        // resolver and not a missing package.
        publish("optional-peer", "1.0.0", R"("main":"index.js")", {{"index.js", ""}});
        // The peer range fits both host-lib versions, so the version that the plugin sees depends
        // on who provides it.
        publish("plugin", "1.0.0", R"("type":"module","main":"index.js")",
                {{"index.js", "import { version, token } from 'host-lib';\n"
                              "export const seen = version;\nexport const hostToken = token;\n"}},
                R"("peerDependencies":{"host-lib":"^1.0.0 || ^2.0.0","optional-peer":"^1.0.0"},)"
                R"("peerDependenciesMeta":{"optional-peer":{"optional":true}})");
        // The exact 1.0.0 here has to win over the 2.0.0 that the plugin's range would allow.
        // shared is true when both packages got the same host-lib instance.
        publish("app", "1.0.0", R"("type":"module","main":"index.js")",
                {{"index.js", "import { token } from 'host-lib';\n"
                              "import { seen, hostToken } from 'plugin';\n"
                              "export const shared = token === hostToken;\n"
                              "export const pluginSees = seen;\n"}},
                R"("dependencies":{"host-lib":"1.0.0","plugin":"^1.0.0"})");
    }

    tarvex_platform::Result<script_runtime::ScriptRuntime>
    runtime(std::optional<tarvex_jsrt::runtime::PermissionSet> permissions = std::nullopt) {
        // Giving a permission set, even an empty one, makes the runtime a sandbox. This is noted
        // first because the initializers below run in order, and the set has been moved from by
        // the time the role is chosen.
        const bool sandboxed = permissions.has_value();
        return script_runtime::build_script_runtime(script_runtime::ScriptRuntimeOptions{
            .data_dir = home_.path() / "data",
            .async_runtime = io_,
            .permission_set = std::move(permissions),
            .import_mode = tarvex_records::script_packages::ImportMode::Any,
            .role = sandboxed ? tarvex_jsrt::runtime::RuntimeRole::SandboxedPackage
                              : tarvex_jsrt::runtime::RuntimeRole::UserMain});
    }

    // Runs `code` as a main module; empty on success, else the error's text.
    std::string run(script_runtime::ScriptRuntime& runtime, const std::string& code) {
        std::filesystem::create_directories(scripts_);
        // Files are named main1.js, main2.js and so on. An engine evaluates a module once for each
        // address, so a reused name could give the earlier code. The count goes on across the
        // runtimes of a test.
        const std::filesystem::path file = scripts_ / fmt::format("main{}.js", ++runs_);
        std::ofstream(file) << code;
        auto ran = tarvex_jsrt::runtime::run_main_module(
            *runtime.worker, *io_, tarvex_jsrt::modules::file_url_from_path(file), std::nullopt,
            20s);
        if (ran) return "";
        return tarvex_jsrt::event_loop::display_text(ran.error().error);
    }

    // What a dynamic import of `specifier` settles with: "ok", or its error's message.
    std::string import_outcome(script_runtime::ScriptRuntime& runtime, std::string_view specifier) {
        // A rejected import gives the bare message, while the "error: " prefix marks a failure of
        // the script or of the event loop. The specifier is pasted between single quotes and must
        // not contain one.
        auto started = runtime.worker->execute_script(
            "", fmt::format("globalThis.outcome = undefined; import('{}').then(() => "
                            "{{ globalThis.outcome = 'ok'; }}, (e) => {{ globalThis.outcome = "
                            "String(e.message); }}); 0",
                            specifier));
        if (!started) return "error: " + tarvex_jsrt::event_loop::display_text(started.error());
        auto ran = tarvex_jsrt::runtime::run_event_loop(*runtime.worker, *io_, 20s);
        if (!ran) return "error: " + tarvex_jsrt::event_loop::display_text(ran.error());
        return eval(runtime, "globalThis.outcome");
    }

    // A failure comes back as text too, so a comparison that fails prints the script's error.
    std::string eval(script_runtime::ScriptRuntime& runtime, std::string_view expression) {
        auto value = runtime.worker->execute_script("", expression);
        if (!value) return "error: " + tarvex_jsrt::event_loop::display_text(value.error());
        return *value;
    }

    tarvex_testing::NpmRegistryFixture registry_;
    tarvex_testing::TempDir home_;
    // Built from home_, so it has to stay declared after it: members are initialised in the order
    // of their declaration. The sandbox tests grant read access to this folder because run() puts
    // the main modules there.
    const std::filesystem::path scripts_ = home_.path() / "scripts";
    // The runtimes take this context as their async runtime, and run_event_loop drives the same
    // one.
    std::shared_ptr<boost::asio::io_context> io_ = std::make_shared<boost::asio::io_context>();
    int runs_ = 0;
};

TEST_F(NpmImportTest, ImportsEsmDualScopedAndJsonPackagesAndASecondRuntimeSendsNoRequest) {
    // The specifiers cover the accepted spellings: no version, a slash after "npm:", a range, an
    // exact version with a subpath, a scoped name, and a JSON file with its import attribute.
    const std::string code =
        "import { greet, utilVersion } from 'npm:esm-only';\n"
        "import { kind } from 'npm:/dual@^2';\n"
        "import { feature } from 'npm:dual@2.0.0/feature';\n"
        "import { scoped } from 'npm:@scope/pkg@^3.0.0/lib/util';\n"
        "import data from 'npm:json-data/data.json' with { type: 'json' };\n"
        "globalThis.result = [greet('you'), utilVersion, kind, feature, scoped, data.answer]"
        ".join('|');\n";
    const std::string expected = "HELLO YOU!|1.2.0|esm|1|@scope/pkg util|42";
    {
        // The first runtime is destroyed at the end of this block, so what the second one reuses
        // must come from the data folder.
        auto first = runtime();
        ASSERT_TRUE(first) << first.error().full_text();
        ASSERT_EQ(run(*first, code), "");
        EXPECT_EQ(eval(*first, "globalThis.result"), expected);
    }
    EXPECT_EQ(registry_.requests_to("/shout-util/-/shout-util-1.2.0.tgz"), 1u);
    // The shorter path counts the tarballs of every version. Being 1 here and 1 above, it leaves
    // 1.2.0 as the one tarball fetched.
    EXPECT_EQ(registry_.requests_to("/shout-util/-/"), 1u) << "only the chosen version is fetched";
    const std::size_t requests = registry_.requests().size();

    auto second = runtime();
    ASSERT_TRUE(second) << second.error().full_text();
    ASSERT_EQ(run(*second, code), "");
    EXPECT_EQ(eval(*second, "globalThis.result"), expected);
    // An unchanged total covers registry documents and tarballs alike.
    EXPECT_EQ(registry_.requests().size(), requests);
}

// A second start takes an import's graph from the cache folder's resolution lock and a
// CommonJS file's exports from the kept analysis: no registry document is read, even when none
// is left, and the lexer is not asked again.
TEST_F(NpmImportTest, ASecondStartTakesTheLockedGraphAndTheKeptAnalysis) {
    // "'kept' in cjs" asks whether the module namespace has an export of that name. The package
    // has none, so the first start says false.
    const std::string code =
        "import * as cjs from 'npm:cjs-only';\n"
        "import { greet } from 'npm:esm-only';\n"
        "globalThis.result = [cjs.answer, greet('x'), 'kept' in cjs].join('|');\n";
    {
        auto first = runtime();
        ASSERT_TRUE(first) << first.error().full_text();
        ASSERT_EQ(run(*first, code), "");
        EXPECT_EQ(eval(*first, "globalThis.result"), "42|HELLO X!|false");
    }
    const std::filesystem::path npm = home_.path() / "data/npm";
    ASSERT_TRUE(std::filesystem::exists(npm / ".resolution-lock.json"));
    // With the cached documents gone, the second start can learn the versions from the lock alone,
    // or else it would have to send requests.
    std::filesystem::remove_all(npm / ".registry");
    // The analysis kept for the package's entry, told to name one more export.
    bool marked = false;
    for (const auto& entry : std::filesystem::directory_iterator(npm / ".cjs-exports")) {
        std::ifstream in(entry.path());
        std::string text(std::istreambuf_iterator<char>(in), {});
        // Analyses of other CommonJS files are passed over; the entry of cjs-only is recognised by
        // its export name.
        if (text.find("\"answer\"") == std::string::npos) continue;
        // The 8 characters are the word answer with its two quotes. The list then reads
        // "answer","kept", naming an export that the source does not set.
        text.replace(text.find("\"answer\""), 8, "\"answer\",\"kept\"");
        std::ofstream(entry.path()) << text;
        marked = true;
    }
    // Without this check the test could go on with no analysis edited.
    ASSERT_TRUE(marked);
    const std::size_t requests = registry_.requests().size();

    auto second = runtime();
    ASSERT_TRUE(second) << second.error().full_text();
    ASSERT_EQ(run(*second, code), "");
    // The added name shows up, so the exports came from the edited file and not from a new
    // analysis of the source.
    EXPECT_EQ(eval(*second, "globalThis.result"), "42|HELLO X!|true");
    EXPECT_EQ(registry_.requests().size(), requests);
    // A requirement the lock does not hold resolves as before.
    EXPECT_EQ(import_outcome(*second, "npm:shout-util@^2"), "ok");
    // One request came from the first start. The second is for ^2, which the lock does not hold
    // and whose cached document was deleted above. The path is compared whole, so tarball requests
    // do not count.
    EXPECT_EQ(
        std::ranges::count_if(registry_.requests(),
                              [](const auto& request) { return request.path == "/shout-util"; }),
        2);
}

// The compiled code of the packages' files (ES modules, CommonJS bodies and their wrappers) is
// kept in the npm cache: a second start compiles none of them, and a damaged cache costs only
// a compile and is replaced.
TEST_F(NpmImportTest, ASecondStartRunsPackageFilesFromTheirKeptCompiledCode) {
    const std::string code =
        "import * as cjs from 'npm:cjs-only';\n"
        "import { greet } from 'npm:esm-only';\n"
        "globalThis.result = [cjs.answer, cjs.padded, greet('x')].join('|');\n";
    // Gives the files run from kept code first and the files that had to be compiled second, for
    // one runtime. The counts are read through the resolver that the runtime's own require loader
    // holds.
    const auto cache_use = [](script_runtime::ScriptRuntime& runtime) {
        auto loader = runtime.worker->op_state().borrow<ScriptRequireLoader>();
        const auto& store = (*loader)->resolver->code_cache();
        return std::pair(store->accepted(), store->missed());
    };
    // Left by a version no longer in the cache, and by the flat layout of before: the start
    // clears them.
    const std::filesystem::path kept = home_.path() / "data/npm" / kCodeCacheFolder;
    std::filesystem::create_directories(kept / "gone-util/1.0.0");
    std::ofstream(kept / "gone-util/1.0.0/stale.v8cache") << "compiled";
    std::ofstream(kept / "flat.v8cache") << "compiled";
    std::size_t compiled = 0;
    {
        auto first = runtime();
        ASSERT_TRUE(first) << first.error().full_text();
        ASSERT_EQ(run(*first, code), "");
        EXPECT_EQ(eval(*first, "globalThis.result"), "42|..x|HELLO X!");
        // The first start finds nothing kept, so its misses are the number of files that later
        // starts have to account for.
        compiled = cache_use(*first).second;
    }
    EXPECT_FALSE(std::filesystem::exists(kept / "gone-util"));
    EXPECT_FALSE(std::filesystem::exists(kept / "flat.v8cache"));
    // Kept beside each package version's other caches.
    const auto kept_files = [&] {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(kept))
            if (entry.is_regular_file()) files.push_back(entry.path());
        return files;
    };
    // esm-only, shout-util; cjs-only's wrapper and its four CommonJS bodies, dual's.
    EXPECT_GE(compiled, 6u);
    // One file is kept for each miss.
    EXPECT_EQ(kept_files().size(), compiled);
    EXPECT_TRUE(std::filesystem::is_directory(kept / "esm-only"));
    {
        auto second = runtime();
        ASSERT_TRUE(second) << second.error().full_text();
        ASSERT_EQ(run(*second, code), "");
        EXPECT_EQ(eval(*second, "globalThis.result"), "42|..x|HELLO X!");
        // Every file that was compiled before is now accepted and none is missed.
        EXPECT_EQ(cache_use(*second), std::pair(compiled, std::size_t{0}));
    }
    // The list is collected in full before the first file is changed. One bit of the last byte is
    // flipped, so the size stays the same and just a check of the content can notice the damage.
    for (const std::filesystem::path& kept_file : kept_files()) {
        // Opening for both reading and writing keeps the existing bytes; opening for output alone
        // would empty the file.
        std::fstream file(kept_file, std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(-1, std::ios::end);
        const char last = static_cast<char>(file.get());
        // Reading moved the position past the last byte, and a file stream needs a seek between
        // reading and writing.
        file.seekp(-1, std::ios::end);
        file.put(static_cast<char>(last ^ 0x10));
    }
    auto third = runtime();
    ASSERT_TRUE(third) << third.error().full_text();
    ASSERT_EQ(run(*third, code), "");
    EXPECT_EQ(eval(*third, "globalThis.result"), "42|..x|HELLO X!");
    // The pair is the reverse of the second start's: nothing accepted, everything compiled again.
    EXPECT_EQ(cache_use(*third), std::pair(std::size_t{0}, compiled));
    EXPECT_EQ(kept_files().size(), compiled) << "each damaged cache is made again";
}

// V8 takes compiled code as it is: a sandbox that may write where it is kept (its data folder,
// as a "$DATA" grant gives) keeps none and uses none.
TEST_F(NpmImportTest, ASandboxThatMayWriteItsDataFolderKeepsNoCompiledCode) {
    const std::filesystem::path kept = home_.path() / "data/npm" / kCodeCacheFolder;
    {
        // The folder for compiled code lies below the data folder, so this write grant covers it.
        auto writer = runtime(tarvex_jsrt::runtime::PermissionSet{
            .read = {scripts_}, .write = {home_.path() / "data"}});
        ASSERT_TRUE(writer) << writer.error().full_text();
        ASSERT_EQ(run(*writer, "import { greet } from 'npm:esm-only';\n"), "");
        EXPECT_FALSE(std::filesystem::exists(kept));
    }
    // This sandbox differs in lacking the write grant, and it does keep compiled code. So it is
    // the grant, not being a sandbox, that turns the cache off above.
    auto reader = runtime(tarvex_jsrt::runtime::PermissionSet{.read = {scripts_}});
    ASSERT_TRUE(reader) << reader.error().full_text();
    ASSERT_EQ(run(*reader, "import { greet } from 'npm:esm-only';\n"), "");
    EXPECT_FALSE(files_below(kept).empty());
}

TEST_F(NpmImportTest, CommonJsPackagesLoadThroughRequireAndAnExportAnalysingWrapper) {
    auto built = runtime();
    ASSERT_TRUE(built) << built.error().full_text();
    // The default import is the module.exports object itself, while the names in braces have to be
    // found by analysing the source before it runs. answer is read both ways and has to be 42 each
    // time.
    ASSERT_EQ(run(*built, "import cjs, { answer, padded, dualKind, where, resolved, once } from "
                          "'npm:cjs-only';\n"
                          "import { fromImpl } from 'npm:cjs-reexport';\n"
                          "globalThis.result = [answer, padded, dualKind, where, resolved, once, "
                          "cjs.answer, fromImpl].join('|');\n"),
              "");
    EXPECT_EQ(eval(*built, "globalThis.result"), "42|..x|cjs|true|true|true|42|impl");
}

// A real package whose modules reach each other through its "imports" map, published as it
// is, and a CommonJS one whose require of a "#name" leads to a dependency.
TEST_F(NpmImportTest, PackagesWithImportsMapsLoadForImportAndRequire) {
    const std::filesystem::path chalk =
        std::filesystem::path(TARVEX_SCRIPT_NPM_DATA_DIR) / "chalk-5.6.2";
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(chalk)) {
        // The iterator also gives folders, which have no content to publish.
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().lexically_relative(chalk).string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Published straight through the registry, because the fixture's own publish() would replace
    // the package.json, and with it the "imports" map under test.
    registry_.publish("chalk", "5.6.2", package_files(files));
    // "#pad" leads to another package and "#self" to a file of this one. Padding 'z' to three
    // gives "..z", and the tag makes it "..z!".
    publish("hash-cjs", "1.0.0",
            R"("main":"index.js","imports":{"#pad":"left-pad-ish","#self":"./self.js"})",
            {{"index.js", "exports.padded = require('#pad')('z', 3) + require('#self').tag;\n"},
             {"self.js", "exports.tag = '!';\n"}},
            R"("dependencies":{"left-pad-ish":"^1.0.0"})");

    auto built = runtime();
    ASSERT_TRUE(built) << built.error().full_text();
    ASSERT_EQ(run(*built, "import chalk, { Chalk } from 'npm:chalk@5';\n"
                          "import { padded } from 'npm:hash-cjs';\n"
                          "const coloured = new Chalk({ level: 1 });\n"
                          "globalThis.result = JSON.stringify([coloured.red.bold('hit'), "
                          "typeof chalk.level, padded]);\n"),
              "");
    EXPECT_EQ(eval(*built, "globalThis.result"),
              R"(["\u001b[31m\u001b[1mhit\u001b[22m\u001b[39m","number","..z!"])");
}

TEST_F(NpmImportTest, RequireAndCreateRequireReachTheNodeLayersBuiltinsAndPackages) {
    auto built = runtime();
    ASSERT_TRUE(built) << built.error().full_text();
    // The joined path 'a', 'b', '..', 'c' comes out as a/c. Builtins are asked for with the
    // "node:" prefix and without it, from a package and from the main module.
    ASSERT_EQ(run(*built, "import { joined, heard } from 'npm:cjs-node';\n"
                          "import { createRequire } from 'node:module';\n"
                          "const require = createRequire(import.meta.url);\n"
                          "globalThis.result = [joined, heard, require('node:path').sep, "
                          "typeof require('util').format].join('|');\n"),
              "");
    EXPECT_EQ(eval(*built, "globalThis.result"), "a/c|heard|/|function");
}

TEST_F(NpmImportTest, ASandboxHearsItLacksThePermissionForProcessAndEngineBuiltins) {
    // Each require is wrapped so that a refusal becomes text and the next one still runs. path is
    // asked for last, to show that harmless builtins still load in the same sandbox.
    const std::string code = "import { createRequire } from 'node:module';\n"
                             "const require = createRequire(import.meta.url);\n"
                             "const outcome = (f) => { try { f(); return 'loaded'; } catch (e) { "
                             "return e.message; } };\n"
                             "globalThis.result = [outcome(() => require('child_process')), "
                             "outcome(() => require('node:worker_threads')), "
                             "typeof require('path').join].join('|');\n";
    auto sandboxed = runtime(tarvex_jsrt::runtime::PermissionSet{.read = {scripts_}});
    ASSERT_TRUE(sandboxed) << sandboxed.error().full_text();
    ASSERT_EQ(run(*sandboxed, code), "");
    EXPECT_EQ(eval(*sandboxed, "globalThis.result"),
              "run access to node:child_process is not granted|run access to "
              "node:worker_threads is not granted|function");
    // The message names the kind of access that is lacking: sys for node:vm, run for node:cluster
    // and the process builtins above.
    EXPECT_THAT(import_outcome(*sandboxed, "node:vm"),
                HasSubstr("sys access to node:vm is not granted"));
    EXPECT_THAT(import_outcome(*sandboxed, "node:cluster"),
                HasSubstr("run access to node:cluster is not granted"));

    auto unrestricted = runtime();
    ASSERT_TRUE(unrestricted) << unrestricted.error().full_text();
    // Without a permission set the import gets past the permission check and fails later for
    // another reason, so the refusals above do come from the sandbox.
    EXPECT_THAT(import_outcome(*unrestricted, "node:vm"),
                HasSubstr("node builtin node:vm was not handled"));
}

TEST_F(NpmImportTest, ASandboxedRuntimeKeepsPackageFilesAndModulesToWhatItMayRead) {
    {
        // This runtime fills the cache, so that the package folder exists and the link can be put
        // into it below.
        auto unrestricted = runtime();
        ASSERT_TRUE(unrestricted) << unrestricted.error().full_text();
        ASSERT_EQ(run(*unrestricted, "import 'npm:cjs-only';\n"), "");
    }
    std::ofstream(home_.path() / "secret.js") << "module.exports = 'secret';\n";
    std::ofstream(home_.path() / "secret.mjs") << "export default 'secret';\n";
    const std::filesystem::path package = home_.path() / "data/npm/cjs-only/1.0.0";
    // The link's name lies inside the package and its target in the test's home folder, so a check
    // on the name alone would let it through.
    std::filesystem::create_symlink(home_.path() / "secret.js", package / "lib/escape.js");

    auto sandboxed = runtime(tarvex_jsrt::runtime::PermissionSet{.read = {scripts_}});
    ASSERT_TRUE(sandboxed) << sandboxed.error().full_text();
    // load is the package's own require, so './escape' is looked up beside lib/index.js. The
    // second call gives an absolute path, which does not go through the package at all.
    ASSERT_EQ(run(*sandboxed, "import { load } from 'npm:cjs-only';\n"
                              "const outcome = (f) => { try { return String(f()); } catch (e) { "
                              "return e.message; } };\n"
                              "globalThis.escape = outcome(() => load('./escape'));\n"
                              "globalThis.outside = outcome(() => load('" +
                                  (home_.path() / "secret.js").string() + "'));\n"),
              "");
    EXPECT_THAT(eval(*sandboxed, "globalThis.escape"),
                HasSubstr("Cannot find module './escape' from '" +
                          (package / "lib/index.js").string() +
                          "': its real path leaves the package"));
    // Here the read permission refuses the file, whereas the link above was refused for leaving
    // its package. The import of secret.mjs below meets the same permission through the module
    // loader.
    EXPECT_THAT(eval(*sandboxed, "globalThis.outside"), HasSubstr("is not granted"));
    EXPECT_THAT(import_outcome(*sandboxed, tarvex_jsrt::modules::file_url_from_path(home_.path() /
                                                                                    "secret.mjs")),
                HasSubstr("is not granted"));
    EXPECT_THAT(import_outcome(*sandboxed, "npm:cjs-only/../../x"),
                HasSubstr("invalid npm specifier npm:cjs-only/../../x"));
}

TEST_F(NpmImportTest, ACachedRegistryDocumentIsAskedForAgainOnlyWhenItCannotMeetARequirement) {
    {
        auto first = runtime();
        ASSERT_TRUE(first) << first.error().full_text();
        ASSERT_EQ(import_outcome(*first, "npm:shout-util@^1"), "ok");
    }
    // Published after the first import, so the cached document still ends at 2.0.0.
    publish("shout-util", "3.0.0", R"("type":"module","main":"lib/main.js")",
            {{"lib/main.js", "export const version = '3.0.0';\n"}});
    const auto packument_requests = [this] {
        std::vector<std::string> tags;
        for (const auto& request : registry_.requests()) {
            if (request.path == "/shout-util") {
                tags.emplace_back(request.header("if-none-match").value_or("<none>"));
            }
        }
        return tags;
    };
    ASSERT_EQ(packument_requests().size(), 1u);
    auto second = runtime();
    ASSERT_TRUE(second) << second.error().full_text();
    ASSERT_EQ(import_outcome(*second, "npm:shout-util@^2"), "ok");
    EXPECT_EQ(packument_requests().size(), 1u) << "the cached document meets ^2";
    // No version in the cached document fits ^3, so it is asked for again and then has 3.0.0.
    ASSERT_EQ(run(*second, "import { version } from 'npm:shout-util@^3';\n"
                           "globalThis.result = version;\n"),
              "");
    EXPECT_EQ(eval(*second, "globalThis.result"), "3.0.0");
    const std::vector<std::string> tags = packument_requests();
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_NE(tags[1], "<none>") << "the cached document's entity tag goes with the request";
}

TEST_F(NpmImportTest, TwoConcurrentImportsBothResolve) {
    auto built = runtime();
    ASSERT_TRUE(built) << built.error().full_text();
    // Both imports are started before either is awaited, so two resolutions are under way in one
    // runtime at once.
    ASSERT_EQ(run(*built, "const [a, b] = await Promise.all([import('npm:esm-only@1'), "
                          "import('npm:@scope/pkg/lib/util')]);\n"
                          "globalThis.result = a.greet('x') + ' ' + b.scoped;\n"),
              "");
    EXPECT_EQ(eval(*built, "globalThis.result"), "HELLO X! @scope/pkg util");
}

TEST_F(NpmImportTest, APackagesTarballsDownloadTogether) {
    std::string dependencies;
    for (int leaf = 0; leaf < 6; ++leaf) {
        publish(fmt::format("leaf-{}", leaf), "1.0.0", R"("type":"module","main":"index.js")",
                {{"index.js", fmt::format("export const n = {};\n", leaf)}});
        // The comma goes before every leaf but the first, which keeps the list valid JSON.
        dependencies += fmt::format("{}\"leaf-{}\":\"^1.0.0\"", leaf == 0 ? "" : ",", leaf);
    }
    // The module imports just leaf-5, yet all six leaves are dependencies and are fetched with it,
    // as the count for leaf-0 at the end shows.
    publish("fan", "1.0.0", R"("type":"module","main":"index.js")",
            {{"index.js", "import { n } from 'leaf-5';\nexport const last = n;\n"}},
            R"("dependencies":{)" + dependencies + "}");
    auto built = runtime();
    ASSERT_TRUE(built) << built.error().full_text();
    registry_.server().set_latency(std::chrono::milliseconds(400));

    // Two answers of documents, then the tarballs: one after another those alone take 2.8 s.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(run(*built, "import { last } from 'npm:fan';\nglobalThis.result = last;\n"), "");
    // There are seven tarballs, fan and its six leaves, and 7 x 0.4 s is 2.8 s. With 0.8 s for the
    // documents, fetching in turn would take at least 3.6 s, well over this limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(3000));
    EXPECT_EQ(eval(*built, "globalThis.result"), "5");
    EXPECT_EQ(registry_.requests_to("/leaf-0/-/"), 1u);
}

TEST_F(NpmImportTest, OnlyTheOptionalDependencyForThisSystemIsFetched) {
    auto built = runtime();
    ASSERT_TRUE(built) << built.error().full_text();
    ASSERT_EQ(run(*built, "import { host } from 'npm:native-host';\nglobalThis.result = host;\n"),
              "");
    EXPECT_EQ(eval(*built, "globalThis.result"), "native host");
    // These counts hold on Linux, where native-linux is the package that fits. Both optional
    // dependencies were offered, and the other one leaves neither a request nor a folder.
    EXPECT_EQ(registry_.requests_to("/native-linux/-/"), 1u);
    EXPECT_EQ(registry_.requests_to("/native-win/-/"), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(home_.path() / "data/npm/native-linux/1.0.0"));
    EXPECT_FALSE(std::filesystem::exists(home_.path() / "data/npm/native-win"));
}

TEST_F(NpmImportTest, AliasedDependenciesLoadTheirTargetPackagesForImportAndRequire) {
    auto built = runtime();
    ASSERT_TRUE(built) << built.error().full_text();
    ASSERT_EQ(run(*built, "import { seen } from 'npm:alias-user';\nglobalThis.result = seen;\n"),
              "");
    // Two versions of one package under two names, a scoped target, a bare alias.
    EXPECT_EQ(eval(*built, "globalThis.result"), "2.0.0|1.0.0|@scope/pkg util|.y");
    // Two tarballs, 1.0.0 for the scoped alias and 2.0.0 for "shouter". Requests and cache folders
    // go by the target's name, so "shouter" itself is not asked for.
    EXPECT_EQ(registry_.requests_to("/shout-util/-/"), 2u);
    EXPECT_EQ(registry_.requests_to("/shouter"), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(home_.path() / "data/npm/shout-util/1.0.0"));
    EXPECT_TRUE(std::filesystem::is_directory(home_.path() / "data/npm/shout-util/2.0.0"));
}

TEST_F(NpmImportTest, PeersShareTheParentsPackageAndAreFetchedOnlyWhenNothingProvidesThem) {
    {
        auto built = runtime();
        ASSERT_TRUE(built) << built.error().full_text();
        ASSERT_EQ(run(*built, "import { shared, pluginSees } from 'npm:app';\n"
                              "globalThis.result = shared + '|' + pluginSees;\n"),
                  "");
        // The parent's 1.0.0, one instance, though 2.0.0 also fits the peer's range.
        EXPECT_EQ(eval(*built, "globalThis.result"), "true|1.0.0");
        // The tarball was not even fetched, so 2.0.0 was ruled out during resolution and not after
        // a download.
        EXPECT_EQ(registry_.requests_to("/host-lib/-/host-lib-2.0.0.tgz"), 0u);
        EXPECT_EQ(registry_.requests_to("/optional-peer"), 0u) << "an unprovided optional peer";
    }
    // Imported on its own, the plugin gets its peer like a dependency.
    auto alone = runtime();
    ASSERT_TRUE(alone) << alone.error().full_text();
    ASSERT_EQ(run(*alone, "import { seen } from 'npm:plugin';\nglobalThis.result = seen;\n"), "");
    // Nothing provides host-lib here, so the highest version in "^1.0.0 || ^2.0.0" is taken,
    // although 1.0.0 is already in the shared cache.
    EXPECT_EQ(eval(*alone, "globalThis.result"), "2.0.0");
    EXPECT_EQ(registry_.requests_to("/optional-peer"), 0u);
}

TEST_F(NpmImportTest, BadPackagesFailWithTheirMessagesAndWriteNothingOutsideTheCache) {
    publish("tampered", "1.0.0", "", {{"index.js", "export default 1;\n"}}, "",
            NpmPublishOptions{.tampered = true});
    // The tar entries are given one by one, because the path with ".." has to reach the tarball as
    // written.
    registry_.publish(
        "traversal", "1.0.0",
        {{.path = "package/package.json", .data = package_json("traversal", "1.0.0", "")},
         {.path = "package/../../evil.js", .data = "export default 1;\n"}});
    // Seen from data/npm/linked/1.0.0, four steps up lead through linked, npm and data to the
    // test's home folder. That is where outside.js is looked for at the end.
    registry_.publish(
        "linked", "1.0.0",
        {{.path = "package/package.json", .data = package_json("linked", "1.0.0", "")},
         {.path = "package/index.js",
          .kind = TarEntry::Kind::Symlink,
          .target = "../../../../outside.js"}});
    publish("unsigned", "1.0.0", "", {{"index.js", "export default 1;\n"}}, "",
            NpmPublishOptions{.integrity = false, .shasum = false});
    publish("no-tarball", "1.0.0", "", {{"index.js", "export default 1;\n"}}, "",
            NpmPublishOptions{.tarball_missing = true});
    publish("bad-alias", "1.0.0", "", {{"index.js", "export default 1;\n"}},
            R"("dependencies":{"evil":"npm:../evil@1.0.0"})");
    auto built = runtime();
    ASSERT_TRUE(built) << built.error().full_text();
    // Taken after the runtime is built, so that what a start creates by itself does not count as
    // written by the imports.
    const std::set<std::string> before = files_below(home_.path());

    struct Case {
        std::string specifier;
        std::string message;
    };
    // Messages are matched as substrings, so those ending in a hash or an address can stop short
    // of it. "%2e%2e" is ".." in percent encoding and has to be refused like the plain form. The
    // range ^3 fails because the highest version published here is 2.0.0.
    const Case cases[] = {
        {"npm:tampered", "failed caching npm package tampered@1.0.0: integrity check failed: "
                         "expected sha512-"},
        {"npm:traversal", "failed caching npm package traversal@1.0.0: unsafe entry "
                          "package/../../evil.js in the tarball: \"..\" in its path"},
        {"npm:linked", "failed caching npm package linked@1.0.0: unsafe entry package/index.js in "
                       "the tarball: link to ../../../../outside.js leaves the package"},
        {"npm:unsigned", "failed caching npm package unsigned@1.0.0: the registry gives no sha512 "
                         "integrity or shasum to check it"},
        {"npm:no-tarball", "failed caching npm package no-tarball@1.0.0: the registry has no "
                           "tarball at "},
        {"npm:missing-pkg",
         "failed resolving npm package missing-pkg: npm package 'missing-pkg' does not exist."},
        {"npm:shout-util@^3",
         "failed resolving npm package shout-util@^3: Could not find npm package 'shout-util' "
         "matching '^3'."},
        {"npm:shout-util@beta",
         "failed resolving npm package shout-util@beta: Could not find dist-tag 'beta' for npm "
         "package 'shout-util'."},
        {"npm:bad-alias", "failed resolving npm dependencies for bad-alias: Error in "
                          "bad-alias@1.0.0 parsing version requirement for dependency \"evil\": "
                          "\"npm:../evil@1.0.0\""},
        {"npm:esm-only/../../x", "invalid npm specifier npm:esm-only/../../x"},
        {"npm:esm-only/%2e%2e/x", "invalid npm specifier npm:esm-only/%2e%2e/x"},
        {"npm:dual/secret", "failed resolving npm:dual/secret: Package subpath './secret' is not "
                            "defined by \"exports\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.specifier);
        EXPECT_THAT(import_outcome(*built, c.specifier), HasSubstr(c.message));
    }
    const std::set<std::string> after = files_below(home_.path());
    for (const std::string& path : after) {
        if (before.contains(path)) continue;
        // New entries have to lie below data/npm, where documents of the registry may be cached.
        // The folder data/npm itself lacks the trailing slash, so it has to be among the entries
        // listed before.
        EXPECT_TRUE(path.starts_with("data/npm/")) << path;
    }
    // A package that failed leaves no folder under its name, so a later start cannot take a
    // half-unpacked one for a finished one.
    for (std::string_view bad : {"tampered", "traversal", "linked", "unsigned", "no-tarball"}) {
        EXPECT_FALSE(std::filesystem::exists(home_.path() / "data/npm" / bad)) << bad;
    }
    EXPECT_FALSE(std::filesystem::exists(home_.path() / "outside.js"));
    EXPECT_FALSE(std::filesystem::exists(home_.path() / "evil.js"));

    // A tarball that did not verify is not fetched again; a missing one is.
    const std::size_t tampered = registry_.requests_to("/tampered/-/");
    const std::size_t missing = registry_.requests_to("/no-tarball/-/");
    EXPECT_THAT(import_outcome(*built, "npm:tampered"), HasSubstr("integrity check failed"));
    EXPECT_THAT(import_outcome(*built, "npm:no-tarball"), HasSubstr("no tarball"));
    // The first failure is remembered and the message is given again without a request. The
    // missing tarball costs exactly one more request, so it can succeed once the registry has it.
    EXPECT_EQ(registry_.requests_to("/tampered/-/"), tampered);
    EXPECT_EQ(registry_.requests_to("/no-tarball/-/"), missing + 1);
}

TEST_F(NpmImportTest, AnUnusableRegistrySettingFailsEveryImport) {
    ::setenv("NPM_CONFIG_REGISTRY", "http://registry.example.org/", 1);
    // The runtime still builds with the bad address set just above in place of the fixture's; the
    // setting's error appears when an npm: import asks for the registry.
    auto built = runtime();
    ASSERT_TRUE(built) << built.error().full_text();
    EXPECT_THAT(import_outcome(*built, "npm:esm-only"),
                HasSubstr("invalid NPM_CONFIG_REGISTRY: http://registry.example.org/ uses plain "
                          "http, which is allowed only to this machine"));
    // The package does exist in the fixture's registry, and the empty log shows that the import
    // did not turn to it.
    EXPECT_TRUE(registry_.requests().empty());
}

} // namespace
} // namespace tarvex_script::npm_resolver
