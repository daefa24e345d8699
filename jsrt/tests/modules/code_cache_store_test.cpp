/*
 * Checks a disk store for compiled V8 code, first with made-up payloads and then with code that V8
 * itself compiles. The first fixture writes, reads, damages and sweeps files without starting a
 * runtime. The second compiles and runs scripts through compile_module_cached and
 * compile_function_cached, and judges them by the answer they give and by the store's accepted and
 * missed counters. The tests often open a second CodeCacheStore on the same folder: it shares
 * nothing with the first but the files, as a later process would.
 */
#include "modules/code_cache_store.hpp"

#include "convert/strings.hpp"
#include "harness.hpp"
#include "modules/specifier.hpp"
#include "testing/temp_dir.hpp"
#include "typescript/code_cache.hpp"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace tarvex_jsrt::modules {
namespace {

namespace fs = std::filesystem;

// As a module its `answer` export is 42, which is what module_answer is expected to return; the
// store tests use it only as a key.
const std::string kText = "export const answer = 6 * 7;\n";

// Binary mode keeps NUL and newline bytes as they are. A file that cannot be opened gives an empty
// string, not an error.
std::string read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and a
// reader opened on the next line sees all the bytes.
void write_all(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

class CodeCacheStoreTest : public ::testing::Test {
protected:
    // Has to be declared before store_, whose initializer calls folder_.path(); members are built
    // in order of declaration.
    tarvex_testing::TempDir folder_;
    CodeCacheStore store_{folder_.path() / "caches", "v8 10.2 tag 1 flags [--a] snapshot s"};
};

TEST_F(CodeCacheStoreTest, GivesBackWhatItKept) {
    // The length is given because the payload starts with a NUL, where a plain C string would end.
    // The 12 bytes are two control bytes, a space, the eight letters and the newline, so this also
    // shows that payloads are binary.
    store_.write(CompiledKind::Module, kText, std::string("\x00\x01 compiled\n", 12));
    EXPECT_EQ(store_.read(CompiledKind::Module, kText), std::string("\x00\x01 compiled\n", 12));
    EXPECT_EQ(store_.read(CompiledKind::Function, kText), std::nullopt)
        << "a module's cache is not a function's";
    // One added space makes it another text, so nothing is found for it.
    EXPECT_EQ(store_.read(CompiledKind::Module, kText + " "), std::nullopt);
}

// A kept file that does not fit this engine and this text in every point, or that is damaged,
// is never handed out, and is removed so that a good one replaces it.
TEST_F(CodeCacheStoreTest, RefusesAndRemovesACacheThatDoesNotFitOrIsDamaged) {
    // The folder store_ writes to, so the readers and writers made below work on the same files.
    const fs::path folder = folder_.path() / "caches";
    struct Case {
        const char* label;
        std::string engine;
        // Changes the kept file in place; empty leaves it.
        std::function<void(const fs::path&)> damage;
    };
    // The first four cases change one part of the engine's identity and leave the file alone. The
    // others read with the identity the file was written under, so that only the damage can be the
    // cause of a refusal.
    const Case kCases[] = {
        {"another engine version", "v8 10.3 tag 1 flags [--a] snapshot s", {}},
        {"another cache tag", "v8 10.2 tag 2 flags [--a] snapshot s", {}},
        {"other flags", "v8 10.2 tag 1 flags [--a --b] snapshot s", {}},
        {"another snapshot", "v8 10.2 tag 1 flags [--a] snapshot t", {}},
        {"another text's cache under this text's name", "v8 10.2 tag 1 flags [--a] snapshot s",
         [&](const fs::path& file) {
             // Makes a well-formed cache for another text and copies it over this text's file. The
             // engine fits and the payload is whole, so only a check of the text itself can refuse
             // it.
             CodeCacheStore(folder, "v8 10.2 tag 1 flags [--a] snapshot s")
                 .write(CompiledKind::Module, "export const other = 1;\n", "compiled");
             // The store for engine "x" has to name the file that the real identity wrote, or
             // copy_file would throw: the name of a file does not depend on the engine.
             fs::copy_file(CodeCacheStore(folder, "x")
                               .file_of(CompiledKind::Module, "export const other = 1;\n"),
                           file, fs::copy_options::overwrite_existing);
         }},
        {"a flipped payload byte", "v8 10.2 tag 1 flags [--a] snapshot s",
         [](const fs::path& file) {
             std::string bytes = read_all(file);
             // Changes one bit and keeps the length, so a check of the size alone would not
             // notice.
             bytes.back() ^= 0x10;
             write_all(file, bytes);
         }},
        {"a cut payload", "v8 10.2 tag 1 flags [--a] snapshot s",
         [](const fs::path& file) {
             const std::string bytes = read_all(file);
             write_all(file, bytes.substr(0, bytes.size() - 3));
         }},
        {"no header", "v8 10.2 tag 1 flags [--a] snapshot s",
         [](const fs::path& file) { write_all(file, "compiled code"); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        // Written anew for each case, because the read in the case before has removed the file.
        store_.write(CompiledKind::Module, kText, "compiled code");
        const fs::path file = store_.file_of(CompiledKind::Module, kText);
        // Without this, a write that kept nothing would let both checks below pass for the wrong
        // reason.
        ASSERT_TRUE(fs::exists(file));
        if (c.damage) c.damage(file);
        const CodeCacheStore reader(folder, c.engine);
        EXPECT_EQ(reader.read(CompiledKind::Module, kText), std::nullopt);
        // The read itself removes the file, even through a const store.
        EXPECT_FALSE(fs::exists(file));
    }
}

// The caches of a package version's texts go with the version; those of the versions still kept
// stay, and so does nothing in the folder itself, where no package text's cache is kept.
TEST_F(CodeCacheStoreTest, ASweepClearsTheCachesOfPackageVersionsThatAreGone) {
    // The cache folder lies inside the folder of packages, and the sweep compares the two:
    // .code-cache/left-pad/1.0.0 belongs to left-pad/1.0.0 beside it.
    const fs::path npm = folder_.path() / "npm";
    const CodeCacheStore store(npm / ".code-cache", "v8 10.2 tag 1 flags [--a] snapshot s");
    struct Kept {
        std::string source;
        std::string text;
    };
    // A source may be a plain path or a file URL, and a scoped package has one more folder level
    // before its version. Both lists cover both forms.
    const Kept kStays[] = {
        {(npm / "left-pad/1.0.0/index.js").string(), "module.exports = 1;\n"},
        {file_url_from_path(npm / "@scope/tool/2.0.0/lib/a.js"), "export const a = 1;\n"},
    };
    // The last source lies outside the package folder, so its cache has no version folder and
    // lands in the root of the store.
    const Kept kGoes[] = {
        {(npm / "left-pad/1.1.0/index.js").string(), "module.exports = 2;\n"},
        {file_url_from_path(npm / "@scope/tool/1.0.0/lib/a.js"), "export const a = 0;\n"},
        {"file:///elsewhere/m.js", "export const m = 1;\n"},
    };
    for (const Kept& one : kStays)
        store.write(CompiledKind::Module, one.text, "compiled", one.source);
    for (const Kept& one : kGoes)
        store.write(CompiledKind::Module, one.text, "compiled", one.source);
    EXPECT_EQ(store.file_of(CompiledKind::Module, kStays[0].text, kStays[0].source).parent_path(),
              npm / ".code-cache/left-pad/1.0.0");
    EXPECT_EQ(store.file_of(CompiledKind::Module, kGoes[2].text, kGoes[2].source).parent_path(),
              npm / ".code-cache");
    // Only the version folders are made, never the source files in them, so the sweep has to go by
    // the folder of the version.
    fs::create_directories(npm / "left-pad/1.0.0");
    fs::create_directories(npm / "@scope/tool/2.0.0");

    store.sweep();
    for (const Kept& one : kStays) {
        SCOPED_TRACE(one.source);
        // The source has to be passed again, since it decides in which subfolder the file is
        // looked for.
        EXPECT_EQ(store.read(CompiledKind::Module, one.text, one.source), "compiled");
    }
    for (const Kept& one : kGoes) {
        SCOPED_TRACE(one.source);
        // Looks at the disk and not through read(), which could also return nothing after removing
        // a file the sweep had left.
        EXPECT_FALSE(fs::exists(store.file_of(CompiledKind::Module, one.text, one.source)));
    }
    EXPECT_FALSE(fs::exists(npm / ".code-cache/left-pad/1.1.0"));
    EXPECT_FALSE(fs::exists(npm / ".code-cache/@scope/tool/1.0.0"));
}

// Runs real compiles under the identity of the linked engine. The helpers turn a failed compile or
// run into "threw", so a test compares plain strings.
class CompiledCacheTest : public ::testing::Test {
protected:
    // The number `text` gives as a module's `answer` export, or as the function's result.
    std::string module_answer(const CodeCacheStore& store, const std::string& text) {
        testing::Entered entered(*runtime_);
        v8::Isolate* isolate = runtime_->isolate();
        v8::TryCatch try_catch(isolate);
        // The last argument marks the origin as a module; V8 does not compile a module from an
        // origin without it.
        v8::ScriptOrigin origin(isolate, convert::small_string(isolate, "file:///m.js"), 0, 0,
                                false, -1, v8::Local<v8::Value>(), false, false, true);
        v8::Local<v8::Module> module;
        // The steps depend on each other and stop at the first failure, so `module` is set before
        // it is linked. The callback resolves no import, so a text given here must not have one.
        if (!compile_module_cached(isolate, &store, text,
                                   convert::make_string(isolate, text).ToLocalChecked(), origin)
                 .ToLocal(&module) ||
            !module
                 ->InstantiateModule(
                     entered.context,
                     [](v8::Local<v8::Context>, v8::Local<v8::String>, v8::Local<v8::FixedArray>,
                        v8::Local<v8::Module>) { return v8::MaybeLocal<v8::Module>(); })
                 .FromMaybe(false) ||
            module->Evaluate(entered.context).IsEmpty()) {
            return "threw";
        }
        v8::Local<v8::Value> answer =
            module->GetModuleNamespace()
                .As<v8::Object>()
                ->Get(entered.context, convert::small_string(isolate, "answer"))
                .ToLocalChecked();
        return convert::utf8(isolate, answer->ToString(entered.context).ToLocalChecked());
    }

    std::string function_answer(const CodeCacheStore& store, const std::string& body) {
        testing::Entered entered(*runtime_);
        v8::Isolate* isolate = runtime_->isolate();
        v8::TryCatch try_catch(isolate);
        // The body becomes a function of one parameter `n`, called with 6 below, so a body that
        // returns n * 7 gives "42".
        std::array<v8::Local<v8::String>, 1> parameters = {convert::small_string(isolate, "n")};
        v8::ScriptOrigin origin(isolate, convert::small_string(isolate, "file:///f.js"));
        v8::Local<v8::Function> function;
        v8::Local<v8::Value> argument = v8::Integer::New(isolate, 6);
        v8::Local<v8::Value> result;
        if (!compile_function_cached(entered.context, &store, body,
                                     convert::make_string(isolate, body).ToLocalChecked(), origin,
                                     parameters)
                 .ToLocal(&function) ||
            !function->Call(entered.context, v8::Undefined(isolate), 1, &argument)
                 .ToLocal(&result)) {
            return "threw";
        }
        return convert::utf8(isolate, result->ToString(entered.context).ToLocalChecked());
    }

    tarvex_testing::TempDir folder_;
    CodeCacheStore store_{folder_.path(), engine_identity()};
    // Declared before runtime_, which is built on it and so has to be destroyed first.
    boost::asio::io_context io_;
    std::unique_ptr<runtime::Runtime> runtime_ = testing::make_runtime(io_);
};

TEST_F(CompiledCacheTest, ASecondCompileTakesTheKeptCodeAndRunsAsTheFirst) {
    const std::string body = "function inner(x) { return x * 7; }\nreturn inner(n);\n";
    EXPECT_EQ(module_answer(store_, kText), "42");
    EXPECT_EQ(function_answer(store_, body), "42");
    // One miss for the module and one for the function, since the folder started out empty.
    EXPECT_EQ(store_.missed(), 2u);
    EXPECT_TRUE(fs::exists(store_.file_of(CompiledKind::Module, kText)));
    EXPECT_TRUE(fs::exists(store_.file_of(CompiledKind::Function, body)));

    // A new store counts from zero, so the two accepted below are the two compiles made through
    // it.
    const CodeCacheStore later(folder_.path(), engine_identity());
    EXPECT_EQ(module_answer(later, kText), "42");
    EXPECT_EQ(function_answer(later, body), "42");
    EXPECT_EQ(later.accepted(), 2u);
    EXPECT_EQ(later.missed(), 0u);
}

// A file whose header fits but whose payload V8 does not take (as one made by an engine that
// reports the same identity would be) costs a compile, and is replaced by a cache V8 takes.
TEST_F(CompiledCacheTest, APayloadV8RejectsIsReplacedAndTheTextStillRuns) {
    const std::string body = "return n * 7;\n";
    store_.write(CompiledKind::Module, kText, std::string(256, '\x5a'));
    store_.write(CompiledKind::Function, body, std::string(256, '\x5a'));
    EXPECT_EQ(module_answer(store_, kText), "42");
    EXPECT_EQ(function_answer(store_, body), "42");
    // Counts payloads that V8 took, not files that were found: both files were there and neither
    // counts.
    EXPECT_EQ(store_.accepted(), 0u);

    // Two accepted here prove that the compiles above wrote new files over the rejected ones.
    const CodeCacheStore later(folder_.path(), engine_identity());
    EXPECT_EQ(module_answer(later, kText), "42");
    EXPECT_EQ(function_answer(later, body), "42");
    EXPECT_EQ(later.accepted(), 2u);
}

TEST_F(CompiledCacheTest, ASyntaxErrorKeepsNothing) {
    EXPECT_EQ(module_answer(store_, "export const = ;"), "threw");
    EXPECT_EQ(function_answer(store_, "return )"), "threw");
    // The folder may never have been made, and is_empty throws for a path that does not exist, so
    // existence is asked first.
    EXPECT_TRUE(!fs::exists(folder_.path()) || fs::is_empty(folder_.path()));
}

} // namespace
} // namespace tarvex_jsrt::modules
